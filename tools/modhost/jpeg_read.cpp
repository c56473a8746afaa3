// JPEG pictures by the system's JPEG library, which converts colour itself
// straight into the frame's rows. Its warnings (data cut short, corrupt
// data) refuse the file unless a partial read is asked for.
#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <vector>

// The library's header needs size_t and FILE declared first.
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "decoders.h"
#include "image_io.h"
#include "sample_rows.h"

namespace modhost {
namespace {

// Everything the decoding touches lives here, reached by pointer, so that
// nothing of it is held in a register across the library's long jump.
struct State;

// The library's error manager with the way back to the state.
struct ErrorManager {
  jpeg_error_mgr mgr;
  State* state;
};

struct State {
  jpeg_decompress_struct info{};
  ErrorManager err{};
  std::jmp_buf jump;
  const DecodeRequest* request = nullptr;
  Decoded result;
  std::vector<uint8_t> row;  // samples the library cannot put in the frame's layout
  bool created = false;
  bool scanning = false;      // past the start of decompression
  bool claimRefused = false;  // the frame header claims more pixels than a picture may have
};

State* Of(j_common_ptr info) { return reinterpret_cast<ErrorManager*>(info->err)->state; }

std::string Message(j_common_ptr info) {
  char text[JMSG_LENGTH_MAX];
  (*info->err->format_message)(info, text);
  return text;
}

// A frame header past the pixel limit is what is told first: whatever else
// is wrong with such a file, its claim alone refuses it.
std::string ClaimProblem(j_common_ptr info) {
  auto* d = reinterpret_cast<j_decompress_ptr>(info);
  if (d->image_width == 0 || d->image_height == 0) return {};
  return PixelCountProblem(d->image_width, d->image_height, Of(info)->request->maxPixels);
}

[[noreturn]] void OnError(j_common_ptr info) {
  State* s = Of(info);
  s->result.error = ClaimProblem(info);
  if (s->result.error.empty()) s->result.error = "damaged picture: " + Message(info);
  std::longjmp(s->jump, 1);
}

// What a warning means for the picture; a refusal when no partial read is
// asked for.
std::string WarningProblem(State* s, j_common_ptr info) {
  auto* d = reinterpret_cast<j_decompress_ptr>(info);
  if (std::string claim = ClaimProblem(info); !claim.empty()) {
    s->claimRefused = true;
    return claim;
  }
  if (info->err->msg_code != JWRN_JPEG_EOF) return "damaged picture: " + Message(info);
  if (s->scanning && !jpeg_has_multiple_scans(d)) {
    return "truncated picture: " + EndsAfter(d->output_scanline, d->output_height);
  }
  if (d->input_scan_number == 0) return "truncated picture: the file ends before its coded data";
  return "truncated picture: the file ends in scan " + std::to_string(d->input_scan_number) + " of its coded data";
}

// Level -1 is a warning; the others are trace messages. No object that
// needs destroying is alive at the long jump.
void OnMessage(j_common_ptr info, int level) {
  if (level >= 0) return;
  State* s = Of(info);
  if (!s->result.warning.empty()) return;
  s->result.warning = WarningProblem(s, info);
  if (s->request->partial && !s->claimRefused) return;
  s->result.error = std::move(s->result.warning);
  s->result.warning.clear();
  std::longjmp(s->jump, 1);
}

// The frame is made by the header; 0 when the header refuses it.
bool Decode(State* s) {
  if (setjmp(s->jump)) return false;
  jpeg_decompress_struct& info = s->info;
  jpeg_create_decompress(&info);
  s->created = true;
  jpeg_mem_src(&info, s->request->data, static_cast<unsigned long>(s->request->size));
  jpeg_read_header(&info, TRUE);
  if (std::string problem = PixelCountProblem(info.image_width, info.image_height, s->request->maxPixels);
      !problem.empty()) {
    s->result.error = problem;
    return false;
  }
  const J_COLOR_SPACE stored = info.jpeg_color_space;
  int bpp = s->request->bpp;
  if (bpp == 0) bpp = stored == JCS_GRAYSCALE ? 8 : 32;
  // The library writes grey, BGR and BGRX (its X is 255) itself; grey from a
  // picture stored as RGB takes the host's weights, and CMYK its black, here.
  int from = 0;
  if (stored == JCS_CMYK || stored == JCS_YCCK) {
    info.out_color_space = JCS_CMYK;
    from = 4;
  } else if (bpp == 8 && stored == JCS_RGB) {
    info.out_color_space = JCS_RGB;
    from = 3;
  } else {
    info.out_color_space = bpp == 8 ? JCS_GRAYSCALE : bpp == 24 ? JCS_EXT_BGR : JCS_EXT_BGRX;
  }
  // Every 8 x 8 block of a component is coded in a bit at the least (no
  // Huffman code is shorter): a file below that for its largest component
  // is cut, however the library would fill what is missing.
  uint64_t blocks = 0;
  for (int c = 0; c < info.num_components; ++c) {
    const jpeg_component_info& comp = info.comp_info[c];
    blocks = std::max(blocks, uint64_t{comp.width_in_blocks} * comp.height_in_blocks);
  }
  if (std::string problem = TooShortFor(s->request->size, blocks / 8); !problem.empty() && !s->request->partial) {
    s->result.error = problem;
    return false;
  }
  jpeg_start_decompress(&info);
  s->scanning = true;
  const int w = static_cast<int>(info.output_width), h = static_cast<int>(info.output_height);
  s->result.frame = talvix::FrameBuffer::make(w, h, bpp);
  talvix::FrameBuffer& f = s->result.frame;
  if (from) s->row.resize(static_cast<size_t>(w) * from);
  while (info.output_scanline < info.output_height) {
    const int y = static_cast<int>(info.output_scanline);
    // File row 0 is the top line; frame row 0 the bottom one.
    if (from) {
      JSAMPROW rows[1] = {s->row.data()};
      jpeg_read_scanlines(&info, rows, 1);
      SamplesToFrameRow(s->row.data(), from, f.row(h - 1 - y), bpp / 8, w);
      continue;
    }
    JSAMPROW rows[8];
    const int n = std::min(8, h - y);
    for (int i = 0; i < n; ++i) rows[i] = f.row(h - 1 - y - i);
    jpeg_read_scanlines(&info, rows, static_cast<JDIMENSION>(n));
  }
  jpeg_finish_decompress(&info);
  return true;
}

}  // namespace

Decoded DecodeJpeg(const DecodeRequest& request) {
  State s;
  s.request = &request;
  s.err.state = &s;
  s.info.err = jpeg_std_error(&s.err.mgr);
  s.err.mgr.error_exit = OnError;
  s.err.mgr.emit_message = OnMessage;
  const bool ok = Decode(&s);
  if (s.created) jpeg_destroy_decompress(&s.info);
  if (!ok) s.result.frame = {};
  return std::move(s.result);
}

}  // namespace modhost
