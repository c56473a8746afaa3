// Coarse search at the stencilled grid points: the sample points unturned.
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

// The grid's places are packed side by side: packed pixel q scores the
// frame's place UOrigin + q x USpacing.
uniform float USpacing;
uniform vec2 UOrigin;

void main()
{
  vec2 c = UOrigin + floor(gl_FragCoord.xy) * USpacing;
  gl_FragColor = Result(Correlate(c, 0.0, 1.0), 0.0, 1.0);
}
