// Coarse search at the stencilled grid points over every angle and scale of the plan.
#extension GL_ARB_texture_rectangle : enable
uniform sampler2DRect TexChan0;
uniform float PatternMapLen;
uniform vec2 Shift;
uniform float PatternNormPow2;
uniform float Score;

float Grey(sampler2DRect t, vec2 p)
{
  return dot(texture2DRect(t, p + 0.5).rgb, vec3(1.0 / 3.0));
}

// The sample points (x, y) with the pattern's grey there less its mean (z),
// taken once by PatternValues: a uniform costs far less than two texture
// reads per point.
uniform vec3 UPoints[600];

const float kFlat = 0.25 / 65025.0;

// Normalised cross-correlation of the sample points, the pattern turned by
// angle (counter-clockwise, rows up) and scaled about its centre placed at c.
float Correlate(vec2 c, float angle, float scale)
{
  float cs = cos(angle) * scale;
  float sn = sin(angle) * scale;
  int n = int(PatternMapLen);
  // Sums of the window's greys less its centre's: raw sums of squares cancel
  // in single precision on smooth windows and gave scores above 1.
  float k = Grey(TexChan0, floor(c + 0.5));
  float sf = 0.0;
  float sff = 0.0;
  float sfp = 0.0;
  for (int i = 0; i < 600; ++i) {
    if (i >= n) break;
    vec3 pt = UPoints[i];
    vec2 d = pt.xy - Shift;
    float f = Grey(TexChan0, floor(c + vec2(cs * d.x - sn * d.y, sn * d.x + cs * d.y) + 0.5)) - k;
    sf += f;
    sff += f * f;
    sfp += f * pt.z;
  }
  float count = max(float(n), 1.0);
  float spread = sff - sf * sf / count;
  // A window, or a pattern, with less spread than half a grey level has no
  // texture to match (a uniform pattern scored 1 everywhere).
  return spread > count * kFlat && PatternNormPow2 > count * kFlat ? sfp / sqrt(spread * PatternNormPow2) : 0.0;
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
