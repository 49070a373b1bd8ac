#version 120
uniform sampler2D uSceneTex;
uniform vec2 uResolution;
uniform float uAmount;
uniform float uTime;
uniform vec4 uMaskRect;
varying vec2 vUv;

// Inside the mask (x, y from the top-left corner, in render pixels).
bool InMask()
{
    vec2 p = vec2(vUv.x * uResolution.x, (1.0 - vUv.y) * uResolution.y);
    return p.x >= uMaskRect.x && p.y >= uMaskRect.y && p.x < uMaskRect.x + uMaskRect.z
        && p.y < uMaskRect.y + uMaskRect.w;
}

float Hash(vec2 p)
{
    return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453);
}

// Samples pulled toward the centre.
void main()
{
    vec2 toCentre = vec2(0.5) - vUv;
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 16; ++i)
        sum += texture2D(uSceneTex, vUv + toCentre * (float(i) / 16.0) * 0.2 * clamp(uAmount, 0.0, 1.0));
    gl_FragColor = sum / 16.0;
}
