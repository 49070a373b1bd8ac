/*
 * Builds the tab's rows of controls and turns clicks and selections into calls on the shared
 * controller. buttonClicked copies the fields it needs into plain values and hands a lambda over
 * them to RunTask; the reset buttons use RunTaskNow, while the instrument check and the
 * result-list reset go straight through Guarded. The text of the operator box decides whether the
 * parameter row filters presets or writes a value, and comboBoxChanged keeps the button and the
 * value field in step with it. The tab is an observer of the controller from construction to
 * destruction, so the controller must outlive it.
 */
#include "jucekorvanelib/SoundDesignManager/TabUtils.h"

#include <algorithm>
#include <set>

#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"

namespace Korvane::JuceKorvaneLib::SoundDesignManager {

namespace {

// Shown in this order under "Get" with item ids 1 to 6. The order is not that of the comparison
// codes: "<=" is the third item, id 3, but has code 1.
constexpr const char* kGetOperators[] = {"==", ">=", "<=", ">", "<", "!="};
// Limits of the value field in Get mode. They hold back single characters only, so a text such as
// "1.2.3" still gets through and ParseWholeFloat has to refuse it.
constexpr const char* kValueCharacters = "0123456789.";
constexpr int kValueLength = 10;

// Decides on the text of the selected item, so the two entries under "Set" must keep these exact
// texts; otherwise buttonClicked would treat them as comparisons.
bool IsSetOperator(const juce::String& text)
{
    return text == "=" || text == "New";
}

}  // namespace

// Works from the text and not from the item id, because the two number the operators differently.
// The match is exact: ">=" gives 2, "=" gives -1.
int ComparisonCodeOf(const std::string& text)
{
    static const std::vector<std::pair<std::string, int>> codes = {{"==", 0}, {"<=", 1}, {">=", 2},
                                                                   {"<", 3},  {">", 4},  {"!=", 5}};
    for (const auto& [name, code] : codes)
        if (name == text)
            return code;
    return -1;
}

// std::stof stops at the first character it cannot use and reports how many it read, so that count
// is compared with the length: "1.5" reads 3 of 3 and gives 1.5, "1.2.3" reads 3 of 5 and gives
// none.
std::optional<float> ParseWholeFloat(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    try
    {
        size_t used = 0;
        const float value = std::stof(text, &used);
        if (used != text.size())
            return std::nullopt;
        return value;
    }
    catch (const std::exception&)
    {
        // stof throws when no number can be read, as for ".", and when the value is outside the
        // range of float; both end here.
        return std::nullopt;
    }
}

// Item ids start at 1 because JUCE takes 0 as nothing selected. First choices are set without
// notification, so no handler of this tab runs while it is being built.
TabUtils::TabUtils(SoundDesignerModeController& controller) : mController(controller)
{
    const auto green = juce::Colour(0xff008000);
    mAffixLabel = &AddLabel("Add/Remove affix");
    addAndMakeVisible(mAffix);
    mPosition.addItem("Prefix", 1);
    mPosition.addItem("Suffix", 2);
    mPosition.setSelectedId(1, juce::dontSendNotification);
    mAddRemove.addItem("Add", 1);
    mAddRemove.addItem("Remove", 2);
    mAddRemove.setSelectedId(1, juce::dontSendNotification);
    addAndMakeVisible(mPosition);
    addAndMakeVisible(mAddRemove);
    Style(mAffixOk, green);

    mFormatLabel = &AddLabel("Format Name");
    Style(mNameCase, green);

    mInstrumentLabel = &AddLabel("Set Instrument ID");
    mInstrument.setTextWhenNothingSelected("Instrument");
    // Products without a name are skipped, so the item ids can have gaps. The SET button looks the
    // product up by the shown text and does not turn the item id back.
    for (uint32_t id = 0; id < kProductCount; ++id)
        if (const std::string name = GetProductTableName(id); !name.empty())
            mInstrument.addItem(name, static_cast<int>(id) + 1);
    addAndMakeVisible(mInstrument);
    Style(mInstrumentSet, green);

    mResetLabel = &AddLabel("Reset Macros");
    mRenameLabel = &AddLabel("Rename Macros");
    const char* macroButtons[5] = {"All", "1", "2", "3", "4"};
    // Index 0 is "All" and index n is the button of macro n, the layout that macroOf in
    // buttonClicked relies on.
    for (size_t i = 0; i < 5; ++i)
    {
        mReset[i] = std::make_unique<juce::TextButton>(macroButtons[i]);
        mRename[i] = std::make_unique<juce::TextButton>(macroButtons[i]);
        Style(*mReset[i], green);
        Style(*mRename[i], green);
    }
    Style(mReformat, green);

    mNamesLabel = &AddLabel("Macro Names");
    for (size_t i = 0; i < mMacroNames.size(); ++i)
    {
        juce::TextEditor& editor = mMacroNames[i];
        editor.setText(kDefaultMacroNames[i], false);
        editor.setTextToShowWhenEmpty(kDefaultMacroNames[i], juce::Colour(0xff888888));
        editor.setInputRestrictions(32);
        editor.setJustification(juce::Justification::centred);
        editor.setColour(juce::TextEditor::backgroundColourId, juce::Colour(0xff1e1e22));
        editor.setColour(juce::TextEditor::outlineColourId, juce::Colour(0xff4a4a50));
        editor.setColour(juce::TextEditor::focusedOutlineColourId, green);
        editor.setColour(juce::TextEditor::textColourId, juce::Colours::white);
        // setColour only affects text added later; the default name is already in the field and
        // has to be recoloured.
        editor.applyColourToAllText(juce::Colours::white);
        addAndMakeVisible(editor);
    }

    mParameterLabel = &AddLabel("Get/Set Parameter");
    mParameterLabel->setJustificationType(juce::Justification::centred);
    Style(mCheck, juce::Colour(0xff47464d));
    mParameter = std::make_unique<TypeaheadEditor>(controller);
    addAndMakeVisible(*mParameter);
    mOperator.addSectionHeading("Get");
    for (int i = 0; i < 6; ++i)
        mOperator.addItem(kGetOperators[i], i + 1);
    mOperator.addSeparator();
    mOperator.addSectionHeading("Set");
    mOperator.addItem("=", 7);
    mOperator.addItem("New", 8);
    mOperator.setSelectedId(1, juce::dontSendNotification);
    mOperator.addListener(this);
    addAndMakeVisible(mOperator);
    // Matches the initial "==" selection, for which comboBoxChanged does not run.
    mValue.setInputRestrictions(kValueLength, kValueCharacters);
    addAndMakeVisible(mValue);
    Style(mGetSet, green);
    Style(mResetResultList, juce::Colour(0xffffa500));

    // Only an effect with variations converts its presets into a variation.
    const auto variations = ProductVariationTable().find(kOwnProductId);
    // Without this row mVariation and mConvert stay null; resized and buttonClicked test for that,
    // and HasVariationRow reports it.
    if (GetProductRow(kOwnProductId).kind == kEffectKind && variations != ProductVariationTable().end())
    {
        mVariationLabel = &AddLabel("Target variation : ");
        mVariation = std::make_unique<juce::ComboBox>();
        for (size_t i = 0; i < variations->second.variationNames.size(); ++i)
            mVariation->addItem(variations->second.variationNames[i], static_cast<int>(i) + 1);
        addAndMakeVisible(*mVariation);
        mConvert = std::make_unique<juce::TextButton>("Convert to variation");
        // Not passed through Style, so it gets no colours of its own and its listener is added by
        // hand.
        mConvert->setLookAndFeel(&mLookAndFeel);
        mConvert->addListener(this);
        addAndMakeVisible(*mConvert);
    }

    mDesignersLabel = &AddLabel("Designers");
    mDesigners.addItem("ALL", 1);
    // The set sorts the names and drops repeats: presets by B, A and B give the items ALL with id
    // 1, A with 2 and B with 3.
    std::set<std::string> designers;
    // The list is read quietly: the window's status stays as it was.
    const auto [status, message] = controller.GetMessage();
    controller.Guarded([&controller, &designers] {
        for (const PresetDataId& id : controller.GetAllPresets())
            if (!id.mSoundDesigner.empty())
                designers.insert(id.mSoundDesigner);
    });
    controller.SetMessage(status, message);
    int itemId = 2;
    for (const std::string& designer : designers)
        mDesigners.addItem(designer, itemId++);
    mDesigners.addListener(this);
    addAndMakeVisible(mDesigners);

    // The effect settings of a base preset (named by the user) copied into
    // the others, and the conversion into the host format.
    mDuplicateFxLabel = &AddLabel("Duplicate FX from");
    addAndMakeVisible(mBaseFx);
    Style(mDuplicateFx, green);
    mMultiLabel = &AddLabel("Host Format");
    Style(mConvertToMulti, green);

    // The boxes keep the toolkit's drawing in the tab's dark colours.
    std::vector<juce::ComboBox*> boxes{&mPosition, &mAddRemove, &mInstrument, &mOperator, &mDesigners};
    if (mVariation)
        boxes.push_back(mVariation.get());
    for (juce::ComboBox* box : boxes)
    {
        box->setColour(juce::ComboBox::backgroundColourId, juce::Colour(0xff1e1e22));
        box->setColour(juce::ComboBox::outlineColourId, juce::Colour(0xff4a4a50));
        box->setColour(juce::ComboBox::textColourId, juce::Colours::white);
        box->setColour(juce::ComboBox::arrowColourId, juce::Colours::white);
    }
    for (juce::TextEditor* editor : {&mAffix, &mValue, &mBaseFx})
    {
        editor->setColour(juce::TextEditor::backgroundColourId, juce::Colour(0xff1e1e22));
        editor->setColour(juce::TextEditor::outlineColourId, juce::Colour(0xff4a4a50));
        editor->setColour(juce::TextEditor::textColourId, juce::Colours::white);
    }

    // Registered last, so no notification can reach a half-built tab.
    controller.AddObserver(this);
}

// The controller's list holds plain pointers, so the tab must leave it before it is gone. The
// children drop mLookAndFeel, which belongs to this tab, while both still exist.
TabUtils::~TabUtils()
{
    auto& observers = mController.mObservers;
    observers.erase(std::remove(observers.begin(), observers.end(), this), observers.end());
    for (juce::Component* child : getChildren())
        child->setLookAndFeel(nullptr);
}

// The vector owns the labels through unique_ptr, so when it grows the labels stay where they are,
// and the returned references and the row pointers remain valid. GetLabel's index follows the
// order of these calls: with a variation row there are 11 labels and "Designers" is index 8;
// without it there are 10 and "Designers" is index 7.
juce::Label& TabUtils::AddLabel(const std::string& text)
{
    auto label = std::make_unique<juce::Label>(text, text);
    label->setColour(juce::Label::textColourId, juce::Colours::white);
    label->setLookAndFeel(&mLookAndFeel);
    addAndMakeVisible(*label);
    mLabels.push_back(std::move(label));
    return *mLabels.back();
}

// Also joins the button to this tab: it becomes a visible child and its clicks arrive in
// buttonClicked, so a button styled here needs a branch there.
void TabUtils::Style(juce::TextButton& button, juce::Colour colour)
{
    button.setColour(juce::TextButton::buttonColourId, colour);
    button.setColour(juce::TextButton::textColourOffId, juce::Colours::white);
    button.setColour(juce::TextButton::textColourOnId, juce::Colours::white);
    button.setLookAndFeel(&mLookAndFeel);
    button.addListener(this);
    addAndMakeVisible(button);
}

void TabUtils::paint(juce::Graphics& g)
{
    g.fillAll(mBackground);
    g.setColour(juce::Colours::white);
    // The line lies an eighth of the way down; child components are drawn over it.
    g.fillRect(0, getHeight() / 8, getWidth(), mSeparatorThickness);
}

// Places the rows from the top down as fractions of the size. For 1000 by 640, c is 200, f 100, d
// 20 and comboX 500, so the affix row fills the width: the field runs from 200 to 500, the boxes
// to 700 and 900, and OK to 1000.
void TabUtils::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int c = w / 5;
    const int f = w / 10;
    const int d = h / 32;
    const int a = w / 4;
    const int comboX = c + 3 * w / 10;
    int y = 0;
    // Moves y past the current row plus a gap: with h at 640, next(d) advances 40 and next(h / 64)
    // only 30, which brings the macro names closer to the rename buttons.
    const auto next = [&y, d](int gap) { y += d + gap; };

    mAffixLabel->setBounds(0, y, c, d);
    mAffix.setBounds(c, y, 3 * w / 10, d);
    mPosition.setBounds(comboX, y, c, d);
    mAddRemove.setBounds(comboX + c, y, c, d);
    mAffixOk.setBounds(comboX + 2 * c, y, f, d);
    next(d);
    mFormatLabel->setBounds(0, y, c, d);
    mNameCase.setBounds(comboX, y, f, d);
    next(d);
    mInstrumentLabel->setBounds(0, y, c, d);
    mInstrument.setBounds(comboX, y, 2 * c, d);
    mInstrumentSet.setBounds(comboX + 2 * c, y, f, d);
    next(d);
    next(d);  // an empty row
    mResetLabel->setBounds(10, y, a, d);
    // Multiplied before halving, so rounding does not add up along the row: with f at 75 the
    // offsets are 0, 37, 75, 112 and 150.
    for (int i = 0; i < 5; ++i)
        mReset[static_cast<size_t>(i)]->setBounds(a + i * f / 2, y, w / 20, d);
    next(d);
    mRenameLabel->setBounds(10, y, a, d);
    for (int i = 0; i < 5; ++i)
        mRename[static_cast<size_t>(i)]->setBounds(a + i * f / 2, y, w / 20, d);
    mReformat.setBounds(a + 3 * f, y, 3 * f / 2, d);
    next(h / 64);
    mNamesLabel->setBounds(10, y, a, d);
    // Each field is 4 pixels narrower than its share and shifted by 2, which leaves 4 pixels
    // between neighbours: at width 1000 the first ends at 398 and the second starts at 402.
    for (int i = 0; i < 4; ++i)
        mMacroNames[static_cast<size_t>(i)].setBounds(a + i * 3 * w / 20 + 2, y, 3 * w / 20 - 4, d);
    next(d);
    mParameterLabel->setBounds(0, y, w, d + 4);
    next(d);
    int x = 0;
    mCheck.setBounds(x, y, f, d);
    x += f;
    mParameter->setBounds(x, y, c, d);
    x += c;
    mOperator.setBounds(x, y, c, d);
    x += c;
    mValue.setBounds(x, y, c, d);
    x += c;
    mGetSet.setBounds(x, y, f, d);
    x += f;
    mResetResultList.setBounds(x, y, f, d);
    next(d);
    next(d);  // an empty row
    if (mVariation)
    {
        mVariationLabel->setBounds(0, y, c, d);
        mVariation->setBounds(c, y, 3 * w / 10, d);
        mConvert->setBounds(comboX, y, c, d);
    }
    // Advances even when there is no variation row, so the rows below keep their places.
    next(d);
    mDesignersLabel->setBounds(0, y, c, d);
    mDesigners.setBounds(c, y, 3 * w / 10, d);
    next(d);
    mDuplicateFxLabel->setBounds(0, y, c, d);
    mBaseFx.setBounds(c, y, 3 * w / 10, d);
    mDuplicateFx.setBounds(comboX, y, c, d);
    next(d);
    mMultiLabel->setBounds(0, y, c, d);
    mConvertToMulti.setBounds(comboX, y, c, d);
}

// Finds the pressed button by its address and reads the widgets before the work starts, so a task
// touches no component of this tab. For the same reason the lambdas capture the controller and
// copied values, not this.
void TabUtils::buttonClicked(juce::Button* button)
{
    SoundDesignerModeController& controller = mController;
    // Turns a button index into a macro: 0, the "All" button, gives no value, and 3 gives macro 2,
    // counted from 0.
    const auto macroOf = [](size_t index) { return index == 0 ? std::nullopt : std::optional<int>(int(index) - 1); };
    if (button == &mAffixOk)
    {
        // Anything but the second item counts as prefix, and in the next line as add.
        const bool prefix = mPosition.getSelectedId() != 2;
        const bool add = mAddRemove.getSelectedId() != 2;
        const std::string affix = mAffix.getText().toStdString();
        controller.RunTask([&controller, prefix, add, affix] { controller.SetAffix(prefix, add, affix); });
        return;
    }
    if (button == &mNameCase)
        return controller.RunTask([&controller] { controller.FixNameCase(); });
    if (button == &mInstrumentSet)
    {
        const auto id = static_cast<int>(GetProductIdFromName(mInstrument.getText().toStdString()));
        return controller.RunTask([&controller, id] { controller.ChangeInstrumentId(id); });
    }
    for (size_t i = 0; i < mReset.size(); ++i)
        if (button == mReset[i].get())
        {
            // On the message thread; the run state returns to idle after it.
            const std::optional<int> macro = macroOf(i);
            return controller.RunTaskNow([&controller, macro] { controller.ResetMacros(macro); });
        }
    for (size_t i = 0; i < mRename.size(); ++i)
        if (button == mRename[i].get())
        {
            const std::optional<int> macro = macroOf(i);
            std::array<std::string, 4> names;
            // All four names go along even when a single macro is renamed; the macro argument goes
            // with them.
            for (size_t n = 0; n < names.size(); ++n)
                names[n] = mMacroNames[n].getText().toStdString();
            return controller.RunTask([&controller, macro, names] { controller.RenameMacros(macro, names); });
        }
    if (button == &mReformat)
        return controller.RunTask([&controller] { controller.ReformatMacroNames(); });
    if (button == &mCheck)
    {
        // Runs at once instead of as a task. When Guarded returns false no verdict is shown and
        // the standing message is kept. mSameInstrument also decides in TypeaheadEditor whether a
        // click lists the parameter names.
        if (controller.Guarded([&controller] { controller.CheckCommonInstrument(); }))
        {
            if (controller.mSameInstrument)
                controller.SetMessage(kStatusSuccess, "All presets shared the same instrument");
            else
                controller.SetMessage(kStatusError, "All presets doesnt share the same instrument");
            controller.RefreshBottomInfoBar();
        }
        return;
    }
    if (button == &mGetSet)
    {
        const std::string op = mOperator.getText().toStdString();
        const std::string name = mParameter->GetTextField().getText().toStdString();
        const std::string value = mValue.getText().toStdString();
        // In Set mode the value goes on as text, unparsed; only the comparisons need a number.
        if (IsSetOperator(op))
        {
            const bool create = op == "New";
            return controller.RunTask(
                [&controller, name, value, create] { controller.SetParameterInAllPresets(name, value, create); });
        }
        const std::optional<float> number = ParseWholeFloat(value);
        if (!number)
        {
            controller.SetMessage(kStatusError, "Wrong value");
            controller.RefreshBottomInfoBar();
            // No task was started, so the end is announced here for the observers.
            controller.NotifyTaskEnded();
            return;
        }
        const int code = ComparisonCodeOf(op);
        // A negative code means the box shows none of the comparison texts, and nothing is run.
        if (code < 0)
            return;
        const float given = *number;
        return controller.RunTask([&controller, name, code, given] { controller.FilterByParameter(name, code, given); });
    }
    if (button == &mResetResultList)
    {
        controller.Guarded([&controller] { controller.GetBrowser().UpdatePresetList(false, false); });
        return;
    }
    if (button == &mDuplicateFx)
    {
        const std::string base = mBaseFx.getText().toStdString();
        return controller.RunTask([&controller, base] { controller.DuplicateFx(base); });
    }
    if (button == &mConvertToMulti)
        return controller.RunTask([&controller] { controller.ConvertToMulti(); });
    // mConvert is null without the variation row; testing it covers mVariation too, as both are
    // created together.
    if (mConvert && button == mConvert.get())
    {
        const std::string variation = mVariation->getText().toStdString();
        controller.RunTask([&controller, variation] { controller.ConvertToVariation(variation); });
    }
}

void TabUtils::comboBoxChanged(juce::ComboBox* box)
{
    if (box == &mOperator)
    {
        if (IsSetOperator(mOperator.getText()))
        {
            mGetSet.setButtonText("SET");
            // A maximum length of 0 means no limit in JUCE. Going back to Get restores the limits
            // for further typing but leaves the text already in the field, so buttonClicked still
            // has to parse the value.
            mValue.setInputRestrictions(0, {});
        }
        else
        {
            mGetSet.setButtonText("GET");
            mValue.setInputRestrictions(kValueLength, kValueCharacters);
        }
        return;
    }
    if (box == &mDesigners)
    {
        // The filter receives the shown text, so "ALL" is passed on just like a designer's name.
        const std::string designer = mDesigners.getText().toStdString();
        mController.RunTask([this, designer] { mController.FilterBySoundDesigner(designer); });
    }
}

}  // namespace Korvane::JuceKorvaneLib::SoundDesignManager
