// The coarse results, scored on the grid's places packed side by side, back
// at their places in the frame (the stencil keeps the grid's pixels).
#extension GL_ARB_texture_rectangle : enable
uniform sampler2DRect TexChan0;
uniform float USpacing;
uniform vec2 UOrigin;

void main()
{
  gl_FragColor = texture2DRect(TexChan0, floor((floor(gl_FragCoord.xy) - UOrigin) / USpacing + 0.5) + 0.5);
}
