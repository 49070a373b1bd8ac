// The widgets' parameter role lists as the parameter-list machinery binds
// them, and the names of the tutorial pre-action signals.
#include <gtest/gtest.h>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"
#include "jucekorvanelib/MultiColumnBrowser/MCBDispatcher.h"
#include "jucekorvanelib/Tutorials/TutorialAction.h"
#include "jucekorvanelib/widgets/curves/MiniFileBrowser.h"
#include "jucekorvanelib/widgets/eqscreens/MultiBandEQ.h"
#include "jucekorvanelib/widgets/functions/FunctionEditor.h"
#include "jucekorvanelib/widgets/highlight/HighlightContainer.h"
#include "jucekorvanelib/widgets/highlight/HighlightMenu.h"
#include "jucekorvanelib/widgets/keyboards/KeyboardSelector.h"
#include "jucekorvanelib/widgets/pads/XYPad.h"
#include "jucekorvanelib/widgets/rolls/RollParams.h"
#include "jucekorvanelib/widgets/samples/DiscreteSampleViewer.h"
#include "jucekorvanelib/widgets/samples/SampleLoader.h"
#include "jucekorvanelib/widgets/scopes/Oscilloscopes.h"
#include "jucekorvanelib/widgets/scopes/StreamFeedbackTracer.h"
#include "jucekorvanelib/widgets/steps/RezirRoll.h"
#include "jucekorvanelib/widgets/visuals/PolyVisualizer.h"
#include "wrapperlib/Remote/RemoteController.h"

using namespace Korvane::JuceKorvaneLib;

namespace {

// Pairs each name with an id by its position, counting from 100: {"OnOff", "IsRunning"} gives
// OnOff id 100 and IsRunning id 101. Ids from 100 up cannot be mistaken for a slot index or for
// the -1 of an unbound role.
DeclarativeUI::ParamList Bound(const std::vector<std::string>& names)
{
    DeclarativeUI::ParamList list;
    list.names = names;
    for (std::size_t i = 0; i < names.size(); ++i)
        list.ids.push_back(static_cast<int>(100 + i));
    return list;
}

// Runs the callable and hands back the message of a CException, copied before the exception object
// is gone. An exception of another type is not caught here and reaches the test framework.
std::string ErrorOf(const std::function<void()>& run)
{
    try {
        run();
    } catch (const Korvane::CException& e) {
        return e.what();
    }
    // Empty text means that nothing was thrown. A search for an expected message then finds
    // nothing, so the calling test fails in that case too.
    return {};
}

} // namespace

// Pins the length and both ends of each list; names in between are not compared here. When a role
// is added, removed or moved at an end, its row in the table has to change as well.
TEST(RoleLists, EachListHasItsLengthAndEnds)
{
    struct Case
    {
        const char* widget;
        const std::vector<std::string>& roles;
        std::size_t length;
        const char* first;
        const char* last;
    };
    // Each row gives the widget, its list, the length, the first name and the last name. A list
    // with one entry, such as MCBDispatcher's, has the same name at both ends.
    const Case cases[] = {
        {"FunctionEditor", FunctionEditor::ExpectedParamNames(), 14, "horizontal-grid", "function-data"},
        {"FreeRezirRoll", RollParams::FreeRezirRollRoleNames(), 6, "IsRunning", "ScaleMode"},
        {"FreeVelocityRoll", RollParams::FreeVelocityRollRoleNames(), 3, "IsRunning", "TrackLength"},
        {"RezirRoll", RezirRoll::ExpectedParamNames(), 9, "IsRunning", "OnOff"},
        {"KeyboardSelector", KeyboardSelector::RoleNames(), 6, "FirstNote", "NotePressed"},
        {"EnvFollowerVisualizer", EnvFollowerVisualizer::RoleNames(), 3, "audio-in", "threshold"},
        {"FreePhaseOscilloscopeBase", FreePhaseOscilloscopeBase::RoleNames(), 2, "Frequencies", "Stream"},
        {"CreativeSamplerVisualizer", CreativeSamplerVisualizer::ParamNames(), 8, "playhead", "reverse"},
        {"PolyVisualizer", PolyVisualizer::GetParamNames(), 62, "Spread", "Amount25"},
        {"HighlightMenu", HighlightMenu::RoleNames(), 3, "highlight-on", "highlight-hover"},
        {"HighlightContainer", HighlightContainer::RoleNames(), 4, "highlight-on", "highlighted-region"},
        {"SampleLoader", SampleLoader::RoleNames(), 2, "sample-object", "sample-short-name"},
        {"XYPad", XYPad::RoleNames(), 3, "XYPad X", "XYPad Lock"},
        {"MultiBandEQ", MultiBandEQ::RoleNames(), 2, "EditedBand", "Scale"},
        {"MiniFileBrowserControlled", MiniFileBrowserControlled::RoleNames(), 2, "file-path", "file-name"},
        {"MCBDispatcher", MCBDispatcher::RoleNames(), 1, "selected-item", "selected-item"}};
    for (const Case& c : cases) {
        // The checks below share their lines across all rows, so the trace is what tells which
        // widget a failure belongs to.
        SCOPED_TRACE(c.widget);
        // Must come before front() and back(), which are undefined on an empty vector; every
        // expected length is at least 1. A failure here leaves the whole test, so later rows are
        // not checked.
        ASSERT_EQ(c.roles.size(), c.length);
        EXPECT_EQ(c.roles.front(), c.first);
        EXPECT_EQ(c.roles.back(), c.last);
    }
}

TEST(RoleLists, TheRollBindsItsRolesBySlotAndRefusesOtherNames)
{
    const std::vector<std::string>& roles = RezirRoll::ExpectedParamNames();
    const std::vector<int> slots =
        DeclarativeUI::OrderParamIdsByExpectedNames(Bound({"OnOff", "IsRunning"}).WithParamNames(roles), 9, "roll");
    // The index is the role's position in the expected list and the value is the bound parameter's
    // id. IsRunning is the first role, so its id 101 lands in slot 0; OnOff is the last of nine,
    // so its id 100 lands in slot 8. The order in which the names were bound does not matter, and
    // the seven roles without a parameter read -1.
    const std::vector<int> expected{101, -1, -1, -1, -1, -1, -1, -1, 100};
    EXPECT_EQ(slots, expected);

    // IsRunning is a valid role, so this shows that one unknown name is enough to refuse the whole
    // list. The returned slots are ignored, as only the exception counts.
    const std::string refused = ErrorOf([&] {
        DeclarativeUI::OrderParamIdsByExpectedNames(Bound({"IsRunning", "Velocity"}).WithParamNames(roles), 9, "roll");
    });
    EXPECT_NE(refused.find("roll : unsupported parameter Velocity"), std::string::npos) << refused;
    // the old name of the envelope follower's level is no role of it any more
    const std::string level = ErrorOf([&] {
        DeclarativeUI::OrderParamIdsByExpectedNames(
            Bound({"threshold-level"}).WithParamNames(EnvFollowerVisualizer::RoleNames()), 3, "env");
    });
    EXPECT_NE(level.find("env : unsupported parameter threshold-level"), std::string::npos) << level;
}

TEST(PreActionSignals, TheConsoleNamesItsSignalAsATutorialStepNamesTheValueLessOne)
{
    // The left side is joined as a std::string, so the texts are compared and not their addresses.
    // Changing the prefix, the first word or the controller's constant alone fails here.
    EXPECT_EQ(std::string(PreActionSignalPrefix) + PreActionSignatureWords[0],
              Korvane::WrapperLib::RemoteController::kPreActionSignal);
}
