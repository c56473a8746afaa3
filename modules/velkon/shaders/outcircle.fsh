// Smallest enclosing circle, one chunk of the object's hull vertices: at
// every pixel the largest distance to the first Count of Points (pixel
// centres). The passes over the chunks are combined by max blending, and the
// farthest object pixel from any point is a hull vertex, so the blended map
// holds the largest distance to an object pixel.
uniform vec2 Points[256];
uniform float Count;

void main()
{
  vec2 p = gl_FragCoord.xy;
  float far = 0.0;
  for (int i = 0; i < 256; ++i) {
    if (float(i) >= Count) break;
    vec2 d = Points[i] - p;
    far = max(far, dot(d, d));
  }
  float radius = sqrt(far);
  gl_FragColor = vec4(radius, radius, radius, 1.0);
}
