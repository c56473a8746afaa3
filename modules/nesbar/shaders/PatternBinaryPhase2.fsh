// Full-resolution binary search, only near what the coarse search found.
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

// The sums (n, sa, sb, sab) of the thresholded pattern (a) and frame (b) on
// the pattern's grid every Step pixels, over the grid's rows UBandFirst to
// UBandLast, the pattern's centre placed at c. A grid of more pixels than one
// pass may compare is summed over bands of rows in several passes, the sums
// so far handed on in TexChan4; being counts, they come out the same.
uniform sampler2DRect TexChan4;
uniform float UBandFirst;
uniform float UBandLast;
uniform float UFirstPass;
uniform float UFinal;

vec4 Sums(vec2 c)
{
  vec4 sum = UFirstPass > 0.0 ? vec4(0.0) : texture2DRect(TexChan4, c + 0.5);
  for (float v = UBandFirst; v <= UBandLast; v += Step) {
    for (float u = 0.0; u <= ULast.x; u += Step) {
      vec2 d = vec2(u, v) - Shift;
      float a = Binary(TexChan1, vec2(u, v));
      float b = Binary(TexChan0, floor(c + d + 0.5));
      sum += vec4(1.0, a, b, a * b);
    }
  }
  return sum;
}

// The correlation of the sums; below 0 counts as 0. With a handful of samples
// of one value the pattern matches wherever those few agree, at a correlation
// that says nothing: such a pattern scores 0.
float Correlation(vec4 s)
{
  float n = s.x;
  float sa = s.y;
  float sb = s.z;
  float sab = s.w;
  if (min(sa, n - sa) < kFewestRare) return 0.0;
  float spread = (sa - sa * sa / n) * (sb - sb * sb / n);
  return spread > 0.0 ? max((sab - sa * sb / n) / sqrt(spread), 0.0) : 0.0;
}

vec4 Banded(vec2 c)
{
  vec4 sums = Sums(c);
  if (UFinal <= 0.0) return sums;
  float r = Correlation(sums);
  return r >= Score ? vec4(r, 0.0, 1.0, 1.0) : vec4(0.0);
}

// The best coarse result within the margin of each pixel, (score, angle,
// scale); score 0 when none (the coarse results' window passes).
uniform sampler2DRect TexChan3;

void main()
{
  vec2 c = floor(gl_FragCoord.xy);
  gl_FragColor = texture2DRect(TexChan3, c + 0.5).r > 0.0 ? Banded(c) : vec4(0.0);
}
