/*
 * Keeps a text box and one parameter in step in both directions. A change of the parameter comes
 * in through UpdateViewFromModel, which shows the text that ParamText makes of the value. A
 * committed edit goes out through NotifyTextChanged, which writes bytes to a data parameter or a
 * fraction of the value range to a discrete one. The gesture opened by the first commit spans the
 * later ones until NotifyEditEnded closes it.
 */
#include "jucekorvanelib/widgets/text/TextBoxControlled.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "basictools/CException.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kControlledSource = "jucekorvanelib/src/widgets/TextBoxControlled";

bool IsNumberType(TextBoxDataType type)
{
    return type == TextBoxDataType::Dec || type == TextBoxDataType::Hex;
}

}  // namespace

TextBoxControlled::TextBoxControlled(const std::string& name, const TextBoxAttributes& attributes,
                                     DeclarativeUI::IParameterControllerGenerator* generator, int paramId)
    : TextBox(name, attributes), IViewControlled(generator, paramId, this)
{
}

TextBoxControlled::~TextBoxControlled() = default;

TextBoxControlled* TextBoxControlled::Create(const XmlNode* node, const std::string& name,
                                             DeclarativeUI::SShared& shared, const TextBoxAttributes& attributes)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, name, shared, "param");
    // The unique_ptr destroys the box when one of the checks below throws; on success the caller
    // takes ownership.
    std::unique_ptr<TextBoxControlled> box(
        new TextBoxControlled(name, attributes, shared.mControllerGenerator, params.mainId));
    DeclarativeUI::IParameterController* controller = box->GetParameterController(-1);
    if (!controller->IsData() && !controller->IsDiscrete())
        throw CException(name + ": TextBox parameter must be data or discrete.", kControlledSource, __LINE__);
    // A discrete parameter is shown and read back as a number, so a free text could not be turned
    // into an index.
    if (controller->IsDiscrete() && !IsNumberType(attributes.dataType))
        throw CException(name + ": TextBox with discrete param must have data-type=\"dec\" or data-type=\"hex\".",
                         kControlledSource, __LINE__);
    box->UpdateViewFromModel(-1);
    return box.release();
}

std::string TextBoxControlled::EncodeText(const std::string& text, TextBoxDataType dataType)
{
    if (!IsNumberType(dataType))
        return text;
    const std::optional<uint32_t> value = ParseTextBoxNumber(text, dataType == TextBoxDataType::Hex);
    if (!value)
        return {};
    // Shifting makes the result independent of the machine's byte order: 258 becomes the bytes 02
    // 01 00 00.
    std::string bytes(4, '\0');
    for (std::size_t i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((*value >> (8 * i)) & 0xFFu);
    return bytes;
}

std::string TextBoxControlled::ParamText()
{
    DeclarativeUI::IParameterController* controller = GetParameterController(-1);
    const bool hex = GetDataType() == TextBoxDataType::Hex;
    if (controller->IsData()) {
        const DeclarativeUI::DataView data = controller->GetData();
        // A null pointer or a negative size counts as no data, which shows as an empty text or as
        // the number 0.
        const std::size_t size = data.data != nullptr && data.size > 0 ? static_cast<std::size_t>(data.size) : 0;
        if (!IsNumberType(GetDataType()))
            return std::string(reinterpret_cast<const char*>(data.data), size);
        uint32_t value = 0;
        // Bytes after the fourth are ignored and absent ones count as zero, so the two bytes 02 01
        // read as 258.
        for (std::size_t i = 0; i < std::min<std::size_t>(size, 4); ++i)
            value |= static_cast<uint32_t>(data.data[i]) << (8 * i);
        return PrintTextBoxNumber(value, hex);
    }
    const int n = controller->GetNbValues();
    int index = 0;
    // With 16 values, 0.5 gives index 8, shown as 9 when the offset is 1. A value of 1.0 would
    // give 16, which the clamp brings back to 15.
    if (n > 0)
        index = std::clamp(static_cast<int>(static_cast<float>(n) * controller->GetValue()), 0, n - 1);
    return PrintTextBoxNumber(static_cast<uint32_t>(index + GetDiscreteOffset()), hex);
}

void TextBoxControlled::UpdateViewFromModel(int)
{
    std::string text = ParamText();
    // The placeholder stays out while the box is being edited, so that the user can clear the
    // field.
    if (text.empty() && IsForceEmptyText() && !mEditing)
        text = GetEmptyText();
    // An unchanged text leaves the editor alone, but the signal below is still emitted.
    if (text != GetText()) {
        ADrawable::SetText(text);
        if (IsEllipsisOn())
            mFullText = text;
        ShowEditorForStoredText();
        repaint();
    }
    if (mTextUpdated)
        (*mTextUpdated)(GetText());
}

void TextBoxControlled::NotifyTextChanged()
{
    TextBox::NotifyTextChanged();
    DeclarativeUI::IParameterController* controller = GetParameterController(-1);
    if (!mInGesture && IsInitialised()) {
        controller->BeginGesture();
        mInGesture = true;
    }
    const std::string stored = GetText();
    if (controller->IsData()) {
        std::string bytes = EncodeText(stored, GetDataType());
        // Pads with zero bytes or cuts to the parameter's size; a number text without a digit is
        // therefore stored as zeros.
        bytes.resize(static_cast<std::size_t>(std::max(controller->GetDataSize(), 0)), '\0');
        controller->SetDataFromGui(
            {reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size())}, true);
        return;
    }
    // Nine decimal digits stay within a 32-bit long. Any longer or empty text is dropped and the
    // parameter's current value shown again.
    if (stored.empty() || stored.size() > 9) {
        UpdateViewFromModel(-1);
        return;
    }
    const long parsed = std::strtol(stored.c_str(), nullptr, GetDataType() == TextBoxDataType::Hex ? 16 : 10);
    long index = parsed - GetDiscreteOffset();
    const int n = controller->GetNbValues();
    // Set when the typed number lies outside the range and has to be clamped: with offset 1 and 16
    // values, 0 becomes index 0 and 20 becomes index 15.
    bool notify = index < 0;
    if (index >= n) {
        index = n - 1;
        notify = true;
    }
    // Inverse of ParamText: index 8 of 16 gives 8/15, and 16 times that is 8.53, read back as 8. A
    // single value would divide by zero.
    const float value = n == 1 ? 0.0f : static_cast<float>(std::max(index, 0L)) / static_cast<float>(n - 1);
    SetParamValueOnAll(value, notify);
}

void TextBoxControlled::NotifyEditEnded(bool validated)
{
    TextBox::NotifyEditEnded(validated);
    // An edit that committed nothing has opened no gesture, so there is none to end.
    if (mInGesture) {
        GetParameterController(-1)->EndGesture();
        mInGesture = false;
    }
}

bool TextBoxControlled::RegisterSignalImpl(const std::string& name)
{
    // The signal exists only once it has been registered, hence the null check in
    // UpdateViewFromModel.
    if (name == "TextUpdated") {
        mTextUpdated = std::make_unique<boost::signals2::signal<void(const std::string&)>>();
        RegisterSignal<void(const std::string&)>(name, mTextUpdated.get());
        return true;
    }
    return TextBox::RegisterSignalImpl(name);
}

}  // namespace Korvane::JuceKorvaneLib
