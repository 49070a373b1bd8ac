#include "jucekorvanelib/widgets/builderwidgets/AboutPanel.h"

#include <memory>

#ifndef QV_PRODUCT_VERSION
#define QV_PRODUCT_VERSION "1.0.0"
#endif
#ifndef QV_BUILD_NUMBER
#define QV_BUILD_NUMBER "1"
#endif

namespace Korvane::JuceKorvaneLib {

AboutPanel* AboutPanel::Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared)
{
    auto panel = std::make_unique<AboutPanel>(name);
    panel->SetTopLevelAttributes(node, name, shared);
    return panel.release();
}

AboutPanel::AboutPanel(const std::string& name) : ATopLevelComponent(name, kAboutFlags) {}

std::string AboutPanel::VersionText()
{
    return std::string(QV_PRODUCT_VERSION) + "." + QV_BUILD_NUMBER;
}

std::string AboutPanel::BuildTimeText()
{
    // __DATE__ pads a one-digit day with a blank ("Sep  5 2026").
    std::string date = __DATE__;
    if (date.size() > 4 && date[4] == ' ')
        date.erase(4, 1);
    // Appended in place: GCC 12 warns falsely on a chain of temporaries here.
    date.append("-").append(__TIME__).append("_").append(QV_BUILD_NUMBER);
    return date;
}

void AboutPanel::UpdateAfterChildrenLoading()
{
    ATopLevelComponent::UpdateAfterChildrenLoading();
    const std::string title = GetComponentName();
    const std::pair<const char*, std::string> texts[] = {
        {"_Version", VersionText()},
        {"_Name", ProductName()},
        {"_BuildArch", ArchitectureText()},
        {"_BuildTime", BuildTimeText()},
    };
    for (const auto& [suffix, text] : texts)
        if (SmartComponent* child = GetChild(title + suffix, true); child != nullptr && child->GetText().empty())
            child->SetText(text);
    mContent = GetChild(kContentName, false);
    mScrollableContent = GetChild(kScrollableContentName, true);
    for (SmartComponent* c : {mContent, mScrollableContent})
        if (c != nullptr)
            c->AddListener(this);
}

void AboutPanel::onSmartComponentClicked(DeclarativeUI::SmartComponent* component)
{
    // A click on the content, the scrollable content or the panel behind
    // closes the panel; the other components it watches (its parent, the
    // previous focus owner) report theirs too and are left to the base.
    if (component == mContent || component == mScrollableContent || component == &GetTransparentPanel()) {
        if (component != nullptr)
            CloseComponent();
        return;
    }
    ATopLevelComponent::onSmartComponentClicked(component);
}

}  // namespace Korvane::JuceKorvaneLib
