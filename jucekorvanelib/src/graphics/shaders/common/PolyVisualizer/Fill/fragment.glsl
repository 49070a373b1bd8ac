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

// The latest picture over the background, colour A at the bottom and B at the top.
uniform vec3 uBackgroundColorA;
uniform vec3 uBackgroundColorB;

void main()
{
    vec3 background = mix(uBackgroundColorA, uBackgroundColorB, vUv.y);
    vec4 c = texture2D(uSceneTex, vUv);
    // The frame buffers hold premultiplied colours.
    gl_FragColor = vec4(background * (1.0 - c.a) + c.rgb, 1.0);
}
