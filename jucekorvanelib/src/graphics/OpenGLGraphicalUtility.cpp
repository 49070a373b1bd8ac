/*
 * Turns paths, arcs, ellipses and curves into point lists and triangle strips, and draws them with
 * fixed-function OpenGL, through shaders or into frame buffers. The geometry functions make no GL
 * calls, while the drawing functions need a current context. Plain shapes go from points to a flat
 * array of x, y floats and on to one glDrawArrays. The glow chains the pieces: source into buffer
 * A, vertical blur of A into buffer B, horizontal blur of B onto the caller's target, with
 * GlowEffect keeping the buffers between calls. The current colour isn't put back after drawing,
 * so callers set their own before they draw.
 */
#include "jucekorvanelib/graphics/OpenGLGraphicalUtility.h"

#include <cmath>

#include "basictools/Log.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"

namespace Korvane::JuceKorvaneLib::OpenGLGraphicalUtility {

using namespace juce::gl;

namespace {

// Shared by PlanSegmentBatches, which caps its batches at this count, and DrawSegments, which
// sizes its uniform buffer by it. The two must agree, or a batch could announce more points than
// were uploaded.
constexpr int kMaxShaderPoints = 64;

void SetColour(juce::Colour c)
{
    glColor4f(c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha());
}

// count is in vertices and stride in bytes, with 0 for tightly packed pairs. GL reads the caller's
// memory during glDrawArrays, so the vertices need to live just until this returns.
void DrawArray(const float* vertices, int count, int stride, GLenum mode)
{
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, stride, vertices);
    glDrawArrays(mode, 0, count);
    glDisableClientState(GL_VERTEX_ARRAY);
    CheckGLError(__FILE__, __LINE__);
}

void DrawShape(const std::vector<float>& vertices, GLenum mode, juce::Colour colour)
{
    SetColour(colour);
    // Two floats make one vertex, hence the division by 2 and the stride of 8 bytes.
    DrawArray(vertices.data(), static_cast<int>(vertices.size() / 2), 8, mode);
}

// An empty function object where one must be called: logged, nothing drawn.
bool Callable(const std::function<void()>& f, const char* where)
{
    if (f)
        return true;
    KLOG("gui", kLogError, std::string("[OpenGL] empty draw function given to ") + where);
    return false;
}

// A zero vector stays zero instead of becoming NaN, so two equal neighbours in a polyline simply
// add no direction.
Point Unit(Point p)
{
    const float l = std::hypot(p.x, p.y);
    return l > 0.0f ? Point(p.x / l, p.y / l) : Point();
}

// Turns a vector by a quarter: (1, 0) becomes (0, 1). A unit vector keeps its length.
Point Normal(Point u)
{
    return {-u.y, u.x};
}

float Dot(Point a, Point b)
{
    return a.x * b.x + a.y * b.y;
}

// The texture must be bound and enabled by the caller. Texture coordinate (0, 0) goes to (x, y),
// and the corners follow the outline, as GL_QUADS needs.
void TexturedQuad(float x, float y, float w, float h)
{
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(x, y);
    glTexCoord2f(0, 1);
    glVertex2f(x, y + h);
    glTexCoord2f(1, 1);
    glVertex2f(x + w, y + h);
    glTexCoord2f(1, 0);
    glVertex2f(x + w, y);
    glEnd();
}

// One blur pass of the glow with the shader of that name.
void BlurPass(RootRenderContext& context, const GlowEffect& glow, const char* shader, const char* sizeUniform,
              float size, GLuint texture, float x, float y, float w, float h)
{
    context.SetShader(shader);
    // The uniforms go to the program in use, so SetShader has to come first. Without a program
    // they are skipped and the quad is still drawn.
    if (juce::OpenGLShaderProgram* program = context.GetCurrentProgram()) {
        const GLuint id = program->getProgramID();
        glUniform1f(glGetUniformLocation(id, sizeUniform), size);
        glUniform1i(glGetUniformLocation(id, "sourceTexture"), 0);
        // sigma is scaled by the UI scale, so the blur keeps its apparent width when the interface
        // is enlarged.
        glUniform1f(glGetUniformLocation(id, "sigma"), context.mUIScale * glow.sigma);
        glUniform1f(glGetUniformLocation(id, "glowMultiplier"), glow.glowMultiplier);
    }
    glColor4f(1, 1, 1, 1);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    TexturedQuad(x, y, w, h);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    // Back to the default shader, so that the next drawing doesn't run through the blur.
    context.SetShader(RootRenderContext::kDefaultShader);
}

}  // namespace

// Frees both buffers and resets the remembered blur values, so the next DrawGlow makes a full pass
// with new buffers. It may be called when nothing has been created yet.
void GlowEffect::Release()
{
    lastSigma = -1.0f;
    lastMultiplier = -1.0f;
    for (auto* fb : {&frameBufferA, &frameBufferB}) {
        if (*fb)
            (*fb)->release();
        fb->reset();
    }
}

// ---- geometry ---------------------------------------------------------------------------------

void PathToPolylines(const juce::Path& path, std::vector<Polyline>& out)
{
    if (path.isEmpty())
        return;
    juce::PathFlatteningIterator it(path, juce::AffineTransform(), 0.6f);
    bool startNew = true;
    while (it.next()) {
        if (startNew) {
            out.emplace_back();
            startNew = false;
        }
        out.back().emplace_back(it.x1, it.y1);
        // Normally the end of a segment is stored as the start of the next one. The closing
        // segment has no next one, so its end is added here; the first and last points then
        // coincide, which is how ComputePolylineStrip recognises a closed line.
        if (it.closesSubPath) {
            out.back().emplace_back(it.x2, it.y2);
            startNew = true;
        }
    }
}

// Appends count + 1 points, as both ends are included: 4 steps from 0 to pi give 5 points, pi / 4
// apart.
void AddArcPoints(std::vector<Point>& out, Point centre, float radius, int count, float startAngle, float endAngle)
{
    out.reserve(out.size() + static_cast<std::size_t>(std::max(0, count) + 1));
    // Written as a negated comparison so that a NaN angle is turned away too, along with empty and
    // reversed ranges.
    if (!(startAngle < endAngle) || count <= 0)
        return;
    const float step = (endAngle - startAngle) / count;
    for (int i = 0; i <= count; ++i) {
        const float a = startAngle + i * step;
        out.emplace_back(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a));
    }
}

// Half the larger radius, with a floor of 20 so that small ellipses still look round: a radius of
// 100 gives 50 segments, one of 30 gives 20.
int EllipseSegmentCount(float radiusX, float radiusY)
{
    return static_cast<int>(std::max(std::max(radiusX, radiusY) * 0.5f, 20.0f));
}

// Starts at (c.x, c.y + ry) and returns n + 1 points, the last one back at the start, so strips
// and fans close by themselves. n must be positive, since the full turn is divided by it.
std::vector<Point> EllipsePoints(Point c, float rx, float ry, int n)
{
    std::vector<Point> points;
    points.reserve(static_cast<std::size_t>(n) + 1);
    const double d = 2.0 * juce::MathConstants<double>::pi / n;
    const double cd = std::cos(d), sd = std::sin(d);
    double s = 0.0, co = 1.0;
    for (int k = 0; k <= n; ++k) {
        points.emplace_back(static_cast<float>(c.x - rx * s), static_cast<float>(c.y + ry * co));
        // Moves one step on with the angle addition formulas, so sine and cosine are computed just
        // once. Doubles keep the rounding error small over many steps. ns is held apart because
        // the next line still needs the old s.
        const double ns = s * cd + co * sd;
        co = co * cd - s * sd;
        s = ns;
    }
    return points;
}

void SampleBezierSegments(const std::vector<Segment>& segments, std::vector<Point>& out)
{
    out.clear();
    if (segments.empty())
        return;
    out.reserve(20 * segments.size() + 1);
    for (const auto& s : segments) {
        // The end of a segment is left to the start of the next one, so the joints aren't stored
        // twice; the end of the last segment is added after the loops.
        for (float t = 0.0f; t < 1.0f; t += 0.05f) {
            const float u = 1.0f - t;
            const float a = u * u * u, b = 3 * t * u * u, c = 3 * t * t * u, d = t * t * t;
            out.emplace_back(a * s[0].x + b * s[1].x + c * s[2].x + d * s[3].x,
                             a * s[0].y + b * s[1].y + c * s[2].y + d * s[3].y);
        }
    }
    out.push_back(segments.back()[3]);
}

// Builds a triangle strip around the line, half the thickness to each side. out is overwritten,
// and is left empty for fewer than two points.
void ComputePolylineStrip(const Polyline& P, float thickness, std::vector<float>& out)
{
    out.clear();
    const std::size_t n = P.size();
    if (n < 2)
        return;
    const float h = thickness / 2.0f;
    // At least three points are needed, because the closed case below also reads P[2].
    const bool closed = n >= 3 && P.front().getDistanceFrom(P.back()) < 0.0001f;
    Polyline W;
    W.reserve(n + 3);
    std::size_t last;
    // The line gets neighbours at both ends so that the loop needs no special cases. A closed line
    // wraps round: the point before the end comes first, and P[1] and P[2] follow it. The first
    // segment is then laid down a second time, which covers the closing joint.
    if (closed) {
        W.push_back(P[n - 2]);
        W.insert(W.end(), P.begin(), P.end());
        W[n] = P[0];  // the last point exactly on the first
        W.push_back(P[1]);
        W.push_back(P[2]);
        last = n;
    } else {
        // An open line is extended by mirroring its second point about the first, and likewise at
        // the other end. The outer neighbour thus lies straight ahead, and the end is cut square.
        W.push_back(P[0] * 2.0f - P[1]);
        W.insert(W.end(), P.begin(), P.end());
        W.push_back(P[n - 1] * 2.0f - P[n - 2]);
        last = n - 1;
    }
    out.reserve(last * 10);
    auto add = [&out](Point p) {
        out.push_back(p.x);
        out.push_back(p.y);
    };
    for (std::size_t i = 1; i <= last; ++i) {
        const Point p0 = W[i - 1], p1 = W[i], p2 = W[i + 1], p3 = W[i + 2];
        const Point u0 = Unit(p1 - p0), u1 = Unit(p2 - p1), w = Unit(p2 - p3);
        const Point q0 = Normal(u0), q1 = Normal(u1), qw = Normal(w);
        Point miterA = Unit(q0 + q1), miterB = Unit(q1 + qw);
        // The offset at a joint grows with the bend so that the edges stay h away from the
        // segment. At a right angle the dot product is 0.71, and h = 2 gives lengthA = 2.83.
        float lengthA = h / Dot(miterA, q1), lengthB = h / Dot(miterB, q1);
        // At a turn of more than about 139 degrees the miter would shoot far out, so the plain
        // normal is used and extra vertices fill the gap.
        if (Dot(u0, u1) < -0.75f) {
            miterA = q1;
            lengthA = h;
            if (Dot(p0, q1) > 0) {
                add(p1 + q0 * h);
                add(p1 + q1 * h);
                add(p1);
            } else {
                add(p1 - q1 * h);
                add(p1 - q0 * h);
                add(p1);
            }
        }
        if (Dot(u1, w) < -0.75f) {
            miterB = q1;
            lengthB = h;
        }
        // Vertices alternate between the two sides of the line, the order a triangle strip needs.
        add(p1 + miterA * lengthA);
        add(p1 - miterA * lengthA);
        add(p2 + miterB * lengthB);
        add(p2 - miterB * lengthB);
    }
}

void ComputeCatmullRomSpline(const Polyline& P, std::vector<float>& vertices, float width)
{
    const std::size_t n = P.size();
    if (n < 2) {
        vertices.clear();
        return;
    }
    const bool closed = n >= 3 && P.front().getDistanceFrom(P.back()) < 0.0001f;
    // Each piece needs a point on either side. A closed line takes them from its other end, an
    // open one mirrors its second point about the first, and likewise at the far end.
    const Point before = closed ? P[n - 2] : P[0] * 2.0f - P[1];
    const Point after = closed ? P[1] : P[n - 1] * 2.0f - P[n - 2];
    Polyline curve;
    curve.reserve(n * 4);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const Point p0 = i == 0 ? before : P[i - 1], p1 = P[i], p2 = P[i + 1], p3 = i + 2 < n ? P[i + 2] : after;
        // About one sample every 4 pixels: dense data gains no samples.
        const int steps = std::clamp(static_cast<int>(std::ceil(p1.getDistanceFrom(p2) / 4.0f)), 1, 16);
        // Points 10 pixels apart give 3 steps, at t = 0, 1/3 and 2/3; equal points still give 1,
        // and a gap of 100 is capped at 16. At t = 0 the formula yields p1, so the curve passes
        // through the given points.
        for (int k = 0; k < steps; ++k) {
            const float t = static_cast<float>(k) / static_cast<float>(steps), t2 = t * t, t3 = t2 * t;
            curve.push_back((p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
                             (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
                            0.5f);
        }
    }
    // A closed curve ends exactly where it starts.
    curve.push_back(closed ? curve.front() : P[n - 1]);
    ComputePolylineStrip(curve, width, vertices);
}

void FlattenPoints(const std::vector<Point>& points, std::vector<float>& out)
{
    out.resize(points.size() * 2);
    for (std::size_t i = 0; i < points.size(); ++i) {
        out[2 * i] = points[i].x;
        out[2 * i + 1] = points[i].y;
    }
}

// Splits a long line into batches the shader can hold, each with the strip x0..x1 it paints.
// Strips adjoin without overlapping, but their point ranges do overlap, so the curve near a border
// sees its neighbours within reach from both sides. The points are expected in ascending x.
std::vector<SegmentBatch> PlanSegmentBatches(const std::vector<Point>& points, int count, int reach)
{
    std::vector<SegmentBatch> batches;
    count = std::min(count, static_cast<int>(points.size()));
    if (count <= 0)
        return batches;
    int first = 0, remaining = count;
    float x0 = points[0].x;
    while (remaining > 0) {
        const int m = std::min(remaining, kMaxShaderPoints);
        const int end = first + m - 1;
        int last = end;
        float x1;
        if (m < remaining) {
            // The strip ends at least reach before the last loaded point, if the batch is wide
            // enough. With 100 points at x = 0..99 and reach 10, the first batch loads 0..63 and
            // paints up to x = 53.
            while (last > first && points[end].x - points[last].x < reach)
                --last;
            x1 = points[last].x;
        } else {
            x1 = points[count - 1].x + reach;
        }
        batches.push_back({first, m, x0, x1});
        if (m == remaining)
            break;
        // Goes back until the next batch starts at least reach before its strip. In that example
        // it starts at point 43, loads 57 points and paints from 53 to 109.
        int next = end;
        while (next > first && points[next].x > x1 - reach)
            --next;
        // Points crowded closer than the reach: always move on.
        next = std::max(next, first + 1);
        x0 = x1;
        first = next;
        remaining = count - first;
    }
    return batches;
}

// ---- drawing ----------------------------------------------------------------------------------

void DrawArcBand(int count, Point centre, float radiusA, juce::Colour colourA, float radiusB, juce::Colour colourB,
                 float startAngle, float endAngle)
{
    std::vector<Point> a, b;
    AddArcPoints(a, centre, radiusA, count, startAngle, endAngle);
    AddArcPoints(b, centre, radiusB, count, startAngle, endAngle);
    glBegin(GL_QUADS);
    // Comparing i + 1 with the size copes with empty lists, where size() - 1 would wrap round. An
    // empty or reversed angle range therefore draws nothing.
    for (std::size_t i = 0; i + 1 < a.size() && i + 1 < b.size(); ++i) {
        SetColour(colourA);
        glVertex2f(a[i].x, a[i].y);
        glVertex2f(a[i + 1].x, a[i + 1].y);
        SetColour(colourB);
        glVertex2f(b[i + 1].x, b[i + 1].y);
        glVertex2f(b[i].x, b[i].y);
    }
    glEnd();
}

// Shifts each point by 3 units at right angles to the local direction: a line running along (1, 0)
// is shifted to smaller y. Fewer than three points give an empty result, which DrawPolylineHalo
// takes as nothing to draw.
Polyline PolylineBandOuterEdge(const Polyline& p)
{
    const int n = static_cast<int>(p.size());
    Polyline outer;
    if (n < 3)
        return outer;
    outer.reserve(p.size());
    const bool closed = p.front() == p.back();
    for (int i = 0; i < n; ++i) {
        // In a closed line the first and last points are the same, so their neighbours are n - 2
        // and 1. At an open end the neighbour is the point itself; Unit turns that into zero, and
        // the one real direction decides.
        const int previous = (closed && i == 0) ? n - 2 : std::max(0, i - 1);
        const int next = (closed && i == n - 1) ? 1 : std::min(n - 1, i + 1);
        const Point d1 = Unit(p[i] - p[previous]), d2 = Unit(p[next] - p[i]);
        const Point t = Unit(d1 + d2);
        outer.emplace_back(p[i].x + 3 * t.y, p[i].y - 3 * t.x);
    }
    return outer;
}

void DrawPolylineHalo(const Polyline& p, juce::Colour colourA, juce::Colour colourB)
{
    const Polyline outer = PolylineBandOuterEdge(p);
    if (outer.empty())
        return;
    glBegin(GL_QUAD_STRIP);
    // The outer edge has one point for each point of p, so the same index joins both sides of the
    // band, and GL blends from colourA to colourB across it.
    for (std::size_t i = 0; i < p.size(); ++i) {
        SetColour(colourA);
        glVertex2f(p[i].x, p[i].y);
        SetColour(colourB);
        glVertex2f(outer[i].x, outer[i].y);
    }
    glEnd();
}

void DrawEllipseOutline(Point c, float rx, float ry, juce::Colour colour, float thickness)
{
    const int n = EllipseSegmentCount(rx, ry);
    // Both outlines use the same n, so point k of one lies opposite point k of the other and the
    // pairs form a strip. The thickness is split evenly about the given radii.
    const auto outer = EllipsePoints(c, rx + thickness / 2, ry + thickness / 2, n);
    const auto inner = EllipsePoints(c, rx - thickness / 2, ry - thickness / 2, n);
    std::vector<float> v;
    v.reserve(4 * (static_cast<std::size_t>(n) + 1));
    for (int k = 0; k <= n; ++k)
        v.insert(v.end(), {outer[k].x, outer[k].y, inner[k].x, inner[k].y});
    DrawShape(v, GL_TRIANGLE_STRIP, colour);
}

void DrawRoundShape(Point c, float rx, float ry, juce::Colour colour)
{
    const auto points = EllipsePoints(c, rx, ry, EllipseSegmentCount(rx, ry));
    // The centre comes first, as the hub of the fan. EllipsePoints repeats its start, which closes
    // the last slice.
    std::vector<float> v{c.x, c.y};
    v.reserve(2 * points.size() + 2);
    for (const auto& p : points)
        v.insert(v.end(), {p.x, p.y});
    DrawShape(v, GL_TRIANGLE_FAN, colour);
}

void DrawQuad(juce::Rectangle<float> r, juce::Colour colour)
{
    // The corners go in zigzag order, top left, top right, bottom left, bottom right, so the
    // strip's two triangles fill the rectangle.
    const std::vector<float> v{r.getX(), r.getY(), r.getRight(), r.getY(), r.getX(), r.getBottom(),
                               r.getRight(), r.getBottom()};
    DrawShape(v, GL_TRIANGLE_STRIP, colour);
}

void DrawColouredVertices(const std::vector<ColouredVertex>& vertices, unsigned int mode)
{
    if (vertices.empty())
        return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    // Positions and colours sit side by side in one array: both pointers start in the first vertex
    // and step by the size of the whole struct.
    glVertexPointer(2, GL_FLOAT, sizeof(ColouredVertex), &vertices[0].x);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(ColouredVertex), &vertices[0].r);
    glDrawArrays(mode, 0, static_cast<GLsizei>(vertices.size()));
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    CheckGLError(__FILE__, __LINE__);
}

void DrawThroughStencil(const std::vector<float>& vertices, DrawFunction fill, unsigned int mode)
{
    DrawThroughStencil(vertices.empty() ? nullptr : vertices.data(), static_cast<int>(vertices.size() / 2), 0,
                       std::move(fill), mode);
}

// Fills a shape of any outline, even a self-crossing one, by the even-odd rule. The first pass
// marks the shape in the stencil, and fill then paints through the marks. The target needs a
// stencil buffer.
void DrawThroughStencil(const float* vertices, int count, int stride, DrawFunction fill, unsigned int mode)
{
    if (vertices == nullptr || count <= 0 || !Callable(fill, "DrawThroughStencil"))
        return;
    glEnable(GL_STENCIL_TEST);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    // The test never passes, so each covered pixel just has its stencil bits inverted. A pixel
    // covered once ends up set, one covered twice is back at 0 and counts as outside.
    glStencilFunc(GL_NEVER, 0, 1);
    glStencilOp(GL_INVERT, GL_INVERT, GL_INVERT);
    DrawArray(vertices, count, stride, mode);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilFunc(GL_EQUAL, 1, 1);
    // A painted pixel loses its mark, so where fill draws over itself the first layer wins and a
    // translucent colour isn't applied twice.
    glStencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
    fill();
    glDisable(GL_STENCIL_TEST);
    glClear(GL_STENCIL_BUFFER_BIT);
}

// The program must already be in use, because glUniform writes to the current one. Of area just
// the width and height are read; the quads start at y = 0.
void DrawSegments(const std::vector<Point>& points, int count, int reach, juce::Rectangle<float> area,
                  std::function<void(juce::OpenGLShaderProgram&)> setUp, juce::OpenGLShaderProgram* program)
{
    if (program == nullptr || points.empty())
        return;
    if (!setUp) {
        KLOG("gui", kLogError, "[OpenGL] empty set-up function given to DrawSegments");
        return;
    }
    const GLuint id = program->getProgramID();
    std::array<float, 2 * kMaxShaderPoints> buffer{};
    int iteration = 0;
    for (const auto& batch : PlanSegmentBatches(points, count, reach)) {
        // Unused slots are zeroed, so the short last batch carries no points left over from the
        // one before.
        buffer.fill(0.0f);
        const int available = std::min(kMaxShaderPoints, static_cast<int>(points.size()) - batch.first);
        for (int i = 0; i < available; ++i) {
            buffer[2 * i] = points[batch.first + i].x;
            buffer[2 * i + 1] = points[batch.first + i].y;
        }
        const float width = batch.x1 - batch.x0, totalWidth = area.getWidth(), height = area.getHeight();
        glUniform2fv(glGetUniformLocation(id, "segments"), kMaxShaderPoints, buffer.data());
        glUniform1i(glGetUniformLocation(id, "nb_segments"), batch.count);
        glUniform1fv(glGetUniformLocation(id, "width"), 1, &width);
        glUniform1fv(glGetUniformLocation(id, "total_width"), 1, &totalWidth);
        glUniform1fv(glGetUniformLocation(id, "offset_x"), 1, &batch.x0);
        glUniform1fv(glGetUniformLocation(id, "height"), 1, &height);
        glUniform1i(glGetUniformLocation(id, "iter"), iteration++);
        // Runs after the standard uniforms and before the quad, once per batch, so the caller can
        // add its own values or replace these.
        setUp(*program);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex2f(batch.x0, 0);
        glTexCoord2f(0, 1);
        glVertex2f(batch.x0, height);
        glTexCoord2f(1, 1);
        glVertex2f(batch.x1, height);
        glTexCoord2f(1, 0);
        glVertex2f(batch.x1, 0);
        glEnd();
    }
    CheckGLError(__FILE__, __LINE__);
}

void RenderToFrameBuffer(std::unique_ptr<juce::OpenGLFrameBuffer>* frameBuffer, DrawFunction draw,
                         std::optional<juce::Colour> clearColour)
{
    if (frameBuffer == nullptr || !Callable(draw, "RenderToFrameBuffer"))
        return;
    glPushMatrix();
    // Viewport, scissor, blending and clear colour are saved here and come back with glPopAttrib.
    // The frame buffer binding isn't among these attributes, so it is put back by hand.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    int w = 0, h = 0;
    const bool bound = *frameBuffer != nullptr;
    // The target in use before, given back afterwards: drawing into a frame
    // buffer from inside another one (the glow's passes) must not leave the
    // outer one unbound.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    if (bound) {
        glBindFramebuffer(GL_FRAMEBUFFER, (*frameBuffer)->getFrameBufferID());
        w = (*frameBuffer)->getWidth();
        h = (*frameBuffer)->getHeight();
    }
    glViewport(0, 0, w, h);
    glEnable(GL_SCISSOR_TEST);
    // The scissor also limits glClear, and replaces whatever clip rectangle the caller had set.
    glScissor(0, 0, w, h);
    glLoadIdentity();
    glEnable(GL_BLEND);
    // The alpha channel has its own rule so that coverage adds up in the texture: 0.5 drawn over
    // 0.5 gives 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_ONE);
    // Without a clear colour the earlier contents stay, and draw paints over them.
    if (clearColour) {
        glClearColor(clearColour->getFloatRed(), clearColour->getFloatGreen(), clearColour->getFloatBlue(),
                     clearColour->getFloatAlpha());
        glClear(GL_COLOR_BUFFER_BIT);
    }
    draw();
    if (bound)
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glPopAttrib();
    glPopMatrix();
}

void DrawTexture(unsigned int texture, int width, int height, bool rotate, bool clear)
{
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // glOrtho multiplies the current matrix and isn't undone here, so the caller should start from
    // an identity it restores later, as RenderToFrameBuffer does.
    glOrtho(0, w, 0, h, -1, 1);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    if (clear)
        glClear(GL_COLOR_BUFFER_BIT);
    static constexpr float plain[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // Half a turn: the corner at (0, 0) shows the texel corner (1, 1).
    static constexpr float turned[4][2] = {{1, 1}, {1, 0}, {0, 0}, {0, 1}};
    const auto& uv = rotate ? turned : plain;
    const float xy[4][2] = {{0, 0}, {0, h}, {w, h}, {w, 0}};
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i) {
        glTexCoord2f(uv[i][0], uv[i][1]);
        glVertex2f(xy[i][0], xy[i][1]);
    }
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void DrawEdgeShadow(float W, float H, float F, float G)
{
    const float edge[4] = {0, 0, 0, 0.6f}, inner[4] = {0, 0, 0, 0};
    // The first two corners lie on the outer edge and the last two inside, so the black fades from
    // alpha 0.6 to 0 over F at the sides and G at the top and bottom. Blending must be on. In the
    // corners two bands overlap and darken each other.
    auto band = [&](float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy) {
        glColor4fv(edge);
        glVertex2f(ax, ay);
        glVertex2f(bx, by);
        glColor4fv(inner);
        glVertex2f(cx, cy);
        glVertex2f(dx, dy);
    };
    glBegin(GL_QUADS);
    band(0, 0, 0, H, F, H, F, 0);
    band(W, 0, W, H, W - F, H, W - F, 0);
    band(0, 0, W, 0, W, G, 0, G);
    band(0, H, W, H, W, H - G, 0, H - G);
    glEnd();
}

void DrawGlow(GlowEffect& glow, RootRenderContext* context, juce::Rectangle<float> bounds, DrawFunction draw)
{
    DrawGlow(glow, context, bounds, std::move(draw), true);
}

void DrawGlow(GlowEffect& glow, RootRenderContext* context, juce::Rectangle<float> bounds, DrawFunction draw,
              bool sourceChanged)
{
    if (context == nullptr || !Callable(draw, "DrawGlow"))
        return;
    // Just the size is compared, so a glow that merely moves keeps its buffers.
    if (bounds.getWidth() != glow.lastBounds.getWidth() || bounds.getHeight() != glow.lastBounds.getHeight())
        glow.Release();
    const float sigma = context->mUIScale * glow.sigma;
    // With the same source and the same blur values, buffer B still holds the vertical blur, so
    // the last pass alone is repeated and draw isn't called. A changed sigma or multiplier needs
    // the full run, because it is already baked into B.
    if (!sourceChanged && glow.frameBufferA && glow.frameBufferB && sigma == glow.lastSigma &&
        glow.glowMultiplier == glow.lastMultiplier) {
        BlurPass(*context, glow, "common/ConvoBlurX", "width", bounds.getWidth(), glow.frameBufferB->getTextureID(),
                 bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight());
        glow.lastBounds = bounds;
        return;
    }
    // Creating a toolkit frame buffer binds the context's own one afterwards:
    // the target of the last pass is taken now and bound again before it.
    GLint target = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    const int w = static_cast<int>(bounds.getWidth()), h = static_cast<int>(bounds.getHeight());
    juce::OpenGLContext* gl = context->mOpenGLContext ? context->mOpenGLContext : juce::OpenGLContext::getCurrentContext();
    if (gl == nullptr)
        return;
    auto make = [&](std::unique_ptr<juce::OpenGLFrameBuffer>& fb) {
        if (!fb) {
            fb = std::make_unique<juce::OpenGLFrameBuffer>();
            fb->initialise(*gl, w, h);
        }
    };
    const juce::Colour transparent(0x00000000);
    make(glow.frameBufferA);
    RenderToFrameBuffer(&glow.frameBufferA, std::move(draw), transparent);
    make(glow.frameBufferB);
    const GLuint textureA = glow.frameBufferA->getTextureID();
    RenderToFrameBuffer(
        &glow.frameBufferB,
        [&] {
            // RenderToFrameBuffer has just loaded an identity matrix, so this maps the buffer to
            // 0..width and 0..height, the area the quad covers.
            glOrtho(0, bounds.getWidth(), 0, bounds.getHeight(), -1, 1);
            BlurPass(*context, glow, "common/ConvoBlurY", "height", bounds.getHeight(), textureA, 0, 0,
                     bounds.getWidth(), bounds.getHeight());
        },
        transparent);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    BlurPass(*context, glow, "common/ConvoBlurX", "width", bounds.getWidth(), glow.frameBufferB->getTextureID(),
             bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight());
    glow.lastBounds = bounds;
    // Stored after the passes have run, so that a later call reuses buffer B just for the values
    // it was made with.
    glow.lastSigma = sigma;
    glow.lastMultiplier = glow.glowMultiplier;
}

void CheckGLError(const char* file, int line)
{
    // Bounded: a lost context can report the same error for ever.
    int reported = 0;
    // GL may hold several errors and hands out one per call, so the loop empties them; otherwise
    // an old one would be reported at the next check, with the wrong place.
    for (GLenum code = glGetError(); code != GL_NO_ERROR && reported < 64; code = glGetError(), ++reported) {
        const char* name = code == GL_INVALID_ENUM        ? "GL_INVALID_ENUM"
                           : code == GL_INVALID_VALUE     ? "GL_INVALID_VALUE"
                           : code == GL_INVALID_OPERATION ? "GL_INVALID_OPERATION"
                           : code == GL_OUT_OF_MEMORY     ? "GL_OUT_OF_MEMORY"
                                                          : "Unknown error";
        KLOG("gui", kLogWarning,
             "[OpenGL Error] " + std::to_string(code) + ": " + name + " at " + file + ": " + std::to_string(line));
    }
}

}  // namespace Korvane::JuceKorvaneLib::OpenGLGraphicalUtility
