// RunContext: the test side of a run (setters, run, getters after the run).
#include <cstring>
#include <stdexcept>
#include <tuple>

#include "context.h"

namespace talvix {
namespace {

// Fill value for errBuf before each run. Run cuts the module's text at the first of these left
// untouched, so a module that writes no terminator still yields only what it wrote.
constexpr char16_t kCanary = 0xFFFF;

// Linear search of the accepted type codes. An empty list never matches, so every lookup with it
// throws.
bool TypeMatches(int slotType, std::initializer_list<int> wanted) {
  for (int t : wanted) {
    if (t == slotType) return true;
  }
  return false;
}

std::invalid_argument Unknown(const std::u16string& name) {
  return std::invalid_argument("no parameter named \"" + ToUtf8(name) + "\"");
}

// Element parameters share one namespace on the host side. An output whose
// catalogue name an input also carries is connected under a name of its own,
// so that the two stay apart; frames have their own functions.
void KeepApart(const std::vector<Slot>& inputs, std::vector<Slot>& outputs) {
  // Compares host names of non-frame slots in both lists, outputs included. An output renamed
  // earlier in the loop below is therefore already taken when a later output is named.
  auto taken = [&](const std::u16string& name) {
    for (const auto* list : {&inputs, static_cast<const std::vector<Slot>*>(&outputs)}) {
      for (const Slot& s : *list) {
        if (!s.isFrame() && s.hostName() == name) return true;
      }
    }
    return false;
  };
  for (Slot& out : outputs) {
    if (out.isFrame()) continue;
    bool clash = false;
    // The clash test uses catalogue names. Frame slots on either side never clash, since frames
    // are connected by their own functions.
    for (const Slot& in : inputs) clash = clash || (!in.isFrame() && in.info.name == out.info.name);
    if (!clash) continue;
    std::u16string name = out.info.name + u" (output)";
    while (taken(name)) name += u"'";
    out.connection = name;
  }
}

template <class T>
void StoreElements(Slot& slot, const std::vector<T>& v) {
  // Old elements go first, so a shorter list fully replaces a longer one.
  slot.clearElements();
  for (const T& x : v) {
    Element& e = slot.elems.emplace_back();
    // Each value is copied bytewise into a fixed raw cell; the assert rejects at compile time any
    // type larger than the cell.
    static_assert(sizeof(T) <= sizeof e.raw);
    std::memcpy(e.raw, &x, sizeof x);
  }
  // For an empty vector maxIndex becomes -1, which LoadElements and maxIndex() read as no
  // elements.
  slot.maxIndex = static_cast<int>(v.size()) - 1;
  slot.set = true;
  slot.named = true;  // a value set after setUnnamed is what the test means to run with
}

template <class T>
std::vector<T> LoadElements(const Slot& slot) {
  std::vector<T> out;
  // Bounded by both maxIndex and the stored count, so maxIndex -1 gives an empty vector and a
  // maxIndex past the elements reads no further than they go.
  for (int i = 0; i <= slot.maxIndex && i < static_cast<int>(slot.elems.size()); ++i) {
    T x;
    std::memcpy(&x, slot.elems[i].raw, sizeof x);
    out.push_back(x);
  }
  return out;
}

// String and data elements hold a pointer copied bytewise into raw; this reads it back the same
// way.
void* HandleOf(const Element& e) {
  void* h = nullptr;
  std::memcpy(&h, e.raw, sizeof h);
  return h;
}

}  // namespace

namespace {

// A method index inside the catalogue takes its lists from there. Any other index, negative ones
// included, asks the module through readParameters.
std::pair<std::vector<ParamInfo>, std::vector<ParamInfo>> Parameters(const Module& module, int methodIndex) {
  const std::vector<MethodInfo>& listed = module.catalogue().methods;
  if (methodIndex >= 0 && static_cast<size_t>(methodIndex) < listed.size()) {
    return {listed[methodIndex].inputs, listed[methodIndex].outputs};
  }
  std::pair<std::vector<ParamInfo>, std::vector<ParamInfo>> p;
  module.readParameters(methodIndex, &p.first, &p.second);
  return p;
}

}  // namespace

RunContext::RunContext(Module& module, int methodIndex, Inspection* inspection)
    : RunContext(Parameters(module, methodIndex).first, Parameters(module, methodIndex).second, inspection) {
  state_->module = &module;
  state_->method = methodIndex;
}

RunContext::RunContext(std::vector<ParamInfo> inputs, std::vector<ParamInfo> outputs, Inspection* inspection)
    : state_(std::make_unique<State>()) {
  // Without a caller's inspection the context owns one, which lives as long as the context.
  if (!inspection) {
    ownInspection_ = std::make_unique<Inspection>();
    inspection = ownInspection_.get();
  }
  State& s = *state_;
  s.inspection = inspection;
  s.inputs.reserve(inputs.size());
  for (auto [list, params, isInput] : {std::tuple{&s.inputs, &inputs, true}, {&s.outputs, &outputs, false}}) {
    // inputTable and outputTable keep addresses of these slots, so after construction the two
    // vectors must not grow or be rebuilt.
    list->reserve(params->size());
    for (ParamInfo& p : *params) {
      Slot& slot = list->emplace_back();
      slot.info = std::move(p);
      slot.input = isInput;
    }
  }
  // Runs once all slots exist, so clashes are judged against the full lists before the tables are
  // filled.
  KeepApart(s.inputs, s.outputs);
  for (Slot& slot : s.inputs) s.inputTable.entries.push_back(&slot);
  for (Slot& slot : s.outputs) s.outputTable.entries.push_back(&slot);
}

RunContext::~RunContext() = default;

namespace {

// Returns the first input with this catalogue name, frames included. A name that exists with
// another type throws invalid_argument naming the type code; an unknown name throws too.
Slot& InputSlot(RunContext::State& s, const std::u16string& name, std::initializer_list<int> types) {
  for (Slot& slot : s.inputs) {
    if (slot.info.name != name) continue;
    if (!TypeMatches(slot.info.type, types)) {
      throw std::invalid_argument("parameter \"" + ToUtf8(name) + "\" has type " + std::to_string(slot.info.type));
    }
    return slot;
  }
  throw Unknown(name);
}

// Outputs first: where an output shares its catalogue name with an input,
// the name reports the output (the test set the input).
const Slot& AnySlot(const RunContext::State& s, const std::u16string& name, std::initializer_list<int> types) {
  for (const auto* list : {&s.outputs, &s.inputs}) {
    for (const Slot& slot : *list) {
      if (slot.info.name != name || slot.isFrame()) continue;
      if (!TypeMatches(slot.info.type, types)) {
        throw std::invalid_argument("parameter \"" + ToUtf8(name) + "\" has type " + std::to_string(slot.info.type));
      }
      return slot;
    }
  }
  throw Unknown(name);
}

}  // namespace

void RunContext::setFrame(const std::u16string& name, FrameBuffer f) {
  std::lock_guard lock(state_->mu);
  Slot& slot = InputSlot(*state_, name, {ptFrame});
  slot.frame = std::move(f);
  // An empty frame buffer leaves the input unset while still marking it named.
  slot.set = !slot.frame.empty();
  slot.named = true;
  slot.stamp = NextStamp();
}

void RunContext::touch(const std::u16string& name) {
  std::lock_guard lock(state_->mu);
  // Refreshes only the stamp, leaving the frame and its set flag as they are.
  InputSlot(*state_, name, {ptFrame}).stamp = NextStamp();
}

// Every setter takes the lock, then finds the input by name and type. Rectangles and rectangular
// regions, and rings and ring regions, accept either slot type of their pair.
#define TALVIX_SETTER(fn, T, ...)                                            \
  void RunContext::fn(const std::u16string& name, const std::vector<T>& v) { \
    std::lock_guard lock(state_->mu);                                        \
    StoreElements(InputSlot(*state_, name, {__VA_ARGS__}), v);               \
  }
TALVIX_SETTER(setNumbers, double, ptNumber)
TALVIX_SETTER(setColors, TColor, ptColor)
TALVIX_SETTER(setPoints, TPoint, ptPoint)
TALVIX_SETTER(setLines, TLine, ptLine)
TALVIX_SETTER(setRectangles, TRectangle, ptRectangle, ptRectangularRegion)
TALVIX_SETTER(setRegions, TRectangularRegion, ptRectangle, ptRectangularRegion)
TALVIX_SETTER(setRings, TRing, ptRing, ptRingRegion)
TALVIX_SETTER(setRingRegions, TRingRegion, ptRing, ptRingRegion)
TALVIX_SETTER(setCoordinateSystems, TCoordinateSystem, ptCoordinateSystem)
#undef TALVIX_SETTER

void RunContext::setFlags(const std::u16string& name, const std::vector<bool>& v) {
  // Converted before locking: std::vector<bool> has no contiguous bool storage, so each flag
  // becomes a byte 0 or 1.
  std::vector<uint8_t> bytes(v.begin(), v.end());
  std::lock_guard lock(state_->mu);
  StoreElements(InputSlot(*state_, name, {ptFlag}), bytes);
}

void RunContext::setStrings(const std::u16string& name, const std::vector<std::u16string>& v) {
  std::lock_guard lock(state_->mu);
  Slot& slot = InputSlot(*state_, name, {ptString});
  std::vector<HostString> blocks;
  // Each string becomes a host block whose handle is what the element stores; strings() reads it
  // back through that handle.
  for (const std::u16string& t : v) blocks.push_back(NewHostString(t));
  StoreElements(slot, blocks);
}

void RunContext::setData(const std::u16string& name, const std::vector<uint8_t>& bytes) {
  std::lock_guard lock(state_->mu);
  Slot& slot = InputSlot(*state_, name, {ptDataObject});
  // One block, so maxIndex is 0 even for an empty byte vector.
  StoreElements(slot, std::vector<DataObject>{NewDataBlock(bytes)});
}

void RunContext::setDataList(const std::u16string& name, const std::vector<std::vector<uint8_t>>& list) {
  std::lock_guard lock(state_->mu);
  Slot& slot = InputSlot(*state_, name, {ptDataObject});
  std::vector<DataObject> blocks;
  for (const std::vector<uint8_t>& bytes : list) blocks.push_back(NewDataBlock(bytes));
  StoreElements(slot, blocks);
}

void RunContext::setTransformFlags(const std::u16string& name, const std::vector<bool>& v) {
  std::lock_guard lock(state_->mu);
  // Only transformFlags changes; set, named and the elements stay as they were.
  InputSlot(*state_, name, {ptNumber}).transformFlags = v;
}

void RunContext::setEmpty(const std::u16string& name) {
  std::lock_guard lock(state_->mu);
  for (Slot& slot : state_->inputs) {
    if (slot.info.name != name) continue;
    slot.named = true;
    // A frame made empty counts as not set, while an element input cleared here counts as set with
    // no elements.
    if (slot.isFrame()) {
      slot.frame = FrameBuffer();
      slot.set = false;
    } else {
      slot.clearElements();
      slot.set = true;
    }
    return;
  }
  throw Unknown(name);
}

void RunContext::setUnnamed(const std::u16string& name) {
  std::lock_guard lock(state_->mu);
  bool found = false;
  for (auto* list : {&state_->inputs, &state_->outputs}) {
    for (Slot& slot : *list) {
      // Clears named on every slot with this catalogue name in both lists, frames included; only a
      // name found nowhere throws.
      if (slot.info.name == name) slot.named = false, found = true;
    }
  }
  if (!found) throw Unknown(name);
}

void RunContext::setUnnamedInput(const std::u16string& name) {
  std::lock_guard lock(state_->mu);
  bool found = false;
  for (Slot& slot : state_->inputs) {
    if (slot.info.name == name) slot.named = false, found = true;
  }
  if (!found) throw Unknown(name);
}

// Written without taking the lock.
void RunContext::fillNewFrames(uint8_t byte) { state_->fill = byte; }

void RunContext::beginRun() {
  std::lock_guard lock(state_->mu);
  state_->beginRun();
}

RunContext::ParamList RunContext::inputList() const {
  return {static_cast<intptr_t>(state_->inputTable.entries.size()), &state_->inputTable};
}

RunContext::ParamList RunContext::outputList() const {
  return {static_cast<intptr_t>(state_->outputTable.entries.size()), &state_->outputTable};
}

// The module writes at most errLen + 1 characters, unterminated when full;
// the host owns the extra character and terminates there.
RunResult RunContext::run(intptr_t handle, int errLen) {
  State& s = *state_;
  // A context built from parameter lists alone has no module and cannot run.
  if (!s.module) throw std::logic_error("RunContext::run needs a module");
  beginRun();
  // errLen characters, one more the module may write, and one for the host's terminator. Example:
  // errLen 10 gives 12 cells, the module may fill 0..10 and cell 11 is forced to 0. A negative
  // errLen gives one cell, which holds only that terminator.
  size_t size = errLen >= 0 ? static_cast<size_t>(errLen) + 2 : 1;
  s.errBuf.assign(size, kCanary);
  ParamList in = inputList(), out = outputList();
  RunResult r;
  r.ok = s.module->exports().RunMethod(handle, &s, in.list, in.names, out.list, out.names, errLen, s.errBuf.data());
  CloseGlBracket();
  s.errBuf[size - 1] = 0;
  // The text the module wrote: up to its terminator or the untouched canary.
  std::u16string text(s.errBuf.data());
  // Example: module writes "bad" and a 0, giving "bad"; a module that writes nothing leaves all
  // canaries and gives an empty string.
  r.error = text.substr(0, text.find(kCanary));
  return r;
}

const std::vector<char16_t>& RunContext::errorBuffer() const { return state_->errBuf; }

const FrameBuffer* RunContext::frame(const std::u16string& name) const {
  // "overlay" always means the inspection overlay, null while it is empty; an output frame of that
  // name is not reachable here.
  if (name == u"overlay") return overlay().empty() ? nullptr : &overlay();
  auto it = state_->outFrames.find(name);
  return it == state_->outFrames.end() ? nullptr : it->second.get();
}

const FrameBuffer* RunContext::inputFrame(const std::u16string& name) const {
  for (const Slot& slot : state_->inputs) {
    // An unset input frame gives null, but an unknown name throws, unlike frame(), which returns
    // null.
    if (slot.isFrame() && slot.info.name == name) return slot.set ? &slot.frame : nullptr;
  }
  throw Unknown(name);
}

std::vector<std::u16string> RunContext::outputFrameNames() const {
  std::vector<std::u16string> names;
  // Names come in the map's own iteration order.
  for (const auto& [name, fb] : state_->outFrames) names.push_back(name);
  return names;
}

const FrameBuffer& RunContext::overlay() const { return state_->inspection->overlay(); }
const FrameBuffer& RunContext::picture() const { return state_->picture; }

std::vector<double> RunContext::numbers(const std::u16string& name) const {
  return LoadElements<double>(AnySlot(*state_, name, {ptNumber}));
}

std::vector<bool> RunContext::flags(const std::u16string& name) const {
  std::vector<uint8_t> bytes = LoadElements<uint8_t>(AnySlot(*state_, name, {ptFlag}));
  // Any nonzero byte reads back as true.
  return std::vector<bool>(bytes.begin(), bytes.end());
}

std::vector<TColor> RunContext::colors(const std::u16string& name) const {
  return LoadElements<TColor>(AnySlot(*state_, name, {ptColor}));
}
std::vector<TPoint> RunContext::points(const std::u16string& name) const {
  return LoadElements<TPoint>(AnySlot(*state_, name, {ptPoint}));
}
std::vector<TLine> RunContext::lines(const std::u16string& name) const {
  return LoadElements<TLine>(AnySlot(*state_, name, {ptLine}));
}
std::vector<TRectangle> RunContext::rectangles(const std::u16string& name) const {
  return LoadElements<TRectangle>(AnySlot(*state_, name, {ptRectangle, ptRectangularRegion}));
}
std::vector<TRing> RunContext::rings(const std::u16string& name) const {
  return LoadElements<TRing>(AnySlot(*state_, name, {ptRing, ptRingRegion}));
}
std::vector<TCoordinateSystem> RunContext::coordinateSystems(const std::u16string& name) const {
  return LoadElements<TCoordinateSystem>(AnySlot(*state_, name, {ptCoordinateSystem}));
}

std::vector<std::u16string> RunContext::strings(const std::u16string& name) const {
  const Slot& slot = AnySlot(*state_, name, {ptString});
  std::vector<std::u16string> out;
  for (int i = 0; i <= slot.maxIndex && i < static_cast<int>(slot.elems.size()); ++i) {
    auto* b = static_cast<HostString>(HandleOf(slot.elems[i]));
    // A null handle reads as an empty string, keeping positions aligned with the elements.
    out.push_back(b ? std::u16string(b->chars, b->chars + b->length) : std::u16string());
  }
  return out;
}

std::vector<uint8_t> RunContext::data(const std::u16string& name) const {
  const Slot& slot = AnySlot(*state_, name, {ptDataObject});
  // Only the first element is read; further data blocks set by setDataList are not returned.
  if (slot.maxIndex < 0 || slot.elems.empty()) return {};
  auto* d = static_cast<DataObject>(HandleOf(slot.elems[0]));
  if (!d || d->length <= 0) return {};
  return std::vector<uint8_t>(d->data, d->data + d->length);
}

std::optional<int> RunContext::maxIndex(const std::u16string& name) const {
  for (const auto* list : {&state_->outputs, &state_->inputs}) {
    for (const Slot& slot : *list) {
      if (slot.info.name != name || slot.isFrame()) continue;
      // An output reports its maxIndex whether or not it was written; an input reports nothing
      // until set. An unknown name gives nullopt rather than throwing.
      if (slot.input && !slot.set) return std::nullopt;
      return slot.maxIndex;
    }
  }
  return std::nullopt;
}

int RunContext::typeOf(const std::u16string& name) const {
  // Unlike the getters, inputs are searched first and frames count; 0 means no such name.
  for (const auto* list : {&state_->inputs, &state_->outputs}) {
    for (const Slot& slot : *list) {
      if (slot.info.name == name) return slot.info.type;
    }
  }
  return 0;
}

const std::vector<std::u16string>& RunContext::warnings() const { return state_->warnings; }
const std::vector<DrawCall>& RunContext::drawList() const { return state_->inspection->drawList(); }
// The same State pointer that run passes to the module as its host context.
void* RunContext::hostContext() { return state_.get(); }
Inspection& RunContext::inspection() { return *state_->inspection; }

}  // namespace talvix
