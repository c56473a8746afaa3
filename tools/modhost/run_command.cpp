#include "run_command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <set>

#include "defaults.h"
#include "image_io.h"
#include "json_out.h"
#include "listing.h"
#include "overlay.h"
#include "usage_error.h"
#include "values.h"

namespace modhost {
namespace fs = std::filesystem;
using talvix::ToU16;
using talvix::ToUtf8;

namespace {

std::string Quoted(const std::u16string& s) { return '"' + ToUtf8(s) + '"'; }

std::string InputList(const talvix::MethodInfo& method) {
  if (method.inputs.empty()) return "it has no inputs";
  std::string list = "its inputs are";
  for (size_t i = 0; i < method.inputs.size(); ++i) {
    const talvix::ParamInfo& p = method.inputs[i];
    list += (i ? ", " : " ") + Quoted(p.name) + " (" + TypeName(p.type) + ")";
  }
  return list;
}

// Gathers the command-line values per input, in catalogue order.
std::vector<InputValues> ParseAssignments(const talvix::MethodInfo& method, const std::vector<std::string>& args,
                                          bool partialPictures) {
  std::vector<InputValues> values(method.inputs.size());
  for (size_t i = 0; i < values.size(); ++i) {
    values[i].param = method.inputs[i];
    values[i].partialPictures = partialPictures;
  }
  for (const std::string& arg : args) {
    size_t eq = arg.find('=');
    if (eq == std::string::npos) throw UsageError("expected NAME=VALUE, got \"" + arg + "\"");
    std::u16string name = ToU16(arg.substr(0, eq));
    std::string text = arg.substr(eq + 1);
    auto it = std::find_if(values.begin(), values.end(), [&](const InputValues& v) { return v.param.name == name; });
    if (it == values.end()) {
      throw UsageError("method " + Quoted(method.id) + " has no input " + Quoted(name) + "; " + InputList(method));
    }
    std::string error = AddValue(*it, text);
    if (!error.empty()) {
      throw UsageError("input " + Quoted(name) + " (" + TypeName(it->param.type) + "): cannot use \"" + text +
                       "\": " + error);
    }
  }
  return values;
}

// A file name for an output frame, unique in the directory; "overlay" and
// "picture" are taken by the overlay and the host's picture.
std::string FrameFileName(const std::u16string& name, std::set<std::string>& used) {
  std::string base;
  for (char c : ToUtf8(name)) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    base += plain ? c : '_';
  }
  if (base.empty()) base = "frame";
  std::string file = base;
  for (int n = 2; !used.insert(file).second; ++n) file = base + "_" + std::to_string(n);
  return file + ".png";
}

// A number as a user writes it: 7, not 7.0.
std::string NumberText(double x) {
  if (x == std::floor(x) && std::fabs(x) < 1e15) return std::to_string(static_cast<long long>(x));
  return Json(x).dump();
}

// Fills every input the command line left off that lists a default, as a
// host fills them before a run; what each took, by name.
Json FillDefaults(std::vector<InputValues>& values, Json& hostWarnings) {
  Json filled = Json::object();
  for (InputValues& v : values) {
    if (v.count > 0) continue;
    const std::optional<std::string> text = ListedDefault(v.param);
    if (!text) continue;
    const std::string name = ToUtf8(v.param.name);
    if (std::string error = AddValue(v, *text); !error.empty()) {
      hostWarnings.push_back("input " + Quoted(v.param.name) + ": its listed default \"" + *text +
                             "\" is not a value of its type (" + error + "); it is left unconnected");
      continue;
    }
    if (v.param.type == ptNumber) {
      filled[name] = v.fields.at(0);
    } else if (v.param.type == ptFlag) {
      filled[name] = static_cast<bool>(v.flags.at(0));
    } else {
      filled[name] = ToUtf8(v.strings.at(0));
    }
  }
  return filled;
}

// A number the catalogue lists options for, given a value outside them: the
// host passes it on as a host would, and says so.
void WarnOutsideOptions(const InputValues& v, Json& hostWarnings) {
  const std::vector<double> options = ListedOptions(v.param);
  if (options.empty()) return;
  for (double x : v.fields) {
    if (std::find(options.begin(), options.end(), x) != options.end()) continue;
    std::string list;
    for (double o : options) list += (list.empty() ? "" : ", ") + NumberText(o);
    hostWarnings.push_back("input " + Quoted(v.param.name) + ": " + NumberText(x) +
                           " is not among its listed options (" + list + "); it is passed to the method as given");
  }
}

// 64-bit FNV-1a: a block's contents named in a few characters.
std::string Fnv1a(const std::vector<uint8_t>& bytes) {
  uint64_t h = 14695981039346656037ull;
  for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

// What a frame pointer of a request block points at, by the run's frames:
// where it lives changes from run to run, which frame it is does not.
std::string FrameAt(uint64_t address, const talvix::MethodInfo& method, const talvix::RunContext& ctx) {
  if (address == 0) return "null";
  const auto at = [&](const talvix::FrameBuffer* f) {
    return f && !f->empty() && reinterpret_cast<uintptr_t>(f->frame()) == address;
  };
  for (const talvix::ParamInfo& in : method.inputs) {
    if (in.type == ptFrame && at(ctx.inputFrame(in.name))) return "input frame " + Quoted(in.name);
  }
  for (const std::u16string& name : ctx.outputFrameNames()) {
    if (at(ctx.frame(name))) return "output frame " + Quoted(name);
  }
  if (at(&ctx.overlay())) return "overlay frame";
  if (at(&ctx.picture())) return "host picture";
  return "another frame";
}

// The camera requests of the run and the release, in order. A block's two
// frame pointers (bytes 256 to 271) are told by the frame they point at, and
// its bytes are hashed with them cleared: one run's report is the next's.
Json RequestsJson(const std::vector<talvix::CameraRequest>& requests, const talvix::MethodInfo& method,
                  const talvix::RunContext& ctx) {
  constexpr size_t kFrameWords = 256, kFrameWordsEnd = 272;
  Json list = Json::array();
  for (const talvix::CameraRequest& r : requests) {
    std::vector<uint8_t> block = r.block;
    Json frames = Json::array();
    if (block.size() >= kFrameWordsEnd) {
      for (size_t at = kFrameWords; at < kFrameWordsEnd; at += 8) {
        uint64_t address = 0;
        std::memcpy(&address, block.data() + at, 8);
        frames.push_back(FrameAt(address, method, ctx));
        std::memset(block.data() + at, 0, 8);
      }
    }
    list.push_back({{"name", ToUtf8(r.name)},
                    {"nameLength", r.nameLength},
                    {"size", r.size},
                    {"block", {{"bytes", block.size()}, {"frames", std::move(frames)}, {"fnv1a", Fnv1a(block)}}},
                    {"answer", r.answer},
                    {"message", ToUtf8(r.message)}});
  }
  return list;
}

Json FrameJson(const talvix::FrameBuffer& f) {
  Json j;
  j["width"] = f.width();
  j["height"] = f.depth();
  j["bpp"] = f.bpp();
  return j;
}

// Writes the frame and records where, or why it could not be written; the
// report goes on either way.
void WriteInto(Json& j, const talvix::FrameBuffer& f, const std::string& path, bool keepAlpha) {
  std::string problem = WritePng(f, path, keepAlpha);
  if (problem.empty()) {
    j["path"] = path;
  } else {
    j["path"] = nullptr;
    j["writeError"] = problem;
  }
}

// "#N": the method index N.
bool UnlistedIndex(const std::string& method, int* index) {
  if (method.size() < 2 || method.size() > 4 || method[0] != '#') return false;
  int n = 0;
  for (size_t i = 1; i < method.size(); ++i) {
    if (method[i] < '0' || method[i] > '9') return false;
    n = n * 10 + (method[i] - '0');
  }
  *index = n;
  return true;
}

}  // namespace

Json RunReport(const RunRequest& request) {
  std::unique_ptr<talvix::Module> module = OpenModule(request.module, request.moduleDir);
  int index = module->findMethod(request.method);
  const talvix::MethodInfo* found = index >= 0 ? &module->catalogue().methods.at(index) : nullptr;
  talvix::MethodInfo unlisted;
  if (!found && UnlistedIndex(request.method, &index)) {
    // A method the module runs but does not list, named by its index.
    unlisted.index = index;
    unlisted.id = talvix::ToU16(request.method);
    module->readParameters(index, &unlisted.inputs, &unlisted.outputs);
    if (!unlisted.inputs.empty() || !unlisted.outputs.empty()) found = &unlisted;
  }
  if (!found) throw UsageError("module \"" + module->name() + "\" has no method \"" + request.method + "\"");
  const talvix::MethodInfo& method = *found;
  std::vector<InputValues> values = ParseAssignments(method, request.assignments, request.partialPictures);
  Json hostWarnings = Json::array();
  for (const InputValues& v : values) {
    for (const std::string& note : v.notes) hostWarnings.push_back(note);
    WarnOutsideOptions(v, hostWarnings);
  }
  Json defaults = request.noDefaults ? Json::object() : FillDefaults(values, hostWarnings);
  if (request.showDefaults) {
    for (const auto& [name, value] : defaults.items()) {
      const std::string text = value.is_number() ? NumberText(value.get<double>()) : value.dump();
      std::cerr << "modhost: input \"" << name << "\" left off: its listed default " << text << '\n';
    }
  }

  if (!request.outDir.empty()) {
    std::error_code ec;
    fs::create_directories(request.outDir, ec);
    if (ec) throw UsageError("cannot create \"" + request.outDir + "\": " + ec.message());
  }

  talvix::Inspection inspection;
  if (request.drawLevel) inspection.setDrawingLevel(*request.drawLevel);
  if (request.coordinateSystem) inspection.setCoordinateSystem(*request.coordinateSystem);
  talvix::FrameBuffer background;
  if (!request.background.empty()) {
    std::string error;
    background = ReadImage(request.background, 0, &error);
    if (background.empty()) throw UsageError("--background: " + error);
  }
  talvix::RunContext ctx(*module, index, &inspection);
  // An input the command line leaves out is unconnected, as in the host; an
  // output that shares its name stays connected.
  for (const InputValues& v : values) {
    if (v.count > 0) {
      ApplyValues(ctx, v);
    } else {
      ctx.setUnnamedInput(v.param.name);
    }
  }

  const intptr_t handle = module->create(index);
  talvix::RunResult result;
  if (handle == -1) {
    result.error = u"the module made no instance of the method";
  } else {
    result = ctx.run(handle);
    module->destroy(handle, &inspection);
  }

  Json warnings = Json::array();
  for (const std::u16string& w : ctx.warnings()) warnings.push_back(ToUtf8(w));

  Json outputs = Json::object();
  std::set<std::string> usedFiles{"overlay", "picture"};
  auto frameOutput = [&](const std::u16string& name) -> Json {
    const talvix::FrameBuffer* f = ctx.frame(name);
    if (!f || f->empty()) return nullptr;
    Json j = FrameJson(*f);
    if (!request.outDir.empty()) {
      WriteInto(j, *f, (fs::path(request.outDir) / FrameFileName(name, usedFiles)).string(), request.keepAlpha);
    }
    return j;
  };
  for (const talvix::ParamInfo& out : method.outputs) {
    outputs[ToUtf8(out.name)] = out.type == ptFrame ? frameOutput(out.name) : OutputValue(ctx, out);
  }
  // Frames the method asked for under names its catalogue does not list.
  for (const std::u16string& name : ctx.outputFrameNames()) {
    if (!outputs.contains(ToUtf8(name))) outputs[ToUtf8(name)] = frameOutput(name);
  }

  Json doc = {{"module", module->name()},
              {"method", request.method},
              {"result", result.ok},
              {"error", ToUtf8(result.error)},
              {"warnings", std::move(warnings)},
              {"hostWarnings", std::move(hostWarnings)},
              {"defaults", std::move(defaults)},
              {"outputs", std::move(outputs)},
              {"drawing", DrawingJson(ctx.drawList())},
              {"requests", RequestsJson(inspection.requests(), method, ctx)}};

  if (!request.outDir.empty()) {
    const talvix::FrameBuffer* base = nullptr;
    for (const talvix::ParamInfo& in : method.inputs) {
      if (in.type == ptFrame && (base = ctx.inputFrame(in.name))) break;
    }
    if (!base && !background.empty()) base = &background;
    // The overlay picture exists only when the run drew something.
    std::string reason;
    talvix::FrameBuffer picture;
    if (!ctx.overlay().empty() || !ctx.drawList().empty()) {
      picture = ComposeOverlay(base, ctx.overlay(), ctx.drawList(), &reason);
    }
    if (picture.empty()) {
      doc["overlay"] = nullptr;
      if (!reason.empty()) doc["overlayError"] = reason;
    } else {
      Json j = FrameJson(picture);
      WriteInto(j, picture, (fs::path(request.outDir) / "overlay.png").string(), false);
      doc["overlay"] = std::move(j);
    }
    // The host's picture of a method without an output frame: what "*_POF"
    // read back for the input frame.
    const talvix::FrameBuffer& shown = ctx.picture();
    if (shown.empty()) {
      doc["picture"] = nullptr;
    } else {
      Json j = FrameJson(shown);
      WriteInto(j, shown, (fs::path(request.outDir) / "picture.png").string(), false);
      doc["picture"] = std::move(j);
    }
  }
  return doc;
}

int RunMethodOnce(const RunRequest& request) {
  const Json doc = RunReport(request);
  PrintJson(doc);
  return doc["result"].get<bool>() ? 0 : 1;
}

}  // namespace modhost
