#version 120
// A polyline of up to 64 points drawn over one quad: every fragment takes the
// colour "line_colour" with an alpha falling off with its distance to the
// nearest segment, "line_width" pixels wide with "blur" pixels of soft edge.
uniform vec2 segments[64];
uniform int nb_segments;
uniform float width;
uniform float total_width;
uniform float offset_x;
uniform float height;
uniform int iter;
uniform vec4 line_colour;
uniform float line_width;
uniform float blur;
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
    for (int i = 0; i < 63; ++i)
    {
        if (i + 1 >= nb_segments)
            break;
        d = min(d, distanceToSegment(p, segments[i], segments[i + 1]));
    }
    float half_width = 0.5 * line_width;
    float alpha = 1.0 - smoothstep(half_width, half_width + max(blur, 0.0001), d);
    gl_FragColor = vec4(line_colour.rgb, line_colour.a * alpha);
}
