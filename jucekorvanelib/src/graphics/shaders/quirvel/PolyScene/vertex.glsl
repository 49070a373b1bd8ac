#version 120
// The full quad of a poly visualizer pass, in clip coordinates.
attribute vec2 aPos;
varying vec2 vUv;

void main()
{
    vUv = aPos * 0.5 + 0.5;
    gl_Position = vec4(aPos, 0.0, 1.0);
}
