#version 120
// The curve of the function, envelope and shape editors, drawn over one quad
// per chunk of up to 64 points (x in pixels, y in pixels upward): the line
// "thickness" pixels wide, a glow of "glow_size" pixels around it, a fill
// between the curve and its base line (the middle when bipolar, else
// "margin_bottom"), fading towards the base line with "alpha_fill", and the
// playback feedback: a band of "feedback_width" pixels trailing behind
// "feedback_x0" (and "feedback_x1" in stereo) tinted in "feedback_color" on
// the line ("curve_feedback") and the fill ("fill_feedback"). Feedback type 0
// draws no band (the point marker is drawn apart); type 2 is a bar centred on
// the position instead of a trail.
uniform vec2 segments[64];
uniform int nb_segments;
uniform float width;
uniform float total_width;
uniform float offset_x;
uniform float height;
uniform int iter;

uniform float time;
uniform int looped;
uniform float thickness;
uniform float glow_size;
uniform int fill_under_curve;
uniform int alpha_fill;
uniform int bipolar;
uniform vec4 color;
uniform int curve_feedback;
uniform int fill_feedback;
uniform float feedback_width;
uniform float feedback_x0;
uniform float feedback_x1;
uniform vec4 feedback_color;
uniform int feedback_type;
uniform int stereo;
uniform float margin_bottom;
uniform int vintage_curve_color;
varying vec2 texCoord;

float distanceToSegment(vec2 p, vec2 a, vec2 b)
{
    vec2 ab = b - a;
    float len = dot(ab, ab);
    float t = len > 0.0 ? clamp(dot(p - a, ab) / len, 0.0, 1.0) : 0.0;
    return length(p - (a + t * ab));
}

// How much of the feedback colour a pixel at x takes from a marker at m.
float feedbackAt(float x, float m)
{
    float w = max(feedback_width, 1.0);
    if (feedback_type == 2)
        return 1.0 - smoothstep(0.0, 0.5 * w, abs(x - m));
    if (x > m)
        return 0.0;
    return 1.0 - smoothstep(0.0, w, m - x);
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
        float x0 = min(a.x, b.x);
        float x1 = max(a.x, b.x);
        if (p.x >= x0 && p.x <= x1)
        {
            float u = x1 > x0 ? (p.x - a.x) / (b.x - a.x) : 0.5;
            float y = mix(a.y, b.y, clamp(u, 0.0, 1.0));
            curveY = covered ? max(curveY, y) : y;
            covered = true;
        }
    }

    vec3 rgb = color.rgb;
    if (vintage_curve_color != 0)
        rgb = mix(rgb, vec3(1.0, 0.82, 0.55), 0.35);

    float half_width = 0.5 * max(thickness, 0.0);
    float line = 1.0 - smoothstep(half_width, half_width + 1.0, d);
    float glow = 0.0;
    if (glow_size > 0.0)
        glow = 0.45 * (1.0 - smoothstep(0.0, glow_size, max(d - half_width, 0.0)));

    float fill = 0.0;
    if (fill_under_curve != 0 && covered)
    {
        float base = bipolar != 0 ? 0.5 * height : margin_bottom;
        float lo = min(base, curveY);
        float hi = max(base, curveY);
        if (p.y >= lo && p.y <= hi)
        {
            float span = max(hi - lo, 1.0);
            float towardsCurve = abs(p.y - base) / span;
            fill = alpha_fill != 0 ? 0.1 + 0.3 * towardsCurve : 0.4;
        }
    }

    float fb = 0.0;
    if (feedback_type != 0)
    {
        fb = feedbackAt(p.x, feedback_x0);
        if (stereo != 0)
            fb = max(fb, feedbackAt(p.x, feedback_x1));
    }

    vec3 lineRgb = curve_feedback != 0 ? mix(rgb, feedback_color.rgb, fb) : rgb;
    vec3 fillRgb = fill_feedback != 0 ? mix(rgb, feedback_color.rgb, fb) : rgb;
    float fillAlpha = fill * (fill_feedback != 0 ? 1.0 + fb : 1.0);

    float a = max(line, max(glow, fillAlpha));
    vec3 outRgb = line >= max(glow, fillAlpha) ? lineRgb : (fillAlpha > glow ? fillRgb : rgb);
    if (a <= 0.0)
        discard;
    gl_FragColor = vec4(outRgb, clamp(a, 0.0, 1.0) * color.a);
}
