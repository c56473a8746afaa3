// oskvel's classifier: copies of a pattern frame's four shapes (disc,
// square, triangle, bar) moved, turned and under camera variations. Each
// shape's class is the one its pattern particle defines (shape_classes.h).
#include <gtest/gtest.h>

#include "shape_classes.h"

namespace {

TEST(Corpus, OskvelClasses) {
  corpus::Family family("oskvel_classes");
  family.run([&](const corpus::Case& c, std::string* answer) { return shape_classes::Judge(c, nullptr, answer); });
}

}  // namespace
