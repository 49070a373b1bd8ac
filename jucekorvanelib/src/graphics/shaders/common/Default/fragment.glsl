#version 120
// Plain vertex colour.
void main()
{
    gl_FragColor = gl_Color;
}
