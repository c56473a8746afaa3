// Keeps a result (TexChan1) that no result within the window beats; others
// become 0. TexChan0 holds the best of each row's stretch of the window (a
// row pass of PatternWindow), so this pass looks along the column only.
#extension GL_ARB_texture_rectangle : enable
uniform sampler2DRect TexChan0;
uniform sampler2DRect TexChan1;
uniform float Reach;

void main()
{
  vec2 c = floor(gl_FragCoord.xy) + 0.5;
  vec4 v = texture2DRect(TexChan1, c);
  if (v.r <= 0.0) {
    gl_FragColor = vec4(0.0);
    return;
  }
  for (float y = -Reach; y <= Reach; y += 1.0) {
    if (texture2DRect(TexChan0, c + vec2(0.0, y)).r > v.r) {
      gl_FragColor = vec4(0.0);
      return;
    }
  }
  gl_FragColor = v;
}
