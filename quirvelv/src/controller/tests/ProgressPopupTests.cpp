// The hardware actions find the editor's popups once the whole GUI is
// loaded: the question of the factory reload opens the GUI's own message
// popup, and the actions' progress popup is the GUI's "ProgressBarPopup"; a
// GUI without them leaves the actions without effect.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include <boost/any.hpp>
#include <juce_gui_basics/juce_gui_basics.h>

#include "BuilderTestSupport.h"
#include "hwcontent/HardwareActions.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/dialogs/ProgressBarPopup.h"
#include "jucekorvanelib/widgets/buttons/IButton.h"

namespace {

using namespace Korvane;
using JuceKorvaneLib::MessagePopup;
using JuceKorvaneLib::ProgressBarPopup;

// The controller's services are not reached before the user agrees.
class IdleContentHost : public Quirvel::IContentHost
{
public:
    // The three getters throw, so a test that got as far as the queue, the filesystem or the
    // storage would not pass quietly against a dummy.
    Quirvel::Hardware::CommandQueue& GetCommandQueue() override { throw std::logic_error("unused"); }
    Quirvel::Hardware::IFilesystemProvider& GetHardwareFilesystem() override { throw std::logic_error("unused"); }
    Quirvel::Hardware::StorageController& GetStorageController() override { throw std::logic_error("unused"); }
    void ScanHardwareContent() override {}
    // Runs the function at once on the calling thread, so whatever is posted has taken effect when
    // the call returns and the tests need no message loop for it.
    void PostToMessageThread(std::function<void()> function) override { function(); }
    std::string GetParamText(uint32_t) override { return {}; }
    void SetParamText(int32_t, uint32_t, const std::string&) override {}
    void SetParamTextIfChanged(int32_t, uint32_t, const std::string&) override {}
};

class HardwareActionsPopupsTest : public BuilderTest::BuilderFixture
{
protected:
    // The popups go in as children of the editor component, and an empty string gives an editor
    // without any. False means that the build failed, with the reason in the builder's error text.
    bool BuildWith(const std::string& popups)
    {
        return Build("<rootnode><components><smartcomponent title=\"editor\" w=\"500\" h=\"400\">" + popups +
                     "</smartcomponent></components></rootnode>");
    }
    // Triggers the reload through its named slot. The any_cast must name the exact type stored in
    // the entry, otherwise it throws. A failed ASSERT here leaves only this helper, not the test
    // that called it.
    void ReloadFactory(Quirvel::HardwareActions& actions)
    {
        JuceKorvaneLib::DeclarativeUI::SignalSlotEntry entry;
        ASSERT_TRUE(actions.GetSlot("ReloadFactory", entry));
        boost::any_cast<std::function<void()>>(entry.mValue)();
    }

    // Handed to the actions by reference. As a fixture member it outlives the actions, which are
    // locals of each test.
    IdleContentHost host;
};

constexpr const char* kMessagePopup = R"(<message-popup title="MessagePopup" x="100" y="50" w="300" h="200">
    <smartcomponent title="MessagePopup Title" x="10" y="5" w="280" h="30"/>
    <smartcomponent title="MessagePopup Message" x="10" y="65" w="280" h="40"/>
    <ibutton title="MessagePopup Buttons 1" x="10" y="160" w="80" h="30"/>
    <ibutton title="MessagePopup Buttons 2" x="110" y="160" w="80" h="30"/>
    <ibutton title="MessagePopup Buttons 3" x="210" y="160" w="80" h="30"/>
  </message-popup>)";

constexpr const char* kProgressPopup = R"(<progressbar-popup title="ProgressBarPopup" x="100" y="50" w="300" h="160">
    <smartcomponent title="ProgressBarPopup Title" x="10" y="5" w="280" h="30"/>
    <smartcomponent title="ProgressBarPopup Message" x="10" y="65" w="280" h="40"/>
    <progressbar title="ProgressBarPopup ProgressBar" x="10" y="40" w="280" h="20"/>
    <ibutton title="ProgressBarPopup Buttons 1" x="110" y="120" w="80" h="30"/>
  </progressbar-popup>)";

TEST_F(HardwareActionsPopupsTest, TheActionsUseTheGuisPopupsOnceItIsLoaded)
{
    // The first text is wrapped in a std::string because two character pointers cannot be joined
    // with +.
    ASSERT_TRUE(BuildWith(std::string(kMessagePopup) + kProgressPopup)) << builder->GetErrorText();
    // The cast gives null for a missing component as well as for one of another class, so the two
    // ASSERTs below cover both cases.
    auto* message = dynamic_cast<MessagePopup*>(Comp("MessagePopup"));
    auto* progress = dynamic_cast<ProgressBarPopup*>(Comp("ProgressBarPopup"));
    ASSERT_NE(message, nullptr);
    ASSERT_NE(progress, nullptr);

    // Made after the popups already exist, so the silent first reload shows that the constructor
    // does not pick them up and that onAllGUILoaded does.
    Quirvel::HardwareActions actions("Hardware Actions", host, builder->GetShared());
    // Before the GUI is loaded the actions know no popup: the question is
    // not asked.
    ReloadFactory(actions);
    EXPECT_FALSE(message->isVisible());

    actions.onAllGUILoaded();
    EXPECT_EQ(actions.GetMessagePopup(), message);
    EXPECT_EQ(actions.GetProgressPopup(), progress);
    ReloadFactory(actions);
    // An ASSERT, because the title, message and button texts read below mean something only for a
    // popup that was opened.
    ASSERT_TRUE(message->isVisible());
    EXPECT_EQ(message->GetType(), JuceKorvaneLib::IMessagePopup::Warning);
    EXPECT_EQ(message->mTitle->GetText(), "Reload Factory on Quirvel");
    // Without a details box the question takes the message line.
    EXPECT_EQ(message->mMessage->GetText(),
              "Erase all content (user & wavetables) on your HW synth and reload factory?");
    EXPECT_EQ(message->GetPopupButtonText(1), "Yes");
    EXPECT_EQ(message->GetPopupButtonText(2), "No");
    // Buttons count from 1, so this is the "No": the popup closes and the question ends without
    // agreement.
    message->ClickPopupButton(2);
    EXPECT_FALSE(message->isVisible());
}

TEST_F(HardwareActionsPopupsTest, WithoutThePopupsNothingHappens)
{
    ASSERT_TRUE(BuildWith("")) << builder->GetErrorText();
    Quirvel::HardwareActions actions("Hardware Actions", host, builder->GetShared());
    actions.onAllGUILoaded();
    EXPECT_EQ(actions.GetMessagePopup(), nullptr);
    EXPECT_EQ(actions.GetProgressPopup(), nullptr);
    // There is nothing to check afterwards: the test passes if the call returns without a crash or
    // an exception although both popups are null.
    ReloadFactory(actions);
}

} // namespace
