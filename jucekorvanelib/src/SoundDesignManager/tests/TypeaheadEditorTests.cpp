// The parameter-name field and its suggestion list on the desktop.
#include <memory>
#include <gtest/gtest.h>

#include "SoundDesignTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "jucekorvanelib/DeclarativeUI/SimulatedMouseEvent.h"
#include "jucekorvanelib/SoundDesignManager/TypeaheadEditor.h"
#include "testsupport/Artefacts.h"

namespace {

using namespace SoundDesignTest;
using namespace Korvane::JuceKorvaneLib::SoundDesignManager;

// A preset manager whose slot lists the test's parameter names.
struct NamedParameters : TestPresetManager
{
    std::vector<int32_t> GetPresetParamIds(int32_t) override
    {
        std::vector<int32_t> ids;
        for (size_t i = 0; i < names.size(); ++i)
            ids.push_back(static_cast<int32_t>(i));
        return ids;
    }
    std::string GetParamName(int32_t id) override { return names.at(static_cast<size_t>(id)); }
    std::vector<std::string> names{"Cutoff", "Filter Cutoff", "Resonance", "LFO Rate"};
};

struct Field
{
    Field()
    {
        // The list's timer ticks only when the test moves the clock.
        Korvane::JuceKorvaneLib::DeclarativeUI::ActionClock::SetSource([this] { return now; });
        for (int i = 1; i <= 18; ++i)
            manager.names.push_back("Env Attack " + std::to_string(i));
        editor.setBounds(100, 100, 200, 24);
        window.setBounds(0, 0, 600, 600);
        window.addAndMakeVisible(editor);
        window.addToDesktop(0);
        window.setVisible(true);
    }
    ~Field()
    {
        editor.CloseSuggestions();
        Korvane::JuceKorvaneLib::DeclarativeUI::ActionClock::Reset();
    }
    void Tick()
    {
        now += int64_t{TypeaheadEditor::kTimerMs} * 1000000;
        editor.timerCallback();
    }
    void Press()
    {
        editor.mouseDown(Korvane::JuceKorvaneLib::MakeSimulatedMouseEvent({.eventComponent = &editor.GetTextField()}));
    }
    // The field reports its change through the message loop: a message
    // posted after it runs after it, so once that one ran the change is
    // handled, however loaded the machine is.
    void Type(const std::string& text)
    {
        editor.GetTextField().setText(text, true);
        ASSERT_TRUE(PresetLibrary::DeliverPosted()) << "the change of the field to \"" << text << "\" did not run";
    }

    int64_t now = 1000000000;
    PresetLibrary library{false};
    NamedParameters manager;
    SoundDesignerModeController controller{&manager, 66};
    juce::Component window;
    TypeaheadEditor editor{controller};
};

TEST(TypeaheadEditor, SuggestionsContainTheTypedTextInAnyCase)
{
    Field field;
    field.controller.mSameInstrument = true;
    field.Press();
    EXPECT_EQ(field.controller.GetMessage(), std::make_pair(2, std::string("Retrieving parameters")));
    EXPECT_EQ(field.editor.GetAllNames().size(), 22u);
    struct Case
    {
        std::string typed;
        std::vector<std::string> matches;
        int rows;
    };
    const std::vector<Case> cases = {
        {"cUT", {"Cutoff", "Filter Cutoff"}, 2},
        {"rate", {"LFO Rate"}, 1},
        {"ENV ATTACK 1", {"Env Attack 1", "Env Attack 10", "Env Attack 11", "Env Attack 12", "Env Attack 13",
                          "Env Attack 14", "Env Attack 15", "Env Attack 16", "Env Attack 17", "Env Attack 18"},
         10},
        {"attack", {}, 15},
        {"zzz", {}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        field.Type(c.typed);
        if (c.rows == 0)
        {
            EXPECT_EQ(field.editor.GetPopup(), nullptr);
            continue;
        }
        TypeaheadPopupMenu* popup = field.editor.GetPopup();
        ASSERT_NE(popup, nullptr);
        if (!c.matches.empty())
        {
            EXPECT_EQ(popup->GetItems(), c.matches);
        }
        EXPECT_EQ(popup->getHeight(), popup->GetListBox().getRowHeight() * c.rows);
        EXPECT_EQ(popup->getWidth(), 500);
        EXPECT_EQ(popup->getScreenPosition(),
                  field.editor.getScreenPosition() + juce::Point<int>(0, field.editor.getHeight()));
        EXPECT_EQ(field.editor.GetTickPeriodMs(), 200);
        if (c.typed == "cUT")
        {
            Korvane::TestSupport::PaintAndSave(*popup, "widgets/sounddesign-parameter-suggestions.png");
        }
    }
    EXPECT_FALSE(field.editor.IsTicking());
    // Choosing a row puts it into the field.
    field.Type("lfo");
    ASSERT_NE(field.editor.GetPopup(), nullptr);
    field.editor.GetPopup()->returnKeyPressed(0);
    EXPECT_EQ(field.editor.GetTextField().getText(), "LFO Rate");
    // With the focus neither in the field nor in the list the next tick
    // closes the list.
    field.Type("lfo");
    ASSERT_NE(field.editor.GetPopup(), nullptr);
    field.Tick();
    EXPECT_EQ(field.editor.GetPopup(), nullptr);
    EXPECT_FALSE(field.editor.IsTicking());
}

TEST(TypeaheadEditor, BeforeTheInstrumentCheckTheFieldWarns)
{
    Field field;
    field.Press();
    field.Press();
    const std::string warning = field.editor.GetWarningText();
    EXPECT_EQ(field.editor.GetAllNames(), (std::vector<std::string>{warning, warning}));
    EXPECT_EQ(field.controller.GetMessage(), std::make_pair(0, warning));
    // Down with no list open is consumed and opens nothing.
    EXPECT_TRUE(field.editor.keyPressed(juce::KeyPress(juce::KeyPress::downKey), &field.editor.GetTextField()));
    EXPECT_EQ(field.editor.GetPopup(), nullptr);
    EXPECT_FALSE(field.editor.keyPressed(juce::KeyPress(juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0),
                                         &field.editor.GetTextField()));
    // The warning line: a click chooses nothing, Return takes it.
    field.Type("press");
    TypeaheadPopupMenu* popup = field.editor.GetPopup();
    ASSERT_NE(popup, nullptr);
    popup->listBoxItemClicked(0, Korvane::JuceKorvaneLib::MakeSimulatedMouseEvent({}));
    EXPECT_EQ(field.editor.GetTextField().getText(), "press");
    popup->returnKeyPressed(0);
    EXPECT_EQ(field.editor.GetTextField().getText().toStdString(), warning);
}

// After the Utilities tab's check the field loads the selection's first
// preset as the whole preset, so its parameter names can be listed; a
// preset already loaded, or another tab, loads nothing.
TEST(TypeaheadEditor, TheUtilitiesCheckLoadsTheFirstPresetAsTheWholePreset)
{
    PresetLibrary library;
    const std::string lead = library.Add({.name = "Lead"});
    library.Add({.name = "Pad"});
    library.Manager().serveLoads = false;
    SoundDesignerModeController controller(&library.Manager(), 66);
    controller.mSelectedPack = "My Pack";
    controller.mSameInstrument = true;
    TypeaheadEditor editor(controller);
    editor.OnTaskEnded(0);
    EXPECT_TRUE(library.Manager().loadRequests.empty());
    editor.OnTaskEnded(1);
    ASSERT_EQ(library.Manager().loadRequests.size(), 1u);
    const PresetLoadRequest& request = library.Manager().loadRequests.front();
    EXPECT_EQ(request.slot, 0);
    EXPECT_EQ(request.setIndex, 0) << "a synchronous load";
    const std::string first = controller.GetPresetsToProcess().front().mName;
    EXPECT_NE(fs::path(request.path).filename().string().find(first), std::string::npos)
        << fs::path(request.path).string();
}

}  // namespace
