/*
 * Turns the host's run results into JSON. The file-local ToJson overloads map each geometric
 * record to an object and each scalar or string to a plain value. Elements wraps a vector of any
 * of them into an array. OutputValue picks the context's accessor by the output's parameter type,
 * and DrawingJson builds one object per recorded call.
 */
#include "json_out.h"

#include <iostream>

namespace modhost {
namespace {

using talvix::RunContext;

Json ToJson(const TColor& c) { return {{"r", c.R}, {"g", c.G}, {"b", c.B}, {"a", c.A}}; }
Json ToJson(const TPoint& p) { return {{"x", p.x}, {"y", p.y}}; }
Json ToJson(const TLine& l) { return {{"x0", l.x0}, {"y0", l.y0}, {"x1", l.x1}, {"y1", l.y1}}; }
Json ToJson(const TRectangle& r) {
  return {{"cx", r.cx}, {"cy", r.cy}, {"width", r.width}, {"height", r.height}, {"angle", r.angle}};
}
Json ToJson(const TRing& r) {
  return {{"cx", r.cx}, {"cy", r.cy}, {"r1", r.r1}, {"r2", r.r2}, {"a1", r.a1}, {"a2", r.a2}};
}
Json ToJson(const TCoordinateSystem& c) { return {{"x", c.x}, {"y", c.y}, {"angle", c.angle}}; }
Json ToJson(double x) { return x; }
Json ToJson(bool b) { return b; }
Json ToJson(const std::u16string& s) { return talvix::ToUtf8(s); }

template <class T>
Json Elements(const std::vector<T>& values) {
  Json a = Json::array();
  // The cast to T makes the ToJson overload be chosen by the vector's element type.
  for (size_t i = 0; i < values.size(); ++i) a.push_back(ToJson(static_cast<T>(values[i])));
  return a;
}

}  // namespace

Json OutputValue(const RunContext& ctx, const talvix::ParamInfo& output) {
  const std::u16string& n = output.name;
  switch (output.type) {
    case ptCoordinateSystem:
      return Elements(ctx.coordinateSystems(n));
    case ptRectangularRegion:
    case ptRectangle:
      return Elements(ctx.rectangles(n));
    case ptRingRegion:
    case ptRing:
      return Elements(ctx.rings(n));
    case ptPoint:
      return Elements(ctx.points(n));
    case ptLine:
      return Elements(ctx.lines(n));
    case ptColor:
      return Elements(ctx.colors(n));
    case ptNumber:
      return Elements(ctx.numbers(n));
    case ptString:
      return Elements(ctx.strings(n));
    case ptFlag:
      return Elements(ctx.flags(n));
    case ptDataObject: {
      std::optional<int> max = ctx.maxIndex(n);
      // No index, or a negative one, means the output holds no block, so it shows as null rather
      // than as a size.
      if (!max || *max < 0) return nullptr;
      // Only the size of what ctx.data returns is reported, never its contents.
      return Json{{"size", ctx.data(n).size()}};
    }
    // Types without a case, frames among them, come out as null.
    default:
      return nullptr;
  }
}

Json DrawingJson(const std::vector<talvix::DrawCall>& calls) {
  Json list = Json::array();
  for (const talvix::DrawCall& call : calls) {
    Json j = {{"fn", call.fn}, {"args", call.args}, {"color", ToJson(call.color)}};
    // Text is written only when the call has some, and the second colour only for
    // DrawDirectionUnderpainted, so the other entries carry just fn, args and color.
    if (!call.text.empty()) j["text"] = talvix::ToUtf8(call.text);
    if (call.fn == "DrawDirectionUnderpainted") j["under"] = ToJson(call.under);
    list.push_back(std::move(j));
  }
  return list;
}

// Indents by two spaces and writes non-ASCII text as UTF-8 rather than escaping it. Invalid UTF-8
// in a string is replaced instead of making dump throw.
void PrintJson(const Json& doc) { std::cout << doc.dump(2, ' ', false, Json::error_handler_t::replace) << '\n'; }

}  // namespace modhost
