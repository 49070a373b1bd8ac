#version 120
// One pass of a separable Gaussian blur along X; the result is scaled by
// glowMultiplier. sigma is in pixels.
uniform sampler2D sourceTexture;
uniform float width;
uniform float sigma;
uniform float glowMultiplier;
varying vec2 texCoord;

void main()
{
    float s = max(sigma, 0.0001);
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int i = -24; i <= 24; ++i)
    {
        float w = exp(-0.5 * float(i * i) / (s * s));
        sum += w * texture2D(sourceTexture, texCoord + vec2(float(i) / width, 0.0));
        total += w;
    }
    gl_FragColor = sum / total * glowMultiplier;
}
