#pragma once
// The least form of the preset browser's editable list of names: the shown
// name is its drawable text, with an optional text box child in which the
// name is typed, and a reload of its items (it has none yet). The preset
// browser brings the list itself.
#include <string>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/Utils/XMLUtils.h"

namespace Korvane::JuceKorvaneLib {

class TextBox;

namespace DeclarativeUI {
class SShared;
}

class BrowserCombobox : public DeclarativeUI::SmartComponent
{
public:
    explicit BrowserCombobox(const std::string& name) : SmartComponent(name) {}
    // "browsercombobox".
    static BrowserCombobox* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    // The text box among the children (the first one), when there is one.
    TextBox* GetTextBox() const { return mTextBox; }
    void ReloadItems() { ++mReloadCount; }
    int GetReloadCount() const { return mReloadCount; }

    void UpdateAfterChildrenLoading() override;

private:
    TextBox* mTextBox = nullptr;
    int mReloadCount = 0;
};

}  // namespace Korvane::JuceKorvaneLib
