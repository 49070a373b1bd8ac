#pragma once
// Drawing functions of the accelerated widgets, on the fixed-function OpenGL
// pipeline plus frame buffers and shader uniforms. They run on the OpenGL
// render thread of the calling widget with its context current. A function
// argument that must be called but is empty draws nothing and is logged: an
// exception on the render thread would end the host.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <juce_opengl/juce_opengl.h>

namespace Korvane::JuceKorvaneLib {

class RootRenderContext;

namespace OpenGLGraphicalUtility {

using Point = juce::Point<float>;
using Polyline = std::vector<Point>;
using Segment = std::array<Point, 4>;
using DrawFunction = std::function<void()>;

// The state of one glow: two frame buffers kept between frames.
struct GlowEffect
{
    float sigma = 1.0f;
    float glowMultiplier = 1.0f;
    std::unique_ptr<juce::OpenGLFrameBuffer> frameBufferA;
    std::unique_ptr<juce::OpenGLFrameBuffer> frameBufferB;
    juce::Rectangle<float> lastBounds;
    // The blur of the last drawing (frame buffer B) was made with these.
    float lastSigma = -1.0f;
    float lastMultiplier = -1.0f;

    ~GlowEffect() { Release(); }
    void Release();
};

void PathToPolylines(const juce::Path& path, std::vector<Polyline>& out);
void AddArcPoints(std::vector<Point>& out, Point centre, float radius, int count, float startAngle, float endAngle);
void DrawArcBand(int count, Point centre, float radiusA, juce::Colour colourA, float radiusB, juce::Colour colourB,
                 float startAngle, float endAngle);
// The outer edge of a polyline's band: each point moved 3 pixels along the
// averaged normal of its two segments (a closed polyline, whose first and
// last points meet, averages across the join). Empty below three points.
Polyline PolylineBandOuterEdge(const Polyline& polyline);
// The band as a quad strip from the line (colour A) to its outer edge
// (colour B).
void DrawPolylineHalo(const Polyline& polyline, juce::Colour colourA, juce::Colour colourB);
void DrawEllipseOutline(Point centre, float radiusX, float radiusY, juce::Colour colour, float thickness);
void DrawRoundShape(Point centre, float radiusX, float radiusY, juce::Colour colour);
void DrawQuad(juce::Rectangle<float> r, juce::Colour colour);
// A vertex with its own colour: x and y, then red, green, blue and alpha.
struct ColouredVertex
{
    float x, y;
    uint8_t r, g, b, a;
    static ColouredVertex At(float x, float y, juce::Colour colour)
    {
        return {x, y, colour.getRed(), colour.getGreen(), colour.getBlue(), colour.getAlpha()};
    }
};
// Draws the vertices through vertex and colour arrays in the primitive mode,
// then checks the error state; nothing for none.
void DrawColouredVertices(const std::vector<ColouredVertex>& vertices, unsigned int mode);
void SampleBezierSegments(const std::vector<Segment>& segments, std::vector<Point>& out);
void ComputePolylineStrip(const Polyline& polyline, float thickness, std::vector<float>& out);
// A triangle strip of the given width along a smooth (Catmull-Rom) curve
// through the points; open ends are extended by reflecting their neighbour,
// and a list whose first and last points meet is a closed curve.
void ComputeCatmullRomSpline(const Polyline& points, std::vector<float>& vertices, float width);
void DrawThroughStencil(const std::vector<float>& vertices, DrawFunction fill, unsigned int mode);
void DrawThroughStencil(const float* vertices, int count, int stride, DrawFunction fill, unsigned int mode);
void DrawSegments(const std::vector<Point>& points, int count, int reach, juce::Rectangle<float> area,
                  std::function<void(juce::OpenGLShaderProgram&)> setUp, juce::OpenGLShaderProgram* program);
void FlattenPoints(const std::vector<Point>& points, std::vector<float>& out);
void RenderToFrameBuffer(std::unique_ptr<juce::OpenGLFrameBuffer>* frameBuffer, DrawFunction draw,
                         std::optional<juce::Colour> clearColour = std::nullopt);
void DrawTexture(unsigned int texture, int width, int height, bool rotate, bool clear);
void DrawEdgeShadow(float width, float height, float fadeWidth, float fadeHeight);
void DrawGlow(GlowEffect& glow, RootRenderContext* context, juce::Rectangle<float> bounds, DrawFunction draw);
// The same; with `sourceChanged` false, the first blur of the last frame is
// used again (without calling `draw`) while its frame buffers, bounds and
// blur settings are unchanged.
void DrawGlow(GlowEffect& glow, RootRenderContext* context, juce::Rectangle<float> bounds, DrawFunction draw,
              bool sourceChanged);
void CheckGLError(const char* file, int line);

// Ellipse points k = 0 .. n of the shapes above (n segments, point n closing on 0).
int EllipseSegmentCount(float radiusX, float radiusY);
std::vector<Point> EllipsePoints(Point centre, float radiusX, float radiusY, int n);
// Point batches of DrawSegments: (first, count, x0, x1) per quad.
struct SegmentBatch
{
    int first;
    int count;
    float x0;
    float x1;
};
std::vector<SegmentBatch> PlanSegmentBatches(const std::vector<Point>& points, int count, int reach);

}  // namespace OpenGLGraphicalUtility
}  // namespace Korvane::JuceKorvaneLib
