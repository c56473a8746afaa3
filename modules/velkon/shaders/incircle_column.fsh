// One doubling step of the column distances: a pixel takes the distance of
// the pixel Step rows away plus Step when that is nearer. After the steps 1,
// 2, 4, ... every distance below twice the last step is exact.
#extension GL_ARB_texture_rectangle : enable
uniform sampler2DRect Dist;
uniform float Step;
uniform float OriginalY;

void main()
{
  vec2 p = gl_FragCoord.xy;
  float d = texture2DRect(Dist, p).r;
  if (p.y - Step > 0.0) d = min(d, texture2DRect(Dist, p - vec2(0.0, Step)).r + Step);
  if (p.y + Step < OriginalY) d = min(d, texture2DRect(Dist, p + vec2(0.0, Step)).r + Step);
  gl_FragColor = vec4(d, d, d, 1.0);
}
