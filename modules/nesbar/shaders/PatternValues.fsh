// The pattern's sample points (TexChan2, one per pixel of the row) with the
// pattern's grey there (TexChan1) less its mean: what the correlations of
// the grey passes take for each point.
#extension GL_ARB_texture_rectangle : enable
uniform sampler2DRect TexChan1;
uniform sampler2DRect TexChan2;
uniform float PatternMean;

float Grey(sampler2DRect t, vec2 p)
{
  return dot(texture2DRect(t, p + 0.5).rgb, vec3(1.0 / 3.0));
}

void main()
{
  vec2 pt = texture2DRect(TexChan2, vec2(floor(gl_FragCoord.x) + 0.5, 0.5)).xy;
  gl_FragColor = vec4(pt, Grey(TexChan1, pt) - PatternMean, 0.0);
}
