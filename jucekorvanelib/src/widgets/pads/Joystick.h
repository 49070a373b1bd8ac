#pragma once
// A two-axis control bound to two parameters (x and y), drawn from a film
// strip of n x n frames that shows the stick at every grid position
// ("joystick"); drags move both values relative to where the drag started,
// a double click centres it, and "rotate" turns the axes by 45 degrees.
#include <string>
#include <vector>

#include "basictools/math/mapping/MappingTools.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/Midi/MidiAssignmentManagerFwd.h"

namespace Korvane::JuceKorvaneLib {

class Joystick : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    struct JoystickAttributes
    {
        std::string image;
        int numberOfImages = 0;
        MappingTools::MappingHolder xMapping{0.0f, 1.0f, 1, 1.0f};
        MappingTools::MappingHolder yMapping{0.0f, 1.0f, 1, 1.0f};
        bool customMapping = false;
        int mappingPrecision = -1;
        bool rotated = false;
    };

    static Joystick* Create(const XmlNode* node, const std::string& name, DeclarativeUI::IMidiAssignmentManager* midi,
                            DeclarativeUI::SShared& shared);
    static JoystickAttributes ReadAttributes(const XmlNode* node, const std::string& name,
                                             DeclarativeUI::SShared& shared);

    Joystick(const std::string& name, const JoystickAttributes& attributes,
             DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<int>& ids);
    ~Joystick() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void PaintImage(juce::Graphics& g, const ADrawable& d) override;
    void FitSizeToImage(const std::string& key) override;
    void UpdateViewFromModel(int paramId) override;
    // The base component's table with "image-nb" and "rotate".
    const AttributeDescriptionMap& GetAttributeDescriptions() const override;
    std::string GetParamValueText(int id) override;
    // One line: the mapped x and y values.
    void GetParamDisplayInfos(std::vector<TooltipContent>& list) override;

    // The mouse delta in value axes (in place).
    virtual void TransformDelta(float& x, float& y) const;
    // The 1-based frame that shows the values (x, y).
    int FrameFor(float x, float y) const;
    int GetCurrentFrame() const { return mCurrentFrame; }
    int GetNumberOfImages() const { return mNumberOfImages; }

private:
    DeclarativeUI::IParameterController* Axis(std::size_t index) const;

    int mNumberOfImages = 0;
    float mDragStartX = 0.5f;
    float mDragStartY = 0.5f;
    int mCurrentFrame = 1;
    std::vector<int> mParamIds;
    MappingTools::MappingHolder mXMapping{0.0f, 1.0f, 1, 1.0f};
    MappingTools::MappingHolder mYMapping{0.0f, 1.0f, 1, 1.0f};
    bool mRotated = false;
};

}  // namespace Korvane::JuceKorvaneLib
