// Judging a matcher's answer, a pose (place, angle, scale) of the pattern,
// against a case's truth "x,y,angle,scale" (module coordinates) or "none".
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "corpus_runner.h"
#include "image_io.h"

namespace corpus {

struct Pose {
  double x, y, angle, scale;
};

// What a family accepts as the true pose: the place within `place` pixels
// plus `placeShare` of the pattern's larger side (as it appears), the angle
// within `angle` degrees, the scale within `scale` (a share; 0: not judged).
struct Tolerance {
  double place, placeShare, angle, scale;
};

inline std::optional<Pose> TruePose(const Case& c) {
  Pose p{};
  if (std::sscanf(c.truth().c_str(), "%lf,%lf,%lf,%lf", &p.x, &p.y, &p.angle, &p.scale) != 4) return std::nullopt;
  return p;
}

// The case's pattern picture, drawn beside its frame.
inline talvix::FrameBuffer PatternPicture(const Case& c, int bpp) {
  std::string path = c.picturePath();
  path.replace(path.size() - 4, 4, ".pattern.png");
  std::string error;
  talvix::FrameBuffer f = modhost::ReadImage(path, bpp, &error);
  if (!error.empty()) ADD_FAILURE() << error << " (build the corpus_pictures target)";
  return f;
}

inline double AngleGap(double a, double b) {
  const double d = std::fmod(std::fabs(a - b), 360.0);
  return std::min(d, 360 - d);
}

// `found` is the method's best answer, absent when it failed or found none.
// `errors`, when given, gets the answer's "place" (pixels), "angle"
// (degrees) and "scale" (a share) errors.
inline Verdict JudgePose(const Case& c, const std::optional<Pose>& found, const Tolerance& tol, std::string* answer,
                         Errors* errors = nullptr) {
  if (!found) return Verdict::kNone;
  char text[96];
  std::snprintf(text, sizeof text, "%.1f,%.1f,%.1f,%.3f", found->x, found->y, found->angle, found->scale);
  *answer = text;
  const std::optional<Pose> truth = TruePose(c);
  if (!truth) return Verdict::kWrong;  // nothing there to find
  const double side = std::max(c.number("pw"), c.number("ph")) * truth->scale;
  const double place = std::hypot(found->x - truth->x, found->y - truth->y);
  const double angle = AngleGap(found->angle, truth->angle), scale = std::fabs(found->scale / truth->scale - 1);
  if (errors) *errors = {{"place", place}, {"angle", angle}, {"scale", scale}};
  const bool placed = place <= tol.place + tol.placeShare * side;
  const bool turned = angle <= tol.angle;
  const bool scaled = tol.scale == 0 || scale <= tol.scale;
  return placed && turned && scaled ? Verdict::kRight : Verdict::kWrong;
}

}  // namespace corpus
