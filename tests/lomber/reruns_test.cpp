// A run that follows another in the same instance answers as a new instance
// does: inputs left out take their defaults, not the values of the run
// before; only the pattern's analysis is kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lomber_rig.h"

namespace {

using lomber_test::Bgra;
using lomber_test::Colour;
using lomber_test::Rgb;
using lomber_test::Step;

// Patches of red, green and grey on a blue ground, moved by `shift`.
talvix::FrameBuffer Scene(int shift) {
  return Colour(96, 64, [shift](int x, int y) {
    const int u = x - shift;
    if (y >= 10 && y < 30 && u >= 8 && u < 30) return Bgra{40, 50, 200, 255};
    if (y >= 34 && y < 56 && u >= 36 && u < 60) return Bgra{60, 190, 70, 255};
    if (y >= 12 && y < 40 && u >= 66 && u < 86) return Bgra{128, 128, 128, 255};
    return Bgra{180, 90, 40, 255};
  });
}

// Every output of the method after a run, as text.
std::string Answer(Step& s, const talvix::RunResult& r) {
  std::string out = std::string(r.ok ? "true " : "false ") + talvix::ToUtf8(r.error);
  for (const talvix::ParamInfo& o : lomber_test::Lomber().catalogue().methods.at(s.index).outputs) {
    out += "\n" + talvix::ToUtf8(o.name) + ":";
    if (o.type == ptNumber)
      for (double v : s.ctx.numbers(o.name)) out += " " + std::to_string(v);
    if (o.type == ptFlag)
      for (bool v : s.ctx.flags(o.name)) out += v ? " 1" : " 0";
    if (o.type == ptPoint)
      for (const TPoint& p : s.ctx.points(o.name)) out += " " + std::to_string(p.x) + "," + std::to_string(p.y);
    if (o.type == ptFrame)
      if (const talvix::FrameBuffer* f = s.ctx.frame(o.name))
        for (uint8_t b : f->bytes()) out += static_cast<char>('a' + b % 26);
  }
  return out;
}

TEST(RunsInOneInstance, LeftOutInputsTakeTheirDefaults) {
  using Numbers = std::vector<std::pair<std::u16string, double>>;
  using Colours = std::vector<std::pair<std::u16string, TColor>>;
  const TRectangularRegion wide{50, 32, 80, 50, 0}, grey{76, 26, 20, 28, 0};
  const Colours paints{{u"Foreground Color", Rgb(1, 1, 1)}, {u"Background Color", Rgb(0, 0, 0)}};
  struct Case {
    const char* method;
    TRectangularRegion region;
    Colours always;               // given to every run
    Numbers numbers;              // given to the first run only
    Colours colours;              // given to the first run only
    bool foundAtDefaults = true;  // whether the second run answers true
  } cases[] = {
      {"filter_RGB", wide, paints, {{u"Method", 2}, {u"Color Tolerance", 0.4}}, {{u"Color", Rgb(0.8, 0.2, 0.15)}}},
      {"filter_HSL", wide, paints, {{u"Color Tolerance", 20}}, {{u"Color", Rgb(0.2, 0.75, 0.3)}}},
      {"compare_average_color", grey, {{u"RGB Color", Rgb(0.4, 0.4, 0.4)}}, {{u"Method", 2}}, {}},
      {"compare_dominant_color", grey, {{u"RGB Color", Rgb(0.4, 0.4, 0.4)}}, {{u"Color Tolerance", 0.5}}, {}},
      {"color_match_average", wide, {}, {{u"Method", 2}}, {}},
      // Found at the first run's tolerance only: a kept tolerance would find it again.
      {"color_match_dominant", wide, {}, {{u"Color Tolerance", 40}}, {}, false},
  };
  // A pattern of red tones, so that its spread depends on the compare method.
  const talvix::FrameBuffer pattern = Colour(12, 10, [](int x, int y) {
    return Bgra{static_cast<uint8_t>(30 + 5 * x), static_cast<uint8_t>(40 + 3 * y),
                static_cast<uint8_t>(150 + 6 * x + 4 * y), 255};
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    const auto inputs = [&](Step& s, int shift) {
      s.ctx.setFrame(u"InputFrame", Scene(shift));
      s.ctx.setRegions(u"Region", {c.region});
      if (s.ctx.typeOf(u"Pattern frame") != 0) s.ctx.setFrame(u"Pattern frame", pattern);
      for (const auto& [name, v] : c.always) s.ctx.setColors(name, {v});
    };
    const auto leaveOut = [&](Step& s) {
      for (const auto& [name, v] : c.numbers) s.ctx.setUnnamed(name);
      for (const auto& [name, v] : c.colours) s.ctx.setUnnamed(name);
    };
    Step kept(c.method), fresh(c.method);
    inputs(kept, 0);
    for (const auto& [name, v] : c.numbers) kept.ctx.setNumbers(name, {v});
    for (const auto& [name, v] : c.colours) kept.ctx.setColors(name, {v});
    // Both runs must answer: two refusals would agree as well.
    const talvix::RunResult first = kept();
    ASSERT_TRUE(first.ok) << talvix::ToUtf8(first.error);
    inputs(kept, 3);
    leaveOut(kept);
    const talvix::RunResult again = kept();
    ASSERT_EQ(again.ok, c.foundAtDefaults) << talvix::ToUtf8(again.error);
    const std::string second = Answer(kept, again);
    inputs(fresh, 3);
    leaveOut(fresh);
    EXPECT_EQ(second, Answer(fresh, fresh()));
  }
}

}  // namespace
