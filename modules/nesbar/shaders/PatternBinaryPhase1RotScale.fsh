// Coarse binary search at the stencilled grid points over every angle and scale of the plan.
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
uniform float UAngleStep;
uniform float UNumAngleSteps;
uniform float UScaleStart;
uniform float UScaleStepUnder;
uniform float UScaleStepOver;
uniform float UNumScaleStepsUnder;
uniform float UNumScaleStepsOver;
// The poses (scales, each over every angle) are shared out among passes so
// that no pass runs longer than the renderer allows: this one tries
// UPoseCount of them from scale UFirstScale, angle UFirstAngle, and starts
// from the best of the earlier passes (TexChan4) unless it is the first.
uniform sampler2DRect TexChan4;
uniform float UFirstScale;
uniform float UFirstAngle;
uniform float UPoseCount;
uniform float UFirstPass;
uniform float UFinal;

// The grid's places are packed side by side: packed pixel q scores the
// frame's place UOrigin + q x USpacing.
uniform float USpacing;
uniform vec2 UOrigin;

void main()
{
  vec2 q = floor(gl_FragCoord.xy);
  vec2 c = UOrigin + q * USpacing;
  vec3 best = UFirstPass > 0.0 ? vec3(-2.0, 0.0, 1.0) : texture2DRect(TexChan4, q + 0.5).rgb;
  float fj = UFirstScale;
  float k = UFirstAngle;
  for (float i = 0.0; i < UPoseCount; i += 1.0) {
    float s = fj <= UNumScaleStepsUnder ? UScaleStart + fj * UScaleStepUnder
                                        : UScaleStart + UNumScaleStepsUnder * UScaleStepUnder + (fj - UNumScaleStepsUnder) * UScaleStepOver;
    float a = UAngleStart + k * UAngleStep;
    float r = Correlate(c, a, s);
    if (r > best.r) best = vec3(r, a, s);
    k += 1.0;
    if (k > UNumAngleSteps) {
      k = 0.0;
      fj += 1.0;
    }
  }
  gl_FragColor = UFinal > 0.0 ? Result(best.r, best.g, best.b) : vec4(best, 1.0);
}
