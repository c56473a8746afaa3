// EAN-13 and UPC-A labels as cameras take them.
#include <gtest/gtest.h>

#include "host_run.h"
#include "linear_read.h"

namespace {

TEST(Corpus, Ean13) {
  corpus::Family family("ean13");
  corpus::HostRun read("dunsel", "barcode_EAN13");
  family.run([&](const corpus::Case& c, std::string* answer) { return corpus::ReadLinear(read, c, answer); });
}

}  // namespace
