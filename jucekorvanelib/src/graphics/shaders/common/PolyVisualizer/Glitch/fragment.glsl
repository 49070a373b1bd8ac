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

// Rows shifted sideways in bands that change with time.
void main()
{
    float band = floor(vUv.y * 24.0);
    float r = Hash(vec2(band, floor(uTime * 8.0)));
    float shift = r > 0.8 ? (r - 0.8) * 0.5 * clamp(uAmount, 0.0, 1.0) : 0.0;
    gl_FragColor = texture2D(uSceneTex, vec2(fract(vUv.x + shift), vUv.y));
}
