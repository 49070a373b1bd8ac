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

// A Gaussian blur along X over uAmount x 8 pixels on each side.
void main()
{
    vec4 source = texture2D(uSceneTex, vUv);
    if (!InMask())
    {
        gl_FragColor = source;
        return;
    }
    float r = clamp(uAmount * 8.0, 1.0, 32.0);
    float sigma = max(r * 0.5, 0.5);
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int i = -32; i <= 32; ++i)
    {
        float fi = float(i);
        if (abs(fi) > r)
            continue;
        float w = exp(-0.5 * fi * fi / (sigma * sigma));
        sum += w * texture2D(uSceneTex, vUv + fi * vec2(1.0 / uResolution.x, 0.0));
        total += w;
    }
    gl_FragColor = sum / total;
}
