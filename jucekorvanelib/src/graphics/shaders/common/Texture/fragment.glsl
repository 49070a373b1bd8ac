#version 120
// The texture as it is: its colours are premultiplied and blended with
// (ONE, ONE_MINUS_SRC_ALPHA). The vertex colour is not used.
uniform sampler2D texture0;
varying vec2 texCoord;

void main()
{
    gl_FragColor = texture2D(texture0, texCoord);
}
