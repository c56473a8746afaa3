// The search plan: which angles and scales the passes try.
#pragma once

namespace nesbar {

struct SearchSettings {
  double beginRotation = 0.0;  // degrees, as given (a whole turn or more is reduced here)
  double endRotation = 0.0;
  float rotationStep = 0.0f;
  float beginScale = 1.0f;
  float endScale = 1.0f;
  float scaleStep = 0.0f;
  float refinement = 1.0f;  // the refinement steps' share of the search steps
};

struct SearchPlan {
  bool search = false;      // false: the plain programs
  float angleStart = 0.0f;  // radians
  float angleStep = 0.0f;
  float refineAngleStep = 0.0f;
  int angleSteps = 1;
  // The range asked for: the coarse angles stop short of its end when the
  // step does not divide it, yet what lies past them was asked for too.
  float angleRange = 0.0f;
  // The whole turn was asked for: the passes' angles wrap round.
  bool wholeTurn = false;
  // A range of angles with no step to walk it: refused, never searched at
  // one angle of it or at 0.
  bool stepless = false;
  float scaleStart = 1.0f;
  float scaleStepUnder = 0.0f;
  float scaleStepOver = 0.0f;
  float refineScaleStep = 0.0f;
  int scaleStepsUnder = 1;
  int scaleStepsOver = 0;
};

SearchPlan MakePlan(const SearchSettings& s);

// The angles a search tried, in degrees: from start over span, modulo a
// whole turn; every angle when the search wraps round.
struct SearchedAngles {
  double start = 0, span = 0;
  bool whole = false;
  bool Contains(double degrees) const;
};

// The angles of a plan: the range asked for, or the whole turn where it was
// asked for. A plan without angle steps tries its start alone (0 without a
// search).
SearchedAngles AnglesOf(const SearchPlan& p);

}  // namespace nesbar
