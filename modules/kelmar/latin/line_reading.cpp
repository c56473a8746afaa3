// Reading the segmented line: letters left to right with their marks, then
// a second sweep over the letters left unresolved, and the drawing.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "frame/run_args.h"
#include "latin/latin_ocr.h"
#include "talvix.h"

namespace kelmar {

namespace {

using latin::kClassCharacters;
using latin::kClassCount;

// Written wherever no single class wins; SecondSweep revisits exactly the positions that still
// hold it and belong to a letter.
constexpr char16_t kUnknown = u'?';
// How far before the first letter and after the last a dropped glyph is
// looked for, in mean letter widths.
constexpr float kEdgeReach = 1.5f;

// Running mean that needs no stored samples: a mean of 20 over 3 values plus 24 gives (60 + 24) /
// 4 = 21, and the count becomes 4.
void AddToMean(float& mean, int& count, float value) {
  mean = (mean * static_cast<float>(count) + value) / static_cast<float>(count + 1);
  ++count;
}

// Smallest vote over classes first..last, how many classes hold it and the
// highest of them.
struct Minimum {
  // A default Minimum (cls -1, count 0) is what an empty range first > last returns.
  int vote = 0, count = 0, cls = -1;
};
// A lower vote is better here. On a tie the later class replaces cls, so row {3, 1, 1} gives vote
// 1, count 2, cls 2.
Minimum FindMinimum(const int32_t* row, int first, int last) {
  Minimum m;
  for (int c = first; c <= last; ++c) {
    if (m.cls < 0 || row[c] < m.vote) {
      m = {row[c], 1, c};
    } else if (row[c] == m.vote) {
      ++m.count;
      m.cls = c;
    }
  }
  return m;
}

// These helpers test plain ASCII only, so an accented letter is never counted as small or capital
// by the neighbour rules.
bool IsDigit(char16_t ch) { return ch >= u'0' && ch <= u'9'; }
bool IsSmall(char16_t ch) { return ch >= u'a' && ch <= u'z'; }
bool IsCapital(char16_t ch) { return ch >= u'A' && ch <= u'Z'; }
bool IsDescender(char16_t ch) { return ch == u'g' || ch == u'j' || ch == u'p' || ch == u'q' || ch == u'y'; }

// Class lists of the height votes.
constexpr int kSmallPlain[] = {42, 43, 45, 47,  51,  55,  56,  57,  60,  61,  63,  64,  65,  66,  68, 39,
                               40, 41, 99, 103, 105, 107, 109, 111, 115, 116, 118, 120, 122, 124, 126};
// Each list below feeds AddAll, and the static_assert pins their lengths so that an entry dropped
// from a list fails the build.
constexpr int kSmallAccented[] = {70, 74, 76, 78, 80, 82, 86, 87, 89, 91, 93, 95, 97};
constexpr int kTallSmall[] = {44, 46, 48, 49, 50, 52, 53, 54, 58, 59, 62, 67};
constexpr int kTallAccented[] = {69, 71, 72, 73, 75, 77, 79, 81, 85, 88, 92, 90, 94, 96};
constexpr int kDescenders[] = {49, 52, 58, 59, 67};
static_assert(std::size(kSmallPlain) == 31 && std::size(kSmallAccented) == 13 && std::size(kTallSmall) == 12 &&
              std::size(kTallAccented) == 14);

template <size_t N>
void AddAll(int32_t* row, const int (&classes)[N]) {
  for (int c : classes) ++row[c];
}

// Digits, capitals and tall letters (list D of the height votes).
void AddTall(int32_t* row) {
  // Classes 0..35 and the list each get one vote, which penalises every tall shape at once.
  for (int c = 0; c <= 35; ++c) ++row[c];
  for (int c : {44,  46,  48,  49,  50,  52,  53,  54,  58,  59,  67,  36,  37,  38, 98,
                100, 101, 102, 104, 106, 108, 110, 112, 114, 117, 119, 121, 123, 125})
    ++row[c];
}

}  // namespace

// Pads the text with spaces up to the position. Letter -1 (spaces, unread glyphs) updates only the
// text, and the host string is mirrored only when ReadLine found one.
void CMatchLatinOCR::WriteChar(int position, char16_t ch, int letter) {
  if (position >= static_cast<int>(text_.size())) text_.resize(position + 1, u' ');
  text_[position] = ch;
  if (letter >= 0) letters_[letter].character[0] = ch;
  if (hostString_) SetStringChar(position, ch, hostString_);
}

// Unlike WriteChar, this also feeds the line metrics, so the SecondSweep branches that call
// WriteChar update stats_ by hand.
void CMatchLatinOCR::WriteClass(int position, int cls, int letter) {
  WriteChar(position, kClassCharacters[cls], letter);
  UpdateLineMetrics(letter, cls);
}

// Letters taller than 0.7 of the mean height, and at least 15, count as tall. For a mean height of
// 30, tall means above 21. Only tall letters wider than 10 set the mean width wm that scales every
// gap rule.
bool CMatchLatinOCR::ReadLine(const frame::RunArgs& a) {
  const int n = letterCount_;
  float hm = 0;
  for (int i = 0; i < n; ++i) hm += static_cast<float>(letters_[i].bottom - letters_[i].top + 1);
  hm = n > 0 ? hm / static_cast<float>(n) : 0;
  const float tall = std::max(0.7f * hm, 15.0f);
  const auto height = [&](int i) { return letters_[i].bottom - letters_[i].top + 1; };
  const auto width = [&](int i) { return letters_[i].right - letters_[i].left + 1; };
  float wm = 0;
  int wide = 0;
  for (int i = 0; i < n; ++i)
    if (height(i) > tall && width(i) > 10) {
      wm += static_cast<float>(width(i));
      ++wide;
    }
  // Returns before the host string is touched when there is no wide tall letter or the letters do
  // not form a line.
  if (wide == 0 || !LettersFormLine(tall)) return false;
  wm /= static_cast<float>(wide);

  // The host's string, emptied first: a longer earlier text must not keep
  // its tail. Without it the text is still read into our own buffer.
  hostString_ = nullptr;
  const frame::ParamName name = frame::OutputName(a, 0);
  HostString* hs = nullptr;
  if (name.ok && GetString(a.ctx, 63, name.c_str(), 0, &hs) && hs) {
    hostString_ = hs;
    SetObjectMaxIndex(a.ctx, 63, name.c_str(), 0);
    SetZeroString(hs);
  }
  text_.clear();
  // Maps each text position to the letter written there. Spaces and unread glyphs leave -1, which
  // NeighbourTop and SecondSweep skip.
  order_.assign(static_cast<size_t>(2 * n + 1), -1);
  ClearLineStatistics();
  const bool marks = latin::ReadsMarks(selection_);
  // Umlauts are read only for selection 0, while marks in general depend on ReadsMarks.
  const bool umlauts = selection_ == 0;
  int p = 0, previousRight = 0, last = -1;
  // Digits stand in cells of one width, so a narrow one (1) has a margin
  // beside its ink: between it and a digit after it, half of what it lacks
  // of 0.8 of the mean width is no space ("9132" read "91 32"). Not so a
  // narrow letter (i, l, r), whose cell fits its ink. Whether the glyphs
  // may be digits the votes tell: a 1 is often still tied with l and I.
  const auto margin = [&](int i) { return std::max(0.0f, 0.5f * (0.8f * wm - static_cast<float>(width(i)))); };
  // Ties count here, so a glyph still tied between a digit class and letters passes. Only classes
  // before kFirstMarkClass are searched for the row's low vote.
  const auto mayBe = [&](int i, int first, int last) {
    const int32_t* row = voteRow(i);
    const int32_t low = *std::min_element(row, row + latin::kFirstMarkClass);
    return std::find(row + first, row + last + 1, low) != row + last + 1;
  };
  // The margin carried from the previous letter, for example wm 20 and width 6 give 0.5 * (16 - 6)
  // = 5. It is reset after unread glyphs.
  float previousMargin = 0;
  // Writes "?" for the dropped glyph `piece` after the ink ending at
  // `before`, its other pieces short of `limit` going with it; answers where
  // the glyph ends.
  const auto writeUnread = [&](int piece, int before, int limit) {
    // A space goes first only when the piece starts more than half a mean width after the previous
    // ink.
    if (p > 0 && letters_[piece].left - before > 0.5f * wm) WriteChar(p++, u' ', -1);
    WriteChar(p++, kUnknown, -1);
    // Other unconsumed pieces that start at or right of this piece, end before the limit and start
    // within half a width past its right edge are consumed with it.
    const float reach = static_cast<float>(letters_[piece].right) + 0.5f * wm;
    int right = letters_[piece].right;
    for (int i = 0; i < n; ++i) {
      LetterRecord& g = letters_[i];
      if (!g.consumed && g.left >= letters_[piece].left && g.right < limit && static_cast<float>(g.left) <= reach) {
        g.consumed = 1;
        right = std::max(right, g.right);
      }
    }
    letters_[piece].consumed = 1;
    // What is left of the glyph may be narrower than the glyph was.
    return std::min(std::max(right, letters_[piece].left + static_cast<int>(wm) - 1), limit - 1);
  };
  for (;;) {
    // Loop until no unread tall letter remains: a mark found for two letters
    // must not end the line early.
    int L = -1;
    // Each round takes the leftmost tall letter not yet consumed. Every branch below consumes it,
    // so the loop ends.
    for (int i = 0; i < n; ++i)
      if (height(i) > tall && !letters_[i].consumed && (L < 0 || letters_[i].left < letters_[L].left)) L = i;
    if (L < 0) break;
    LetterRecord& rec = letters_[L];
    // A glyph that fell apart below letter height (glare, a gap in the ink)
    // is written unread, not left out: the line keeps its length.
    const int from = p > 0 ? previousRight : rec.left - static_cast<int>(kEdgeReach * wm);
    // Before the first letter the search reaches back 1.5 mean widths. Later searches start at
    // previousRight, which writeUnread moves forward, and each found piece is consumed, so the
    // search advances.
    for (int piece = DroppedGlyph(from, rec.left, L, wm, tall); piece >= 0;
         piece = DroppedGlyph(previousRight, rec.left, L, wm, tall))
      previousRight = writeUnread(piece, p == 0 ? letters_[piece].left : previousRight, rec.left), previousMargin = 0;
    // The classifier fills this letter's vote row. The featured flag is what lets Draw show the
    // letter.
    classifier_(*this, L);
    rec.featured = 1;
    // The previous margin is forgiven only when this letter may be a digit. For wm 20 and a gap of
    // 14 after a margin of 5, 14 - 5 = 9 stays below 10, so no space is written.
    const float margin1 = mayBe(L, 0, 9) ? previousMargin : 0;
    if (p > 0 && static_cast<float>(rec.left - previousRight) - margin1 > 0.5f * wm) WriteChar(p++, u' ', -1);
    previousRight = rec.right;
    last = L;

    int marksFound = 0, mark = -1;
    // A mark starts past the letter's bottom edge in region axes, is over a tenth of its height,
    // and has its centre within 0.4 of the letter's width from the letter's centre.
    for (int i = 0; i < n; ++i) {
      const LetterRecord& m = letters_[i];
      if (m.top > rec.bottom && (m.bottom - m.top) > 0.1 * (rec.bottom - rec.top) &&
          std::abs(m.left + m.right - rec.left - rec.right) < 0.8 * (rec.right - rec.left)) {
        ++marksFound;
        mark = i;
      }
    }
    int32_t* row = voteRow(L);
    order_[p] = L;
    // When several marks are found, the umlaut class with the lowest vote wins, and ties go to the
    // later class. Classes up to 38 count toward capital height. Only the last mark found is
    // consumed.
    if (marksFound >= 2 && umlauts) {
      int best = latin::kFirstUmlaut;
      for (int c = latin::kFirstUmlaut; c <= latin::kLastUmlaut; ++c)
        if (row[c] <= row[best]) best = c;
      WriteChar(p++, kClassCharacters[best], L);
      if (best <= 38)
        AddToMean(stats_.capitalHeight, stats_.capitalCount, static_cast<float>(height(L)));
      else
        AddToMean(stats_.smallLetterHeight, stats_.smallLetterCount, static_cast<float>(height(L)));
      AddToMean(stats_.meanTop, stats_.meanTopCount, static_cast<float>(rec.top));
      rec.consumed = 1;
      letters_[mark].consumed = 1;
    } else if (marksFound == 0) {
      // Without a mark, every mark class is excluded. Ties among umlaut classes are broken by
      // raising the highest tied one until one class is lowest or the tie leaves the umlaut range.
      for (int c = latin::kFirstMarkClass; c < kClassCount; ++c) row[c] += latin::kExcluded;
      Minimum m = FindMinimum(row, 0, latin::kFirstMarkClass - 1);
      while (m.count > 1 && m.cls >= latin::kFirstUmlaut && m.cls <= latin::kLastUmlaut) {
        ++row[m.cls];
        m = FindMinimum(row, 0, latin::kFirstMarkClass - 1);
      }
      if (m.count == 1)
        WriteClass(p, m.cls, L);
      else
        WriteChar(p, kUnknown, L);
      ++p;
      rec.consumed = 1;
    } else {
      // One mark, or several when umlauts are off. A failed pick penalises every class outside the
      // mark's range by 2, steering the second sweep toward that range.
      const MarkKind kind = ClassifyMark(mark);
      const auto pick = [&](int first, int last) {
        const Minimum m = FindMinimum(row, first, last);
        if (m.count == 1) {
          WriteClass(p, m.cls, L);
          return true;
        }
        WriteChar(p, kUnknown, L);
        return false;
      };
      const auto addOutside = [&](int first, int last, int votes) {
        for (int c = 0; c < kClassCount; ++c)
          if (c < first || c > last) row[c] += votes;
      };
      if (marks && kind == kAcute) {
        if (!pick(latin::kFirstAcute, latin::kLastAcute)) addOutside(latin::kFirstAcute, latin::kLastAcute, 2);
      } else if (marks && kind == kCaron) {
        if (!pick(latin::kFirstCaron, latin::kLastCaron)) addOutside(latin::kFirstCaron, latin::kLastCaron, 2);
      } else if (marks && kind == kRing) {
        addOutside(latin::kRingCapital, latin::kRingSmall, 2);
        pick(0, kClassCount - 1);
      } else {
        // For any other mark, classes 51 and 52 gain one vote of preference before the choice over
        // all classes.
        --row[51];
        --row[52];
        pick(0, kClassCount - 1);
      }
      ++p;
      rec.consumed = 1;
      letters_[mark].consumed = 1;
    }
    // Sets the margin for the next letter when this one was written as '1' or class 1 still holds
    // the low vote.
    previousMargin = text_[p - 1] == u'1' || mayBe(L, 1, 1) ? margin(L) : 0;
  }
  // After the last letter, dropped glyphs are looked for up to 1.5 mean widths further on.
  if (last >= 0) {
    const int limit = previousRight + static_cast<int>(kEdgeReach * wm);
    for (int piece = DroppedGlyph(previousRight, limit, last, wm, tall); piece >= 0;
         piece = DroppedGlyph(previousRight, limit, last, wm, tall))
      previousRight = writeUnread(piece, previousRight, limit);
  }
  positions_ = p;
  SecondSweep();
  if (checkBoxes_) DoubtImplausibleLetters();
  return true;
}

// Only gaps wider than 0.8 of the mean width are searched. The result is the leftmost unconsumed
// piece strictly inside from..to that is no taller than tall, at least 15 % of the letter's height
// and 0.2 of the mean width, and overlaps the letter's rows. Otherwise it returns -1.
int CMatchLatinOCR::DroppedGlyph(int from, int to, int letter, float meanWidth, float tall) const {
  if (static_cast<float>(to - from) <= 0.8f * meanWidth) return -1;
  const LetterRecord& line = letters_[letter];
  const int h = line.bottom - line.top + 1;
  int found = -1;
  for (int i = 0; i < letterCount_; ++i) {
    const LetterRecord& g = letters_[i];
    const int gw = g.right - g.left + 1, gh = g.bottom - g.top + 1;
    // Specks, dashes and dots are no glyph; marks above letters lie off the line.
    if (g.consumed || static_cast<float>(gh) > tall || g.left <= from || g.right >= to || gh < 0.15f * h ||
        static_cast<float>(gw) < 0.2f * meanWidth || g.bottom < line.top || g.top > line.bottom)
      continue;
    if (found < 0 || g.left < letters_[found].left) found = i;
  }
  return found;
}

// Reference height of the descender and accented-pair tests.
float CMatchLatinOCR::ReferenceHeight() const {
  // Tall small letters win when any exist. Otherwise small letters scaled by 1.2 win when they
  // outnumber capitals, so a small height of 20 gives 24.
  const LineStatistics& s = stats_;
  if (s.tallSmallLetterCount > 0) return s.tallSmallLetterHeight;
  if (s.smallLetterCount > s.capitalCount) return 1.2f * s.smallLetterHeight;
  return 0.95f * s.capitalHeight;
}

// Mean top of the letters at positions q - 2 .. q + 2 whose character passes
// `keep`; 0 and false when none does.
template <class Keep>
bool CMatchLatinOCR::NeighbourTop(int q, Keep keep, float* mean) const {
  // The window is clamped to the written positions, and positions without a letter are skipped.
  float sum = 0;
  int count = 0;
  for (int i = std::max(0, q - 2); i <= std::min(positions_ - 1, q + 2); ++i)
    if (order_[i] >= 0 && keep(text_[i])) {
      sum += static_cast<float>(letters_[order_[i]].top);
      ++count;
    }
  *mean = count > 0 ? sum / static_cast<float>(count) : 0;
  return count > 0;
}

// Starts with two passes and earns one more for each position resolved, so it stops after two
// passes in a row resolve nothing. A position still unknown after a pass has every umlaut class
// raised by one.
void CMatchLatinOCR::SecondSweep() {
  const int p = positions_;
  LineStatistics& s = stats_;
  int passes = 2;
  while (passes > 0) {
    --passes;
    for (int q = 0; q < p; ++q) {
      if (text_[q] != kUnknown || order_[q] < 0) continue;
      const int L = order_[q];
      const LetterRecord& rec = letters_[L];
      int32_t* row = voteRow(L);
      const Minimum m = FindMinimum(row, 0, kClassCount - 1);
      const int v = m.vote, c = m.cls, n = m.count;
      const float H = static_cast<float>(rec.bottom - rec.top + 1);
      const auto at = [&](int cls) { return cls >= 0 && cls < kClassCount && row[cls] == v; };
      // Writes the class when exactly one class is still at v.
      const auto take = [&]() {
        const Minimum now = FindMinimum(row, 0, kClassCount - 1);
        if (now.vote == v && now.count == 1) WriteClass(q, now.cls, L);
      };

      if (n == 1) WriteClass(q, c, L);
      // A tie of exactly classes 0 and 24, or class 1 among at most three ties, or class 54 at the
      // minimum, is left for stage B's neighbour rule.
      if (n == 2 && at(0) && at(24)) continue;
      if ((n <= 3 && at(1)) || at(54)) continue;
      static constexpr int kTwins[] = {45, 51, 57, 61, 63, 64, 65, 66, 68};
      static constexpr int kAccentedPairs[] = {74, 76, 82, 84, 89, 93, 95, 97};
      // A class and the one 33 below it tie. When capitals dominate with height hc 30, H within
      // 4.5 of it gives c - 33, H more than 4.5 below it gives c, and taller stays unknown.
      if (n == 2 && at(c - 33) && std::find(std::begin(kTwins), std::end(kTwins), c) != std::end(kTwins)) {
        const int capital = c - 33;
        if (s.capitalCount > 0 && s.capitalCount >= s.smallLetterCount && s.capitalCount >= s.tallSmallLetterCount) {
          const float hc = s.capitalHeight;
          if (std::fabs(H - hc) < 0.15f * hc)
            WriteClass(q, capital, L);
          else if (hc - H > 0.15f * hc)
            WriteClass(q, c, L);
        } else if (s.smallLetterCount > 0 && s.tallSmallLetterCount <= s.smallLetterCount) {
          const float hs = s.smallLetterHeight;
          if (std::fabs(H - hs) < 0.15f * hs)
            WriteClass(q, c, L);
          else if (H - hs > 0.15f * hs)
            WriteClass(q, capital, L);
        } else if (s.tallSmallLetterCount > 0) {
          const float ht = s.tallSmallLetterHeight;
          WriteClass(q, H - ht <= -0.1f * ht ? c : capital, L);
        }
      } else if (s.meanTopCount > 0 &&
                 std::find(std::begin(kDescenders), std::end(kDescenders), c) != std::end(kDescenders)) {
        float top = 0;
        NeighbourTop(
            q,
            [](char16_t ch) {
              return IsDigit(ch) || (IsCapital(ch) && ch != u'Q') || (IsSmall(ch) && !IsDescender(ch));
            },
            &top);
        // A top more than a tenth of the reference height above the neighbours' keeps the class,
        // and it is counted as tall small. Otherwise the descender classes are penalised, and a
        // unique winner among the non-mark classes at the old vote is written.
        if (static_cast<float>(rec.top) - top < -0.1f * ReferenceHeight()) {
          WriteChar(q, kClassCharacters[c], L);
          AddToMean(s.tallSmallLetterHeight, s.tallSmallLetterCount, H);
        } else {
          AddAll(row, kDescenders);
          const Minimum now = FindMinimum(row, 0, latin::kFirstMarkClass - 1);
          if (now.vote == v && now.count == 1) WriteClass(q, now.cls, L);
        }
      } else if (n == 2 && at(c - 1) &&
                 std::find(std::begin(kAccentedPairs), std::end(kAccentedPairs), c) != std::end(kAccentedPairs)) {
        // Class c - 1 is chosen when the glyph stands over 10 % taller than the reference height.
        // For class 84 the small branch leaves the statistics unchanged.
        if (s.meanTopCount > 0) {
          const float r = ReferenceHeight();
          if (H - r > 0.1f * r) {
            WriteChar(q, kClassCharacters[c - 1], L);
            AddToMean(s.capitalHeight, s.capitalCount, H);
            AddToMean(s.meanTop, s.meanTopCount, static_cast<float>(rec.top));
          } else {
            WriteChar(q, kClassCharacters[c], L);
            if (c != 84) {
              AddToMean(s.tallSmallLetterHeight, s.tallSmallLetterCount, H);
              AddToMean(s.meanTop, s.meanTopCount, static_cast<float>(rec.top));
            }
          }
        }
      } else if (s.meanTopCount > 0) {
        // Position against the neighbours' tops.
        float top = 0;
        if (NeighbourTop(
                q,
                [](char16_t ch) {
                  return ch != u' ' && ch != kUnknown && ch != u'Q' && !IsDescender(ch) && ch != u'ý';
                },
                &top)) {
          float ref;
          // Unlike ReferenceHeight, tall small letters set the reference here only when they
          // outnumber both other kinds.
          if (s.tallSmallLetterCount > s.smallLetterCount && s.tallSmallLetterCount > s.capitalCount)
            ref = s.tallSmallLetterHeight;
          else if (s.smallLetterCount > s.capitalCount)
            ref = 1.2f * s.smallLetterHeight;
          else
            ref = 0.95f * s.capitalHeight;
          const float d = static_cast<float>(rec.top) - top;
          // A top not clearly above the neighbours penalises the descender classes. One above by
          // over 0.15 penalises all but classes 26, 46, 84 and the descenders. Between the two,
          // nothing changes.
          if (d > -0.1f * ref) {
            AddAll(row, kDescenders);
          } else if (d < -0.15f * ref) {
            for (int k = 0; k < kClassCount; ++k)
              if (k != 26 && k != 46 && k != 84 &&
                  std::find(std::begin(kDescenders), std::end(kDescenders), k) == std::end(kDescenders))
                ++row[k];
          }
        }
        // Height against the line's means.
        const float hs = s.smallLetterHeight, ht = s.tallSmallLetterHeight;
        const auto unresolved = [&]() { return text_[q] == kUnknown; };
        // When small letters are the majority, a glyph over 15 % taller than them loses the plain
        // small classes first. Further penalties follow from the capital and tall small heights.
        if (s.smallLetterCount > s.capitalCount) {
          if (H - hs > 0.15f * hs) {
            AddAll(row, kSmallPlain);
            take();
            if (unresolved() && s.capitalCount > 1) {
              const float hc = s.capitalHeight;
              if (H - hc > 0.2f * hc) {
                AddTall(row);
                AddAll(row, kSmallAccented);
                AddAll(row, kTallSmall);
              }
              if (H - hc < 0.1f * hc) AddAll(row, kTallAccented);
              take();
            }
            if (s.tallSmallLetterCount > 0) {
              if (H - ht > 0.1f * ht) {
                AddAll(row, kSmallAccented);
                AddAll(row, kTallSmall);
              } else {
                AddAll(row, kTallAccented);
                AddTall(row);
              }
            }
          } else {
            AddTall(row);
            AddAll(row, kSmallAccented);
            AddAll(row, kTallAccented);
            AddAll(row, kTallSmall);
            take();
          }
        } else {
          // With no capitals, the capital height is set in stats_ from the tall small height. When
          // that is 0 too, hc is 0 and every penalty of the first branch applies.
          if (s.capitalCount == 0) s.capitalHeight = 1.1f * s.tallSmallLetterHeight;
          const float hc = s.capitalHeight;
          if (H - hc > -0.15f * hc) {
            AddAll(row, kSmallPlain);
            if (H - hc > 0.05f * hc) AddAll(row, kSmallAccented);
            if (H - hc > 0.2f * hc) AddTall(row);
            if (H - hc > 0.1f * hc) AddAll(row, kTallAccented);
            take();
          } else {
            AddTall(row);
            take();
            if (unresolved() && s.smallLetterCount > 0 && H - hs < 0.15f * hs) {
              AddAll(row, kSmallAccented);
              AddAll(row, kTallSmall);
              take();
            }
          }
        }
      }
      if (text_[q] != kUnknown) {
        ++passes;
      } else {
        // Raising the umlaut classes lets a later pass break ties that an umlaut shares.
        for (int k = latin::kFirstUmlaut; k <= latin::kLastUmlaut; ++k) ++row[k];
      }
    }
  }

  // Stage B: the plain classes only, ties settled by the neighbours.
  for (int q = 0; q < p; ++q) {
    if (text_[q] != kUnknown || order_[q] < 0) continue;
    const int L = order_[q];
    const int32_t* row = voteRow(L);
    // Only classes 0..68 compete now. A unique minimum is written at once.
    const Minimum m = FindMinimum(row, 0, 68);
    if (m.count == 1) {
      WriteClass(q, m.cls, L);
      continue;
    }
    // The neighbours within two positions vote by kind: digits, small letters and capitals.
    int digits = 0, small = 0, capitals = 0;
    for (int d : {q - 1, q + 1, q - 2, q + 2}) {
      if (d < 0 || d >= p) continue;
      const char16_t ch = text_[d];
      digits += IsDigit(ch);
      small += IsSmall(ch);
      capitals += IsCapital(ch);
    }
    const bool one = row[1] == m.vote, ell = row[54] == m.vote, eye = row[18] == m.vote;
    if ((one && m.count < 4) || ell) {
      // A candidate not tied at the minimum starts at -5. With classes 1 and 54 tied, 2 small
      // neighbours and 1 digit, the scores are digit 1, small 2 and capital -5, so 54 wins. Class
      // 18 wins over 1 on an equal score.
      const int digit = (one ? 0 : -5) + digits, sm = (ell ? 0 : -5) + small, cap = (eye ? 0 : -5) + capitals;
      WriteClass(q, sm > digit && sm > cap ? 54 : cap >= digit && cap >= sm ? 18 : 1, L);
    } else if (m.count == 2 && row[0] == m.vote && row[24] == m.vote) {
      // The 0 or 24 tie goes to 24 only when capitals outnumber digits among the neighbours.
      WriteClass(q, capitals > digits ? 24 : 0, L);
    }
  }
}

// Maps region axes back to the frame, inverting the rotation used in segmentation. Each featured
// letter's character is drawn at its box's bottom-left corner, 5 pixels lower. At level 2 the
// rotated box is drawn around the letter's centre.
void CMatchLatinOCR::Draw(void* ctx) {
  const TColor colour = GetDrawColor(ctx, 1);
  const double a = region_.angle * 0.017453292519943295;
  const double c = std::cos(a), s = std::sin(a);
  const double w = region_.width, h = region_.height;
  const auto mapX = [&](double u, double v) { return u * c + region_.cx - v * s; };
  const auto mapY = [&](double u, double v) { return u * s + region_.cy + v * c; };
  for (int i = 0; i < letterCount_; ++i) {
    const LetterRecord& r = letters_[i];
    if (!r.featured) continue;
    const double u = r.left - w / 2, v = r.bottom - h / 2;
    // One character: highest index 0.
    DrawString(ctx, 0, r.character, mapX(u, v), mapY(u, v) + 5.0, 0.0, region_.angle, colour);
    if (drawingLevel_ == 2) {
      const double cu = (r.left + r.right) / 2.0 - w / 2, cv = (r.top + r.bottom) / 2.0 - h / 2;
      DrawRectangle(ctx, mapX(cu, cv), mapY(cu, cv), r.right - r.left + 1, r.bottom - r.top + 1, region_.angle,
                    GetDrawThickness(ctx, 1), colour);
    }
  }
}

}  // namespace kelmar
