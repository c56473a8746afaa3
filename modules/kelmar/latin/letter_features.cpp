// The letter classifier's frame: the four contour profiles of a letter, the
// tall-narrow rule, the left-profile tests and the base-letter votes of the
// separate-mark classes.
#include "latin/letter_features.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "frame/image_stats.h"
#include "latin/latin_ocr.h"

namespace kelmar {

namespace latin {

// Shifts the samples so the lowest is 0, then picks a middle window that leaves ws samples out at
// each end. Example: n = 41, divisor 8 gives last 40, ws 5, wc 31, window 5..35.
void Profile::Finish(int divisor) {
  imin = -1;
  int lowest = 0;
  for (int i = 0; i < n; ++i)
    if (imin < 0 || raw[i] < lowest) {
      lowest = raw[i];
      imin = i;
    }
  for (int i = 0; i < n; ++i) v[i] = raw[i] - lowest;
  const int last = n - 1;
  ws = last / divisor;
  wc = last - 2 * ws + 1;
  m = s = 0;
  kmax = -1;
  vmax = 0;
  // An empty profile has last -1, ws 0 (integer division truncates toward zero) and wc 0, so it
  // returns here with no window and kmax -1.
  if (wc <= 0 || ws < 0 || ws + wc > n) {
    wc = 0;
    return;
  }
  s = frame::RowMeanAndStdDev(v.data() + ws, wc, 0, &m);
  // A strict > makes kmax the first largest shifted sample. vmax holds the raw value there, in
  // image units, which the tests compare with the width.
  kmax = ws;
  for (int i = ws + 1; i < ws + wc; ++i)
    if (v[i] > v[kmax]) kmax = i;
  vmax = raw[kmax];
}

float FeatureContext::Dev(const Profile& p, int a, int k, float* mean) {
  // The second argument is a start index and k a count. Out of range, the miss is recorded and 0
  // answered; a k below 1 answers 0 without a miss.
  if (k >= 1 && (a < 0 || a + k > p.n)) {
    miss = true;
    return 0;
  }
  float m = 0;
  const float s = k >= 1 ? frame::RowMeanAndStdDev(p.v.data() + a, k, 0, &m) : 0.0f;
  if (mean) *mean = m;
  return s;
}

int FeatureContext::Max(const Profile& p, int a, int b) {
  // Both bounds are inclusive; a reversed or outside range counts as a miss.
  if (a < 0 || b >= p.n || a > b) {
    miss = true;
    return 0;
  }
  return *std::max_element(p.v.begin() + a, p.v.begin() + b + 1);
}

int FeatureContext::Min(const Profile& p, int a, int b) {
  if (a < 0 || b >= p.n || a > b) {
    miss = true;
    return 0;
  }
  return *std::min_element(p.v.begin() + a, p.v.begin() + b + 1);
}

int FeatureContext::FirstMaxIndex(const Profile& p, int a, int count) {
  if (count < 1 || a < 0 || a + count > p.n) {
    miss = true;
    return 0;
  }
  // The index is counted from the start of the profile, not from a, and points at the first
  // maximum.
  return static_cast<int>(std::max_element(p.v.begin() + a, p.v.begin() + a + count) - p.v.begin());
}

void LeftProfileTests(FeatureContext& f) {
  const Profile& L = f.left;
  const double W = f.W, t = f.t;
  // Example: 41 samples give E 40, M 20, Q 30.
  const int E = L.n - 1, M = E / 2, Q = 3 * E / 4;
  const auto P = [&](int i) { return f.At(L, i); };

  // Straight and close, straight and far, or not straight.
  {
    const Profile& w = f.Win(L);
    if (f.Ok()) {
      // Shifted samples are offsets from the profile's nearest point. A small mean and a small
      // spread each add a vote, and tighter spreads add further votes. t is at least 1.
      if (0.25 * W > w.m && t > w.s) {
        f.Add(kLeftClose);
        if (0.5 * t > w.s) f.Add(kLeftCloseG);
        if (0.7 * t > w.s) f.Add(kLeftCloseF);
      } else if (w.m >= 0.25 * W && 0.7 * t > w.s) {
        f.Add(kLeftFar);
      } else {
        f.Add(kLeftElse);
      }
    }
  }
  {
    // Two half-window maxima. With E 40, ws 5 and wc 31, half is 15, so the ranges are 5..19 and
    // 18..32.
    const int half = L.wc / 2;
    const int a = f.Max(L, L.ws, L.ws + half - 1);
    if (f.Ok() && a > 0.25 * W) f.Add(kLeftD);
    const int b = f.Max(L, E / 2 - 2, E / 2 - 2 + half - 1);
    if (f.Ok() && b > 0.25 * W) f.Add(kLeftQ);
  }
  {
    // The start is E/5 and the count is E - 2(E/5) - 1. E 40 gives samples 8..30.
    const float s = f.Dev(L, E / 5, E - 2 * (E / 5) - 1);
    if (f.Ok()) {
      if (s > t) f.Add(kLeftTI);
      if (s > 2 * t) f.Add(kLeftTI2);
    }
  }
  {
    // A start of 0.7E and a count of 0.25E: E 40 gives samples 28..37.
    const float s = f.Dev(L, static_cast<int>(0.7 * E), static_cast<int>(0.25 * E));
    if (f.Ok() && s < t) f.Add(kLeftAccents);
  }

  // The numbered tests.
  {
    const float s = f.Dev(L, static_cast<int>(0.2 * E), static_cast<int>(0.45 * E));
    if (f.Ok() && s > t) f.Add(kLeft1);
  }
  {
    const float s = f.Dev(L, static_cast<int>(0.1 * E), static_cast<int>(0.6 * E));
    if (f.Ok() && s > t) f.Add(kLeft2);
  }
  {
    const float s = f.Dev(L, static_cast<int>(0.2 * E), static_cast<int>(0.5 * E));
    if (f.Ok()) f.Add(s > 0.75 * t ? kLeft3 : kLeft3Else);
  }
  {
    const Profile& w = f.Win(L);
    if (f.Ok()) {
      // vmax is raw, so it measures the distance from the box edge; kmax places the peak along the
      // letter.
      const double vmax = w.vmax, kmax = w.kmax;
      if (vmax > 0.45 * W)
        f.Add(kLeft4);
      else if (vmax < 0.25 * W)
        f.Add(kLeft4Else);
      if (vmax > 0.6 * W) f.Add(kLeft5);
      if (kmax < 0.6 * E) {
        f.Add(kLeft6);
        if (kmax < 0.5 * E) f.Add(kLeft6b);
        if (kmax < 0.4 * E) f.Add(kLeft6c);
      }
      if (kmax > 0.5 * E) f.Add(kLeft7);
      if (kmax > 0.25 * E) f.Add(kLeft8);
      if (kmax > 0.4 * E) f.Add(kLeft9);
      if (kmax > 0.7 * E || kmax < 0.25 * E) f.Add(kLeft10);
    }
  }
  {
    // The two samples before the end against the two before them: a negative d means the profile
    // falls toward its end.
    const int d = (P(E - 1) + P(E - 2)) - (P(E - 3) + P(E - 4));
    if (f.Ok() && d < -0.05 * W) f.Add(kLeft11);
  }
  {
    const int i = static_cast<int>(0.9 * E);
    const int d = (P(i - 1) + P(i - 2)) - (P(i - 4) + P(i - 5));
    if (f.Ok()) {
      if (d < -0.05 * W)
        f.Add(kLeft12);
      else if (d > 0.05 * W)
        f.Add(kLeft12Else);
    }
  }
  {
    const int d = (P(1) + P(3) + P(5)) - (P(6) + P(8) + P(10));
    if (f.Ok()) {
      if (d < 0.05 * W) f.Add(kLeft13);
      if (d > -0.05 * W) f.Add(kLeft14);
    }
  }
  {
    const int d = (P(1) + P(2) + P(3)) - (P(6) + P(7) + P(8));
    if (f.Ok() && d < 0) f.Add(kLeft15);
  }
  {
    const int mid = P(M) + P(M + 1);
    const int d16 = mid - (P(1) + P(2));
    if (f.Ok() && d16 < 0.2 * W) f.Add(kLeft16);
    const int d17 = P(M) + P(M + 1) - (P(E - 2) + P(E - 1));
    if (f.Ok() && d17 > 0.1 * W) f.Add(kLeft17);
    const int d18 = P(M) + P(M + 1) - (P(1) + P(E - 1));
    if (f.Ok() && d18 > 0.1 * W) f.Add(kLeft18);
  }
  {
    const int d = std::abs((P(Q) + P(Q - 1)) - (P(3) + P(4)));
    if (f.Ok() && d > 0.25 * W) f.Add(kLeft19);
  }
  {
    const int d = std::abs((P(M) + P(M - 1)) - (P(3) + P(4)));
    if (f.Ok() && d > 0.25 * W) f.Add(kLeft20);
  }
  {
    const int d = std::abs((P(M) + P(M + 1)) - (P(Q) + P(Q + 1)));
    if (f.Ok() && d > 0.5 * W) f.Add(kLeft21);
  }
  {
    const int sum = P(Q) + P(M);
    if (f.Ok()) {
      if (sum < 0.8 * W) f.Add(kLeft22);
      if (sum < W) f.Add(kLeft23);
    }
  }
  {
    const int m8 = f.Min(L, M - 3, M + 4);
    if (f.Ok()) {
      if (m8 > 0.25 * W) {
        f.Add(kLeft24);
        if (m8 > 0.35 * W) f.Add(kLeft24b);
      }
      if (m8 > 0.65 * W) f.Add(kLeft25);
    }
  }
  {
    const int third = E / 3;
    const int m8 = f.Min(L, third - 3, third + 4);
    if (f.Ok() && m8 < 0.1 * W) f.Add(kLeft26);
  }
  {
    // A negative x means the middle, counted twice, outweighs both ends: the profile bulges inward
    // in its middle.
    const int x = (P(1) + P(2)) + (P(E - 2) + P(E - 1)) - (P(M - 1) + 2 * P(M) + P(M + 1));
    if (f.Ok()) {
      if (x < 0)
        f.Add(kLeft27);
      else if (x > 0.2 * W)
        f.Add(kLeft27Else);
    }
  }
  {
    bool found = false;
    // Looks over the first half for a rise of more than 0.15W within one or two steps; kLeft28
    // needs none.
    for (int i = 0; i < 0.5 * E && !found; ++i) found = P(i + 1) - P(i) > 0.15 * W || P(i + 2) - P(i) > 0.15 * W;
    if (f.Ok() && !found) f.Add(kLeft28);
  }
  {
    int g = 0;
    // The largest drop over two steps in the second half, walked from the end.
    for (int i = E; i > 0.5 * E; --i) g = std::max(g, P(i - 2) - P(i));
    if (f.Ok() && g < 0.3 * W) {
      f.Add(kLeft29);
      if (g < static_cast<int>(0.15 * W + 0.5)) f.Add(kLeft29b);
    }
  }
  {
    bool found = false;
    // The same search from 0.8E down to just above 0.4E, with a looser bound for the two-step
    // drop.
    for (int i = static_cast<int>(0.8 * E); i > 0.4 * E && !found; --i)
      found = P(i - 1) - P(i) > 0.15 * W || P(i - 2) - P(i) > 0.2 * W;
    if (f.Ok() && !found) f.Add(kLeft30);
  }
}

void CopyBaseLetterVotes(int32_t* row) {
  static constexpr struct {
    int mark, base;
  } kBase[kMarkClassCount] = {
      {98, 14},  {99, 47},  {100, 13}, {101, 29}, {102, 28}, {103, 61}, {104, 12}, {105, 45}, {106, 23}, {107, 56},
      {108, 27}, {109, 60}, {110, 35}, {111, 68}, {112, 34}, {113, 67}, {114, 10}, {115, 42}, {116, 43}, {117, 18},
      {118, 51}, {119, 14}, {120, 47}, {121, 24}, {122, 57}, {123, 30}, {124, 63}, {125, 30}, {126, 63},
  };
  // Each separate-mark class takes the base letter's votes as they stand after the profile tests,
  // so RankingRefinement sees mark and base alike. Two marks can share one base: 98 and 119 both
  // copy 14.
  for (const auto& b : kBase) row[b.mark] = row[b.base];
}

}  // namespace latin

void CMatchLatinOCR::ExtractLetterFeatures(int letter) {
  using namespace latin;
  const LetterRecord& rec = letters_[letter];
  // FirstDark's callbacks read scanLetter_; the old value is restored at the end.
  const int saved = scanLetter_;
  scanLetter_ = letter;
  const Frame* img = letterFrame(letter);
  const int h1 = rec.bottom - rec.top, w1 = rec.right - rec.left;
  // Caps each profile at about 50 rows or 30 columns. Example: h1 120 gives step 3, rows 1, 4, ..,
  // 118, so 40 samples.
  const int rowStep = h1 > 50 ? h1 / 50 + 1 : 1, colStep = w1 > 30 ? w1 / 30 + 1 : 1;

  FeatureContext& f = features_;
  // Each call starts from fresh measurements; features() shows only the last letter's.
  f = FeatureContext{};
  f.row = &votes_[static_cast<size_t>(letter) * kClassCount];
  f.W = w1 + 1;
  f.H = h1 + 1;
  f.t = std::max(1.0f, 0.05f * static_cast<float>(f.W));

  if (f.H > 4 * f.W) f.Add(kTallNarrow, 3);

  // The edge rows and columns are skipped, and only first-dark indices below the far side are
  // appended.
  for (int r = 1; r < h1; r += rowStep) {
    const int a = FirstDark(img, 0, r, w1, r, 0);
    if (a < w1) f.left.Append(a);
    const int b = FirstDark(img, w1, r, 0, r, 1);
    if (b < w1) f.right.Append(b);
  }
  for (int c = 1; c < w1; c += colStep) {
    const int a = FirstDark(img, c, h1, c, 0, 2);
    if (a < h1) f.bottom.Append(a);
    const int b = FirstDark(img, c, 0, c, h1, 3);
    if (b < h1) f.top.Append(b);
  }
  // Rows trim an eighth of the length from each end of the window, columns a fifth.
  f.left.Finish(8);
  f.right.Finish(8);
  f.bottom.Finish(5);
  f.top.Finish(5);

  LeftProfileTests(f);
  RightProfileTests(f);
  BottomProfileTests(f);
  TopProfileTests(f);
  StrokeSpanShareTests(letter);
  // This must follow all profile and stroke tests and precede RankingRefinement, or the mark
  // classes would miss votes.
  CopyBaseLetterVotes(f.row);
  RankingRefinement(letter);
  scanLetter_ = saved;
}

}  // namespace kelmar
