// Largest inscribed circle: at a pixel of the object the distance to the
// nearest pixel outside it, pixels beyond the frame counting as outside; 0
// elsewhere. Dist holds each pixel's distance along its column (0 outside the
// object), so the search runs along the row, columns t away, until t alone
// passes the best so far; no distance exceeds Reach, which bounds the loop. A
// Limit above 0 turns radii beyond it into -2, so that a run without a circle
// can say the limit was the reason.
#extension GL_ARB_texture_rectangle : enable
uniform sampler2DRect Dist;
uniform float OriginalX;
uniform float Reach;
uniform float Limit;

void main()
{
  vec2 p = gl_FragCoord.xy;
  float g = texture2DRect(Dist, p).r;
  float radius = 0.0;
  if (g > 0.0) {
    // The columns beyond the frame: at p.x + 0.5 and OriginalX - p.x + 0.5.
    float edge = min(p.x + 0.5, OriginalX - p.x + 0.5);
    float best = min(g * g, edge * edge);
    for (float t = 1.0; t <= Reach; t += 1.0) {
      float t2 = t * t;
      if (t2 >= best) break;
      float l = texture2DRect(Dist, p - vec2(t, 0.0)).r;
      float r = texture2DRect(Dist, p + vec2(t, 0.0)).r;
      best = min(best, t2 + min(l * l, r * r));
    }
    radius = sqrt(best);
    if (Limit > 0.0 && radius > Limit) radius = -2.0;
  }
  gl_FragColor = vec4(radius, radius, radius, 1.0);
}
