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

// Scan lines and a wobbling colour shift.
void main()
{
    float a = clamp(uAmount, 0.0, 1.0);
    float wobble = sin(vUv.y * 40.0 + uTime * 6.0) * 0.003 * a;
    vec4 c = texture2D(uSceneTex, vec2(vUv.x + wobble, vUv.y));
    float red = texture2D(uSceneTex, vec2(vUv.x + wobble + 0.004 * a, vUv.y)).r;
    float lines = 1.0 - 0.25 * a * step(0.5, fract(vUv.y * uResolution.y * 0.5));
    gl_FragColor = vec4(vec3(red, c.g, c.b) * lines, c.a);
}
