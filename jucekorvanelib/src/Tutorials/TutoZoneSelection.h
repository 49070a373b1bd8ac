#pragma once
// The layer over the editor in which a tutorial's author draws, moves,
// resizes, numbers and deletes the zones of the step being written. The
// zones are kept in the coordinates of the main viewport's content, so a
// zone stays on its widget when the editor scrolls; everything outside the
// zones is veiled (the layer is painted in software, above the editor's
// OpenGL picture), each zone is outlined in red and a numbered zone carries
// a red badge with its number.
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/Tutorials/TutorialModel.h"
#include "jucekorvanelib/Utils/XMLUtils.h"

namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
class SShared;
}
class ZoomableComponent;

class TutoZoneSelection : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    static constexpr const char* kSource = "jucekorvanelib/src/Tutorials/TutoZoneSelection";
    static constexpr int kEdgeBand = 5;
    static constexpr float kBadgeSide = 40.0f;
    static constexpr float kOutlineWidth = 3.0f;

    enum class DragMode : int
    {
        None = 0,
        Move = 1,
        RightEdge = 2,
        BottomEdge = 3,
        TopEdge = 4,
        LeftEdge = 5,
    };

    // Menu ids of the right-click menu on a zone.
    static constexpr int kMenuDelete = 1;
    static constexpr int kMenuNoId = 2;

    explicit TutoZoneSelection(const std::string& name);
    ~TutoZoneSelection() override;
    // "tuto_zones_selection": "viewport" names the editor's main viewport.
    static TutoZoneSelection* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    // ---- the zones of the current step ----
    const std::vector<TutoZone>& GetZones() const { return mZones; }
    std::vector<TutoZone>& Zones() { return mZones; }
    void SetZones(std::vector<TutoZone> zones);

    // The top of the viewport's visible area; 0 without a viewport.
    int GetScrollOffset() const;
    // The zone and area under (x, y) in overlay coordinates, the areas
    // tested in the order body, right, bottom, top, left (`leftBeforeTop`
    // swaps the last two, as the pointer's cursor does).
    struct Hit
    {
        int zone = -1;
        DragMode mode = DragMode::None;
    };
    Hit HitTestZones(int x, int y, bool leftBeforeTop = false) const;
    // The first zone whose body holds (x, y), -1 for none.
    int BodyAt(int x, int y) const;

    // Recomputes the veil (the visible area less the zones, in overlay
    // coordinates) and the outlines, then asks for a repaint.
    void RenderOverlay();
    const juce::RectangleList<int>& GetVeil() const { return mVeil; }
    // The zones' rectangles as drawn, in overlay coordinates.
    const std::vector<juce::Rectangle<int>>& GetOutlines() const { return mOutlines; }
    DragMode GetDragMode() const { return mDragMode; }
    bool IsDrawing() const { return mDrawing; }
    ZoomableComponent* GetViewportComponent() const { return mViewport; }
    void SetViewportComponent(ZoomableComponent* viewport) { mViewport = viewport; }
    static juce::Colour VeilColour() { return juce::Colour::fromRGBA(0, 0, 0, 125); }
    // The font of a badge's id: the component's own, as high as the badge.
    juce::Font GetBadgeFont();

    // ---- toolkit and base ----
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void PaintContent(juce::Graphics& g) override;
    void resized() override;

private:
    static juce::MouseCursor CursorFor(DragMode mode);
    void ShowZoneMenu(int zone);
    void ComputeGeometry();

    ZoomableComponent* mViewport = nullptr;
    std::vector<TutoZone> mZones;
    // Index into mZones of the zone being moved or resized.
    int mActiveZone = -1;
    DragMode mDragMode = DragMode::None;
    juce::Point<int> mDownPosition;
    bool mDrawing = false;
    int mLastDragX = 0;
    int mLastDragY = 0;
    juce::RectangleList<int> mVeil;
    std::vector<juce::Rectangle<int>> mOutlines;
};

}  // namespace Korvane::JuceKorvaneLib
