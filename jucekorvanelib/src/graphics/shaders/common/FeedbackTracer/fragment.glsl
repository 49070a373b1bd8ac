#version 120
// The feedback tracer's line, drawn over one quad per chunk of up to 64
// points (x in pixels, y in pixels upward): the line "thickness" pixels wide
// with a glow of "glow_size" pixels; "white_right" whitens the newest part
// (right), "curve_gradient_opacity" fades the line towards the oldest part
// (left); "fill_with_alpha" fills between the line and its base (the bottom,
// or the middle when "bipolar"), "fill_gradient_opacity" fading that fill
// towards the left; "pulse" makes the glow breathe with "time".
uniform vec2 segments[64];
uniform int nb_segments;
uniform float width;
uniform float total_width;
uniform float offset_x;
uniform float height;
uniform int iter;

uniform float time;
uniform float thickness;
uniform float glow_size;
uniform int white_right;
uniform int curve_gradient_opacity;
uniform int fill_with_alpha;
uniform int fill_gradient_opacity;
uniform int pulse;
uniform int bipolar;
uniform vec4 color;
varying vec2 texCoord;

float distanceToSegment(vec2 p, vec2 a, vec2 b)
{
    vec2 ab = b - a;
    float len = dot(ab, ab);
    float t = len > 0.0 ? clamp(dot(p - a, ab) / len, 0.0, 1.0) : 0.0;
    return length(p - (a + t * ab));
}

void main()
{
    vec2 p = vec2(offset_x + texCoord.x * width, texCoord.y * height);
    float d = 1.0e6;
    float curveY = -1.0e6;
    bool covered = false;
    for (int i = 0; i < 63; ++i)
    {
        if (i + 1 >= nb_segments)
            break;
        vec2 a = segments[i];
        vec2 b = segments[i + 1];
        d = min(d, distanceToSegment(p, a, b));
        if (p.x >= min(a.x, b.x) && p.x <= max(a.x, b.x))
        {
            float u = b.x != a.x ? (p.x - a.x) / (b.x - a.x) : 0.5;
            curveY = mix(a.y, b.y, clamp(u, 0.0, 1.0));
            covered = true;
        }
    }

    float along = clamp(p.x / max(total_width, 1.0), 0.0, 1.0);
    float half_width = 0.5 * max(thickness, 0.0);
    float line = 1.0 - smoothstep(half_width, half_width + 1.0, d);
    float glowSize = glow_size;
    if (pulse != 0)
        glowSize *= 0.75 + 0.25 * sin(6.2831853 * time);
    float glow = 0.0;
    if (glowSize > 0.0)
        glow = 0.5 * (1.0 - smoothstep(0.0, glowSize, max(d - half_width, 0.0)));
    if (curve_gradient_opacity != 0)
    {
        line *= 0.25 + 0.75 * along;
        glow *= along;
    }

    float fill = 0.0;
    if (fill_with_alpha != 0 && covered)
    {
        float base = bipolar != 0 ? 0.5 * height : 0.0;
        if (p.y >= min(base, curveY) && p.y <= max(base, curveY))
            fill = 0.35 * (fill_gradient_opacity != 0 ? along : 1.0);
    }

    vec3 rgb = color.rgb;
    if (white_right != 0)
        rgb = mix(rgb, vec3(1.0), 0.6 * smoothstep(0.85, 1.0, along) * line);

    float a = max(line, max(glow, fill));
    if (a <= 0.0)
        discard;
    gl_FragColor = vec4(rgb, clamp(a, 0.0, 1.0) * color.a);
}
