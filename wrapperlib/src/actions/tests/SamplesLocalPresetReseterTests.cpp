// The local preset reseter: its creation from the actions file, when it
// resets (enable parameter, host state restores before and after start-up)
// and how it reads the local preset file.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "wrapperlib/actions/ActionFileParsingHelper.h"
#include "wrapperlib/actions/LocalPresetReseter.h"
#include "wrapperlib/actions/tests/SamplesTestSupport.h"
#include "basictools/Resources.h"

namespace Korvane::WrapperLib::Testing {
namespace {

namespace fs = std::filesystem;

// The reseters take these ids as uint32_t, while the enable id is handed over as int32_t, so that
// -1 can stand for no enable parameter.
constexpr uint32_t kAttack = Internal(1);
constexpr uint32_t kDecay = Internal(2);
constexpr uint32_t kEnable = Internal(3);

// Each test gets its own temporary folder, fake controller and valid two-value preset file. Make()
// builds a reseter over them, and the tests then read the controller's recorded writes and
// listeners. The reseter gets a raw pointer to mController, so the reseters are locals of the test
// bodies and go before the fixture does.
class LocalPresetReseterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ProgramDataFolder();
        mController.AddFloat(kAttack, "EnvAttack", 0.1f);
        mController.AddFloat(kDecay, "EnvDecay", 0.2f);
        mController.AddFloat(kEnable, "EnvKeep", 1.0f);
        mController.AddData(Internal(4), "SampleObject", 8);
        mFile = Utf8(fs::path(mTemp.Path()) / "env.xml");
        // Two param elements in the first rootnode match the two ids in Make(). The protection and
        // size elements and the second rootnode must add nothing: a third counted param would fail
        // the count check, and no value would be set.
        WriteFile(mFile, R"(<?xml version="1.0"?><rootnode><protection value="0"/><param value="0.75"/><size/><param value="1.5"/></rootnode><rootnode><param value="0"/></rootnode>)");
    }
    std::unique_ptr<LocalPresetReseter> Make(int32_t enable = static_cast<int32_t>(kEnable))
    {
        return std::make_unique<LocalPresetReseter>(&mController, std::vector<uint32_t>{kAttack, kDecay}, mFile, enable);
    }

    TempFolder mTemp;
    // Declared after mTemp, so it is destroyed before the temporary folder.
    FakeActionController mController;
    std::string mFile;
};

// Values go to the ids by position: the first param, 0.75, to kAttack and the second, 1.5, to
// kDecay. The reseter is registered as a preset listener once it is made, and its destruction must
// take it off again, or the controller would keep a dangling pointer.
TEST_F(LocalPresetReseterTest, ResetsInTheGroupsOrderWithSourceTwo)
{
    auto reseter = Make();
    ASSERT_EQ(mController.mPresetListeners.size(), 1u);
    reseter->OnCurrentPresetChanged();
    ASSERT_EQ(mController.mWrites.size(), 2u);
    EXPECT_EQ(mController.mWrites[0].id, kAttack);
    EXPECT_EQ(mController.mWrites[0].source, ActionSource::kInternal);
    EXPECT_FLOAT_EQ(mController.mWrites[0].value.GetFloat(), 0.75f);
    EXPECT_EQ(mController.mWrites[1].id, kDecay);
    EXPECT_FLOAT_EQ(mController.mWrites[1].value.GetFloat(), 1.5f); // passed on as it is
    reseter.reset();
    EXPECT_TRUE(mController.mPresetListeners.empty());
}

TEST_F(LocalPresetReseterTest, WhenItResets)
{
    struct Case
    {
        const char* what;
        float enable;
        bool restoring;
        bool initialized;
        bool resets;
    };
    // The enable value counts as on from 0.5 upwards. A state restore overrides it both ways:
    // after start-up it blocks the reset even at 1.0, and during start-up it lets the reset
    // through even at 0.0.
    const Case cases[] = {
        {"enabled at 0.5", 0.5f, false, true, true},
        {"disabled at 0.49", 0.49f, false, true, false},
        {"state restore after start-up", 1.0f, true, true, false},
        {"state restore while starting, enable off", 0.0f, true, false, true},
    };
    for (const Case& c : cases)
    {
        mController.mWrites.clear();
        mController.Store(kEnable, c.enable);
        mController.mRestoring = c.restoring;
        mController.mInitialized = c.initialized;
        // Made anew for each row and destroyed at the end of the pass, so one reseter at a time
        // listens to the shared controller.
        auto reseter = Make();
        reseter->OnCurrentPresetChanged();
        EXPECT_EQ(mController.mWrites.size(), c.resets ? 2u : 0u) << c.what;
    }
    // Without an enable parameter it always resets.
    mController.mRestoring = false;
    // With 0.0 stored, a reseter that still looked at kEnable would write nothing here.
    // mInitialized is still false from the last row.
    mController.Store(kEnable, 0.0f);
    mController.mWrites.clear();
    Make(-1)->OnCurrentPresetChanged();
    EXPECT_EQ(mController.mWrites.size(), 2u);
}

TEST_F(LocalPresetReseterTest, FilesThatSetNothing)
{
    struct Case
    {
        const char* what;
        std::string text;
        const char* log; // "" when nothing is logged
    };
    // Make() expects two values, so three params or one are refused with a log line. The param
    // without a value passes the count but still stops the load silently, and the valid 0 before
    // it is not written either: a file sets all its parameters or none.
    const Case cases[] = {
        {"one param too many", R"(<rootnode><param value="0"/><param value="0"/><param value="0"/></rootnode>)",
         "Error, the number of params declared does not correspond to the number of parameters in the preset file"},
        {"one param too few", R"(<rootnode><param value="0"/></rootnode>)", "Error, the number of params declared"},
        {"param without value", R"(<rootnode><param value="0"/><param/></rootnode>)", ""},
        {"no rootnode", R"(<other><param value="0"/></other>)", " Error on opening XML file ("},
        {"malformed", "<rootnode><param", " Error on opening XML file ("},
    };
    for (const Case& c : cases)
    {
        WriteFile(mFile, c.text);
        mController.mWrites.clear();
        LogCapture log({"LocalPresetReseter"});
        Make()->LoadLocalPreset();
        EXPECT_TRUE(mController.mWrites.empty()) << c.what;
        if (*c.log == '\0')
            EXPECT_TRUE(log.Lines().empty()) << c.what;
        else
            EXPECT_EQ(log.Count(c.log), 1) << c.what;
    }
    // The last row left malformed text, which logs the same opening words. Removing the file makes
    // this the missing file case, and the message is now checked with its full path.
    fs::remove(mFile);
    LogCapture log({"LocalPresetReseter"});
    Make()->LoadLocalPreset();
    EXPECT_EQ(log.Count(" Error on opening XML file (" + mFile + ")"), 1);
    LocalPresetReseter empty(&mController, {kAttack}, "", -1);
    empty.LoadLocalPreset();
    EXPECT_EQ(log.Count(" specified path is empty."), 1);
}

TEST_F(LocalPresetReseterTest, CreatedFromTheActionsFile)
{
    auto context = mController.MakeContext();
    // The mixed separators and the trailing backslash are deliberate: the expected path has
    // forward slashes only and a single one at the join.
    context->mResourcesFolder = mTemp.Path() + "/data/resources\\";
    XmlSnippet plain(R"(<local_preset_reseter path="Env/default.xml" reset-enable-param="EnvKeep">
        <param name="EnvDecay"/><param name="EnvAttack"/><param name="EnvDecay"/></local_preset_reseter>)");
    auto reseter = LocalPresetReseter::Create(plain.Root(), "local_preset_reseter", &mController, *context);
    // Declaration order and the repeated EnvDecay are both kept, as values are matched to ids by
    // position.
    EXPECT_EQ(reseter->GetParamIds(), (std::vector<uint32_t>{kDecay, kAttack, kDecay}));
    EXPECT_EQ(reseter->GetPath(), mTemp.Path() + "/data/resources/Env/default.xml");

    // Shared: the maker's shared folder, then the slot instrument's product.
    fs::create_directories(ProgramDataFolder() / "Korvane" / "Shared");
    XmlSnippet shared(R"(<local_preset_reseter path="Env/default.xml" path-shared="1" reset-enable-param="EnvKeep">
        <param name="EnvAttack"/></local_preset_reseter>)");
    auto sharedReseter = LocalPresetReseter::Create(shared.Root(), "local_preset_reseter", &mController, *context);
    std::string sharedFolder = Resources::GetInstance().GetSharedFolder();
    // GetPath() reports forward slashes, so the expected folder is brought to the same form before
    // comparing.
    std::replace(sharedFolder.begin(), sharedFolder.end(), '\\', '/');
    EXPECT_EQ(sharedReseter->GetPath(), sharedFolder + "/Quirvel V/Env/default.xml");

    struct Bad
    {
        const char* xml;
        const char* message;
    };
    // Each element has a single fault. The last row shows that reset-enable-param is mandatory in
    // the actions file, although the constructor accepts -1.
    const Bad bad[] = {
        {R"(<local_preset_reseter path="a.xml" reset-enable-param="EnvKeep"><param name="Nope"/></local_preset_reseter>)",
         " Parameter name \"Nope\" not found for component "},
        {R"(<local_preset_reseter path="a.xml" reset-enable-param="EnvKeep"><param name="SampleObject"/></local_preset_reseter>)",
         "[LocalPresetReseter] preset parameters must be floats: SampleObject"},
        {R"(<local_preset_reseter reset-enable-param="EnvKeep"><param name="EnvAttack"/></local_preset_reseter>)",
         "Attribute (path) required not defined"},
        {R"(<local_preset_reseter path="a.xml"><param name="EnvAttack"/></local_preset_reseter>)",
         "Attribute (reset-enable-param) required not defined"},
    };
    for (const Bad& b : bad)
    {
        XmlSnippet snippet(b.xml);
        ExpectRefused([&] { LocalPresetReseter::Create(snippet.Root(), "local_preset_reseter", &mController, *context); },
                      b.message, b.xml);
    }
}

TEST_F(LocalPresetReseterTest, TheFactoryCreatesIt)
{
    const std::string file = mTemp.Write("actions.xml", R"(<anything>
        <local_preset_reseter path="x.xml" reset-enable-param="EnvKeep"><param name="EnvAttack"/></local_preset_reseter>
      </anything>)");
    TestActionReader reader(mController);
    ParamActionLists lists;
    auto context = mController.MakeContext();
    ASSERT_TRUE(reader.ParseActionFile(file, *context, lists));
    ASSERT_EQ(lists.actions.size(), 1u);
    // The lists hold actions through a base type, so the cast proves which class the factory made.
    EXPECT_NE(dynamic_cast<LocalPresetReseter*>(lists.actions[0].get()), nullptr);
    EXPECT_TRUE(reader.mSpecificNames.empty());
}

} // namespace
} // namespace Korvane::WrapperLib::Testing
