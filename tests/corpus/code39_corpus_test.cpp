// Code 39 labels without a check character as cameras take them, read
// without the check and without Full ASCII.
#include <gtest/gtest.h>

#include "host_run.h"
#include "linear_read.h"

namespace {

TEST(Corpus, Code39) {
  corpus::Family family("code39");
  corpus::HostRun read("dunsel", "barcode_Code39");
  read.ctx.setFlags(u"ASCII mode ( true - yes, false - no )", {false});
  read.ctx.setFlags(u"Checksum mode ( true - yes, false - no )", {false});
  read.ctx.setFlags(u"Barcode color ( true - white bars, false - black bars )", {false});
  family.run([&](const corpus::Case& c, std::string* answer) { return corpus::ReadLinear(read, c, answer); });
}

}  // namespace
