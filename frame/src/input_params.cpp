/*
 * Reads a method's inputs by position through the host context and turns each into a plain value:
 * a number with a fallback, a real or an integer clamped into a range, a flag, a color or a
 * rectangular region. Every reader looks only at the input's first value and, when asked, warns
 * through WarnArrayInput if the input holds an array. A name that InputName marks as not ok reads
 * as missing. Range readers add a correction warning before the array warning.
 */
#include "frame/input_params.h"

#include <cmath>
#include <limits>

#include "frame/module_frame.h"

namespace frame {
namespace {

template <typename T, typename Getter>
T* First(const RunArgs& a, const ParamName& name, Getter get) {
  T* p = nullptr;
  // Returns null both when the name is not ok and when the getter reports failure, so callers
  // treat a bad name and a missing value the same way.
  if (!name.ok || !get(a.ctx, 63, name.c_str(), 0, &p)) return nullptr;
  return p;
}

void WarnArrayOf(const RunArgs& a, const ParamName& name, bool warnArray) {
  if (warnArray && name.ok) WarnArrayInput(a.ctx, 63, name.c_str());
}

// The number of the named input, NaN when missing or not a number.
double Number(const RunArgs& a, const ParamName& name) {
  const double* p = First<double>(a, name, GetNumber);
  return p ? *p : std::numeric_limits<double>::quiet_NaN();
}

// Element 0 of input i copied to *out; false (and *out untouched) when missing.
template <typename T, typename Getter>
bool CopyFirst(const RunArgs& a, int i, T* out, bool warnArray, Getter get) {
  const ParamName name = InputName(a, i);
  const T* p = First<T>(a, name, get);
  WarnArrayOf(a, name, warnArray);
  if (p) *out = *p;
  return p != nullptr;
}

}  // namespace

// Linear search by exact name; with duplicate names the first entry wins, and -1 means no entry
// matched.
int InputPosition(std::span<const InputEntry> inputs, std::u16string_view name) {
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (inputs[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

ParamName InputNamed(const RunArgs& a, std::span<const InputEntry> inputs, std::u16string_view name) {
  const int i = InputPosition(inputs, name);
  // An unknown name gives a default ParamName instead of calling InputName with -1.
  return i < 0 ? ParamName{} : InputName(a, i);
}

// Saturating truncation toward zero: NaN gives 0, 3.9 gives 3, -3.9 gives -3 and 1e10 gives
// INT_MAX, which also keeps the cast below from receiving an out-of-range value.
int TruncateToInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

void WarnArray(const RunArgs& a, int i) { WarnArrayOf(a, InputName(a, i), true); }

// The fallback applies to both a missing input and a value that reads as NaN.
double NumberOr(const RunArgs& a, int i, double fallback, bool warnArray) {
  const ParamName name = InputName(a, i);
  const double v = Number(a, name);
  WarnArrayOf(a, name, warnArray);
  return std::isnan(v) ? fallback : v;
}

// The fallback is clamped too, so an out-of-range fallback also warns. With lo 0 and hi 1, an
// input of 1.5 becomes 1 and the warning reports 1.5 as the old value and 1 as the new one; the
// result is narrowed to float only after clamping.
float RealInRange(const RunArgs& a, int i, double fallback, double lo, double hi, bool warnArray) {
  const ParamName name = InputName(a, i);
  double v = Number(a, name);
  if (std::isnan(v)) v = fallback;
  const double c = v < lo ? lo : v > hi ? hi : v;
  if (c != v) WarnRealParameterCorrected(a.ctx, 63, name.c_str(), v, c);
  WarnArrayOf(a, name, warnArray);
  return static_cast<float>(c);
}

int IntInRange(const RunArgs& a, int i, int fallback, int lo, int hi, bool warnArray) {
  const ParamName name = InputName(a, i);
  const double v = Number(a, name);
  // Truncates before clamping, so with lo 3 an input of 2.7 becomes 2, then 3, and the warning
  // reports 2 rather than 2.7.
  const int n = std::isnan(v) ? fallback : TruncateToInt(v);
  const int c = n < lo ? lo : n > hi ? hi : n;
  if (c != n) WarnIntParameterCorrected(a.ctx, 63, name.c_str(), n, c);
  WarnArrayOf(a, name, warnArray);
  return c;
}

bool FlagOr(const RunArgs& a, int i, bool fallback, bool warnArray) {
  const ParamName name = InputName(a, i);
  const bool* p = First<bool>(a, name, GetFlag);
  WarnArrayOf(a, name, warnArray);
  return p ? *p : fallback;
}

// Through CopyFirst, *out stays unchanged when the input is missing, so callers can preset a
// default.
bool ColorOf(const RunArgs& a, int i, TColor* out, bool warnArray) { return CopyFirst(a, i, out, warnArray, GetColor); }

bool RegionOf(const RunArgs& a, int i, TRectangularRegion* out, bool warnArray) {
  return CopyFirst(a, i, out, warnArray, GetRectangularRegion);
}

}  // namespace frame
