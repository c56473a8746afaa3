// Loading a module, its exports and its whole catalogue.
#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

#include "context.h"

namespace talvix {
namespace {

// Generous text buffers: highest index 1023, plus the terminator the host adds.
constexpr int kTextHi = 1023;
// Enumerators answer false past the end; this only stops a faulty module.
constexpr int kMaxEntries = 100000;

// A zeroed UTF-16 buffer of kTextHi + 2 characters, handed to the enumerators with highest index
// kTextHi. text() forces a NUL into the last slot before reading, so a module that fills every
// character still yields a terminated string of at most 1024 characters.
struct TextBuf {
  std::vector<char16_t> buf = std::vector<char16_t>(kTextHi + 2, 0);
  char16_t* data() { return buf.data(); }
  std::u16string text() {
    buf[kTextHi + 1] = 0;
    return std::u16string(buf.data());
  }
  // Cleared before each call, so an entry that writes no text reads as empty rather than as the
  // previous entry's text.
  void clear() { std::fill(buf.begin(), buf.end(), 0); }
};

// A library is initialised once however many Module objects share it: Init
// when the first is initialised, Done when the last goes, as a host that
// loads each module once would do.
std::mutex g_initMutex;
// Keyed by the dlopen handle, which is the same for every open of one library, and guarded by
// g_initMutex.
std::map<void*, int> g_initCount;

// Gives null for an absent symbol, and open() relies on that to tell optional exports from missing
// required ones.
template <class Fn>
Fn Resolve(void* dl, const char* name) {
  return reinterpret_cast<Fn>(dlsym(dl, name));
}

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

}  // namespace

// An empty VISION_MODULE_DIR counts as unset.
std::string DefaultModuleDirectory() {
  const char* env = std::getenv("VISION_MODULE_DIR");
  if (env && *env) return env;
  // Installed, the modules sit at a fixed place beside this library wherever
  // the tree was installed to; the build tree has no such directory.
  Dl_info self;
  // dladdr on this function's own address finds the file of the library it lives in. With that
  // file at lib/libx.so, the candidate is lib/ joined with the compiled-in installed subdirectory,
  // used only when it exists as a directory.
  if (dladdr(reinterpret_cast<void*>(&DefaultModuleDirectory), &self) != 0 && self.dli_fname) {
    std::filesystem::path installed =
        std::filesystem::path(self.dli_fname).parent_path() / VISION_INSTALLED_MODULE_SUBDIR;
    // The error_code form keeps the directory check from throwing on a path that cannot be read.
    std::error_code ec;
    if (std::filesystem::is_directory(installed, ec)) return installed.string();
  }
  return VISION_MODULE_DIR;
}

std::unique_ptr<Module> Module::open(const std::string& pathOrName, std::string* error, bool keepMapped) {
  std::filesystem::path path(pathOrName);
  // A name containing a slash or ending in .so is used as given, while a bare name such as blur
  // becomes <dir>/blur.so.
  bool isPath = pathOrName.find('/') != std::string::npos || path.extension() == ".so";
  if (!isPath) path = std::filesystem::path(DefaultModuleDirectory()) / (pathOrName + ".so");
  // By default modules stay mapped after dlclose: the OpenMP runtime they
  // pull in may keep worker threads alive, and unmapping it under them
  // crashes the process.
  void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | (keepMapped ? RTLD_NODELETE : 0));
  if (!dl) {
    const char* why = dlerror();
    SetError(error, "cannot load " + path.string() + ": " + (why ? why : "unknown error"));
    return nullptr;
  }
  // From here the Module owns the handle, so each early return below closes the library through
  // the destructor.
  std::unique_ptr<Module> m(new Module());
  m->dl_ = dl;
  m->path_ = path.string();
  m->name_ = path.stem().string();
  ModuleExports& f = m->fn_;
  f.Init = Resolve<InitFn>(dl, "Init");
  f.Done = Resolve<DoneFn>(dl, "Done");
  f.EnumerateMethodsCategories = Resolve<EnumerateMethodsCategoriesFn>(dl, "EnumerateMethodsCategories");
  f.EnumerateMethods = Resolve<EnumerateMethodsFn>(dl, "EnumerateMethods");
  f.EnumerateMethodsSort = Resolve<EnumerateMethodsSortFn>(dl, "EnumerateMethodsSort");
  f.EnumerateMethodsSortWithProperties =
      Resolve<EnumerateMethodsSortWithPropertiesFn>(dl, "EnumerateMethodsSortWithProperties");
  f.EnumerateMethodInputs = Resolve<EnumerateMethodInputsFn>(dl, "EnumerateMethodInputs");
  f.EnumerateMethodOutputs = Resolve<EnumerateMethodOutputsFn>(dl, "EnumerateMethodOutputs");
  f.InitMethod = Resolve<InitMethodFn>(dl, "InitMethod");
  f.RunMethod = Resolve<RunMethodFn>(dl, "RunMethod");
  f.DoneMethod = Resolve<DoneMethodFn>(dl, "DoneMethod");
  f.DoneMethod2 = Resolve<DoneMethod2Fn>(dl, "DoneMethod2");
  // At least one of the three method enumerators and one of the two DoneMethod forms must be
  // present. The categories and sort exports may be null.
  bool anyEnumerator = f.EnumerateMethods || f.EnumerateMethodsSort || f.EnumerateMethodsSortWithProperties;
  if (!f.Init || !anyEnumerator || !f.EnumerateMethodInputs || !f.EnumerateMethodOutputs || !f.InitMethod ||
      !f.RunMethod || (!f.DoneMethod && !f.DoneMethod2)) {
    SetError(error, m->path_ + " lacks a required export");
    return nullptr;  // the destructor closes the library without calling Done
  }
  return m;
}

std::unique_ptr<Module> Module::load(const std::string& pathOrName, std::string* error, bool keepMapped) {
  std::unique_ptr<Module> m = open(pathOrName, error, keepMapped);
  if (m && !m->init()) {
    SetError(error, m->path_ + ": Init failed");
    return nullptr;
  }
  return m;
}

Module::~Module() {
  if (initialised_) {
    std::lock_guard<std::mutex> lock(g_initMutex);
    // Done runs only when the last initialised Module of this handle goes. Erasing the entry makes
    // a later load call Init again.
    if (--g_initCount[dl_] == 0) {
      g_initCount.erase(dl_);
      if (fn_.Done) fn_.Done();
    }
  }
  // Runs for uninitialised modules too, balancing the dlopen in open().
  if (dl_) dlclose(dl_);
}

bool Module::init() {
  if (!initialised_) {
    std::lock_guard<std::mutex> lock(g_initMutex);
    // A count of 0 means no Module of this library is initialised yet, so only then is Init
    // called. A failing Init erases the entry and leaves initialised_ false, so the destructor
    // will not call Done.
    int& count = g_initCount[dl_];
    if (count == 0 && (!fn_.Init || !fn_.Init())) {
      g_initCount.erase(dl_);
      return false;
    }
    ++count;
    initialised_ = true;
  }
  // The catalogue is reread on every call. readCatalogue always answers true, so init fails only
  // through Init.
  return readCatalogue();
}

void Module::readParameters(int index, std::vector<ParamInfo>* inputs, std::vector<ParamInfo>* outputs) const {
  TextBuf name, props;
  // Asks for indices from 0 until the enumerator answers false. Only the inputs' enumerator gives
  // a properties text.
  for (int p = 0; p < kMaxEntries; ++p) {
    ParamInfo pi;
    name.clear();
    props.clear();
    if (!fn_.EnumerateMethodInputs(index, p, &pi.type, kTextHi, props.data(), kTextHi, name.data())) break;
    pi.name = name.text();
    pi.properties = props.text();
    inputs->push_back(std::move(pi));
  }
  for (int p = 0; p < kMaxEntries; ++p) {
    ParamInfo pi;
    name.clear();
    if (!fn_.EnumerateMethodOutputs(index, p, &pi.type, kTextHi, name.data())) break;
    pi.name = name.text();
    outputs->push_back(std::move(pi));
  }
}

bool Module::readCatalogue() {
  catalogue_ = {};
  TextBuf id, desc, name;
  // The richest enumerator present is used: first the one with properties, then the one with a
  // sort key, then the plain one. sortKey and properties stay nullopt when the chosen enumerator
  // does not report them.
  for (int i = 0; i < kMaxEntries; ++i) {
    MethodInfo mi;
    mi.index = i;
    id.clear();
    desc.clear();
    int sortKey = 0, properties = 0;
    bool ok;
    if (fn_.EnumerateMethodsSortWithProperties) {
      ok = fn_.EnumerateMethodsSortWithProperties(i, kTextHi, id.data(), kTextHi, desc.data(), &mi.icon, &mi.gpu,
                                                  &sortKey, &properties);
      mi.sortKey = sortKey;
      mi.properties = properties;
    } else if (fn_.EnumerateMethodsSort) {
      ok = fn_.EnumerateMethodsSort(i, kTextHi, id.data(), kTextHi, desc.data(), &mi.icon, &mi.gpu, &sortKey);
      mi.sortKey = sortKey;
    } else {
      ok = fn_.EnumerateMethods(i, kTextHi, id.data(), kTextHi, desc.data(), &mi.icon, &mi.gpu);
    }
    if (!ok) break;
    mi.id = id.text();
    mi.description = desc.text();
    readParameters(i, &mi.inputs, &mi.outputs);
    if (fn_.EnumerateMethodsCategories) {
      // Each method is asked about the four (path, level) pairs in 0..1 x 0..1, and only those
      // answering true are kept. A method can therefore have zero to four places.
      for (int path = 0; path <= 1; ++path) {
        for (int level = 0; level <= 1; ++level) {
          CategoryPlace cp;
          cp.method = i;
          cp.path = path;
          cp.level = level;
          name.clear();
          if (!fn_.EnumerateMethodsCategories(i, path, level, kTextHi, name.data(), &cp.categoryId, &cp.icon)) continue;
          cp.name = name.text();
          catalogue_.categories.push_back(std::move(cp));
        }
      }
    }
    catalogue_.methods.push_back(std::move(mi));
  }
  return true;
}

// A linear search: with duplicate ids, the first listed method wins.
int Module::findMethod(const std::u16string& id) const {
  for (const MethodInfo& m : catalogue_.methods) {
    if (m.id == id) return m.index;
  }
  return -1;
}

int Module::findMethod(const std::string& utf8Id) const { return findMethod(ToU16(utf8Id)); }

intptr_t Module::create(int methodIndex) { return fn_.InitMethod(methodIndex); }

// DoneMethod2 is preferred. It gets the host context of a run context with no parameters tied to
// the given inspection, so requests made while releasing are logged there. CloseGlBracket follows
// the call.
void Module::destroy(intptr_t handle, Inspection* inspection) {
  if (fn_.DoneMethod2) {
    RunContext release({}, {}, inspection);
    fn_.DoneMethod2(handle, release.hostContext());
    CloseGlBracket();
  } else if (fn_.DoneMethod) {
    fn_.DoneMethod(handle);
  }
}

}  // namespace talvix
