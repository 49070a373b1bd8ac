#pragma once
// A scale: main graduations with value labels and optional sub-graduations
// along a vertical or horizontal axis, over the range of a parameter's
// mapping or of mapping attributes. It follows no value; it is rebuilt when
// resized.
#include <optional>
#include <utility>
#include <vector>

#include "basictools/math/mapping/MappingTools.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

class GraduationComponent : public DeclarativeUI::SmartComponent
{
public:
    enum Style
    {
        kBottomToTop = 0,
        kTopToBottom = 1,
        kLeftToRight = 2,
        kRightToLeft = 3
    };

    explicit GraduationComponent(const std::string& name);
    ~GraduationComponent() override;

    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateChildrenBounds() override;
    void ReadWidgetAttributes(const XmlNode* node, const XmlNode* styleNode, DeclarativeUI::SShared& shared) override;

    // The graduations of the current size: (position, label value) and the
    // sub-graduation positions.
    void Rebuild();
    const std::vector<std::pair<float, float>>& GetGraduations() const { return mGraduations; }
    const std::vector<float>& GetSubGraduations() const { return mSubGraduations; }
    std::string LabelText(float value) const;

    int mPadding = 0;
    MappingTools::MappingHolder mMapping{0.0f, 1.0f, 1, 1.0f};
    float mStep = 0.1f;
    std::optional<float> mSubStep = 0.05f;
    int mStyle = kBottomToTop;
    float mFactor = 1.0f;
    int mMinDistance = 15;
    int mSubMinDistance = 5;
    bool mDrawText = true;
    float mLineWidth = 8.0f;
    float mSubLineWidth = 6.0f;
    float mLineDistance = 4.0f;
    std::optional<uint32_t> mColour;

private:
    std::vector<std::pair<float, float>> mGraduations;
    std::vector<float> mSubGraduations;
    int mXmlWidth = 0;
};

}  // namespace Korvane::JuceKorvaneLib
