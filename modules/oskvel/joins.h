// Joining of split traces: a border that the detection traced in pieces
// (stopped at a sharp tip, at a weak stretch of a blurred edge, or against a
// scrap of another trace) is made one outline again in the mark frame.
#pragma once

#include <cstdint>
#include <vector>

#include "border/border_detection.h"

namespace oskvel {

// One label of a detection as the joining sees it.
struct TracePiece {
  int steps = 0;                                 // 0: no trace under this label
  bool small = false;                            // too small to be a particle of its own
  int minX = 0, minY = 0, maxX = -1, maxY = -1;  // box of its mark pixels
};

// Ends further apart than this are not joined, on sharp edges; a soft edge
// leaves wider gaps where its traces stop (at a blurred tip), and the gap
// grows with the edge's width.
inline constexpr int kMaxJoinGap = 8;

// A piece is open when its two end points (its entries in `ends`) lie
// apart. The ends of an open piece that lie close are bridged; an end left
// open joins the nearest free end of another open piece, or the nearest pixel
// of a small piece, within `gap` pixels. A bridge is a straight run of the
// label over free pixels, and a small piece it crosses joins too. Joined
// pieces take the lowest label of their group in the mark frame. Answers,
// per label, the label it now belongs to (itself when it joined nothing).
//
// With a gap wider than kMaxJoinGap (a soft edge), a piece that closes
// round nothing, as the detection left it or once its ends are bridged, is a
// stretch of edge traced out and back along either side of its ramp: it
// stays open, its ends at the stretch's two tips, and `doubled` marks it.
std::vector<int> JoinTraces(Frame* mark, const BorderEndPoint* ends, int endCount,
                            const std::vector<TracePiece>& pieces, int gap = kMaxJoinGap,
                            std::vector<uint8_t>* doubled = nullptr);

}  // namespace oskvel
