// Full-resolution binary search near the coarse results, finer angles and scales about the coarse ones.
#extension GL_ARB_texture_rectangle : enable
uniform sampler2DRect TexChan0;
uniform sampler2DRect TexChan1;
uniform vec2 Shift;
// The pattern's last column and row: an even pattern's grid keeps to its
// pixels, not to twice Shift, which lies one past its edge.
uniform vec2 ULast;
uniform float Step;
uniform float Threshold;
uniform float Score;

float Binary(sampler2DRect t, vec2 p)
{
  return dot(texture2DRect(t, p + 0.5).rgb, vec3(1.0 / 3.0)) >= Threshold ? 1.0 : 0.0;
}

// The fewest samples of the pattern's rarer value (black or white) that make
// a pattern: with fewer, places far from the pattern's own scored 1.
const float kFewestRare = 8.0;

// Correlation of the thresholded pattern and frame on the pattern's grid
// every Step pixels, the pattern turned by angle (counter-clockwise, rows up)
// and scaled about its centre placed at c; below 0 counts as 0.
float Correlate(vec2 c, float angle, float scale)
{
  float cs = cos(angle) * scale;
  float sn = sin(angle) * scale;
  float n = 0.0;
  float sa = 0.0;
  float sb = 0.0;
  float sab = 0.0;
  for (float v = 0.0; v <= ULast.y; v += Step) {
    for (float u = 0.0; u <= ULast.x; u += Step) {
      vec2 d = vec2(u, v) - Shift;
      float a = Binary(TexChan1, vec2(u, v));
      float b = Binary(TexChan0, floor(c + vec2(cs * d.x - sn * d.y, sn * d.x + cs * d.y) + 0.5));
      n += 1.0;
      sa += a;
      sb += b;
      sab += a * b;
    }
  }
  // With a handful of samples of one value the pattern matches wherever those
  // few agree, at a correlation that says nothing: such a pattern scores 0.
  if (min(sa, n - sa) < kFewestRare) return 0.0;
  float spread = (sa - sa * sa / n) * (sb - sb * sb / n);
  return spread > 0.0 ? max((sab - sa * sb / n) / sqrt(spread), 0.0) : 0.0;
}

vec4 Result(float r, float angle, float scale)
{
  return r >= Score ? vec4(r, angle, scale, 1.0) : vec4(0.0);
}
uniform float UAngleStart;
uniform float UAngleRange;
uniform float UAngleStep1;
uniform float UAngleStep2;
uniform float UScaleStart;
uniform float UScaleRange;
uniform float UScaleStep1;
uniform float UScaleStep2;

uniform float UWholeTurn;

// A search of the whole turn wraps its angles; any other keeps to the range
// asked for.
bool WholeTurn()
{
  return UWholeTurn > 0.0;
}

// Within the searched angles, up to the rounding of their single-precision sums.
bool Searched(float a)
{
  return WholeTurn() || (a >= UAngleStart - 1e-4 && a <= UAngleStart + UAngleRange + 1e-4);
}

// The pass runs in stages, each within what the renderer allows one pixel:
// 0 starts the climb from the best coarse result near the pixel (TexChan3),
// 1 climbs on from the state of the last pass (TexChan3) for UClimbSteps
// steps, 2 tries UPoseCount of the refinement's poses (from scale step
// UFirstScale and angle step UFirstAngle, angle steps running from
// -URefineAngleSteps to URefineAngleSteps) about the climb's end (TexChan3),
// from the best of the earlier refinement passes (TexChan4) unless first.
// Where one climb step is more than a pass may run, stage 3 tries UPoseCount
// of the step's neighbours (from scale step UFirstScale and angle step
// UFirstAngle) from the best of the step's earlier passes (TexChan4) unless
// first, and the step's last pass (UFinal) moves the climb on or ends it.
// A climb state is (score, angle, scale, mark): mark 0 where no coarse result
// lies near, 1 where the climb ended, 2 while it climbs.
uniform sampler2DRect TexChan3;
uniform sampler2DRect TexChan4;
uniform float Stage;
uniform float UClimbSteps;
uniform float UFirstScale;
uniform float UFirstAngle;
uniform float UPoseCount;
uniform float URefineAngleSteps;
uniform float UFirstPass;
uniform float UFinal;

// Whether the pose (a, s) is one of the climb's neighbours of the pose p
// (angle, scale), p itself included. Compared exactly: where the sums round
// apart the pose is simply tried again.
bool Neighbour(float a, float s, vec2 p)
{
  float scaleReach = UScaleStep1 > 0.0 ? 1.0 : 0.0;
  float angleReach = UAngleStep1 > 0.0 ? 1.0 : 0.0;
  bool angle = false;
  for (float k = -angleReach; k <= angleReach; k += 1.0) {
    if (a == p.x + k * UAngleStep1) angle = true;
  }
  bool scale = false;
  for (float j = -scaleReach; j <= scaleReach; j += 1.0) {
    if (s == clamp(p.y + j * UScaleStep1, UScaleStart, UScaleStart + UScaleRange)) scale = true;
  }
  return angle && scale;
}

// The coarse result came from a grid point up to the margin away, where a
// turned or scaled pose may fit better than the true one, so the neighbouring
// coarse angles and scales are tried here, climbing while one scores higher.
// The climb stays within the searched angles and scales (angles wrap when the
// search covers a whole turn). A step skips the poses the step before tried:
// none scored above where the climb now stands.
vec4 Climb(vec2 c, vec4 at)
{
  float lowScale = UScaleStart;
  float highScale = UScaleStart + UScaleRange;
  float scaleReach = UScaleStep1 > 0.0 ? 1.0 : 0.0;
  float angleReach = UAngleStep1 > 0.0 ? 1.0 : 0.0;
  bool moved = false;
  vec2 from = vec2(0.0);
  for (float i = 0.0; i < UClimbSteps; i += 1.0) {
    vec3 next = at.rgb;
    for (float j = -scaleReach; j <= scaleReach; j += 1.0) {
      float s = clamp(at.b + j * UScaleStep1, lowScale, highScale);
      for (float k = -angleReach; k <= angleReach; k += 1.0) {
        float a = at.g + k * UAngleStep1;
        if (!Searched(a)) continue;
        if (s == at.b && k == 0.0) continue;
        if (moved && Neighbour(a, s, from)) continue;
        float r = Correlate(c, a, s);
        if (r > next.r) next = vec3(r, a, s);
      }
    }
    if (next.r <= at.r) return vec4(at.rgb, 1.0);
    from = at.gb;
    moved = true;
    at.rgb = next;
  }
  return at;
}

vec4 ClimbPart(vec2 c, vec4 at)
{
  vec3 next = UFirstPass > 0.0 ? at.rgb : texture2DRect(TexChan4, c + 0.5).rgb;
  float angleReach = UAngleStep1 > 0.0 ? 1.0 : 0.0;
  float j = UFirstScale;
  float k = UFirstAngle;
  for (float i = 0.0; i < UPoseCount; i += 1.0) {
    float s = clamp(at.b + j * UScaleStep1, UScaleStart, UScaleStart + UScaleRange);
    float a = at.g + k * UAngleStep1;
    if (Searched(a) && !(s == at.b && k == 0.0)) {
      float r = Correlate(c, a, s);
      if (r > next.r) next = vec3(r, a, s);
    }
    k += 1.0;
    if (k > angleReach) {
      k = -angleReach;
      j += 1.0;
    }
  }
  if (UFinal > 0.0) return next.r > at.r ? vec4(next, 2.0) : vec4(at.rgb, 1.0);
  return vec4(next, 1.0);
}

// The climb's end scored its own pose, and where the climb ended (ended)
// none of its neighbours above it: those poses are not tried again.
vec3 Refine(vec2 c, vec3 centre, bool ended)
{
  vec3 best = UFirstPass > 0.0 ? centre : texture2DRect(TexChan4, c + 0.5).rgb;
  float j = UFirstScale;
  float k = UFirstAngle;
  for (float i = 0.0; i < UPoseCount; i += 1.0) {
    float s = clamp(centre.b + j * UScaleStep2, UScaleStart, UScaleStart + UScaleRange);
    float a = centre.g + k * UAngleStep2;
    bool tried = (a == centre.g && s == centre.b) || (ended && Neighbour(a, s, centre.gb));
    if (Searched(a) && !tried) {
      float r = Correlate(c, a, s);
      if (r > best.r) best = vec3(r, a, s);
    }
    k += 1.0;
    if (k > URefineAngleSteps) {
      k = -URefineAngleSteps;
      j += 1.0;
    }
  }
  return best;
}

// Packed (UPacked), the places to score lie side by side, in blocks of 4 x
// 4 as the renderer shades them: TexChan5 holds each one's frame place and
// the coarse pose it starts from (x, y, angle, scale), x below 0 for none.
uniform sampler2DRect TexChan5;
uniform float UPacked;

void main()
{
  vec2 q = floor(gl_FragCoord.xy);
  vec2 c = q;
  vec4 v = texture2DRect(TexChan3, q + 0.5);
  if (UPacked > 0.0) {
    vec4 place = texture2DRect(TexChan5, q + 0.5);
    if (place.x < 0.0) {
      gl_FragColor = vec4(0.0);
      return;
    }
    c = place.xy;
    if (Stage == 0.0) v = vec4(1.0, place.zw, 0.0);
  }
  if (Stage == 0.0) {
    gl_FragColor = v.r > 0.0 ? vec4(Correlate(c, v.g, v.b), v.g, v.b, 2.0) : vec4(0.0);
  } else if (v.a <= 0.0) {
    gl_FragColor = vec4(0.0);
  } else if (Stage == 1.0) {
    gl_FragColor = v.a > 1.0 ? Climb(c, v) : v;
  } else if (Stage == 3.0) {
    gl_FragColor = v.a > 1.0 ? ClimbPart(c, v) : v;
  } else {
    vec3 best = Refine(c, v.rgb, v.a < 1.5);
    gl_FragColor = UFinal > 0.0 ? Result(best.r, best.g, best.b) : vec4(best, 1.0);
  }
}
