#version 120
// One pass of the motion blur along Y: a Gaussian over blurSize pixels on
// each side, scaled by bloom.
uniform sampler2D texture0;
uniform float height;
uniform float blurSize;
uniform float bloom;
varying vec2 texCoord;

void main()
{
    float r = clamp(blurSize, 1.0, 64.0);
    float sigma = max(r * 0.5, 0.5);
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int i = -64; i <= 64; ++i)
    {
        float fi = float(i);
        if (abs(fi) > r)
            continue;
        float w = exp(-0.5 * fi * fi / (sigma * sigma));
        sum += w * texture2D(texture0, texCoord + vec2(0.0, fi / height));
        total += w;
    }
    gl_FragColor = sum / total * bloom;
}
