// Haar gradients from the summed-area texture (TexChan1, entry (x, y) = sum of
// the luminance of columns 0..x and rows 0..y, held as a multiple of Unit in
// the first channel and the rest in alpha). Window half side
// r = max(1, floor(Size / 2)); dx = right box minus left box (columns
// x+1..x+r against x-r..x-1, rows y-r..y+r), dy = upper minus lower box
// likewise, both divided by one box's area. Pixels past the frame count as 0:
// reads after it clamp to the last sums.
#extension GL_ARB_texture_rectangle : enable
uniform sampler2DRect TexChan1;
uniform float Size;
uniform int Mode;
uniform int Negative;
uniform float Unit;

const float kPi = 3.14159265358979;
// Below this on both axes the gradient counts as none (angle 0).
const float kFlat = 0.0001;
// The multiples of Unit add up exactly; the rests (below a unit each) round.
// A dy of either sign left by that rounding along vertical edges would put
// the angle at the far end of the range, so a dy below this share of dx
// (less than one grey level of angle), or within the rests' rounding, counts
// as 0.
const float kAlongX = 1.0 / 128.0;
const float kRounding = 1.0 / 262144.0;

// The sum over columns 0..x and rows 0..y, as (multiple of Unit, rest).
vec2 Sum(float x, float y)
{
  return texture2DRect(TexChan1, vec2(x + 0.5, y + 0.5)).ra;
}

void main()
{
  vec2 p = floor(gl_TexCoord[1].st);
  float r = max(1.0, floor(Size / 2.0));
  float area = r * (2.0 * r + 1.0);
  // Columns xa, xb, x, xd and rows ya, yb, y, yd of the corners the four
  // boxes share.
  float xa = p.x - r - 1.0, xb = p.x - 1.0, xd = p.x + r;
  float ya = p.y - r - 1.0, yb = p.y - 1.0, yd = p.y + r;
  // Only columns xa, xb and rows ya, yb can lie before the frame, where the
  // sums are 0.
  float ka = step(0.0, xa), kb = step(0.0, xb), la = step(0.0, ya), lb = step(0.0, yb);
  vec2 s11 = Sum(xa, ya) * (ka * la), s14 = Sum(xa, yd) * ka, s41 = Sum(xd, ya) * la, s44 = Sum(xd, yd);
  // Right minus left box: the row yd terms less the row ya terms.
  vec2 gx = (s44 - Sum(p.x, yd) - Sum(xb, yd) * kb + s14) - (s41 - Sum(p.x, ya) * la - Sum(xb, ya) * (kb * la) + s11);
  // Upper minus lower box: the column xd terms less the column xa terms.
  vec2 gy = (s44 - Sum(xd, p.y) - Sum(xd, yb) * lb + s41) - (s14 - Sum(xa, p.y) * ka - Sum(xa, yb) * (ka * lb) + s11);
  float dx = (gx.x + gx.y) / area;
  float dy = (gy.x + gy.y) / area;

  vec3 c = vec3(0.0);
  vec3 used = vec3(1.0);
  if (Mode <= 1) {
    float a = 0.0;
    float noise = Unit * kRounding / area;
    float ay = abs(dy) < max(kAlongX * abs(dx), noise) ? 0.0 : dy;
    if (abs(dx) >= kFlat || abs(dy) >= kFlat) a = atan(ay, dx);
    if (Mode == 0) {
      // Folded into [0, pi): an angle of pi is the orientation of angle 0.
      if (a < 0.0) a += kPi;
      if (a >= kPi) a -= kPi;
      c = vec3(a / kPi);
    } else {
      if (a < 0.0) a += 2.0 * kPi;
      c = vec3(a / (2.0 * kPi));
    }
  } else if (Mode == 2) {
    c = vec3(0.5 + 0.5 * dx);
  } else if (Mode == 3) {
    c = vec3(0.5 + 0.5 * dy);
  } else {
    vec2 g = Mode == 4 ? vec2(dx, dy) : vec2(dy, dx);
    c = vec3(0.5 + 0.5 * g, 0.0);
    used = vec3(1.0, 1.0, 0.0);
  }
  c = clamp(c, 0.0, 1.0);
  if (Negative != 0) c = mix(c, used - c, used);
  gl_FragColor = vec4(c, 1.0);
}
