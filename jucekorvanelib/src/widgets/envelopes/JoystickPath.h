#pragma once
// The editor of a modulation path: up to n points in a square field, joined
// in order by straight segments, along which the engine moves a
// two-dimensional modulation value. Every point owns an X, a Y and two rate
// parameters; further parameters give the number of points in use, the
// edited point (with proxies of its values) and the engine's position on the
// path, drawn as a marker.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/widgets/envelopes/JoystickPathDescription.h"
#include "jucekorvanelib/widgets/points/DraggablePoint.h"

namespace Korvane::JuceKorvaneLib {

class JoystickPath : public DraggablePoint::Owner,
                     public DeclarativeUI::SmartComponent,
                     public DeclarativeUI::IViewControlled
{
public:
    using Role = JoystickPathDescription::Role;
    static constexpr uint32_t kDefaultSegmentColour = 0xff358abeu;
    static constexpr uint32_t kPointColour = 0xffd3d3d3u;
    static constexpr float kSnapDistance = 0.05f;

    // "joystick-path": throws std::logic_error for a description the path
    // cannot draw (see JoystickPathDescription::Check and the constructor).
    static JoystickPath* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);
    // The id table of n points from the listed parameters' names and ids:
    // 4n + 8 entries (JoystickPathDescription::SingleIndex), -1 for a role
    // not bound. Each parameter takes the first role whose text its name
    // holds, in the order of the roles; a per-point role binds the n ids
    // from the parameter's on; a later parameter of a role replaces an
    // earlier one.
    static std::vector<int32_t> BuildParamIdTable(std::size_t n, const std::vector<std::string>& names,
                                                  const std::vector<int32_t>& ids);

    // Refuses discrete roles ("Last Active Point Index", "Edited Point",
    // "Feedback Next Point") that do not have n steps.
    JoystickPath(uint32_t n, const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<int32_t>& idTable);
    ~JoystickPath() override;

    virtual void ClampPosition(float& x, float& y);
    virtual int GetPointSize();
    // The centre cross: a vertical and a horizontal line through the middle,
    // in the point colour at alpha 89.
    void DrawCross(juce::Graphics& g);

    void ResetPath();
    // Draws from the C library's generator, which every new path seeds
    // with the current time.
    void GenerateRandomPath();
    void RemoveLastPoint();

    uint32_t GetPointCount() const { return mN; }
    uint32_t GetLastActiveIndex() const { return mLastActiveIndex; }
    uint32_t GetEditedPoint() const { return mEditedPoint; }
    int GetMinPoints() const { return mMinPoints; }
    DraggablePoint* GetPathPoint(uint32_t i) const { return mPoints[i].get(); }
    int32_t IdAt(std::size_t tableIndex) const { return mIds[tableIndex]; }
    // The marker's centre, or nothing when none is drawn.
    std::optional<juce::Point<float>> GetMarkerCentre() const;

    void SetMinPoints(int minPoints) { mMinPoints = minPoints; }
    void SetSegmentColour(uint32_t colour) { mSegmentColour = colour; }

    // ---- DraggablePoint::Owner ----
    void PointDragged(DraggablePoint* point, int index, juce::Point<int> centre, const juce::MouseEvent& e) override;
    void PointPressed(DraggablePoint* point, int index, juce::Point<int> centre, const juce::MouseEvent& e) override;
    void PointDoubleClicked(DraggablePoint* point, int index, const juce::MouseEvent& e) override;

    // ---- SmartComponent ----
    void mouseDown(const juce::MouseEvent& e) override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateChildrenBounds() override;

    // ---- IViewControlled ----
    void UpdateViewFromModel(int paramId) override;
    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override { return SmartComponent::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return SmartComponent::RegisterSlotImpl(name); }

private:
    int32_t Single(Role role) const { return mIds[JoystickPathDescription::SingleIndex(role, mN)]; }
    int32_t Block(Role role, uint32_t i) const { return mIds[JoystickPathDescription::SingleIndex(role, mN) + i]; }
    float Value(int32_t id) { return GetParameterController(id)->GetValue(); }
    uint32_t ValueIndex(int32_t id) { return static_cast<uint32_t>(GetParameterController(id)->GetValueIndex()); }
    float IndexValue(uint32_t k) const;
    void SetIndexParam(Role role, uint32_t k);
    void PlacePoint(uint32_t i, float x, float yScreen);
    void CopyToProxy(Role proxy, int32_t from);
    juce::Point<float> PointCentre(uint32_t i) const;
    // A filled line-segment path, skipped when the clip or the path is empty.
    static void FillLine(juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, float thickness);
    // A random integer 0 .. 32767 from the C library's generator.
    static int NextRandom();

    uint32_t mN{};
    bool mInvertY = true;
    bool mDrawCross = true;
    int32_t mMinPoints = 1;
    uint32_t mLastActiveIndex = 0;
    uint32_t mEditedPoint = 0;
    uint32_t mFeedbackNextPoint = 0;
    float mFeedbackPosition = 0.0f;
    uint32_t mSegmentColour = 0;
    std::vector<std::unique_ptr<DraggablePoint>> mPoints;
    std::vector<int32_t> mIds;
    float mMarkerDiameter = 25.0f;
    float mPointScale = 1.0f;
};

}  // namespace Korvane::JuceKorvaneLib
