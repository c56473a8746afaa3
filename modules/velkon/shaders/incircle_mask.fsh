// The object (grey at least Threshold) as the distance along the column to
// the nearest row beyond the frame, 0 elsewhere: the start of the column
// distances of the inscribed circle, and the object mask of the enclosing one.
#extension GL_ARB_texture_rectangle : enable
uniform sampler2DRect TexChan0;
uniform float Threshold;
uniform float OriginalY;

void main()
{
  vec2 p = gl_FragCoord.xy;
  float d = 0.0;
  if (dot(texture2DRect(TexChan0, p).rgb, vec3(0.299, 0.587, 0.114)) >= Threshold)
    d = min(p.y + 0.5, OriginalY - p.y + 0.5);
  gl_FragColor = vec4(d, d, d, 1.0);
}
