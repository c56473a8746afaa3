#include "plan.h"

#include <algorithm>
#include <cmath>

#include "frame/input_params.h"
#include "frame/turns.h"

namespace nesbar {
namespace {

constexpr float kRadians = 0.017453292519943295f;

// Rounding of the passes' single-precision angles at the ends of the range,
// in degrees.
constexpr double kAngleSlack = 0.01;

// Below this many degrees a float holds every whole degree.
constexpr double kWholeDegrees = 16777216.0;

}  // namespace

SearchPlan MakePlan(const SearchSettings& s) {
  SearchPlan p;
  // Begin and end a non-zero multiple of a whole turn apart search the whole turn.
  bool fullTurn = false;
  float begin = 0.0f, end = 0.0f;
  if (std::fabs(s.beginRotation) < kWholeDegrees && std::fabs(s.endRotation) < kWholeDegrees) {
    const float b = static_cast<float>(s.beginRotation), e = static_cast<float>(s.endRotation);
    const float span = e - b;
    fullTurn = span != 0.0f && std::fmod(span, 360.0f) == 0.0f;
    begin = std::fabs(b) >= 360.0f ? std::fmod(b, 360.0f) : b;
    end = std::fabs(e) >= 360.0f ? std::fmod(e, 360.0f) : e;
  } else {
    // Past them a float no longer holds whole degrees: the angle of the
    // value as given, not of its float.
    const double span = s.endRotation - s.beginRotation;
    fullTurn = span != 0.0 && std::fmod(span, 360.0) == 0.0;
    begin = static_cast<float>(std::fmod(s.beginRotation, 360.0));
    end = static_cast<float>(std::fmod(s.endRotation, 360.0));
  }
  if (begin < 0) begin += 360.0f;
  if (end < 0) end += 360.0f;
  const float range = fullTurn ? 360.0f : begin > end ? 360.0f - begin + end : end - begin;
  // A single angle other than 0 is searched at that angle, a range at least
  // at its ends: an answer outside the angles asked for is never right.
  const bool turns = range > 0.0f || begin != 0.0f;
  const bool scales = s.beginScale != s.endScale && s.scaleStep != 0.0f;
  if (range > 0.0f && s.rotationStep == 0.0f) {
    p.stepless = true;
    return p;
  }
  if (!turns && !scales) return p;
  p.search = true;
  // A range narrower than the step is walked from end to end in one step.
  const float turnStep = std::min(s.rotationStep, range);
  p.refineAngleStep = std::max(turnStep * s.refinement, 0.1f) * kRadians;
  p.refineScaleStep = std::max(s.scaleStep * s.refinement, 0.05f);
  p.angleStart = begin * kRadians;
  p.wholeTurn = range >= 360.0f;
  if (range == 0.0f) {
    p.angleStep = 0.0f;
    p.angleSteps = 0;
  } else {
    p.angleStep = turnStep * kRadians;
    p.angleSteps = frame::TruncateToInt(range / turnStep);
    // The coarse angles' span and what the step leaves over, so that a range
    // the step divides keeps the very bound the passes always had.
    const float rest = std::max(0.0f, range - p.angleSteps * turnStep);
    p.angleRange = p.angleSteps * p.angleStep + rest * kRadians;
  }
  const float b = s.beginScale, e = s.endScale, step = s.scaleStep;
  auto steps = [&](float span, int* n, float* size) {
    *n = step > 0.0f ? frame::TruncateToInt(span / step) : 0;
    *size = *n > 0 ? span / *n : 0.0f;
  };
  if (e == b || step == 0.0f) {
    p.scaleStart = 1.0f;
    p.scaleStepsUnder = 0;
    p.scaleStepUnder = 0.0f;
    p.scaleStepsOver = 1;
    p.scaleStepOver = 0.0f;
  } else {
    p.scaleStart = b;
    if (b <= 1.0f && e < 1.0f) {
      steps(e - b, &p.scaleStepsUnder, &p.scaleStepUnder);
      p.scaleStepsOver = 0;
      p.scaleStepOver = 0.0f;
    } else if (b >= 1.0f && e > 1.0f) {
      p.scaleStepsUnder = 0;
      p.scaleStepUnder = 0.0f;
      steps(e - b, &p.scaleStepsOver, &p.scaleStepOver);
    } else {
      steps(1.0f - b, &p.scaleStepsUnder, &p.scaleStepUnder);
      steps(e - 1.0f, &p.scaleStepsOver, &p.scaleStepOver);
    }
  }
  return p;
}

SearchedAngles AnglesOf(const SearchPlan& p) {
  SearchedAngles a;
  if (!p.search) return a;
  a.whole = p.wholeTurn;
  a.start = p.angleStart / static_cast<double>(kRadians);
  a.span = p.angleSteps > 0 ? p.angleRange / static_cast<double>(kRadians) : 0.0;
  return a;
}

bool SearchedAngles::Contains(double degrees) const {
  if (whole) return true;
  const double off = frame::FullTurn(degrees - start);
  return off <= span + kAngleSlack || off >= 360.0 - kAngleSlack;
}

}  // namespace nesbar
