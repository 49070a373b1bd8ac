#pragma once
// The OpenGL-drawn views of one slot of a sample memory. The base listens
// to the slot, keeps a zoom window (start and end as fractions of the
// sample), reduces the visible part to one minimum/maximum pair per pixel
// column and channel when it is marked dirty, and leaves the geometry and
// its drawing to the views: the filled outline of SampleViewer here, the
// bars of DiscreteSampleViewer.
#include <atomic>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/widgets/routing/StateColour.h"
#include "jucekorvanelib/widgets/samples/MultiSampleMemory.h"

namespace Korvane::JuceKorvaneLib {

// One pixel column of the reduction: its index and the smallest and largest
// sample value it covers.
struct SampleColumn
{
    float index = 0.0f;
    float minimum = 0.0f;
    float maximum = 0.0f;
};

class ISampleViewer : public DeclarativeUI::SmartComponent, public MultiSampleMemory::Listener
{
public:
    static constexpr uint32_t kDefaultCurveColour = 0xffffffff;

    ISampleViewer(const std::string& name, MultiSampleMemory* memory, uint64_t slot);
    ~ISampleViewer() override;

    // ---- SmartComponent ----
    void UpdateAfterChildrenLoading() override { MarkDirty(); }
    void PaintBeforeContent() override;
    void RenderOpenGLContent() override;
    void UpdateChildrenBounds() override;
    void ReadWidgetAttributes(const XmlNode* node, const XmlNode* styleNode, DeclarativeUI::SShared& shared) override;
    // Those of "smartcomponent" and "curve-color" with its "hover-" and
    // "disable-" variants, for the live attribute editing.
    const AttributeDescriptionMap& GetAttributeDescriptions() const override;

    // ---- MultiSampleMemory::Listener ----
    void OnSampleChanged(uint64_t slot) override;

    // ---- what a view provides ----
    // Turns the columns of both channels into the view's geometry.
    virtual void BuildGeometry(const SampleSlotData& record, uint64_t frames) = 0;
    virtual void DrawWaveform() = 0;
    virtual void DrawBackground() {}
    virtual void DrawOverlay() {}
    // Horizontal and vertical margins for a size.
    virtual std::pair<float, float> GetMargins(float width, float height) const;
    virtual void MarkDirty() { mDirty = true; }

    // "NewZoom": the window from start over width, limited to the sample
    // (0 to 1); marks the view dirty, asks for no frame, emits nothing.
    void SetZoom(double width, double start);
    // "ListenSlot": listens to another slot of its memory and takes its audio.
    void SetListenSlot(int slot);

    // The reduction (clears the dirty flag). The OpenGL pass runs it when
    // the view is dirty; the tests and the bench call it alone.
    void ComputeColumns();

    bool IsDirty() const { return mDirty; }
    double GetZoomStart() const { return mZoomStart; }
    double GetZoomEnd() const { return mZoomEnd; }
    const std::vector<SampleColumn>& GetColumns(std::size_t channel) const { return mColumns[channel]; }
    float GetDrawableWidth() const { return mDrawableWidth; }
    float GetDrawableHeight() const { return mDrawableHeight; }
    StateColour& GetCurveColour() { return mCurveColour; }
    // The listened record with audio; null without one.
    const SampleSlotData* GetListenedSample() const;

    // The 4-point, 5th-order, second-order-osculating interpolation of s at
    // the fractional position p; positions outside the buffer count as 0.
    static float Interpolate(const std::vector<float>& s, float p);
    // The same interpolation of the count samples at s, at i + t (0 <= t < 1).
    static float InterpolateAt(const float* s, int64_t count, int64_t i, float t);

protected:
    // Sets up the pixel projection of the component (y upwards) and the
    // fixed pipeline.
    void BeginPixelProjection();

    float mMarginX = 0.0f;
    float mMarginY = 0.0f;
    float mDrawableWidth = 0.0f;
    float mDrawableHeight = 0.0f;
    std::array<std::vector<SampleColumn>, 2> mColumns;
    StateColour mCurveColour{juce::Colour(kDefaultCurveColour)};
    // Written on the message thread, read by the OpenGL pass.
    std::atomic<bool> mDirty{false};
    std::atomic<double> mZoomStart{0.0};
    std::atomic<double> mZoomEnd{1.0};

    boost::signals2::signal<void(double, double)> mZoomChanged;
    boost::signals2::signal<void(double)> mLengthChanged;
    boost::signals2::signal<void(int)> mSampleLength;
    boost::signals2::signal<void(double, double)> mSampleLengthAndSR;
};

// "sampleviewer": each channel filled between its maxima and its minima,
// never thinner than 4 pixels (times the scale).
class SampleViewer : public ISampleViewer
{
public:
    using ISampleViewer::ISampleViewer;

    static SampleViewer* Create(const XmlNode* node, const std::string& title, DeclarativeUI::UIBuilder& builder);

    void BuildGeometry(const SampleSlotData& record, uint64_t frames) override;
    void DrawWaveform() override;
    // No horizontal margin, 5 % of the height above and below.
    std::pair<float, float> GetMargins(float width, float height) const override;
    // Paints inside the stencil of the outlines.
    virtual void FillColour();

    // Per channel: the outline along the maxima and back along the minima,
    // (x, y) pairs in pixels, y upwards.
    const std::vector<float>& GetOutline(std::size_t channel) const { return mOutlines[channel]; }

protected:
    std::array<std::vector<float>, 2> mOutlines;
};

}  // namespace Korvane::JuceKorvaneLib
