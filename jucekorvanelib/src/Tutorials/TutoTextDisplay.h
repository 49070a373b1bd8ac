#pragma once
// The body of the current tutorial screen: its paragraphs and pictures
// stacked at the display's full width, each in one of the 11 tutorial
// styles; the display takes the height of its content (it sits in the step
// box's scrolling viewport).
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/Tutorials/TutorialModel.h"

namespace Korvane::JuceKorvaneLib {

class TutoTextDisplay : public DeclarativeUI::SmartComponent
{
public:
    explicit TutoTextDisplay(const std::string& name);
    // "tuto_text_display": its style children.
    static TutoTextDisplay* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    void SetItems(std::vector<Substep> items) { mItems = std::move(items); }
    const std::vector<Substep>& GetItems() const { return mItems; }
    // One child per item, named "TutoTextDisplay_<style>_<n>", stacked from
    // the top; a picture that cannot be loaded gets no height. Nothing
    // happens without items (the previous content stays).
    void Relayout();

    TutoTextStyles& GetStyles() { return mStyles; }
    void UpdateChildrenBounds() override { Relayout(); }

private:
    std::vector<Substep> mItems;
    TutoTextStyles mStyles{};
};

}  // namespace Korvane::JuceKorvaneLib
