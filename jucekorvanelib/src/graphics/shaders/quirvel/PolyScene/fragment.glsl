#version 120
// The instrument's scene: soft round grains drifting on slow orbits around
// the centre, spread, sized and coloured by the visualizer's parameters.
// uAmount1 sets how many grains show (16 to 64).
uniform vec2 uResolution;
uniform float uTime;
uniform float uSpread;
uniform float uSpreadRandomness;
uniform float uBaseSize;
uniform float uSizeRandomness;
uniform float uColorRandomness;
uniform float uGradientEnabled;
uniform vec4 uColorA;
uniform vec4 uColorB;
uniform float uLightnessFactorA;
uniform float uLightnessFactorB;
uniform float uAmount1;
varying vec2 vUv;

float Hash(float n)
{
    return fract(sin(n * 12.9898) * 43758.5453);
}

void main()
{
    float aspect = uResolution.x / max(uResolution.y, 1.0);
    vec2 p = (vUv - 0.5) * vec2(aspect, 1.0);
    int count = int(16.0 + clamp(uAmount1, 0.0, 1.0) * 48.0);
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 64; ++i)
    {
        if (i >= count)
            break;
        float fi = float(i);
        float radius = (uSpread * 6.0 + 0.05) * (0.3 + Hash(fi)) + uSpreadRandomness * (Hash(fi + 7.0) - 0.5);
        float angle = Hash(fi + 3.0) * 6.2832 + uTime * (0.2 + 0.3 * Hash(fi + 5.0));
        vec2 centre = radius * vec2(cos(angle), sin(angle));
        float size = max(uBaseSize * 4.0 + uSizeRandomness * 4.0 * Hash(fi + 11.0), 0.002);
        float d = length(p - centre);
        float a = smoothstep(size, size * 0.3, d);
        float t = uGradientEnabled > 0.5 ? clamp(radius * 2.0, 0.0, 1.0) : Hash(fi + 13.0);
        t = clamp(t + uColorRandomness * (Hash(fi + 17.0) - 0.5), 0.0, 1.0);
        vec4 colour = mix(uColorA * (1.0 + uLightnessFactorA), uColorB * (1.0 + uLightnessFactorB), t);
        float alpha = a * colour.a;
        sum += vec4(colour.rgb * alpha, alpha) * (1.0 - sum.a);
    }
    gl_FragColor = sum;
}
