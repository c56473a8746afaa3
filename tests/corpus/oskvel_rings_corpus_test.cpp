// oskvel's classifier in a ring region: copies of a pattern frame's four
// shapes (disc, square, triangle, bar) round the region's middle circle,
// moved, turned and under camera variations, and copies outside the region
// (at its centre and in the corners, or beyond the ends of a region of a part
// of the turn) that it leaves out. Each shape's class is the one its pattern
// particle defines (shape_classes.h).
#include <gtest/gtest.h>

#include "shape_classes.h"

namespace {

TEST(Corpus, OskvelRings) {
  corpus::Family family("oskvel_rings");
  family.run([&](const corpus::Case& c, std::string* answer) {
    const TRingRegion ring{c.number("rx"), c.number("ry"), c.number("r1"),
                           c.number("r2"), c.number("a1"), c.number("a2")};
    return shape_classes::Judge(c, &ring, answer);
  });
}

}  // namespace
