// Accepting a gated plate under the search's lock: threshold and trims of
// its height, the plate image, the character blobs and their alignment.
#include <algorithm>
#include <cmath>

#include "frame/image_stats.h"
#include "plate/plate_output.h"
#include "plate/plate_search.h"
#include "talvix.h"

namespace kelmar::plate {
namespace {

constexpr double kDegree = M_PI / 180;

struct BrightDark {
  int threshold;
  int bright = 0, dark = 0;
};

bool CountBrightDark(void* user, int, int, unsigned value) {
  auto* c = static_cast<BrightDark*>(user);
  if (static_cast<int>(value) > c->threshold)
    ++c->bright;
  else
    ++c->dark;
  return true;
}

// Whether line i of `count` across the region is mostly dark.
bool DarkLine(const PlateSearch& s, const TRectangularRegion& r, int count, int i, int threshold) {
  int x0, y0, x1, y1;
  if (!GetScanRectangularRegionLine(s.frame.frame, &r, count, i, 0, &x0, &y0, &x1, &y1)) return false;
  BrightDark c{threshold};
  const TLine line{double(x0), double(y0), double(x1), double(y1)};
  ScanLine(s.frame.frame, &r, &line, 1, &c, CountBrightDark);
  return c.dark >= 2 * c.bright;
}

struct Painter {
  const PlateSearch* s;
  const PlateResult* r;
  uint8_t* pixels;
  int stride, width, height;
  const std::vector<int>* labels;
};

bool PaintPlateCharacters(void* user, int x, int y, unsigned) {
  if (!user) return false;
  const auto* p = static_cast<const Painter*>(user);
  const PlateResult& r = *p->r;
  const uint16_t l = p->s->labels[static_cast<size_t>(y) * p->s->frame.width + x];
  if (y - r.y0 >= p->height || x - r.x0 >= p->width) return true;
  for (int label : *p->labels)
    if (l == label) {
      p->pixels[static_cast<size_t>(y - r.y0) * p->stride + (x - r.x0)] = 0;
      break;
    }
  return true;
}

// Whether characters were left out between the accepted ones: a gap wider
// than 1.5 character heights (some two characters and their spaces), or a
// blob of a character's height and shape that the alignment tests passed by
// (a "J" reaching below the others), between them or less than a character
// height past the first or the last, of the `examined` blobs. Nor may a
// character have run into the rim, which the plate's edge brings near the
// characters when it is turned (a "J" reaching below the others): the blob
// then spans neighbours ("KA7J19" read "KA7U19"), or is wider than high
// and passed by ("JK7319" read "K7319"). The text would then not be the
// plate's.
bool HasDroppedCharacters(const std::vector<PlateBlobBox>& blobs, int examined, const std::vector<int>& accepted,
                          double tall) {
  std::vector<std::pair<double, double>> spans;
  for (int i : accepted) spans.emplace_back(blobs[i].left, blobs[i].left + blobs[i].width);
  std::sort(spans.begin(), spans.end());
  for (size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].first - spans[i - 1].second > 1.5 * tall) return true;
    if (spans[i].first < spans[i - 1].second - 2) return true;
  }
  for (int i = 0; i < examined; ++i) {
    const PlateBlobBox& b = blobs[i];
    if (std::find(accepted.begin(), accepted.end(), i) != accepted.end()) continue;
    if (b.height < 0.8 * tall || b.height > 1.5 * tall) continue;
    if (b.width > b.height) {
      if (b.left < spans.back().second + tall && b.left + b.width > spans.front().first - tall) return true;
      continue;
    }
    if (b.left > spans.front().second && b.left + b.width < spans.back().first) return true;
    // Or just past the first or the last one: a "J" ending the plate.
    const double before = spans.front().first - (b.left + b.width), after = b.left - spans.back().second;
    if ((before >= 0 && before < tall) || (after >= 0 && after < tall)) return true;
  }
  return false;
}

// The window x0..x1, y0..y1 of a plate rectangle slanted by the axes in
// `g`, inside the frame; false when nothing is left.
bool PlaceWindow(PlateGeometry& g, const frame::FrameRows& f) {
  const TRectangularRegion& r = g.region;
  double xmin = 1e18, xmax = -1e18, ymin = 1e18, ymax = -1e18;
  for (int su : {-1, 1})
    for (int sv : {-1, 1}) {
      const double x = r.cx + su * r.width / 2 * g.c1 - sv * r.height / 2 * g.s2;
      const double y = r.cy + su * r.width / 2 * g.s1 + sv * r.height / 2 * g.c2;
      xmin = std::min(xmin, x), xmax = std::max(xmax, x), ymin = std::min(ymin, y), ymax = std::max(ymax, y);
    }
  g.x0 = std::max(0, static_cast<int>(std::floor(xmin)));
  g.x1 = std::min(f.width - 1, static_cast<int>(std::ceil(xmax)));
  g.y0 = std::max(0, static_cast<int>(std::floor(ymin)));
  g.y1 = std::min(f.depth - 1, static_cast<int>(std::ceil(ymax)));
  return g.x1 > g.x0 && g.y1 > g.y0;
}

// The frame's value at u, v from the region's first corner, in its axes; -1
// outside the frame.
int ValueAt(const frame::FrameRows& f, const PlateGeometry& g, double u, double v) {
  const TRectangularRegion& r = g.region;
  const double ox = r.cx - r.width * g.c1 / 2 + r.height * g.s2 / 2;
  const double oy = r.cy - r.width * g.s1 / 2 - r.height * g.c2 / 2;
  const int x = static_cast<int>(std::floor(ox + u * g.c1 - v * g.s2 + 0.5));
  const int y = static_cast<int>(std::floor(oy + u * g.s1 + v * g.c2 + 0.5));
  if (x < 0 || y < 0 || x >= f.width || y >= f.depth) return -1;
  const uint8_t* p = f.data + y * f.stride;
  return f.bpp == 8 ? p[x] : (p[4 * x] + p[4 * x + 1] + p[4 * x + 2]) / 3;
}

// Whether the blob at u, v (from the region's first corner, in its axes)
// stands on light ground, as characters on a plate do: three in four points
// of a ring just outside its box lie above the threshold.
bool OnLightGround(const frame::FrameRows& f, const PlateGeometry& g, const PlateBlobBox& b, int threshold) {
  int light = 0, all = 0;
  const auto probe = [&](double u, double v) {
    const int value = ValueAt(f, g, u, v);
    if (value < 0) return;
    light += value > threshold;
    ++all;
  };
  const double u0 = b.left - 3, u1 = b.left + b.width + 2, v0 = b.top - 3, v1 = b.top + b.height + 2;
  for (double u = u0; u <= u1; ++u) probe(u, v0), probe(u, v1);
  for (double v = v0 + 1; v < v1; ++v) probe(u0, v), probe(u1, v);
  return all > 0 && 4 * light >= 3 * all;
}

// Whether a space between two characters taken, wider than their usual
// space by a third of a character or more, holds faint ink: a glyph that
// glare or worn paint lifted above the threshold ("XG728C" read "XG78C"),
// or the lost half of one whose other half was read alone ("PG240RZ" read
// "PG24IRZ"). The space between a plate's groups is plain ground and stays,
// and so does one holding a separator: a dash, a dot or a colon's dots each
// span a few rows of the characters' band, where a glyph's strokes cross
// most of it.
bool FaintGlyphInSpace(const frame::FrameRows& f, const PlateGeometry& g, const std::vector<PlateBlobBox>& blobs,
                       const std::vector<int>& accepted, double meanTop, double tall, int threshold) {
  if (accepted.size() < 3) return false;
  std::vector<std::pair<double, double>> spans;
  for (int i : accepted) spans.emplace_back(blobs[i].left, blobs[i].left + blobs[i].width);
  std::sort(spans.begin(), spans.end());
  std::vector<double> gaps, widths;
  for (size_t i = 0; i < spans.size(); ++i) {
    widths.push_back(spans[i].second - spans[i].first);
    if (i > 0) gaps.push_back(spans[i].first - spans[i - 1].second);
  }
  const auto median = [](std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  };
  const double usualGap = median(gaps), width = median(widths);
  std::vector<int> values;
  std::vector<size_t> rowEnds;  // where each row's values end
  for (size_t i = 1; i < spans.size(); ++i) {
    if (gaps[i - 1] - usualGap < width / 3) continue;
    values.clear();
    rowEnds.clear();
    for (double v = meanTop + 0.1 * tall; v < meanTop + 0.9 * tall; ++v) {
      for (double u = spans[i - 1].second + 2; u < spans[i].first - 2; ++u)
        if (const int value = ValueAt(f, g, u, v); value >= 0) values.push_back(value);
      rowEnds.push_back(values.size());
    }
    if (values.size() < 16) continue;
    // The ground: the space's light end. Ink: a third of the way from it
    // down to the threshold and more.
    std::vector<int> sorted = values;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() * 9 / 10, sorted.end());
    const int ground = sorted[sorted.size() * 9 / 10];
    const double faint = ground - std::max(24.0, (ground - threshold) / 3.0);
    const auto isInk = [&](int value) { return value < faint; };
    const auto ink = std::count_if(values.begin(), values.end(), isInk);
    if (ink * 16 < static_cast<long>(values.size())) continue;
    // The longest run of rows holding ink: a glyph's strokes cross most of
    // the band, a separator's marks (a dash, a dot, a colon's two) a few rows.
    size_t run = 0, longest = 0, start = 0;
    for (const size_t end : rowEnds) {
      const bool inked = std::count_if(values.begin() + start, values.begin() + end, isInk) >= 2;
      run = inked ? run + 1 : 0;
      longest = std::max(longest, run);
      start = end;
    }
    if (5 * longest > 2 * rowEnds.size()) return true;
  }
  return false;
}

// Whether ink crossing the whole strip (the plate's rim, a dark ground)
// stands past the plate's end, between it and blob `b`: what stands past
// that is not on the plate but beside it (text on a page, windows in a
// wall). The end lies at `end` along the strip, the plate on the right of
// it for `side` < 0.
bool BorderBetween(const std::vector<PlateBlobBox>& boxes, const PlateBlobBox& b, int side, double end,
                   double stripHeight) {
  const double middle = b.left + b.width / 2;
  for (const PlateBlobBox& o : boxes) {
    if (o.label == b.label || o.top > 0.1 * stripHeight || o.top + o.height < 0.9 * stripHeight) continue;
    const double across = o.left + o.width / 2;
    if (side < 0 ? across > middle && across < end : across < middle && across > end) return true;
  }
  return false;
}

// Whether characters stand just past either end of the plate, in line with
// its own: the sides found were a character's strokes or a shadow inside the
// plate, and the text read would lack its ends ("TUV790W" read "V790W").
bool CharactersPastTheEnds(PlateSearch& s, const PlateGeometry& g, const PlateInk& ink, double tall, double meanTop) {
  // A strip past each end, a character and its space wide and reaching a
  // little into the plate, so that a character just past the side is whole
  // in it; only the characters' band with a fifth of their height around.
  const double reach = 1.2 * tall, overlap = 0.25 * tall, width = reach + overlap, rim = 0.2 * tall;
  const double band = meanTop + tall / 2 - g.region.height / 2;
  const size_t pixels = static_cast<size_t>(s.frame.width) * s.frame.depth;
  if (s.endLabels.size() != pixels) s.endLabels.assign(pixels, 0);
  for (int side : {-1, 1}) {
    PlateGeometry strip = g;
    const double shift = side * (g.region.width + width) / 2 - side * overlap;
    strip.region.cx += shift * g.c1 - band * g.s2;
    strip.region.cy += shift * g.s1 + band * g.c2;
    strip.region.width = width;
    strip.region.height = tall + 2 * rim;
    if (!PlaceWindow(strip, s.frame)) continue;
    // Only the window's labels and their neighbours are read and written.
    const int xa = std::max(0, strip.x0 - 1), xb = std::min(s.frame.width - 1, strip.x1 + 1);
    for (int y = std::max(0, strip.y0 - 1); y <= std::min(s.frame.depth - 1, strip.y1 + 1); ++y)
      std::fill_n(s.endLabels.begin() + static_cast<ptrdiff_t>(y) * s.frame.width + xa, xb - xa + 1, 0);
    s.endBlobs.Segment(s.frame, ink, strip, s.endLabels);
    const std::vector<PlateBlobBox>& boxes = s.endBlobs.boxes();
    for (const PlateBlobBox& b : boxes) {
      const double middle = b.left + b.width / 2, gap = strip.region.height - b.top - b.height;
      if (side < 0 ? middle > reach : middle < overlap) continue;
      if (b.height < 0.8 * tall || b.height > 1.25 * tall || b.width > b.height || b.width < 0.1 * tall) continue;
      if (std::fabs(b.top - rim) <= 0.16 * tall && std::fabs(gap - rim) <= 0.2 * tall &&
          !BorderBetween(boxes, b, side, side < 0 ? reach : overlap, strip.region.height) &&
          OnLightGround(s.frame, strip, b, ink.threshold))
        return true;
    }
  }
  return false;
}

}  // namespace

bool AcceptPlate(PlateSearch& s, int block, const int (&corners)[8], const PlateGate& gate) {
  std::lock_guard<std::mutex> hold(s.lock);
  if (s.Stopped(block)) return true;
  PlateResult& r = s.results[block];
  std::copy(corners, corners + 4, r.corners);
  const frame::FrameRows& f = s.frame;

  TRectangularRegion plate{gate.cx, gate.cy, gate.width, gate.height, gate.angle};
  TRectangularRegion middle = plate;
  middle.height = 0.66 * gate.height;
  const int threshold = static_cast<int>(std::trunc(0.87 * frame::AutoThreshold(f.frame, &middle)));
  if (threshold == 0) return false;

  // Mostly dark lines come off the top and the bottom.
  const double sa = std::sin(gate.angle * kDegree), ca = std::cos(gate.angle * kDegree);
  double height = gate.height;
  int cut = 0;
  for (int i = 0; i < height / 2 && height > 24; ++i) {
    plate.height = height;
    if (!DarkLine(s, plate, static_cast<int>(height), i, threshold)) break;
    height -= 1;
    ++cut;
  }
  plate.cx -= sa * cut / 2;
  plate.cy += ca * cut / 2;
  const double before = height;
  cut = 0;
  for (int i = 0; height > 24 && height > before / 2; ++i) {
    plate.height = height;
    const int count = static_cast<int>(height);
    if (!DarkLine(s, plate, count, count - 1 - i, threshold)) break;
    height -= 1;
    ++cut;
  }
  plate.cx += sa * cut / 2;
  plate.cy -= ca * cut / 2;
  plate.height = height;

  // The plate window: the corners along the plate and slant axes.
  const float s1 = static_cast<float>(sa), c1 = static_cast<float>(ca);
  const float s2 = static_cast<float>(std::sin(gate.slant * kDegree)),
              c2 = static_cast<float>(std::cos(gate.slant * kDegree));
  const float k = c2 * c1 + s2 * s1;
  double xmin = 1e18, xmax = -1e18, ymin = 1e18, ymax = -1e18;
  for (int su : {-1, 1})
    for (int sv : {-1, 1}) {
      const double x = plate.cx + su * plate.width / 2 * c1 - sv * height / 2 * s2;
      const double y = plate.cy + su * plate.width / 2 * s1 + sv * height / 2 * c2;
      xmin = std::min(xmin, x), xmax = std::max(xmax, x), ymin = std::min(ymin, y), ymax = std::max(ymax, y);
    }
  PlateGeometry g;
  g.region = plate;
  g.s1 = s1, g.c1 = c1, g.s2 = s2, g.c2 = c2, g.k = k;
  g.x0 = std::max(0, static_cast<int>(std::floor(xmin)));
  g.x1 = std::min(f.width - 1, static_cast<int>(std::ceil(xmax)));
  g.y0 = std::max(0, static_cast<int>(std::floor(ymin)));
  g.y1 = std::min(f.depth - 1, static_cast<int>(std::ceil(ymax)));
  if (g.x1 <= g.x0 || g.y1 <= g.y0) return false;
  s.labels.assign(static_cast<size_t>(f.width) * f.depth, 0);
  const PlateInk ink{threshold, false, std::min(5, static_cast<int>(0.125 * height)), 25.5f};
  s.blobs.Segment(f, ink, g, s.labels);

  // Characters: blobs of a common height, top and gap below, in scan order.
  const std::vector<PlateBlobBox>& blobs = s.blobs.boxes();
  const int n = static_cast<int>(blobs.size());
  if (n < 4) return false;
  double meanAll = 0;
  for (const auto& b : blobs) meanAll += b.height;
  meanAll /= n;
  double meanTop = 0, tall = 0, meanGap = 0;
  int talls = 0;
  for (const auto& b : blobs) {
    if (b.height <= 0.8 * meanAll) continue;
    meanTop += b.top, tall += b.height, meanGap += height - b.top - b.height;
    ++talls;
  }
  if (talls == 0) return false;
  meanTop /= talls, tall /= talls, meanGap /= talls;
  const double ox = plate.cx - plate.width * c1 / 2 + height * s2 / 2;
  const double oy = plate.cy - plate.width * s1 / 2 - height * c2 / 2;

  std::vector<PlateCharacterBox> boxes;
  std::vector<int> accepted;
  double widthSum = 0, heightSum = 0;
  int examined = 0;  // blobs past the eleventh character are not looked at
  for (int i = 0; i < n && accepted.size() < 11; i = ++examined) {
    const PlateBlobBox& b = blobs[i];
    if (b.width > 2 * b.height) continue;
    if (i == n - 1 && !boxes.empty()) {
      const double meanW = widthSum / accepted.size(), meanH = heightSum / accepted.size();
      const PlateBlobBox& prev = blobs[accepted.back()];
      if (b.left - (prev.left + prev.width) > 0.75 * meanW && b.left + b.width > plate.width + 0.5 * meanW) continue;
      if (b.width < 0.75 * meanW && b.height > 1.05 * meanH) continue;
    }
    const double gap = height - b.top - b.height;
    if (!(b.height < 12 * b.width) || b.height < 0.8 * tall || std::fabs(b.top - meanTop) > 0.16 * tall ||
        std::fabs(gap - meanGap) > 0.2 * tall)
      continue;
    PlateCharacterBox box;
    box.x = static_cast<float>(b.left * c1 + ox - b.top * s2);
    box.y = static_cast<float>(b.left * s1 + oy + b.top * c2);
    box.width = b.width;
    box.height = b.height;
    boxes.push_back(box);
    accepted.push_back(i);
    widthSum += b.width;
    heightSum += b.height;
  }
  if (accepted.size() <= 3 || widthSum / accepted.size() <= 7) return false;
  if (HasDroppedCharacters(blobs, examined, accepted, tall) ||
      FaintGlyphInSpace(f, g, blobs, accepted, meanTop, tall, threshold))
    return false;
  // A character reaching below the line the others stand on (their median
  // lowest row; each stands within some 0.04 character heights of it).
  std::vector<float> bottoms;
  for (int i : accepted) bottoms.push_back(blobs[i].top);
  std::nth_element(bottoms.begin(), bottoms.begin() + bottoms.size() / 2, bottoms.end());
  const float line = bottoms[bottoms.size() / 2];
  for (size_t k = 0; k < boxes.size(); ++k) boxes[k].reachesBelow = blobs[accepted[k]].top < line - 0.08 * tall;
  for (auto& box : boxes)
    if (box.height < 0.88 * tall) {
      box.height = static_cast<float>(tall);
      box.heightRaised = 1;
    }

  r.corners[4] = corners[4], r.corners[5] = corners[5], r.corners[6] = corners[6], r.corners[7] = corners[7];
  r.angle = gate.angle, r.slant = gate.slant;
  r.width = static_cast<float>(plate.width), r.height = static_cast<float>(height);
  r.cx = static_cast<float>(plate.cx), r.cy = static_cast<float>(plate.cy);
  r.s1 = s1, r.c1 = c1, r.s2 = s2, r.c2 = c2, r.k = k;
  r.x0 = g.x0, r.x1 = g.x1, r.y0 = g.y0, r.y1 = g.y1;
  r.threshold = threshold;
  const int w = g.x1 - g.x0 + 1, h = g.y1 - g.y0 + 1;
  r.image.assign(static_cast<size_t>(GetFrameSizeParam(w, h, 8)), 255);
  InitFrameDIB(r.image.data(), w, h, 8);
  Frame* image = reinterpret_cast<Frame*>(r.image.data());
  std::vector<int> labels;
  for (int i : accepted) labels.push_back(blobs[i].label);
  Painter painter{&s, &r, GetFrameDataAddr(image), (w + 3) / 4 * 4, w, h, &labels};
  ScanRectangularRegion(f.frame, &plate, 1, &painter, PaintPlateCharacters);
  // A candidate with a character that reads as none is no plate (a textured
  // spot, a label): the search goes on.
  if (!ReadsWhole(r.image, r.x0, r.y0, AnglesOf(r.angle, r.slant), boxes) ||
      CharactersPastTheEnds(s, g, ink, tall, meanTop)) {
    r.accepted = 0;
    return false;
  }
  r.boxes = std::move(boxes);
  r.accepted = static_cast<int>(r.boxes.size());
  // Blocks accept side by side: the lowest stays, whichever stores last.
  for (int seen = s.winner.load(); block < seen && !s.winner.compare_exchange_weak(seen, block);) {
  }
  return true;
}

}  // namespace kelmar::plate
