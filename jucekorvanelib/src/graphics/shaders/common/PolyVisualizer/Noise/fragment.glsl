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

// Grain that moves with time.
void main()
{
    vec4 c = texture2D(uSceneTex, vUv);
    float n = Hash(vUv * uResolution + vec2(uTime * 61.0, uTime * 17.0)) - 0.5;
    gl_FragColor = vec4(clamp(c.rgb + n * 0.4 * clamp(uAmount, 0.0, 1.0), 0.0, 1.0), c.a);
}
