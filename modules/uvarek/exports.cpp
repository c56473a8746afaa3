// The C boundary of uvarek: one CDFT1 per instance.
#include <new>

#include "catalogue.h"
#include "dft1.h"
#include "frame/catalogue_exports.h"
#include "frame/run_boundary.h"
#include "module_api.h"

using uvarek::kCatalogue;

extern "C" {

// No overview fits on the first numbered line here; the macro's expansion is not shown, so only
// its catalogue argument is known.
VISION_CATALOGUE_EXPORTS(kCatalogue)

MODULE_API intptr_t InitMethod(int methodIndex) {
  if (methodIndex < 0 || methodIndex >= uvarek::kMethodCount) return 0;
  // An index outside the catalogue yields handle 0, as does an allocation that fails, since
  // nothrow new returns null instead of throwing.
  return reinterpret_cast<intptr_t>(new (std::nothrow) uvarek::CDFT1(methodIndex));
}

MODULE_API bool RunMethod(intptr_t handle, void* hostContext, intptr_t inputList, const void* inputNames,
                          intptr_t outputList, const void* outputNames, int errLen, char16_t* errBuf) {
  auto* o = reinterpret_cast<uvarek::CDFT1*>(handle);
  // A zero handle, as from a refused InitMethod, fails the run without writing the error buffer.
  if (!o) return false;
  const frame::RunArgs args{hostContext, inputList, inputNames, outputList, outputNames, errLen, errBuf};
  // RunGuarded is given two fallback texts, one naming lack of memory and one any other failure.
  return frame::RunGuarded(args, [&] { return o->Run(args); }, {u"Not enough memory", u"Unexpected failure"});
}

MODULE_API void DoneMethod(intptr_t handle) {
  auto* o = reinterpret_cast<uvarek::CDFT1*>(handle);
  if (!o) return;
  // Release empties the buffers before the object itself is deleted.
  o->Release();
  delete o;
}

MODULE_API const ModuleResourceTable* TalvixModuleResources(void) { return &uvarek::Resources(); }

}  // extern "C"
