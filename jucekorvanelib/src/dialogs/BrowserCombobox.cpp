#include "jucekorvanelib/dialogs/BrowserCombobox.h"

#include "jucekorvanelib/widgets/text/TextBox.h"

namespace Korvane::JuceKorvaneLib {

BrowserCombobox* BrowserCombobox::Create(const XmlNode*, const std::string& name, DeclarativeUI::SShared&)
{
    return new BrowserCombobox(name);
}

void BrowserCombobox::UpdateAfterChildrenLoading()
{
    for (std::size_t i = 0; i < GetChildCount() && mTextBox == nullptr; ++i)
        mTextBox = dynamic_cast<TextBox*>(GetChildAt(i));
}

}  // namespace Korvane::JuceKorvaneLib
