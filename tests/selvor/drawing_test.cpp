// Drawing records of every selvor method, against tables written here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "module_run.h"
#include "text_buffer.h"

namespace {

using module_test::CallsOf;
using module_test::MethodRun;
using talvix::DrawCall;
using talvix::ToUtf8;

const TColor kRed{1, 0, 0, 1}, kBlue{0, 0, 1, 1};

// One call: its kind, its numbers (a prefix of the record's) and its text.
struct Want {
  std::string fn;
  std::vector<double> args;
  std::u16string text = {};
};

// Passes only when the call counts match. For each call, the kind and text must match exactly, and
// the wanted numbers are compared within 1e-4 against the start of the recorded numbers. A record
// with fewer numbers than wanted stops the check at that call.
void ExpectCalls(const std::vector<DrawCall>& got, const std::vector<Want>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].fn, want[i].fn);
    ASSERT_GE(got[i].args.size(), want[i].args.size());
    for (size_t k = 0; k < want[i].args.size(); ++k) EXPECT_NEAR(got[i].args[k], want[i].args[k], 1e-4) << k;
    EXPECT_EQ(got[i].text, want[i].text);
  }
}

// Holds an inspection and a method run bound to it. Because ins is declared before run, ins is
// built first and destroyed last, so the run never points at a dead inspection.
struct Drawn {
  talvix::Inspection ins;
  std::unique_ptr<MethodRun> run;
  explicit Drawn(const std::string& id) {
    // The 3 given here shows up as the last number of DrawLine, DrawRing, DrawRectangle and
    // DrawArrow in the tables below.
    ins.setDrawThickness(1, 3);
    run = std::make_unique<MethodRun>("selvor", id, &ins);
  }
  talvix::RunContext& ctx() { return run->ctx; }
};

TEST(Selvor, ShapesWithLabels) {
  {
    Drawn d("draw_point");
    // Labels subtract this origin's 10 from x, so point (1, 2) reads [-9.00, 2.00] and 15.045
    // reads 5.05 after rounding.
    d.ins.setCoordinateSystem({10, 0, 0});
    d.ctx().setPoints(u"Point", {{1, 2}, {3, 4}, {15.045, 6}});
    d.ctx().setColors(u"Draw color", {kRed, kBlue});
    ASSERT_TRUE((*d.run)().ok);
    const auto& list = d.ctx().drawList();
    // Each label sits at the point's x - 30 and y + 10: (3, 4) gives -27 and 14.
    ExpectCalls(list, {{"DrawCircle", {1, 2, 2, 4}},
                       {"DrawString", {50, -29, 12, 0, 0}, u"[-9.00, 2.00]"},
                       {"DrawCircle", {3, 4, 2, 4}},
                       {"DrawString", {50, -27, 14}, u"[-7.00, 4.00]"},
                       {"DrawCircle", {15.045, 6, 2, 4}},
                       {"DrawString", {50, -14.955, 16}, u"[5.05, 6.00]"}});
    // Colours are taken by point index: the first point gets kRed and the next two get kBlue.
    EXPECT_EQ(list[0].color.R, 1);
    EXPECT_EQ(list[2].color.B, 1);
    EXPECT_EQ(list[4].color.B, 1);  // the shorter colour array repeats its last
  }
  {
    Drawn d("draw_line");
    d.ctx().setLines(u"Line", {{0, 0, 10, 20}});
    d.ctx().setColors(u"Draw color", {kRed});
    // With the flag false, only the line is drawn and no coordinate label follows.
    d.ctx().setFlags(u"Write also the appropriate coordinates", {false});
    ASSERT_TRUE((*d.run)().ok);
    ExpectCalls(d.ctx().drawList(), {{"DrawLine", {0, 0, 10, 20, 3}}});
  }
  {
    Drawn d("draw_circle");
    // Only the first three numbers reach the drawing. The 99 in the record appears in neither the
    // circle nor its label.
    d.ctx().setRings(u"Circle", {{5, 6, 7, 99, 0, 0}});
    d.ctx().setColors(u"Draw color", {kRed});
    ASSERT_TRUE((*d.run)().ok);
    ExpectCalls(d.ctx().drawList(),
                {{"DrawCircle", {5, 6, 7, 2}}, {"DrawString", {63, -25, 6}, u"x = 5.00, y = 6.00, r = 7.00"}});
  }
  {
    Drawn d("draw_ring");
    d.ctx().setRings(u"Ring", {{5, 6, 7, 9, 10, 200}});
    d.ctx().setColors(u"Draw color", {kRed});
    ASSERT_TRUE((*d.run)().ok);
    ExpectCalls(d.ctx().drawList(), {{"DrawRing", {5, 6, 7, 9, 10, 200, 3}},
                                     {"DrawString", {63, -35, 6}, u"x = 5.00, y = 6.00, r1 = 7.00, r2 = 9.00"},
                                     {"DrawString", {50, -35, -14}, u"angle1 = 10.00, angle2 = 200.00"}});
  }
  {
    Drawn d("draw_coordinate_system");
    d.ins.setCoordinateSystem({50, 50, 45});  // labels show the record as read
    d.ctx().setCoordinateSystems(u"Coordinate system", {{20, 30, 90}});
    d.ctx().setColors(u"Draw color", {kRed});
    ASSERT_TRUE((*d.run)().ok);
    // Axes of length 100 turned by 90: the first arrow ends at (20 + 100 cos 90, 30 + 100 sin 90)
    // = (20, 130), and the second at (20 - 100 sin 90, 30) = (-80, 30).
    ExpectCalls(d.ctx().drawList(), {{"DrawCircle", {20, 30, 2, 4}},
                                     {"DrawArrow", {20, 30, 20, 130, 3}},
                                     {"DrawArrow", {20, 30, -80, 30, 3}},
                                     {"DrawString", {63, -10, 30}, u"x = 20.00, y = 30.00, angle = 90.00"}});
  }
}

TEST(Selvor, RectangleLabelsTurnWithIt) {
  Drawn d("draw_rectangle");
  d.ctx().setRectangles(u"Rectangle", {{100, 50, 80, 60, 30}});
  d.ctx().setColors(u"Draw color", {kRed});
  ASSERT_TRUE((*d.run)().ok);
  // c and s are cos 30 and sin 30, and h is half the depth of 60. The labels lie on a line h off
  // the centre, turned with the rectangle and 20 apart.
  const double c = std::cos(30 * 3.14159265358979 / 180), s = 0.5, h = 30;
  std::vector<Want> want = {{"DrawRectangle", {100, 50, 80, 60, 30, 3}}};
  const std::u16string texts[] = {u"x = 100.00, y = 50.00", u"w = 80.00, d = 60.00", u"angle = 30.00"};
  for (int k = 1; k <= 3; ++k) {
    const double v = 30 - 20 * k;
    // For k = 1, v = 10 gives x = 100 - 25.98 - 5 = 69.02 and y = 50 - 15 + 8.66 = 43.66, and the
    // fifth number carries the angle 30.
    want.push_back({"DrawString", {50, 100 - c * h - v * s, 50 - s * h + v * c, 0, 30}, texts[k - 1]});
  }
  ExpectCalls(d.ctx().drawList(), want);
}

TEST(Selvor, ShapeErrors) {
  {
    Drawn d("draw_line");
    d.ctx().setLines(u"Line", {{0, 0, 1, 1}, {2, 2, 3, 3}});
    d.ctx().setColors(u"Draw color", {kRed});
    d.ctx().setFlags(u"Write also the appropriate coordinates", {false});
    // With the Line input left unnamed, the run fails even though two lines were set.
    d.ctx().setUnnamed(u"Line");
    const auto r = (*d.run)();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, u"error: Cannot get input line");
  }
  {
    Drawn d("draw_point");
    // No colour is given here, so the colour read is the one that fails.
    d.ctx().setPoints(u"Point", {{1, 1}});
    const auto r = (*d.run)();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, u"error: Cannot get input color");
  }
}

TEST(Selvor, Texts) {
  struct Case {
    std::string id;
    std::u16string input;
    std::function<void(talvix::RunContext&)> set;
    std::vector<std::u16string> texts;
  };
  const Case cases[] = {
      {"draw_number",
       u"Number",
       [](auto& c) {
         c.setNumbers(u"Number", {3.14159, 0.045});
       },
       {u"v=3.14", u"v=0.05"}},
      {"draw_flag",
       u"Flag",
       [](auto& c) {
         c.setFlags(u"Flag", {true, false});
       },
       {u"v=true", u"v=false"}},
      {"draw_color",
       u"Color",
       [](auto& c) {
         // 0.5 of 255 is 127.5, and the label shows 127.
         c.setColors(u"Color", {{1, 0.5, 0, 1}});
       },
       {u"v=R = 255; G = 127; B = 0; A = 255"}},
      // Components past the int range saturate; NaN is 0.
      {"draw_color",
       u"Color",
       [](auto& c) {
         c.setColors(u"Color", {{std::nan(""), HUGE_VAL, -HUGE_VAL, 1e12}});
       },
       {u"v=R = 0; G = 2147483647; B = -2147483648; A = 2147483647"}},
      {"draw_string",
       u"String",
       [](auto& c) {
         // An empty string still makes a call, and its text is the prefix alone.
         c.setStrings(u"String", {u"ab", u""});
       },
       {u"v=ab", u"v="}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Drawn d(c.id);
    c.set(d.ctx());
    d.ctx().setColors(u"Draw color", {kRed});
    // Only one X is given, so the second item's call gets 0 there.
    d.ctx().setNumbers(u"Coordinate X", {7});
    d.ctx().setStrings(u"Prefix", {u"v="});
    ASSERT_TRUE((*d.run)().ok);
    const auto list = d.ctx().drawList();
    ASSERT_EQ(list.size(), c.texts.size());
    for (size_t i = 0; i < list.size(); ++i) {
      EXPECT_EQ(list[i].text, c.texts[i]);
      // For every case, the first number of every call is 255.
      EXPECT_EQ(list[i].args[0], 255);
      EXPECT_EQ(list[i].args[1], i == 0 ? 7 : 0);  // X read at i itself, 0 when missing
    }
  }
  Drawn bare("draw_number");  // without a prefix input: the number alone
  bare.ctx().setNumbers(u"Number", {2});
  bare.ctx().setColors(u"Draw color", {kRed});
  ASSERT_TRUE((*bare.run)().ok);
  // Numbers get two decimals here too, as 3.14159 gave 3.14 and 0.045 gave 0.05.
  EXPECT_EQ(bare.ctx().drawList().at(0).text, u"2.00");
}

// A host string whose characters run on without a NUL: only its length is read.
TEST(Selvor, StringWithoutTerminator) {
  Drawn d("draw_string");
  d.ctx().setStrings(u"String", {u"abcdef"});
  d.ctx().setColors(u"Draw color", {kRed});
  // beginRun comes before GetString, so the host string exists and can be shortened before the
  // method reads it through ctx().run.
  d.ctx().beginRun();
  HostString* s = nullptr;
  ASSERT_TRUE(GetString(d.ctx().hostContext(), 63, u"String", 0, &s));
  (*s)->length = 3;  // "abc" followed by more characters, no NUL after it
  const auto r = d.ctx().run(d.run->handle);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(d.ctx().drawList().at(0).text, u"abc");
}

TEST(Selvor, ColorBoxDefaults) {
  Drawn d("draw_color_box");
  d.ctx().setColors(u"Color", {kRed, kBlue});
  d.ctx().setNumbers(u"Width W", {10, 20});
  ASSERT_TRUE((*d.run)().ok);
  // With only colours and widths set, each box takes its width by index and gets 0, 50 and 50 in
  // its other places.
  ExpectCalls(d.ctx().drawList(), {{"DrawBoxFill", {0, 50, 10, 50}}, {"DrawBoxFill", {0, 50, 20, 50}}});
}

TEST(Selvor, DrawToFrame) {
  talvix::Inspection ins;
  // The frame is 40 by 30 at 32 bits, every byte 20. The box drawn next covers x 10..30 and y
  // 5..15, so (15, 8) lies in it and (35, 25) does not.
  talvix::FrameBuffer picture = talvix::FrameBuffer::make(40, 30, 32, 20);
  {
    MethodRun box("selvor", "draw_color_box", &ins);
    box.ctx.setColors(u"Color", {{1, 1, 1, 1}});
    box.ctx.setNumbers(u"Coordinate X", {10});
    box.ctx.setNumbers(u"Coordinate Y", {5});
    box.ctx.setNumbers(u"Width W", {20});
    box.ctx.setNumbers(u"Depth D", {10});
    ASSERT_TRUE(box().ok);
  }
  // false comes first so the steps are still there for the true pass. That pass draws them too,
  // then empties the list.
  for (bool clear : {false, true}) {
    SCOPED_TRACE(clear);
    MethodRun run("selvor", "draw_to_frame", &ins);
    run.ctx.setFrame(u"Input frame", picture);
    run.ctx.setFlags(u"Clear used draw steps", {clear});
    ASSERT_TRUE(run().ok);
    const talvix::FrameBuffer* out = run.ctx.frame(u"Input frame");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->pixel(35, 25)[0], 20);  // the input's pixels outside the box
    EXPECT_EQ(out->pixel(15, 8)[0], 255);  // the box from the earlier run
    EXPECT_EQ(ins.drawList().size(), clear ? 0u : 1u);
  }
  {
    // One step is put back, so the failing run below can show it leaves the list as it was.
    MethodRun again("selvor", "draw_color_box", &ins);
    again.ctx.setColors(u"Color", {{1, 1, 1, 1}});
    ASSERT_TRUE(again().ok);
  }
  MethodRun none("selvor", "draw_to_frame", &ins);  // no frame: fails and keeps the steps
  const auto r = none();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, u"error: Cannot get input frame");
  EXPECT_EQ(ins.drawList().size(), 1u);
}

TEST(Selvor, Catalogue) {
  talvix::Module& m = module_test::Load("selvor");
  const auto& cat = m.catalogue();
  // The twelve methods must come in the order of ids, with icon numbers 1002 to 1013.
  ASSERT_EQ(cat.methods.size(), 12u);
  const char16_t* ids[] = {
      u"draw_point",  u"draw_line",   u"draw_rectangle", u"draw_circle", u"draw_ring",      u"draw_coordinate_system",
      u"draw_string", u"draw_number", u"draw_flag",      u"draw_color",  u"draw_color_box", u"draw_to_frame"};
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(cat.methods[i].id, ids[i]);
    EXPECT_EQ(talvix::IconResource(cat.methods[i].icon)->number, 1002 + i);
    EXPECT_TRUE(cat.methods[i].outputs.empty());
  }
  // Only a few inputs are checked, by position within their method.
  EXPECT_EQ(cat.methods[0].inputs[2].properties, u"Default=true");
  EXPECT_TRUE(cat.methods[6].inputs[4].properties.empty());
  EXPECT_EQ(cat.methods[10].inputs[4].name, u"Depth D");
  EXPECT_EQ(cat.methods[11].inputs[1].name, u"Clear used draw steps");
  testing_support::TextBuffer name(63);
  int id = 0;
  HostIcon icon = nullptr;
  // The first category is named Drawing, with id 21 and icon 1001.
  ASSERT_TRUE(m.exports().EnumerateMethodsCategories(11, 0, 0, name.hi(), name.data(), &id, &icon));
  EXPECT_EQ(name.text(), u"Drawing");
  EXPECT_EQ(id, 21);
  EXPECT_EQ(talvix::IconResource(icon)->number, 1001);
  // The call with 1 as its second argument fails, so there is no category beyond it.
  EXPECT_FALSE(m.exports().EnumerateMethodsCategories(0, 1, 0, name.hi(), name.data(), &id, &icon));
}

}  // namespace
