#pragma once
// "aboutpanel": the about panel, a top-level that closes on any click. It
// fills in the product's version, name, build architecture and build time
// in its children named after it, unless the description gave them a text.
#include <string>

#include "jucekorvanelib/widgets/panels/ATopLevelComponent.h"

namespace Korvane::JuceKorvaneLib {

class AboutPanel : public ATopLevelComponent
{
public:
    // Close on click and on Escape, darkening the editor, centred.
    static constexpr uint8_t kAboutFlags = 0x1B;
    static constexpr const char* kContentName = "AboutPanel_Content";
    static constexpr const char* kScrollableContentName = "AboutPanel_ScrollableContent";

    static AboutPanel* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);
    explicit AboutPanel(const std::string& name);

    // "<major>.<minor>.<patch>.<build>".
    static std::string VersionText();
    static std::string ProductName() { return "Quirvel V"; }
    static std::string ArchitectureText() { return "(x64)"; }
    // "<Mmm dd yyyy>-<hh:mm:ss>_<build>".
    static std::string BuildTimeText();

    DeclarativeUI::SmartComponent* GetContent() const { return mContent; }
    DeclarativeUI::SmartComponent* GetScrollableContent() const { return mScrollableContent; }

    void UpdateAfterChildrenLoading() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component) override;

private:
    DeclarativeUI::SmartComponent* mContent = nullptr;
    DeclarativeUI::SmartComponent* mScrollableContent = nullptr;
};

}  // namespace Korvane::JuceKorvaneLib
