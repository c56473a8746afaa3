// The magnitude of the second complex pair (b, a) of the spectrum, times `color`;
// frequency (u, v) at texel column u, row v. A fragment that covers several
// texels (an output smaller than N x N) shows the largest of them, so no
// frequency drops out of the picture.
#extension GL_ARB_texture_rectangle : enable
uniform sampler2DRect data;
uniform vec2 size;
uniform vec3 color;

void main()
{
  vec2 at = gl_TexCoord[0].st;
  vec2 reach = 0.5 * vec2(abs(dFdx(at.s)), abs(dFdy(at.t)));
  vec2 lo = clamp(floor(at - reach + 1e-3), vec2(0.0), size - 1.0);
  vec2 hi = clamp(ceil(at + reach - 1e-3) - 1.0, lo, size - 1.0);
  float m = 0.0;
  for (int j = 0; j < 64; ++j) {
    float y = lo.y + float(j);
    if (y > hi.y) break;
    for (int i = 0; i < 64; ++i) {
      float x = lo.x + float(i);
      if (x > hi.x) break;
      m = max(m, length(texture2DRect(data, vec2(x, y) + 0.5).ba));
    }
  }
  gl_FragColor = vec4(m * color, 1.0);
}
