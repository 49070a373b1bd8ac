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

// The red and blue channels pushed apart from the centre.
void main()
{
    vec2 offset = (vUv - vec2(0.5)) * 0.02 * clamp(uAmount, 0.0, 1.0);
    vec4 c = texture2D(uSceneTex, vUv);
    float red = texture2D(uSceneTex, vUv + offset).r;
    float blue = texture2D(uSceneTex, vUv - offset).b;
    gl_FragColor = vec4(red, c.g, blue, c.a);
}
