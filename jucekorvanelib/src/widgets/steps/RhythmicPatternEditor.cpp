/*
 * Keeps one local copy of the pattern block between the step buttons and two parameters. A click
 * changes a step byte and may write the block; a change of the pattern parameter refreshes the
 * buttons and selects the matching length; a change of the length parameter updates the length
 * byte, writes the block and enables the buttons in range. The constructor checks both parameters
 * and collects the allowed lengths, and the buttons are found only after the children have loaded.
 */
#include "jucekorvanelib/widgets/steps/RhythmicPatternEditor.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/widgets/buttons/Button.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kEditorSource = "Korvane::JuceKorvaneLib::RhythmicPatternEditor::RhythmicPatternEditor";

// Fixes the order that the rest of the code relies on: GetOrderedId(0) is the pattern and
// GetOrderedId(1) the length, with further names after them.
DeclarativeUI::ParamList WithNames(const DeclarativeUI::ParamList& list, const std::vector<std::string>& moreNames)
{
    DeclarativeUI::ParamList out = list;
    out.expectedNames = {"pattern", "length"};
    out.expectedNames.insert(out.expectedNames.end(), moreNames.begin(), moreNames.end());
    return out;
}

// A text that starts with a base-10 number (after blanks, with a sign).
bool StartsWithNumber(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    // A number followed by other text passes, such as "16 steps", while a lone sign or an empty
    // text does not. The cast matters because isdigit is undefined for negative char values.
    return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
}

// Walks the tree depth first, so buttons may sit inside nested containers. The order found is the
// step order: moving a button in the layout changes which step it edits.
void CollectButtons(DeclarativeUI::SmartComponent& parent, std::vector<Button*>& out)
{
    for (std::size_t i = 0; i < parent.GetChildCount(); ++i) {
        DeclarativeUI::SmartComponent* child = parent.GetChildAt(i);
        if (child == nullptr)
            continue;
        if (auto* button = dynamic_cast<Button*>(child))
            out.push_back(button);
        CollectButtons(*child, out);
    }
}

}  // namespace

RhythmicPatternEditor::RhythmicPatternEditor(const std::string& name,
                                             DeclarativeUI::IParameterControllerGenerator* generator,
                                             const DeclarativeUI::ParamList& list)
    : RhythmicPatternEditor(name, generator, list, {})
{
}

RhythmicPatternEditor::RhythmicPatternEditor(const std::string& name,
                                             DeclarativeUI::IParameterControllerGenerator* generator,
                                             const DeclarativeUI::ParamList& list,
                                             const std::vector<std::string>& moreNames)
    : SmartComponent(name), IViewControlledWithParamList(generator, this, WithNames(list, moreNames)),
      ISmartComponentListener(name + "_Listener")
{
    // Comes first because everything below uses the pattern parameter.
    CheckRequiredParam(0);
    const int pattern = GetOrderedId(0);
    if (!IsParamData(pattern))
        throw CException("[RhythmicPatternEditor] " + name + ": needs to have a data parameter", kEditorSource,
                         __LINE__);
    // The record holds the length and sixteen steps: a larger block would
    // carry bytes that no step shows.
    if (GetParameterController(pattern)->GetDataSize() > static_cast<int32_t>(kRecordSize))
        throw CException("[RhythmicPatternEditor] " + name + ": the pattern parameter holds more than " +
                             std::to_string(kRecordSize) + " bytes",
                         kEditorSource, __LINE__);
    const int length = GetOrderedId(1);
    if (length == -1 || !IsParamDiscrete(length))
        throw CException("[RhythmicPatternEditor] " + name + ": needs to have a discrete parameter for the pattern length",
                         kEditorSource, __LINE__);
    for (const std::string& text : GetParamItemList(length)) {
        if (!StartsWithNumber(text))
            throw CException("[RhythmicPatternEditor] " + name + ": the length parameter must have integer discrete values",
                             kEditorSource, __LINE__);
        // Entries stay in the order of the parameter's value texts, so an index into this list is
        // also the parameter's discrete index. UpdateViewFromModel uses it in both directions.
        mAllowedLengths.push_back(static_cast<uint8_t>(std::atoi(text.c_str())));
    }
}

RhythmicPatternEditor::~RhythmicPatternEditor()
{
    // Runs before the base class destructors, while this object is still a complete listener.
    for (Button* b : mStepButtons)
        b->RemoveListener(this);
}

RhythmicPatternEditor* RhythmicPatternEditor::Create(const XmlNode* node, const std::string& name,
                                                     DeclarativeUI::SShared& shared)
{
    DeclarativeUI::ParamList list(DeclarativeUI::GetParametersAttributes(node, name, shared, "param"));
    return new RhythmicPatternEditor(name, shared.mControllerGenerator, list);
}

void RhythmicPatternEditor::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    std::vector<Button*> buttons;
    CollectButtons(*this, buttons);
    // Button i edits byte 1 + i, so a seventeenth button would index past the end of the block.
    // The check comes before any listener is added.
    if (buttons.size() > kSteps)
        throw CException("[RhythmicPatternEditor] " + GetName() + ": has " + std::to_string(buttons.size()) +
                             " step buttons, at most " + std::to_string(kSteps) + " are allowed",
                         kEditorSource, __LINE__);
    mStepButtons = std::move(buttons);
    for (Button* b : mStepButtons)
        b->AddListener(this);
}

void RhythmicPatternEditor::WritePattern()
{
    // The size is passed explicitly because steps that are off are zero bytes, which would end a C
    // string early.
    SetParamDataFromString(GetOrderedId(0),
                           std::string(reinterpret_cast<const char*>(mPattern.data()), mPattern.size()), false);
}

void RhythmicPatternEditor::onSmartComponentClicked(DeclarativeUI::SmartComponent* component)
{
    const auto found = std::find(mStepButtons.begin(), mStepButtons.end(), component);
    if (found == mStepButtons.end())
        return;
    const std::size_t i = static_cast<std::size_t>(found - mStepButtons.begin());
    mPattern[1 + i] = (*found)->GetToggleState() ? 1 : 0;
    // A step beyond the current length is changed only in the local copy. With length 8, clicking
    // the tenth button sets byte 10 without a write; it goes out with the next write of the whole
    // block, unless pattern data read in the meantime replaces it.
    if (i < mPattern[0])
        WritePattern();
}

void RhythmicPatternEditor::UpdateViewFromModel(int paramId)
{
    const int pattern = GetOrderedId(0);
    const int length = GetOrderedId(1);
    if (paramId == pattern) {
        const DeclarativeUI::DataView data = GetParameterController(pattern)->GetData();
        // A negative size counts as empty, and a larger block is cut to the record, so the copy
        // cannot overrun mPattern. Bytes beyond a shorter block keep their earlier values.
        const std::size_t size = std::min<std::size_t>(static_cast<std::size_t>(std::max(data.size, 0)), kRecordSize);
        if (data.data != nullptr)
            std::copy_n(data.data, size, mPattern.begin());
        for (std::size_t i = 0; i < std::min(size, mStepButtons.size()) && 1 + i < kRecordSize; ++i)
            mStepButtons[i]->SetToggleState(mPattern[1 + i] == 1);
        if (length == -1)
            return;
        const auto k = std::find(mAllowedLengths.begin(), mAllowedLengths.end(), mPattern[0]);
        if (k != mAllowedLengths.end())
            SetParamDiscreteIndex(length, static_cast<int>(k - mAllowedLengths.begin()), false);
        else
            SetParamValue(length, 1.0f, false);
        return;
    }
    // An empty list must stop here, as the clamp below would get an upper bound of -1.
    if (paramId != length || length == -1 || mAllowedLengths.empty())
        return;
    const int n = static_cast<int>(mAllowedLengths.size());
    const float v = GetParameterController(length)->GetValue();
    // Splits 0..1 into n equal parts. With 5 lengths, 0.5 gives index 2; 1.0 gives 5, which the
    // clamp brings back to 4.
    const int k = std::clamp(static_cast<int>(std::floor(v * static_cast<float>(n))), 0, n - 1);
    const uint8_t l = mAllowedLengths[static_cast<std::size_t>(k)];
    // Ends the exchange between the two parameters: a length that was just set from the pattern
    // block does not cause the block to be written again.
    if (l == mPattern[0])
        return;
    mPattern[0] = l;
    WritePattern();
    // Buttons past the new length are disabled but keep their state, as do their bytes, so a
    // longer length brings the same steps back.
    for (std::size_t i = 0; i < mStepButtons.size(); ++i)
        mStepButtons[i]->setEnabled(i < l);
}

}  // namespace Korvane::JuceKorvaneLib
