// The result of the highest score within Reach pixels along Axis, (score,
// angle, scale); score 0 when none is above 0. Of equal scores the first
// from the low end wins, so that a row pass and then a column pass pick what
// a scan of the rectangle by rows would.
#extension GL_ARB_texture_rectangle : enable
uniform sampler2DRect TexChan0;
uniform vec2 Axis;
uniform float Reach;

void main()
{
  vec2 c = floor(gl_FragCoord.xy) + 0.5;
  vec4 best = vec4(0.0);
  for (float d = -Reach; d <= Reach; d += 1.0) {
    vec4 v = texture2DRect(TexChan0, c + d * Axis);
    if (v.r > best.r) best = v;
  }
  gl_FragColor = best;
}
