/*
 * Turns one scan line's samples into bars and spaces, then measures the runs. ExtractBarRuns takes
 * central differences and marks turning points that follow a steep enough rise or fall. It then
 * pairs alternating extrema and thresholds the samples between each pair halfway between their
 * values. ElementWalker and LineElements read the classified line and size each run in samples,
 * placing the class change by linear interpolation of the threshold between the two samples around
 * it. A refine pass needs the gradient and marks left by an earlier pass on the same slot.
 */
#include "bar_runs.h"

#include <cmath>
#include <cstdlib>

namespace dunsel {

namespace {

// Writes sample k's threshold and its class: 0 on the bar side of the threshold (below it, or
// above it with whiteBars), 255 on the other side.
struct Classifier {
  const int* v;
  int* thr;
  int* b;
  bool whiteBars;

  void Classify(int k, int t) const {
    thr[k] = t;
    const int value = v[k];
    if (value == t) {
      // A sample exactly at the threshold takes 0 after a 255 sample and 255 otherwise, sample 0
      // included.
      b[k] = k > 0 && b[k - 1] == 255 ? 0 : 255;
    } else if (whiteBars) {
      b[k] = value > t ? 0 : 255;
    } else {
      b[k] = value < t ? 0 : 255;
    }
  }
};

// The threshold halfway between two extreme values, and the levels that the
// next extrema must pass to be paired.
struct Pair {
  int threshold;
  float darkLevel, lightLevel;
};

// For a=40, c=200: diff 160, d 32, threshold 120; the first pass gives darkLevel 168 and
// lightLevel 72, and refine swaps them to 72 and 168.
Pair PairOf(int a, int c, bool refine) {
  const float diff = static_cast<float>(std::abs(a - c));
  const float lo = static_cast<float>(a < c ? a : c);
  const float d = diff / 5.0f;
  Pair p;
  p.threshold = static_cast<int>(diff * 0.5f + lo);
  p.darkLevel = refine ? lo + d : lo + 4.0f * d;
  p.lightLevel = refine ? lo + 4.0f * d : lo + d;
  return p;
}

// Marks light turning points (gradient from rising to falling) -1 and dark ones +1, at the most
// extreme of the three samples around the sign change.
void MarkTurningPoints(const int* s, const int* g, int* m, int n) {
  int running = std::abs(g[0]);
  for (int i = 1; i <= n - 2; ++i) {
    const int gi = g[i], gn = g[i + 1];
    if (std::abs(gi) > running) running = std::abs(gi);
    const bool light = (gi >= 0 && gn < 0) || (gi > 0 && gn == 0);
    const bool dark = (gi <= 0 && gn > 0) || (gi < 0 && gn == 0);
    if (!light && !dark) continue;
    // running is the steepest gradient since the previous turning point, so flat wiggles stay
    // unmarked; it is reset even when nothing gets marked.
    if (running >= 11) {
      // The most extreme of i-1, i, i+1; ties go to the earlier sample.
      const auto beyond = [light](int a, int b) { return light ? a > b : a < b; };
      int at = i - 1;
      if (beyond(s[i], s[i - 1])) at = i;
      if (beyond(s[i + 1], s[i - 1]) && beyond(s[i + 1], s[i])) at = i + 1;
      m[at] = light ? -1 : +1;
    }
    running = 0;
  }
  // The end samples copy their neighbours' marks, since the loop never visits them.
  m[0] = m[1];
  m[n - 1] = m[n - 2];
}

}  // namespace

bool NoisyProfile(const int* v, int n) {
  // A quarter of the bend that noise of sigma 6 gives the sharpened samples;
  // a camera's own grain stays well below it.
  constexpr int kNoiseBend = 32;
  int bent = 0;
  // Each comparison adds 1 or 0; for n=10 the 8 interior samples need at least 5 bends to count as
  // noisy.
  for (int i = 1; i + 1 < n; ++i) bent += std::abs(v[i - 1] - 2 * v[i] + v[i + 1]) >= kNoiseBend;
  return 2 * bent > n - 2;
}

void SmoothProfile(int* v, int n) {
  if (n < 3) return;
  // before keeps the original v[i-1], which the previous step has already overwritten; the +2
  // rounds, e.g. 10,20,40 gives (10+40+40+2)>>2 = 23.
  int before = v[0];
  for (int i = 1; i + 1 < n; ++i) {
    const int here = v[i];
    v[i] = (before + 2 * here + v[i + 1] + 2) >> 2;
    before = here;
  }
}

void ExtractBarRuns(SampleSlot& slot, int n, bool whiteBars, bool refine) {
  if (n < 3) return;
  const int* s = slot.sampleValues.data();
  int* g = slot.sampleGradient.data();
  int* m = slot.extremumMarks.data();
  const Classifier cls{s, slot.sampleThreshold.data(), slot.barSpace.data(), whiteBars};

  // With refine, g and m from the earlier pass are kept as they are.
  if (!refine) {
    for (int i = 1; i <= n - 2; ++i) {
      g[i] = s[i + 1] - s[i - 1];
      m[i] = 0;
    }
    g[0] = g[1];
    g[n - 1] = g[n - 2];
    m[0] = m[n - 1] = 0;
    MarkTurningPoints(s, g, m, n);
  }

  // e is the current extremum, p the one of opposite kind before it, and eMark the mark of e; e
  // starts at 0, so the first accepted extremum pairs with sample 0.
  int e = 0, p = 0, eMark = 0;
  bool any = false;
  float darkLevel = -1.0f, lightLevel = -1.0f;
  // Classifies samples from..to against the midpoint of s[to] and s[other], and stores the levels
  // the next opposite extremum must reach.
  const auto classifyRange = [&](int from, int to, int other) {
    const Pair pr = PairOf(s[to], s[other], refine);
    for (int k = from; k <= to; ++k) cls.Classify(k, pr.threshold);
    darkLevel = pr.darkLevel;
    lightLevel = pr.lightLevel;
  };
  for (int j = 0; j < n; ++j) {
    const int mj = m[j];
    if (mj == 0) continue;
    if (!any || mj != eMark) {
      if (any) {
        // A dark extremum must reach down to darkLevel, and a light one up to lightLevel.
        const bool accept = mj == +1 ? static_cast<float>(s[j]) <= darkLevel : static_cast<float>(s[j]) >= lightLevel;
        if (!accept) continue;
      }
      classifyRange(e + 1, j, e);
      p = e;
      e = j;
      eMark = mj;
      any = true;
    } else {
      const bool asExtreme = mj == -1 ? s[j] >= s[e] : s[j] <= s[e];
      if (!asExtreme) continue;
      classifyRange(p + 1, j, p);
      e = j;
    }
  }

  // After the last paired extremum: halfway between it (or its flatter
  // neighbour) and the line's last value.
  if (e < n - 1) {
    int ref = s[e];
    // Away from the line's ends, the flatter of e and e+1 (smaller gradient) sets the reference
    // value.
    if (e != 0 && e != n - 2 && e != n - 1) ref = std::abs(g[e]) < std::abs(g[e + 1]) ? s[e] : s[e + 1];
    const int last = s[n - 1];
    // For ref 50 and last 210, t = 160*0.5 + 50 = 130.
    const int t =
        static_cast<int>(static_cast<float>(std::abs(ref - last)) * 0.5f + static_cast<float>(ref < last ? ref : last));
    for (int k = e + 1; k < n; ++k) {
      cls.thr[k] = t;
      if (whiteBars) {
        cls.b[k] = s[k] > t ? 0 : 255;
      } else {
        // In both modes a sample equal to t counts as 255.
        cls.b[k] = s[k] >= t ? 255 : 0;
      }
    }
  }
  // Sample 0 is never classified above, because every range starts at e+1 or later.
  cls.thr[0] = cls.thr[1];
  cls.b[0] = cls.b[1];
}

ElementWalker::ElementWalker(const SampleSlot& s, int n, int start, int step) : s_(s), n_(n), pos_(start), step_(step) {
  // The first element opens within the start sample; at the line's end, half
  // a sample in.
  const int prev = start - step;
  open_ = 0.5f;
  if (prev >= 0 && prev < n) {
    const int* v = s.sampleValues.data();
    const float den = static_cast<float>(std::abs(v[start] - v[prev]));
    // open_ is the fraction of the step between start and the sample before it that lies past the
    // crossing.
    if (den > 0.0f) open_ = static_cast<float>(std::abs(s.sampleThreshold[start] - v[start])) / den;
  }
}

float ElementWalker::Crossing(int at) const {
  const int* v = s_.sampleValues.data();
  const int prev = at - step_;
  const float den = static_cast<float>(std::abs(v[at] - v[prev]));
  // A class change between equal samples (a plateau at the threshold)
  // crosses halfway.
  return den > 0.0f ? static_cast<float>(std::abs(s_.sampleThreshold[at] - v[prev])) / den : 0.5f;
}

// With open_ 0.3, two more samples of the same class and a crossing at 0.25, the width is 2.55;
// the next element opens with 0.75.
bool ElementWalker::Next(float* width) {
  const int* b = s_.barSpace.data();
  float w = open_;
  for (int j = pos_ + step_; j >= 0 && j < n_; j += step_) {
    if (b[j] == b[j - step_]) {
      w += 1.0f;
      continue;
    }
    const float f = Crossing(j);
    *width = w + f;
    open_ = 1.0f - f;
    pos_ = j;
    return true;
  }
  return false;
}

void LineElements::Measure(const SampleSlot& s, int n, int step) {
  const int* b = s.barSpace.data();
  const int* v = s.sampleValues.data();
  const int* thr = s.sampleThreshold.data();
  // The vectors only grow, so one object can be reused across lines.
  if (changeAt_.size() < static_cast<size_t>(n)) {
    change_.resize(static_cast<size_t>(n));
    changeAt_.resize(static_cast<size_t>(n));
    inner_.resize(static_cast<size_t>(n));
    fraction_.resize(static_cast<size_t>(n));
  }
  n_ = n;
  step_ = step;
  count_ = 0;
  float w = 0.0f;
  const int from = step > 0 ? 0 : n - 1;
  // Every sample gets -1 again before any changes are recorded, so marks from an earlier line are
  // cleared.
  changeAt_[static_cast<size_t>(from)] = -1;
  for (int k = 1; k < n; ++k) {
    const int j = from + k * step, prev = j - step;
    changeAt_[static_cast<size_t>(j)] = -1;
    if (b[j] == b[prev]) {
      w += 1.0f;
      continue;
    }
    const float den = static_cast<float>(std::abs(v[j] - v[prev]));
    const float f = den > 0.0f ? static_cast<float>(std::abs(thr[j] - v[prev])) / den : 0.5f;
    change_[static_cast<size_t>(count_)] = j;
    changeAt_[static_cast<size_t>(j)] = count_;
    fraction_[static_cast<size_t>(count_)] = f;
    inner_[static_cast<size_t>(count_)] = w + f;  // meaningful from the second change on
    w = 1.0f - f;
    ++count_;
  }
}

float LineElements::first(const SampleSlot& s, int start, int c) const {
  const int* v = s.sampleValues.data();
  const int prev = start - step_;
  float w = 0.5f;
  if (prev >= 0 && prev < n_) {
    const float den = static_cast<float>(std::abs(v[start] - v[prev]));
    if (den > 0.0f) w = static_cast<float>(std::abs(s.sampleThreshold[start] - v[start])) / den;
  }
  // change(c) must lie after start in the walk; the loop only ends on reaching it.
  for (int j = start + step_; j != change(c); j += step_) w += 1.0f;
  return w + fraction_[static_cast<size_t>(c)];
}

}  // namespace dunsel
