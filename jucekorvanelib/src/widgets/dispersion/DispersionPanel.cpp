/*
 * Moves per-voice floats between the selected data parameter and a row of sliders, and between all
 * data parameters and a text file. The constructor checks the declared parameters and builds the
 * child widgets, which wait in mPending until UpdateAfterChildrenLoading adds them to the panel. A
 * user's edit goes from SetValue through WriteVoices to SetFloats; a model change comes back
 * through UpdateViewFromModel, which raises mUpdating so that the sliders it fills write nothing.
 * Parameters are addressed by position, an index shared by mParamIds and mParamNames, and position
 * 0 means that nothing is selected.
 */
#include "jucekorvanelib/widgets/dispersion/DispersionPanel.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <juce_gui_basics/juce_gui_basics.h>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/widgets/combobox/Combobox.h"
#include "jucekorvanelib/widgets/displays/Led.h"
#include "jucekorvanelib/widgets/files/FileChooser.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kConstructor = "Korvane::JuceKorvaneLib::DispersionPanel::DispersionPanel";

// Both toggle states get the same text and text colour, so the label reads the same whichever
// state the button is in.
void SetUpButton(Button& button, const std::string& text)
{
    button.SetInactiveText(text);
    button.SetActiveText(text);
    button.SetBackgroundColorInactive(0xff000000u);
    button.GetCurrentDrawable().SetBackgroundColour(juce::Colour(0xff000000u));
    button.SetTextColorInactive(0xffffffffu);
    button.SetTextColorActive(0xffffffffu);
    button.GetCurrentDrawable().GetTextDrawable().SetScaledFontSize(30.0f);
    button.SetText(text);
    button.setEnabled(true);
    button.setVisible(true);
}

// The floats of a values text split at ", "; none when a piece does not
// convert.
std::optional<std::vector<float>> SplitToFloats(const std::string& text)
{
    // An empty text is a valid empty list, not a failure: it is what follows "name : " when
    // ExportText meets a parameter without data.
    std::vector<float> floats;
    if (text.empty())
        return floats;
    std::size_t begin = 0;
    // "0.5, -1" gives the piece "0.5" with end at 3, then begin becomes 5 and the piece is "-1".
    // The test for the end comes after the conversion, so the last piece, which has no separator
    // behind it, is still taken.
    while (true) {
        const std::size_t end = text.find(", ", begin);
        const std::string piece = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        try {
            // std::stof throws when a piece holds no number or one outside the float range, and
            // one such piece rejects the whole list. A text ending in ", " leaves an empty last
            // piece and is rejected too.
            floats.push_back(std::stof(piece));
        } catch (const std::exception&) {
            return std::nullopt;
        }
        if (end == std::string::npos)
            break;
        begin = end + 2;
    }
    return floats;
}

}  // namespace

// ---------------------------------------------------------------- slider

DispersionSlider::DispersionSlider(const std::string& name, DispersionPanel* owner)
    : IUncontrolledSlider(name), mOwner(owner)
{
    mValue = 0.0f;
}

DispersionSlider::~DispersionSlider() = default;

void DispersionSlider::SetValue(float value)
{
    // Stored before anything else because WriteVoices reads every slider back through GetValue,
    // this one included.
    mVoiceValue = value;
    SetDrawableName(std::to_string(value));
    repaint();
    // While the panel fills the row, a write would send a half-filled block: with three voices,
    // the first call would store the new first value beside the old second and third. A slider
    // without an owner only shows its value.
    if (mOwner == nullptr || mOwner->IsUpdating())
        return;
    mOwner->WriteVoices();
}

void DispersionSlider::mouseDoubleClick(const juce::MouseEvent&)
{
    // Goes through SetValue so that the return to 0 also reaches the parameter.
    SetValue(0.0f);
}

// ---------------------------------------------------------------- panel

DispersionPanel* DispersionPanel::Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params =
        DeclarativeUI::GetParametersAttributes(node, name, shared, "param");
    const int nbVoices = GetRequiredAttributeValue<int>("nb-voices", node, nullptr, shared.mNumericConstants,
                                                                   name, 2147483647);
    // The constructor converts the count to an unsigned size without checking it, and a negative
    // number would turn into a huge one there.
    if (nbVoices < 0)
        throw CException("[DispersionPanel] nb-voices must not be negative, but is " + std::to_string(nbVoices) +
                             " on " + name,
                         "Korvane::JuceKorvaneLib::DispersionPanel::Create", __LINE__);
    return new DispersionPanel(name, nbVoices, params, shared.mControllerGenerator);
}

// Names are resolved first, then the layout is checked, and only then are children made, so a
// wrong declaration throws before any widget exists.
DispersionPanel::DispersionPanel(const std::string& name, int nbVoices,
                                 const DeclarativeUI::ParametersAttributes& params,
                                 DeclarativeUI::IParameterControllerGenerator* generator)
    : SmartComponent(name), IViewControlled(generator, params.List(), nullptr), ISmartComponentListener(name + "_Listener")
{
    const std::vector<int32_t> declared = params.List();
    std::vector<std::string> names;
    // A declared title wins over the controller's own name. A parameter with neither gets an empty
    // name, which keeps the names aligned with the declared indices.
    for (std::size_t i = 0; i < declared.size(); ++i) {
        if (i < params.titles.size())
            names.push_back(params.titles[i]);
        else if (auto* c = GetParameterControllerAt(i); c != nullptr)
            names.push_back(c->GetName());
        else
            names.emplace_back();
    }
    int selectionIndex = -1;
    for (std::size_t i = 0; i < names.size() && selectionIndex == -1; ++i)
        if (names[i] == kSelectionName)
            selectionIndex = static_cast<int>(i);
    const int selectionId = GetParamIdFromIdx(selectionIndex);
    // An id of -1 means no parameter and is not looked up. It ends in the same exception as a
    // missing controller or one that is not discrete.
    DeclarativeUI::IParameterController* selection = selectionId == -1 ? nullptr : GetParameterController(selectionId);
    if (selection == nullptr || !selection->IsDiscrete())
        throw CException("[DispersionPanel] Dispersion panel must define a discrete parameter named "
                         "Dispersion_ParameterSelection",
                         kConstructor, __LINE__);

    // Each name takes the id of its first occurrence, so the names S, A, A give the ids of indices
    // 0, 1 and 1. The inner search needs no bound because n itself comes from the list.
    for (const std::string& n : names) {
        std::size_t first = 0;
        while (names[first] != n)
            ++first;
        mParamIds.push_back(GetParamIdFromIdx(first));
    }
    mParamNames = names;
    mNbSelectionValues = selection->GetNbValues();
    const auto g = static_cast<std::size_t>(mNbSelectionValues);
    const auto voices = static_cast<std::size_t>(nbVoices);
    const std::size_t n = declared.size();
    // With 4 selectable values and 8 voices, either 5 parameters (the selection and its data) or
    // 13 (one more per voice for the LEDs) are accepted. The indexing of mParamIds below relies on
    // this.
    if (n != g + 1 && n != voices + g + 1)
        throw CException("[DispersionPanel] Dispersion panel must define as many parameter as the number of discrete "
                         "value of Dispersion_ParameterSelection + 1. It can also defines nb-voices extra parameters "
                         "for voice led feedbacks",
                         kConstructor, __LINE__);

    auto combobox = std::make_unique<Combobox>(name + "_ParameterSelection", generator, selectionId);
    combobox->setBounds(0, 0, 300, 75);
    combobox->GetCurrentDrawable().GetTextDrawable().SetScaledFontSize(30.0f);
    combobox->GetCurrentDrawable().SetTextColour(juce::Colour(0xffffffffu));
    combobox->setVisible(true);
    // The raw pointer stays valid after the move, since only the ownership passes to mPending. The
    // buttons, sliders and LEDs are kept the same way.
    mCombobox = combobox.get();
    mPending.push_back(std::move(combobox));

    const char* const texts[] = {"RST", "EXP", "IMP"};
    const char* const suffixes[] = {"_ResetButton", "_ExportButton", "_ImportButton"};
    Button** members[] = {&mReset, &mExport, &mImport};
    // The three arrays run in parallel: index 1 is "EXP", "_ExportButton" and mExport, placed at x
    // = 100. The stored pointers are what onSmartComponentClicked compares the clicked component
    // with.
    for (int i = 0; i < 3; ++i) {
        auto button = std::make_unique<Button>(name + suffixes[i], false);
        button->setBounds(100 * i, 120, 100, 70);
        SetUpButton(*button, texts[i]);
        button->AddListener(this);
        *members[i] = button.get();
        mPending.push_back(std::move(button));
    }

    for (std::size_t j = 0; j < voices; ++j) {
        auto slider = std::make_unique<DispersionSlider>("Dispersion_Voice_" + std::to_string(j), this);
        // Columns are 90 apart and 70 wide, starting right of the 300 wide combobox: voice 2 sits
        // at x = 500. The LEDs below use the same x, so each stands under its slider.
        slider->setBounds(320 + 90 * static_cast<int>(j), 0, 70, 100);
        ADrawable& d = slider->GetCurrentDrawable();
        d.SetBackgroundColour(juce::Colour(0xff000000u));
        d.SetBorderEnabled(true);
        d.SetTextColour(juce::Colour(0xffffffffu));
        d.GetTextDrawable().SetScaledFontSize(25.0f);
        slider->setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
        slider->mBarColour = juce::Colour(0xff555555u);
        slider->mBipolarRange = true;
        slider->mBarAlongY = 1;
        slider->setVisible(true);
        mSliders.push_back(slider.get());
        mPending.push_back(std::move(slider));
    }
    // The LED ids follow the selection and its g data parameters: with g = 4, voice 0 uses index
    // 5. With no voices the condition also holds, but the loop makes nothing.
    if (n == voices + g + 1)
        for (std::size_t j = 0; j < voices; ++j) {
            auto led = std::make_unique<Led>(name + "_VoiceLed_" + std::to_string(j), generator,
                                             mParamIds[g + 1 + j]);
            led->setBounds(320 + 90 * static_cast<int>(j), 120, 70, 70);
            led->GetCurrentDrawable().SetBackgroundColour(juce::Colour(0xff000000u));
            led->GetCurrentDrawable().GetForeground().SetColour(juce::Colour(0xffff0000u));
            led->setVisible(true);
            mLeds.push_back(led.get());
            mPending.push_back(std::move(led));
        }
}

// The flag is shared with the file chooser callbacks, which can outlive the panel. Once it is
// false they return before using any member.
DispersionPanel::~DispersionPanel()
{
    *mAlive = false;
    if (mReset != nullptr)
        mReset->RemoveListener(this);
    if (mExport != nullptr)
        mExport->RemoveListener(this);
    if (mImport != nullptr)
        mImport->RemoveListener(this);
}

void DispersionPanel::UpdateAfterChildrenLoading()
{
    // The constructor's order: combobox, buttons, sliders, LEDs.
    for (auto& child : mPending) {
        // Ownership leaves the unique_ptr here, so that mPending does not delete a child the panel
        // now holds. addChildComponent leaves the visibility as the constructor set it.
        SmartComponent* c = child.release();
        addChildComponent(c);
        AddSmartChild(c);
        c->AttachToParentRenderContext();
    }
    // The entries are null after release; clearing them keeps a second call from handing null
    // children to the panel.
    mPending.clear();
    // The LEDs are the panel's own: they show their parameters from the start.
    for (Led* led : mLeds)
        led->UpdateViewFromModel(led->GetParamIdFromIdx(0));
}

int DispersionPanel::SelectedPosition()
{
    if (mCombobox == nullptr)
        return 0;
    const int k = mCombobox->GetParamIdxDisplayed();
    // The combobox counts from 0 and positions from 1: with 4 values, index 0 gives position 1 and
    // index 3 gives 4, while -1 or 4 gives 0. The last test keeps the result inside mParamIds.
    if (k < 0 || k >= mNbSelectionValues || static_cast<std::size_t>(k + 1) >= mParamIds.size())
        return 0;
    return k + 1;
}

// Returns a copy of the parameter's block, empty when there is no controller or less than one
// float of data. The position is not checked here, so callers must pass a valid index of
// mParamIds.
std::vector<float> DispersionPanel::FloatsOf(int position)
{
    DeclarativeUI::IParameterController* c = GetParameterController(mParamIds[static_cast<std::size_t>(position)]);
    std::vector<float> floats;
    if (c == nullptr)
        return floats;
    const DeclarativeUI::DataView data = c->GetData();
    if (data.data == nullptr || data.size < 4)
        return floats;
    // Only whole floats count: 10 bytes give 2 floats and the last 2 bytes are dropped. Copying
    // bytes avoids any demand on the alignment of the source.
    floats.resize(static_cast<std::size_t>(data.size) / 4);
    std::memcpy(floats.data(), data.data, floats.size() * 4);
    return floats;
}

void DispersionPanel::SetFloats(int position, const std::vector<float>& floats)
{
    // The view borrows the vector's memory and its size is in bytes, so 8 floats are passed as 32.
    SetParamData(mParamIds[static_cast<std::size_t>(position)],
                 DeclarativeUI::DataView{reinterpret_cast<const uint8_t*>(floats.data()),
                                         static_cast<int32_t>(floats.size() * sizeof(float))},
                 true);
}

// The parameter id is ignored: whatever changed, the block of the currently selected parameter is
// read again.
void DispersionPanel::UpdateViewFromModel(int)
{
    const int position = SelectedPosition();
    if (position == 0)
        return;
    const std::vector<float> floats = FloatsOf(position);
    // A longer block (from an imported line) fills the sliders there are.
    const std::size_t count = std::min(floats.size(), mSliders.size());
    mUpdating = true;
    for (std::size_t i = 0; i < count; ++i)
        mSliders[i]->SetValue(floats[i]);
    mUpdating = false;
}

// The block is always written whole, one float per slider in voice order, so its length becomes
// the number of sliders whatever it was before.
void DispersionPanel::WriteVoices()
{
    const int position = SelectedPosition();
    if (position == 0)
        return;
    std::vector<float> floats;
    for (DispersionSlider* s : mSliders)
        floats.push_back(s->GetValue());
    SetFloats(position, floats);
}

void DispersionPanel::onSmartComponentClicked(DeclarativeUI::SmartComponent* component)
{
    if (component == nullptr)
        return;
    if (component == mReset) {
        // Each SetValue writes the full row. With three voices three blocks go out, and only the
        // last is sure to be all zeros.
        for (DispersionSlider* s : mSliders)
            s->SetValue(0.0f);
    } else if (component == mExport) {
        ExportValues();
    } else if (component == mImport) {
        ImportValues();
    }
}

std::string DispersionPanel::ExportText()
{
    std::ostringstream out;
    // Starts at 1 to leave out position 0. A parameter holding 0.5 and -1 under the name A gives
    // "A : 0.500000, -1.000000", so finer digits are rounded away.
    for (int i = 1; i <= mNbSelectionValues && static_cast<std::size_t>(i) < mParamIds.size(); ++i) {
        out << mParamNames[static_cast<std::size_t>(i)] << " : ";
        const std::vector<float> floats = FloatsOf(i);
        for (std::size_t k = 0; k < floats.size(); ++k)
            out << (k == 0 ? "" : ", ") << std::to_string(floats[k]);
        out << std::endl;
    }
    return out.str();
}

int DispersionPanel::ImportText(const std::string& text)
{
    juce::StringArray lines;
    // addLines accepts the line endings of every platform, so no carriage return is left at the
    // end of the last value.
    lines.addLines(juce::String::fromUTF8(text.c_str()));
    int applied = 0;
    for (int l = 0; l < lines.size(); ++l) {
        const std::string line = lines[l].toStdString();
        // The first " : " splits the line. In "Gain : 0.5, -1" it is found at 4, the name is
        // "Gain" and the values start at 7, past the three characters of the separator.
        const std::size_t separator = line.find(" : ");
        const std::string name = separator == std::string::npos ? line : line.substr(0, separator);
        std::size_t position = 0;
        // Lines are matched by name, so their order in the file does not matter. With equal names
        // the first position is taken, and a name the panel does not know is passed over without a
        // message.
        while (position < mParamNames.size() && mParamNames[position] != name)
            ++position;
        if (position == mParamNames.size())
            continue;
        // A known name without a separator counts as values that do not convert and is logged
        // below.
        const std::optional<std::vector<float>> floats =
            separator == std::string::npos ? std::nullopt : SplitToFloats(line.substr(separator + 3));
        if (!floats) {
            KLOG("gui", kLogError, "[DispersionPanel] ", GetComponentName(), ": import line ", l + 1, " (", name,
                 ") holds values that do not convert, skipped: ", line);
            continue;
        }
        SetFloats(static_cast<int>(position), *floats);
        ++applied;
    }
    return applied;
}

void DispersionPanel::ExportValues()
{
    FileChooserRequest request{"Export", "*",
                               std::filesystem::current_path().string()};
    const int flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                      juce::FileBrowserComponent::warnAboutOverwriting;
    // The callback holds its own share of the flag and tests it before touching the panel. The
    // text is built here, so it carries the values at the moment the file is chosen, not those at
    // the click. No path, or an empty one, writes nothing.
    LaunchFileChooser(request, flags, [this, alive = mAlive](const std::vector<std::string>& paths) {
        if (!*alive || paths.empty() || paths.front().empty())
            return;
        std::ofstream out(paths.front(), std::ios::trunc);
        if (!out.is_open())
            return;
        out << ExportText();
    });
}

void DispersionPanel::ImportValues()
{
    FileChooserRequest request{"Import", "*",
                               std::filesystem::current_path().string()};
    const int flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    LaunchFileChooser(request, flags, [this, alive = mAlive](const std::vector<std::string>& paths) {
        if (!*alive || paths.empty() || paths.front().empty())
            return;
        // The path is UTF-8 and is converted explicitly, so that names with accents open
        // correctly. A file that cannot be read loads as an empty text.
        const juce::File file(juce::String::fromUTF8(paths.front().c_str()));
        ImportText(file.loadFileAsString().toStdString());
    });
}

}  // namespace Korvane::JuceKorvaneLib
