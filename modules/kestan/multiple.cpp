// The multiple-object search: one saved object per file name or data
// object, each matched in turn on the keypoints the earlier ones left.
#include <string_view>

#include "descriptor_file.h"
#include "detector.h"
#include "frame/module_frame.h"
#include "gpu/bracket.h"
#include "kavrin.h"

namespace kestan {

frame::ParamName InputOf(const frame::RunArgs& a, int method, std::u16string_view name);
bool ResolvedFileName(const frame::RunArgs& a, const frame::ParamName& n, int elem, char16_t out[260]);

CMultipleFeatureDetector::~CMultipleFeatureDetector() {
  objects.DeleteAll();
  handedOver.DeleteAll();
}

void CMultipleFeatureDetector::Release(void* hostContext) {
  objects.DeleteAll();
  handedOver.DeleteAll();
  CFeatureDetector::Release(hostContext);
}

void CMultipleFeatureDetector::RebuildFromFiles(const frame::RunArgs& a) {
  objects.DeleteAll();
  fileNameHoldsNul = false;
  const frame::ParamName n = InputOf(a, method, u"descriptors file");
  int hi = -1;
  if (!n.ok || !GetObjectMaxIndex(a.ctx, 63, n.c_str(), &hi)) return;
  for (int i = 0; i <= hi; ++i) {
    HostString* s = nullptr;
    if (!GetString(a.ctx, 259, n.c_str(), i, &s) || !s) continue;
    auto* e = new CMultipleListElem();
    // ResolvedFileName sits left of the || so it runs for every name even once the flag is set;
    // one failing name keeps the flag true for the whole rebuild, and the element is still
    // appended.
    fileNameHoldsNul = !ResolvedFileName(a, n, i, e->fileName) || fileNameHoldsNul;
    objects.Append(e);
  }
}

// Walks the list in step with the indices that hold a string, skipping the same gaps
// RebuildFromFiles skips. True when a name differs, when the host holds more names than the list,
// or when it holds fewer: with three kept objects and two names, e ends non-null.
bool CMultipleFeatureDetector::FileNamesChanged(const frame::RunArgs& a) const {
  const frame::ParamName n = InputOf(a, method, u"descriptors file");
  int hi = -1;
  // A missing parameter counts as no names, so any kept list reports a change.
  if (!n.ok || !GetObjectMaxIndex(a.ctx, 63, n.c_str(), &hi)) hi = -1;
  const gpu::CListElem* e = objects.head;
  for (int i = 0; i <= hi; ++i) {
    HostString* s = nullptr;
    if (!GetString(a.ctx, 259, n.c_str(), i, &s) || !s) continue;
    char16_t name[260] = {};
    // A name that fails to resolve counts as a change, so the rebuild runs and reports the error.
    if (!e || !ResolvedFileName(a, n, i, name)) return true;
    if (std::u16string_view(name) != static_cast<const CMultipleListElem*>(e)->fileName) return true;
    e = e->next;
  }
  return e != nullptr;
}

// Indices whose data object is null, or points to null, add no element, so positions in the list
// may not match host indices.
void CMultipleFeatureDetector::RebuildFromData(const frame::RunArgs& a) {
  objects.DeleteAll();
  const frame::ParamName n = InputOf(a, method, u"data object with descriptors");
  int hi = -1;
  if (!n.ok || !GetObjectMaxIndex(a.ctx, 63, n.c_str(), &hi)) return;
  for (int i = 0; i <= hi; ++i) {
    DataObject* d = nullptr;
    if (!GetData(a.ctx, 259, n.c_str(), i, &d) || !d || !*d) continue;
    auto* e = new CMultipleListElem();
    e->dataObject = d;
    objects.Append(e);
  }
}

// Labels pair with list positions, not host indices. Each label is cleared first, so an object
// beyond the last label gets an empty one.
void CMultipleFeatureDetector::ReadLabels(const frame::RunArgs& a) {
  const frame::ParamName n = InputOf(a, method, u"label of object");
  int hi = -1;
  if (!n.ok || !GetObjectMaxIndex(a.ctx, 63, n.c_str(), &hi)) hi = -1;
  int i = 0;
  for (gpu::CListElem* e = objects.head; e; e = e->next, ++i) {
    auto* o = static_cast<CMultipleListElem*>(e);
    o->label[0] = 0;
    HostString* s = nullptr;
    if (i <= hi && GetString(a.ctx, 63, n.c_str(), i, &s) && s) kavrin::ExportText(63, o->label, *s);
  }
}

bool CMultipleFeatureDetector::LoadObjects(bool fromData) {
  if (objects.IsEmpty()) {
    // No object to search for (no data object holds a block, or no file is
    // named): refused as the single search refuses its missing one, not
    // answered as a search that found nothing.
    DescriptorStore none;
    LoadedSettings s;
    return fromData ? LoadDescriptorData(messageMaxIndex, message, nullptr, none, s)
                    : LoadDescriptorFile(messageMaxIndex, message, u"", none, s);
  }
  // Each threshold becomes the mean over all objects: two objects with 0.4 and 0.6 give 0.5.
  double sums[8] = {};
  bool all = true;
  for (gpu::CListElem* e = objects.head; e; e = e->next) {
    auto* o = static_cast<CMultipleListElem*>(e);
    LoadedSettings s;
    const bool ok = fromData ? LoadDescriptorData(messageMaxIndex, message, o->dataObject ? *o->dataObject : nullptr,
                                                  o->descriptors, s)
                             : LoadDescriptorFile(messageMaxIndex, message, o->fileName, o->descriptors, s);
    if (ok) {
      // The last object that loads sets orientationMode.
      orientationMode = s.orientationMode;
      o->foundRectangle = s.reference;
    }
    for (int k = 0; k < 8; ++k) sums[k] += s.thresholds[k];
    // Every object is loaded even after one fails; the result is whether all succeeded.
    all = all && ok;
  }
  // objects.count is nonzero here, since an empty list returned above.
  for (int k = 0; k < 8; ++k) loadedThresholds[k] = static_cast<float>(sums[k] / objects.count);
  return all;
}

bool CMultipleFeatureDetector::LoadObjectFiles() { return LoadObjects(false); }
bool CMultipleFeatureDetector::LoadObjectData() { return LoadObjects(true); }

bool CMultipleFeatureDetector::LoadDescriptors(const frame::RunArgs& a, const RunInputs& in) {
  bool ok = true;
  // Data objects are rebuilt and loaded on every run.
  if (method == kMultipleFeatureMatchData) {
    RebuildFromData(a);
    ReadLabels(a);
    ok = LoadObjectData();
  } else {
    // The list is rebuilt from the names whenever the files are read again.
    // Objects kept from other files would answer for the wrong objects.
    const bool reload = in.reloadFlag && *in.reloadFlag;
    // Files are rebuilt only on the first run, on request, after a failed load, or when the names
    // change. FileNamesChanged is asked last.
    if (firstRun || reload || !filesLoaded || FileNamesChanged(a)) {
      filesLoaded = false;
      RebuildFromFiles(a);
      if (fileNameHoldsNul) {
        objects.DeleteAll();
        return frame::Fail(a.errLen, a.errBuf, kFileNameHoldsNul);
      }
      ReadLabels(a);
      ok = LoadObjectFiles();
      // A failed load leaves filesLoaded false, so the next run tries again.
      filesLoaded = ok;
      // The reload request is cleared only by a successful load.
      if (ok && in.reloadFlag) *in.reloadFlag = false;
    } else {
      // Labels are reread every run, since they can change without the files changing.
      ReadLabels(a);
    }
  }
  if (!ok) {
    // The loader's message is cut to at most 255 characters before it becomes the error.
    gpu::CopyError(std::u16string_view(message, frame::BoundedLength(message, 255)), a.errLen, a.errBuf);
  }
  return ok;
}

}  // namespace kestan
