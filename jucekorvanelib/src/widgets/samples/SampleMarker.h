#pragma once
// The overlay that edits a sample's play range and loop: four draggable
// markers (sample start, sample end, loop start, loop end) drawn as lines
// with a triangular handle through OpenGL over a waveform view, the tune
// and play-position lines, and constraints that keep start before end, the
// loop inside the range and at least a minimum width, written back to the
// parameters. A dragged marker may snap to the nearest zero crossing of the
// sample held by a sample memory. Only the markers take the mouse.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/widgets/samples/MultiSampleMemory.h"

namespace Korvane::JuceKorvaneLib {

class SampleMarker : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    enum Role
    {
        kSampleStart = 0,
        kSampleEnd,
        kLoopStart,
        kLoopEnd,
        kLoopActive,
        kTunePosition,
        kFeedback,
        kSnap,
        kRoleCount
    };
    static constexpr int kNoMarker = 4;
    static const std::array<std::string, kRoleCount>& RoleNames();

    // Reads the sample of a memory slot and finds the zero crossing nearest
    // to a normalized position.
    class ZeroCrossingPointSnapper : public MultiSampleMemory::Listener
    {
    public:
        ZeroCrossingPointSnapper(MultiSampleMemory* memory, uint64_t slot);
        void OnSampleChanged(uint64_t) override {}
        // The position itself when there is no sample or no crossing.
        double Snap(double v) const;
        static double Snap(const SampleSlotData& sample, double v);
    };

    // A filled triangle of a handle, in component pixels.
    using Triangle = std::array<juce::Point<float>, 3>;
    // What one frame draws, in component pixels (y downwards).
    struct Geometry
    {
        struct Rect
        {
            juce::Rectangle<float> area;
            juce::Colour colour;
        };
        // One shape of the frame: a rectangle or a handle, by its index in
        // its list.
        struct Step
        {
            bool triangle = false;
            std::size_t index = 0;
        };
        std::vector<Rect> rects;
        std::vector<std::pair<Triangle, juce::Colour>> triangles;
        // The shapes in the order they are drawn: each marker's handle right
        // after its line, the bottom, tune and play lines over them.
        std::vector<Step> order;
    };

    // Element "samplemarker": the parameter list is required; a snap role
    // needs "memory-index" naming a memory of the build.
    static SampleMarker* Create(const XmlNode* node, const std::string& title, DeclarativeUI::UIBuilder& builder);

    SampleMarker(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<int>& ids, const std::vector<std::string>& names);
    ~SampleMarker() override;

    void ReadAttributes(const XmlNode* node, const std::string& name, DeclarativeUI::UIBuilder& builder);

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    bool hitTest(int x, int y) override;
    void RenderOpenGLContent() override;
    void UpdateChildrenBounds() override;
    void UpdateViewFromModel(int paramId) override;
    bool RegisterSlotImpl(const std::string& name) override;
    // The widget's table: the base's and its four colours.
    const AttributeDescriptionMap& GetAttributeDescriptions() const override;

    juce::Colour GetSampleMarkerColour() const { return mSampleMarkerColour; }
    // Also the colour of markers 0 and 1.
    void SetSampleMarkerColour(juce::Colour c);
    juce::Colour GetLoopMarkerColour() const { return mLoopMarkerColour; }
    // Also the colour of markers 2 and 3.
    void SetLoopMarkerColour(juce::Colour c);
    juce::Colour GetMarkerHoverColour() const { return mMarkerHoverColour; }
    void SetMarkerHoverColour(juce::Colour c);
    juce::Colour GetLoopFillColour() const { return mLoopFillColour; }
    void SetLoopFillColour(juce::Colour c);

    virtual float GetHorizontalMargin(int width, int height);
    virtual float SnapPosition(double v);
    virtual void UpdateAllMarkerShapes();
    virtual void OnZoomChanged() {}
    // Drawing steps of derived markers around the markers of a frame, in
    // the frame's pixel projection (y downward).
    virtual void BeforeDrawMarkers(int /*width*/, int /*height*/) {}
    virtual void AfterDrawMarkers(int /*width*/, int /*height*/) {}

    // 0-3, or 4 for none.
    int HitTestMarker(juce::Point<float> p) const;
    void ApplyMarkerConstraints(int paramId, float x, bool force);
    // The markers, lines and fills of a frame of that size.
    Geometry ComputeGeometry(float width, float height, float lineWidth) const;
    float ToPixels(float v) const { return (v - mViewStart) / mViewLength * mDrawWidth + mMargin; }
    float FromPixels(float x) const { return (x - mMargin) / mDrawWidth * mViewLength + mViewStart; }
    // The id bound to a role, -1 when none.
    int RoleId(int role) const;
    const std::vector<Triangle>& GetMarkerShape(int i) const { return mMarkerShapes[static_cast<std::size_t>(i)]; }
    const ZeroCrossingPointSnapper* GetSnapper() const { return mSnapper.get(); }

    std::array<float, 4> mMarkers{0.0f, 1.0f, 0.0f, 1.0f};
    std::array<juce::Colour, 4> mMarkerColours{};
    std::array<std::vector<Triangle>, 4> mMarkerShapes;
    int mHoveredMarker = kNoMarker;
    float mTunePosition = 0.5f;
    float mFeedbackPosition = 0.0f;
    float mMargin = 0.0f;
    float mDrawWidth = 0.0f;
    float mViewStart = 0.0f;
    float mViewLength = 1.0f;
    float mMinLoopWidth = 0.0f;
    int mMinLoopWidthSamples = 0;
    float mMinLoopWidthMs = 1.0f;
    float mMarkerHeightRatio = 0.15f;
    std::vector<int> mParamIndices = std::vector<int>(kRoleCount, -1);
    bool mShowFeedback = true;
    bool mLoopActive = false;
    bool mUpdateLock = false;
    bool mFillOutsideMarkers = true;
    bool mHideLoopMarkersWhenInactive = false;
    bool mLoopMovedWhileInactive = false;
    bool mWithBottomLine = false;
    bool mFullLoopMarkerShape = false;
    bool mPreserveLoopSize = false;
    float mLoopSize = 0.0f;
    bool mConstraintsDeactivated = false;
    juce::Colour mSampleMarkerColour{0xffffffffu};
    juce::Colour mLoopMarkerColour{0xffffffffu};
    juce::Colour mMarkerHoverColour{0x00ffffffu};
    juce::Colour mLoopFillColour{0x00ffffffu};
    boost::signals2::signal<void(double, double)> mOptimalZoomSignal;
    std::unique_ptr<ZeroCrossingPointSnapper> mSnapper;
    bool mSnapEnabled = false;

private:
    // The rectangles and triangles of one frame.
    void DrawMarkers(const Geometry& geometry);
    void UpdateMarkerShape(int i);
    // Writes a marker role's parameter when the role is bound.
    void WriteRole(int role, float value, bool notify);
    float RoleValue(int role) const;
    void Refresh();

    std::vector<int> mIds;
};

}  // namespace Korvane::JuceKorvaneLib
