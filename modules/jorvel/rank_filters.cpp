// Median, minimum, maximum and extreme.
#include "filters.h"
#include "rank.h"

namespace jorvel {

namespace {

// Runs the median with a window radius read from argument 1, default 1 and limited to 1..10; the
// output takes the input's width, depth and bit depth, and Run reports success even when
// RankMedian leaves the output untouched for an unsupported depth.
class CMedian final : public CFilter {
 public:
  using CFilter::CFilter;
  bool Run(const RunArgs& a) override {
    Input in;
    if (!GetInput(a, &in)) return false;
    FrameChanged(in.width, in.depth, in.bpp);
    Frame* out = nullptr;
    if (!GetOutput(a, in.width, in.depth, in.bpp, &out)) return false;
    const int r = ReadInt(a, 1, 1, 1, 10);
    RankMedian(in.frame, out, in.depth, in.width, r);
    return true;
  }
};

using Engine = void (*)(Frame*, Frame*, int, int, int, float, RankPlanes&);

// One class serves minimum, maximum and extreme, told apart only by the engine it is built with.
class CRank final : public CFilter {
 public:
  CRank(int method, Engine engine) : CFilter(method), engine_(engine) {}
  bool Run(const RunArgs& a) override {
    Input in;
    if (!GetInput(a, &in)) return false;
    FrameChanged(in.width, in.depth, in.bpp);
    Frame* out = nullptr;
    if (!GetOutput(a, in.width, in.depth, in.bpp, &out)) return false;
    // Radius 0 is allowed here, unlike the median, so the window may be the pixel alone; i in 0..1
    // weighs the choice against the input, 1 giving the choice alone.
    const int r = ReadInt(a, 1, 1, 0, 10);
    const float i = ReadReal(a, 2, 1.0f, 0.0f, 1.0f);
    engine_(in.frame, out, in.depth, in.width, r, i, planes_);
    return true;
  }

 private:
  Engine engine_;
  // Kept in the filter between runs, so the engines' ring buffers are resized on each run rather
  // than built afresh.
  RankPlanes planes_;
};

}  // namespace

// Methods 6 to 9 are the rank filters; any other number yields nullptr.
std::unique_ptr<CFilter> MakeRankFilter(int method) {
  switch (method) {
    case 6:
      return std::make_unique<CMedian>(method);
    case 7:
      return std::make_unique<CRank>(method, RankMinimum);
    case 8:
      return std::make_unique<CRank>(method, RankMaximum);
    case 9:
      return std::make_unique<CRank>(method, RankExtreme);
    default:
      return nullptr;
  }
}

}  // namespace jorvel
