// Runs the cases of a batch file one after the other in this process and
// brackets each measured call with callgrind's client requests. Under
// `valgrind --tool=callgrind --instr-atstart=no` each case's instructions
// then land in a dump of their own, named after the case; the process's
// start, the picture reads and the GL driver's set-up are not counted.
//
//   cost_probe [--modules DIR] BATCH
//
// A line of BATCH, tab-separated:
//   CASE  MODULE  METHOD  NAME=VALUE...   a method, inputs as for modhost run
//                                          (listed defaults filled as it does)
//   CASE  decode  FILE[:BPP]               a picture read as modhost reads it
// A method runs twice on one instance and the second run is counted: the
// instance's buffers, the GL context and its compiled shaders are then warm,
// as in a host's steady run, while every frame input carries a new stamp, so
// nothing a module keeps for an unchanged frame is reused. Prints "CASE
// true|false DIGEST" per case, DIGEST naming what the counted run gave (its
// outputs, its frames and input frames by their pixels, warnings and
// drawing; a read's picture).
//
// The first run's answer is digested too and set beside the counted one's
// (with the drawing of its own run; after a run that wrote into its input
// frames, a third run on the frames as given stands in for the counted one),
// both in a child process, so that the counted figures stay as they were: an
// answer that rests on what the instance ran before is a wrong answer, unless
// the method learns by design (kKeepsState).
// Exits 2 on a usage error, an unreadable picture or a method whose two runs
// answer differently, naming every such case of the batch.
#include <sys/wait.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "defaults.h"
#include "image_io.h"
#include "json_out.h"
#include "listing.h"
#include "talvix/host.hpp"
#include "usage_error.h"
#include "values.h"

namespace {

using modhost::UsageError;
using talvix::ToU16;

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> cells;
  std::stringstream in(line);
  for (std::string cell; std::getline(in, cell, '\t');) cells.push_back(cell);
  return cells;
}

// 64-bit FNV-1a, carried on over several pieces.
struct Fnv {
  uint64_t h = 14695981039346656037ull;
  void add(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  }
  void add(const std::string& s) { add(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }
  std::string hex() const {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
  }
};

// A frame by its size and the pixels of its rows, row padding left out.
modhost::Json FrameDigest(const talvix::FrameBuffer& f) {
  if (f.empty()) return nullptr;
  Fnv fnv;
  const size_t rowBytes = static_cast<size_t>(f.width()) * static_cast<size_t>(f.bpp() / 8);
  for (int y = 0; y < f.depth(); ++y) fnv.add(f.row(y), rowBytes);
  return {{"width", f.width()}, {"height", f.depth()}, {"bpp", f.bpp()}, {"pixels", fnv.hex()}};
}

// What a run gave, numbers printed as the host prints them; `drawing` is
// the inspection's list or the part of it that the run drew.
std::string RunDigest(const talvix::RunResult& result, const talvix::MethodInfo& method, const talvix::RunContext& ctx,
                      const std::vector<talvix::DrawCall>& drawing) {
  modhost::Json outputs = modhost::Json::object();
  for (const talvix::ParamInfo& out : method.outputs) {
    const std::string name = talvix::ToUtf8(out.name);
    if (out.type == ptFrame) {
      const talvix::FrameBuffer* f = ctx.frame(out.name);
      outputs[name] = f ? FrameDigest(*f) : nullptr;
    } else if (out.type == ptDataObject) {
      Fnv fnv;
      const std::vector<uint8_t> bytes = ctx.data(out.name);
      fnv.add(bytes.data(), bytes.size());
      outputs[name] = {modhost::OutputValue(ctx, out), fnv.hex()};
    } else {
      outputs[name] = modhost::OutputValue(ctx, out);
    }
  }
  for (const std::u16string& name : ctx.outputFrameNames()) {
    if (!outputs.contains(talvix::ToUtf8(name))) outputs[talvix::ToUtf8(name)] = FrameDigest(*ctx.frame(name));
  }
  // A filter that works in place answers in its input frame.
  modhost::Json inputs = modhost::Json::object();
  for (const talvix::ParamInfo& in : method.inputs) {
    const talvix::FrameBuffer* f = in.type == ptFrame ? ctx.inputFrame(in.name) : nullptr;
    if (f) inputs[talvix::ToUtf8(in.name)] = FrameDigest(*f);
  }
  modhost::Json warnings = modhost::Json::array();
  for (const std::u16string& w : ctx.warnings()) warnings.push_back(talvix::ToUtf8(w));
  const modhost::Json doc = {{"result", result.ok},
                             {"error", talvix::ToUtf8(result.error)},
                             {"warnings", std::move(warnings)},
                             {"outputs", std::move(outputs)},
                             {"inputFrames", std::move(inputs)},
                             {"overlay", FrameDigest(ctx.overlay())},
                             {"picture", FrameDigest(ctx.picture())},
                             {"drawing", modhost::DrawingJson(drawing)}};
  Fnv fnv;
  fnv.add(doc.dump(-1, ' ', false, modhost::Json::error_handler_t::replace));
  return fnv.hex();
}

struct Answer {
  bool ok;
  std::string digest;
  std::string differs;  // "FIRST, then LATER" when a later run on the same inputs gave another answer
};

// Methods whose answer rests on the runs before by design, so that two runs
// on the same inputs may answer differently.
struct StatefulMethod {
  const char* module;
  const char* method;
  const char* why;
};
constexpr StatefulMethod kKeepsState[] = {
    {"mirvok", "gpu_motion_detection", "mixes each frame into the background it keeps for the next run"},
    {"mirvok", "gpu_motion_detection_filter", "mixes each frame into the background it keeps for the next run"},
};

bool KeepsState(const std::string& module, const std::string& method) {
  return std::any_of(std::begin(kKeepsState), std::end(kKeepsState),
                     [&](const StatefulMethod& m) { return module == m.module && method == m.method; });
}

// The instructions since the last dump are written out under the case's name.
void Dump(const std::string& name) { CALLGRIND_DUMP_STATS_AT(name.c_str()); }

Answer Decode(const std::string& name, const std::string& arg) {
  std::string path = arg;
  int bpp = 0;
  const size_t colon = arg.rfind(':');
  if (colon != std::string::npos && arg.find('/', colon) == std::string::npos) {
    path = arg.substr(0, colon);
    bpp = std::stoi(arg.substr(colon + 1));
  }
  std::string error;
  CALLGRIND_START_INSTRUMENTATION;
  talvix::FrameBuffer f = modhost::ReadImage(path, bpp, &error);
  CALLGRIND_STOP_INSTRUMENTATION;
  Dump(name);
  if (f.empty()) throw UsageError(path + ": " + error);
  Fnv fnv;
  fnv.add(FrameDigest(f).dump());
  return {true, fnv.hex(), ""};
}

// A digest taken in a child process: its allocations would leave the heap
// otherwise than a counted run is to meet it, which moves the small cases'
// figures by a tenth (a thread would turn malloc to its locking paths). The
// parent only forks, reads and waits.
template <class Digest>
std::array<char, 17> DigestApart(const std::string& name, const Digest& digest) {
  int fds[2];
  if (pipe(fds) != 0) throw UsageError(name + ": no pipe for a digest");
  const pid_t pid = fork();
  if (pid < 0) throw UsageError(name + ": no process for a digest");
  if (pid == 0) {
    close(fds[0]);
    int status = 1;
    try {
      const std::string d = digest();
      status = write(fds[1], d.data(), d.size()) == static_cast<ssize_t>(d.size()) ? 0 : 1;
    } catch (...) {
    }
    _exit(status);
  }
  close(fds[1]);
  std::array<char, 17> text{};
  size_t got = 0;
  while (got < 16) {
    const ssize_t n = read(fds[0], text.data() + got, 16 - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fds[0]);
  int status = 0;
  const bool ended = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!ended || got != 16) throw UsageError(name + ": a digest in a child process failed");
  return text;
}

Answer RunTwice(const std::string& name, talvix::Module& module, const std::string& methodName,
                const std::vector<std::string>& assignments) {
  const int index = module.findMethod(methodName);
  if (index < 0) throw UsageError(name + ": no method " + methodName);
  const talvix::MethodInfo& method = module.catalogue().methods.at(index);

  std::vector<modhost::InputValues> values(method.inputs.size());
  for (size_t i = 0; i < values.size(); ++i) values[i].param = method.inputs[i];
  for (const std::string& a : assignments) {
    const size_t eq = a.find('=');
    if (eq == std::string::npos) throw UsageError(name + ": expected NAME=VALUE, got " + a);
    const std::u16string input = ToU16(a.substr(0, eq));
    auto it = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.param.name == input; });
    if (it == values.end()) throw UsageError(name + ": " + methodName + " has no input " + a.substr(0, eq));
    const std::string error = modhost::AddValue(*it, a.substr(eq + 1));
    if (!error.empty()) throw UsageError(name + ": " + a + ": " + error);
  }

  // An input the case leaves off holds its listed default, as a host fills
  // it before a run; one that lists none stays unconnected.
  for (modhost::InputValues& v : values) {
    if (v.count > 0) continue;
    const std::optional<std::string> text = modhost::ListedDefault(v.param);
    if (!text) continue;
    const std::string error = modhost::AddValue(v, *text);
    if (!error.empty()) throw UsageError(name + ": listed default of " + talvix::ToUtf8(v.param.name) + ": " + error);
  }

  talvix::Inspection inspection;
  talvix::RunContext ctx(module, index, &inspection);
  for (const modhost::InputValues& v : values) {
    if (v.count > 0) {
      modhost::ApplyValues(ctx, v);
    } else {
      ctx.setUnnamedInput(v.param.name);
    }
  }
  const intptr_t handle = module.create(index);
  if (handle == -1) throw UsageError(name + ": the module made no instance of " + methodName);
  const talvix::RunResult first = ctx.run(handle);
  const std::array<char, 17> firstDigest =
      DigestApart(name, [&] { return RunDigest(first, method, ctx, ctx.drawList()); });
  size_t drawn = ctx.drawList().size();
  const auto isFrame = [](const modhost::InputValues& v) { return v.count > 0 && v.param.type == ptFrame; };
  const bool wroteInput = std::any_of(values.begin(), values.end(), [&](const modhost::InputValues& v) {
    return isFrame(v) && ctx.inputFrame(v.param.name)->bytes() != v.frame.bytes();
  });
  for (const modhost::InputValues& v : values) {
    if (isFrame(v)) ctx.touch(v.param.name);
  }
  CALLGRIND_START_INSTRUMENTATION;
  const talvix::RunResult counted = ctx.run(handle);
  CALLGRIND_STOP_INSTRUMENTATION;
  Dump(name);
  const std::string digest = RunDigest(counted, method, ctx, ctx.drawList());
  std::optional<talvix::RunResult> third;
  if (wroteInput) {
    // The counted run took the first one's answer as its frame: a third run
    // takes the frames as given, to be set beside the first.
    drawn = ctx.drawList().size();
    for (const modhost::InputValues& v : values) {
      if (isFrame(v)) modhost::ApplyValues(ctx, v);
    }
    third = ctx.run(handle);
  }
  const talvix::RunResult& later = third ? *third : counted;
  const std::array<char, 17> laterDigest = DigestApart(name, [&] {
    const std::vector<talvix::DrawCall>& all = ctx.drawList();
    return RunDigest(later, method, ctx, {all.begin() + static_cast<ptrdiff_t>(drawn), all.end()});
  });
  module.destroy(handle, &inspection);
  if (counted.ok != first.ok) throw UsageError(name + ": the two runs answered differently");
  if (laterDigest == firstDigest) return {counted.ok, digest, ""};
  return {counted.ok, digest, std::string(firstDigest.data()) + ", then " + laterDigest.data()};
}

int Main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  std::string dir = talvix::DefaultModuleDirectory();
  if (words.size() >= 2 && words[0] == "--modules") {
    dir = words[1];
    words.erase(words.begin(), words.begin() + 2);
  }
  if (words.size() != 1) throw UsageError("usage: cost_probe [--modules DIR] BATCH");
  std::ifstream batch(words[0]);
  if (!batch) throw UsageError("cannot read " + words[0]);
  // Nothing before the first case is counted with it.
  CALLGRIND_ZERO_STATS;
  std::map<std::string, std::unique_ptr<talvix::Module>> modules;
  std::vector<std::string> differing;
  for (std::string line; std::getline(batch, line);) {
    const std::vector<std::string> cells = SplitTabs(line);
    if (cells.empty() || cells[0].empty() || cells[0][0] == '#') continue;
    if (cells.size() < 3) throw UsageError("a batch line needs CASE, MODULE and METHOD: " + line);
    Answer answer;
    if (cells[1] == "decode") {
      answer = Decode(cells[0], cells[2]);
    } else {
      std::unique_ptr<talvix::Module>& module = modules[cells[1]];
      if (!module) module = modhost::OpenModule(cells[1], dir);
      answer = RunTwice(cells[0], *module, cells[2], {cells.begin() + 3, cells.end()});
    }
    std::cout << cells[0] << ' ' << (answer.ok ? "true" : "false") << ' ' << answer.digest << std::endl;
    if (!answer.differs.empty() && !KeepsState(cells[1], cells[2])) {
      differing.push_back(cells[0] + ": a later run on the same inputs gave another answer (digest " + answer.differs +
                          "): the instance carries something over from run to run");
    }
  }
  for (const std::string& d : differing) std::cerr << "cost_probe: " << d << '\n';
  return differing.empty() ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "cost_probe: " << e.what() << '\n';
    return 2;
  }
}
