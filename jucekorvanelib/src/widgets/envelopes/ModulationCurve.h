#pragma once
// A response curve of three handles: a start level on the left edge, a free
// control point and an end level on the right edge, joined by a quadratic
// Bezier curve over two axis arrows. Dragging a handle writes its
// parameters.
#include <array>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"

namespace Korvane::JuceKorvaneLib {

class ModulationCurve : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    static constexpr std::size_t kParamCount = 4;
    static constexpr double kXMin = -0.055, kXRange = 1.1;
    static constexpr double kYMax = 1.1, kYRange = 1.2;
    static constexpr double kSelectRadius2 = 0.02;

    struct Colours
    {
        uint32_t line = 0;        // "line-color"
        uint32_t arrow = 0;       // "arrow-color"
        uint32_t background = 0;  // "background-color"
    };

    // "modulation-curve": a list of fewer than four parameters is refused.
    static ModulationCurve* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);

    ModulationCurve(const std::string& name, const Colours& colours,
                    DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<int>& ids);

    juce::Point<int> ToPixel(double x, double y) const;
    // y0, x1, y1, y3.
    const std::array<double, 4>& GetValues() const { return mValues; }
    // 1 start, 2 control, 3 end; -1 none.
    int GetSelectedHandle() const { return mSelected; }

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateViewFromModel(int paramId) override;

    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override { return SmartComponent::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return SmartComponent::RegisterSlotImpl(name); }

private:
    void ReadValues();
    // The parameter positions the selected handle writes.
    std::vector<std::size_t> SelectedPositions() const;
    void MoveSelectedTo(double x, double y);
    bool IgnoresMouse() const;

    Colours mColours;
    std::vector<int> mIds;
    std::array<double, 4> mValues{};
    int mSelected = -1;
    std::pair<double, double> mPressHandle{};
    std::pair<double, double> mPressMouse{};
    bool mPressed = false;
};

}  // namespace Korvane::JuceKorvaneLib
