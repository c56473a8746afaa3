// Letters whose read character their box cannot hold: the votes only speak
// against classes, so a shape no test covers (a symbol, a broken letter) can
// win with few votes. Such a letter is written as "?" rather than a guess.
#include <algorithm>
#include <vector>

#include "latin/latin_ocr.h"

namespace kelmar {

namespace {

// What the box of a character must show in the common faces: an enclosed
// counter, and bounds on width / height.
struct ShapeRule {
  char16_t ch;
  bool counter;
  float minAspect, maxAspect;
  bool oneFoot = false;  // stands on one stroke: 7 9 F P T Y
  // Strokes the middle column crosses at least: 2 3 5 E S Z are drawn of
  // three bars, where a 1 with a foot is one stem.
  int middleStrokes = 0;
  // Share of the width the row under the top may span at most: a 1's top
  // is its stem and the start of its slanted flag, not a T's flat bar.
  float topSpan = 1;
};

constexpr float kAnyAspect = 1e9f;
// Digits are narrower than high in every face; "1" and "I" are bars, and
// so are the stems of the narrow small letters.
constexpr float kDigitAspect = 0.95f, kBarAspect = 0.8f, kStemAspect = 0.6f, kNarrowAspect = 0.75f;
// Two crossings are enough where blur closes one gap between the bars.
constexpr int kThreeBars = 2;
constexpr float kFlagSpan = 0.8f;
// The row of the top span, from the baseline side.
constexpr float kTopRow = 0.93f;

constexpr ShapeRule kShapeRules[] = {
    {u'0', true, 0, kDigitAspect},
    {u'1', false, 0, kBarAspect, false, 0, kFlagSpan},
    {u'2', false, 0, kDigitAspect, false, kThreeBars},
    {u'3', false, 0, kDigitAspect, false, kThreeBars},
    {u'4', true, 0, kDigitAspect},
    {u'5', false, 0, kDigitAspect, false, kThreeBars},
    {u'6', true, 0, kDigitAspect},
    {u'7', false, 0, kDigitAspect, true},
    {u'8', true, 0, kDigitAspect},
    {u'9', true, 0, kDigitAspect, true},
    {u'A', true, 0, kAnyAspect},
    {u'B', true, 0, kAnyAspect},
    {u'D', true, 0, kAnyAspect},
    {u'I', false, 0, kBarAspect},
    {u'O', true, 0.75f, kAnyAspect},
    {u'P', true, 0, kAnyAspect, true},
    {u'Q', true, 0, kAnyAspect},
    {u'R', true, 0, kAnyAspect},
    {u'F', false, 0, kAnyAspect, true},
    {u'T', false, 0, kAnyAspect, true},
    {u'Y', false, 0, kAnyAspect, true},
    {u'\u00CD', false, 0, kBarAspect},
    {u'i', false, 0, kStemAspect},
    {u'\u00ED', false, 0, kStemAspect},
    {u'j', false, 0, kStemAspect},
    {u'l', false, 0, kStemAspect},
    {u'f', false, 0, kNarrowAspect},
    {u't', false, 0, kNarrowAspect},
    {u'E', false, 0, kAnyAspect, false, kThreeBars},
    {u'S', false, 0, kAnyAspect, false, kThreeBars},
    {u'Z', false, 0, kAnyAspect, false, kThreeBars},
};

// The row that counts the strokes a character stands on, from the baseline
// side: below the curl of a 9's tail.
constexpr float kFootRow = 0.08f;

// Digits and capitals stand as high as the line; one much lower is a piece.
constexpr float kLowestFullHeight = 0.8f;

bool IsDigitOrCapital(char16_t ch) { return (ch >= u'0' && ch <= u'9') || (ch >= u'A' && ch <= u'Z'); }

// A narrow O in a line whose capitals are as narrow is the O of a narrow or
// monospaced face (DejaVu Sans Mono's O is 0.66 of its height, as wide as its
// H or D); in a proportional face the capitals stand a fifth wider than a
// digit 0 read as O ("REF D0C"). The O must be this share of the median
// width of the line's other capitals, bars left out, at least two of them.
constexpr float kNarrowFaceO = 0.92f;
constexpr size_t kNarrowFaceCapitals = 2;

bool IsWideCapital(char16_t ch) { return ch >= u'A' && ch <= u'Z' && ch != u'I' && ch != u'J' && ch != u'O'; }

// Separate ink runs in a row of a letter image (ink 0).
int InkRuns(const uint8_t* row, int width) {
  int runs = 0;
  bool inside = false;
  for (int x = 0; x < width; ++x) {
    const bool ink = row[x] == 0;
    runs += ink && !inside;
    inside = ink;
  }
  return runs;
}

// Ink runs down column x of a letter image.
int ColumnRuns(const uint8_t* data, ptrdiff_t stride, int x, int height) {
  int runs = 0;
  bool inside = false;
  for (int y = 0; y < height; ++y) {
    const bool ink = data[y * stride + x] == 0;
    runs += ink && !inside;
    inside = ink;
  }
  return runs;
}

// First to last ink pixel of a row, as a share of the width.
float InkSpan(const uint8_t* row, int width) {
  int first = -1, last = -1;
  for (int x = 0; x < width; ++x)
    if (row[x] == 0) {
      if (first < 0) first = x;
      last = x;
    }
  return first < 0 ? 0 : static_cast<float>(last - first + 1) / static_cast<float>(width);
}

}  // namespace

// Ink runs in the row of the letter's image at `share` of its height from
// the baseline side.
int CMatchLatinOCR::FeetOf(int letter, float share) const {
  const LetterRecord& r = letters_[letter];
  const int w = r.right - r.left + 1, h = r.bottom - r.top + 1;
  const int row = std::clamp(static_cast<int>(share * static_cast<float>(h)), 0, h - 1);
  const uint8_t* data = GetFrameDataAddr(const_cast<Frame*>(letterFrame(letter)));
  return InkRuns(data + static_cast<ptrdiff_t>(row) * ((w + 3) / 4 * 4), w);
}

// The letter's middle column crosses at least `strokes` strokes and the
// row under its top spans at most `topSpan` of its width.
bool CMatchLatinOCR::StrokesFit(int letter, int strokes, float topSpan) const {
  if (strokes == 0 && topSpan >= 1) return true;
  const LetterRecord& r = letters_[letter];
  const int w = r.right - r.left + 1, h = r.bottom - r.top + 1;
  const ptrdiff_t stride = (w + 3) / 4 * 4;
  const uint8_t* data = GetFrameDataAddr(const_cast<Frame*>(letterFrame(letter)));
  const int top = std::clamp(static_cast<int>(kTopRow * static_cast<float>(h)), 0, h - 1);
  return ColumnRuns(data, stride, w / 2, h) >= strokes && InkSpan(data + top * stride, w) <= topSpan;
}

void CMatchLatinOCR::DoubtImplausibleLetters() {
  std::vector<int> heights;
  for (int q = 0; q < positions_; ++q)
    if (order_[q] >= 0) heights.push_back(letters_[order_[q]].bottom - letters_[order_[q]].top + 1);
  if (heights.empty()) return;
  std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
  const float lineHeight = static_cast<float>(heights[heights.size() / 2]);
  std::vector<int> capitals;
  for (int q = 0; q < positions_; ++q)
    if (order_[q] >= 0 && IsWideCapital(text_[q]))
      capitals.push_back(letters_[order_[q]].right - letters_[order_[q]].left + 1);
  float capitalWidth = 0;
  if (capitals.size() >= kNarrowFaceCapitals) {
    // The lower median: of two capitals, the narrower (an X or an A is wide
    // in any face).
    const size_t middle = (capitals.size() - 1) / 2;
    std::nth_element(capitals.begin(), capitals.begin() + static_cast<ptrdiff_t>(middle), capitals.end());
    capitalWidth = static_cast<float>(capitals[middle]);
  }

  for (int q = 0; q < positions_; ++q) {
    const int L = order_[q];
    if (L < 0) continue;
    const LetterRecord& r = letters_[L];
    const char16_t ch = text_[q];
    const float w = static_cast<float>(r.right - r.left + 1), h = static_cast<float>(r.bottom - r.top + 1);
    bool doubtful = IsDigitOrCapital(ch) && h < kLowestFullHeight * lineHeight;
    const bool narrowFace = ch == u'O' && capitalWidth > 0 && w >= kNarrowFaceO * capitalWidth;
    for (const ShapeRule& rule : kShapeRules)
      if (rule.ch == ch)
        doubtful = doubtful || (rule.counter && r.holeCount == 0) || (w < rule.minAspect * h && !narrowFace) ||
                   w > rule.maxAspect * h || (rule.oneFoot && FeetOf(L, kFootRow) > 1) ||
                   !StrokesFit(L, rule.middleStrokes, rule.topSpan);
    if (doubtful) WriteChar(q, u'?', L);
  }
}

}  // namespace kelmar
