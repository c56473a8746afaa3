// Code 128 labels of printable ASCII as cameras take them.
#include <gtest/gtest.h>

#include "host_run.h"
#include "linear_read.h"

namespace {

TEST(Corpus, Code128) {
  corpus::Family family("code128");
  corpus::HostRun read("dunsel", "barcode_Code128");
  family.run([&](const corpus::Case& c, std::string* answer) { return corpus::ReadLinear(read, c, answer); });
}

}  // namespace
