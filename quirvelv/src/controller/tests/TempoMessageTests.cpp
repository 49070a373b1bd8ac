// The actions file's "tempo_notifier" in the product controller built in
// this program on the stub engine: a change of the product's "Tempo"
// parameter (2,101 steps) tells the hosting application its tempo as
// message 9, and the latest one is kept for an application that attaches
// later.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "InProcessTestSupport.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "QuirvelController.h"
#include "jucekorvanelib/Utils/StandaloneHostLink.h"
#include "wrapperlib/actions/IActionController.h"
#include "stubengine/ControllerRig.h"
#include "stubengine/RigTestSupport.h"

using namespace Korvane;
using Korvane::Quirvel::QuirvelController;

namespace {

constexpr int32_t kTempoMessage = 9;

// The hosting application: the tempo messages it was sent.
class RecordingApp : public JuceKorvaneLib::IStandaloneHostApp
{
public:
    void OnPluginMessage(int32_t type, const void* data, std::size_t size) override
    {
        if (type != kTempoMessage)
            return;
        std::lock_guard<std::mutex> lock(mMutex);
        // A kept message is handed over with size 0: its type gives the layout.
        float tempo = -1.0f;
        if (data != nullptr && (size == sizeof tempo || size == 0))
            std::memcpy(&tempo, data, sizeof tempo);
        mTempos.push_back(tempo);
    }
    std::vector<float> Tempos()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mTempos;
    }

private:
    std::mutex mMutex;
    std::vector<float> mTempos;
};

class TempoMessageTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        Quirvel::Testing::UseInProcessEnvironment();
        // The actions file beside the instrument description, written beside
        // its name and renamed into place: other processes of this program
        // may start a controller at the same time.
        const auto file = Quirvel::Testing::ProgramResourcesFolder() / "Quirvel V_actions.xml";
        const std::filesystem::path part = file.string() + "." + std::to_string(static_cast<long>(::getpid()));
        std::ofstream(part) << "<root syntax_version=\"1\">\n  <tempo_notifier tempo_param=\"Tempo\"/>\n</root>\n";
        std::filesystem::rename(part, file);
    }

    void SetUp() override
    {
        controller = new QuirvelController();
        rig = std::make_unique<stubengine::ControllerRig>(controller);
        ASSERT_TRUE(rig->Start(48000.0, 512));
        const auto id = WrapperLib::InstrumentParamDescArray::Get().GetParamIdFromName(
            controller->GetSlotInstrumentId(0), "Tempo");
        ASSERT_TRUE(id.has_value());
        tempo = *id;
    }
    void TearDown() override
    {
        if (controller != nullptr)
            stubengine::OnMessageThread([&] { controller->SetHost(nullptr); });
        rig.reset();
    }

    void HostSet(double value)
    {
        stubengine::OnMessageThread([&] { controller->setParamNormalized(tempo, value); });
    }

    // Outlives the controller's link to it.
    RecordingApp app;
    QuirvelController* controller = nullptr;
    std::unique_ptr<stubengine::ControllerRig> rig;
    uint32_t tempo = 0;
};

TEST_F(TempoMessageTest, TempoChangesReachTheHostingApplication)
{
    stubengine::OnMessageThread([&] { controller->SetHost(&app); });
    // The product's description gives "Tempo" its 2,101 steps of a tenth of
    // a beat per minute over 30 to 240 BPM: the application hears the tempo
    // the sequencer runs at.
    const WrapperLib::ParamDescriptor& descriptor = controller->GetParamDescriptor(tempo);
    ASSERT_EQ(descriptor.GetItemList().mNames.size(), 2101u);
    EXPECT_FLOAT_EQ(descriptor.mMapping.min, 300.0f);
    EXPECT_FLOAT_EQ(descriptor.mMapping.max, 2400.0f);
    const struct
    {
        double value;
        float bpm;
    } cases[] = {
        {0.5, 135.0f},
        {1.0, 240.0f}, // the last step, not one past it
        {0.0, 30.0f},
        {0.25, 82.5f},
    };
    std::size_t sent = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        HostSet(c.value);
        const auto tempos = app.Tempos();
        ASSERT_EQ(tempos.size(), ++sent);
        EXPECT_FLOAT_EQ(tempos.back(), c.bpm);
    }

    // A sample path completed by the samples manager is no tempo change.
    stubengine::OnMessageThread([&] {
        WrapperLib::ParamValue v(0.5f);
        controller->SetParamValue(WrapperLib::ActionSource::kSampleProcessorPath, tempo, v);
    });
    EXPECT_EQ(app.Tempos().size(), sent);
}

TEST_F(TempoMessageTest, TheLatestTempoWaitsForTheApplication)
{
    HostSet(0.5);
    HostSet(1.0);
    stubengine::OnMessageThread([&] { controller->SetHost(&app); });
    // Only the last one is kept, and handed over when the application attaches.
    const auto tempos = app.Tempos();
    ASSERT_EQ(tempos.size(), 1u);
    EXPECT_FLOAT_EQ(tempos[0], 240.0f);
}

} // namespace
