#pragma once
// A text box bound to one parameter: a data parameter holds the text's bytes
// (a name) or a little-endian 32-bit number; a discrete parameter is shown
// as its value index plus the box's discrete offset, in decimal or
// hexadecimal. The first committed change after creation opens an edit
// gesture on the parameter, the end of the edit closes it.
#include <memory>
#include <string>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/widgets/text/TextBox.h"

namespace Korvane::JuceKorvaneLib {

class TextBoxControlled : public TextBox, public DeclarativeUI::IViewControlled
{
public:
    TextBoxControlled(const std::string& name, const TextBoxAttributes& attributes,
                      DeclarativeUI::IParameterControllerGenerator* generator, int paramId);
    ~TextBoxControlled() override;

    // Binds the element's "param" and checks that it suits the data type.
    static TextBoxControlled* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared,
                                     const TextBoxAttributes& attributes);

    // The bytes a data parameter stores for a text: the text itself, or for
    // the number types its value's four bytes, least significant first
    // (nothing for a text without a digit).
    static std::string EncodeText(const std::string& text, TextBoxDataType dataType);

    void UpdateViewFromModel(int paramId) override;
    void NotifyTextChanged() override;
    void NotifyEditEnded(bool validated) override;

    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override { return TextBox::RegisterSlotImpl(name); }

    bool IsInGesture() const { return mInGesture; }

private:
    // The text the parameter's value shows.
    std::string ParamText();

    bool mInGesture = false;
    std::unique_ptr<boost::signals2::signal<void(const std::string&)>> mTextUpdated;
};

}  // namespace Korvane::JuceKorvaneLib
