// An NKS host as a VST3 host offers it: its interface answered by the host
// context handed to initialize. The instance keeps that interface while it is
// initialised, answers the host's metadata request and vendor calls through
// faces of its own, and lights the host's keys once its editor has opened.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <msgpack.hpp>

#include "PluginTestSupport.h"
#include "platform/NksMetadataPlugin.h"
#include "platform/NksPlugin.h"
#include "pluginterfaces/gui/iplugview.h"
#include "testhost/TestEnv.h"
#include "testsupport/NksRecordingHost.h"
#include "testsupport/WaitFor.h"

namespace {

using namespace Steinberg;
using Object = msgpack::object;
using Record = std::map<std::string, Object>;

// Patches a private copy of the stub bundle before each test, loads it as a raw module and then
// plays the host against one instance of it. The recording host goes into the instance's context
// before the start, and the test counts its references from there to the end. In between, the
// plug-in's own faces are asked for through the controller, and their answers are compared with
// the parameter list the controller reports. The editor comes last, because the unlit keys have to
// be seen before it opens.
class NksHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        testhost::UseTempProgramData();
        // The configuration file is edited below, so the test works on its own copy and the shared
        // stub bundle stays as it was.
        bundle = testhost::CopyBundle(plugintests::StubBundle(), testhost::MakeTempFolder("nks"));
        // The maker's keyboard configuration names the parameters of the
        // host's performance page.
        const auto file =
            std::filesystem::path(bundle) / "Contents" / "Resources" / "controllers" / "controllers.prefmidi.xml";
        std::stringstream text;
        text << std::ifstream(file).rdbuf();
        std::string xml = text.str();
        // The last closing tag ends the root element, so text inserted before it is still inside
        // the root. A file that is missing or empty gives npos, and the assertion stops here
        // before insert could throw.
        const auto end = xml.rfind("</rootnode>");
        ASSERT_NE(end, std::string::npos) << file;
        xml.insert(end, "  <midiconfig name=\"Pocklet 3\">\n"
                        "    <assignment controller=\"74\" param=\"Vcf_Cutoff\" channel=\"0\"/>\n"
                        "    <assignment controller=\"71\" param=\"Vcf_Resonance\" channel=\"0\"/>\n"
                        "  </midiconfig>\n");
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the module is loaded.
        std::ofstream(file, std::ios::trunc) << xml;
        module = std::make_unique<testhost::RawModule>(bundle);
        ASSERT_TRUE(module->Loaded()) << module->Error();
    }

    // queryInterface returns a pointer that already carries a reference, and owned() adopts it
    // without adding another. A refused interface gives an empty pointer, which the callers assert
    // on.
    template <class Face>
    static IPtr<Face> Ask(testhost::RawInstance& instance)
    {
        Face* face = nullptr;
        if (instance.controller->queryInterface(Face::iid, reinterpret_cast<void**>(&face)) != kResultOk)
            face = nullptr;
        return owned(face);
    }

    std::string bundle;
    std::unique_ptr<testhost::RawModule> module;
};

TEST_F(NksHost, TheHostGetsTheMetadataItsRepliesAndItsKeysLitOnceTheEditorOpened)
{
    // The program's environment makes sure of a display (EditorTest.cpp).
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no X display and no Xvfb";
    // Declared outside the inner block so that it outlives the instance; the last check reads its
    // count after the instance is destroyed.
    Korvane::TestSupport::NksRecordingHost host;
    {
        testhost::RawInstance instance(*module, plugintests::InstrumentCid());
        // Has to be set before Start, since the instance picks up the host's interface while it is
        // being initialised.
        instance.context.nksHost = &host;
        ASSERT_TRUE(instance.Start());
        // One reference is the test's own object, the second is the instance's.
        EXPECT_EQ(host.refs.load(), 2u) << "the instance keeps the host's interface";
        // The titles find the ids expected on the performance page; the set checks that the ids in
        // the document belong to real parameters.
        std::map<std::string, Vst::ParamID> ids;
        std::set<Vst::ParamID> known;
        for (int32 i = 0; i < instance.controller->getParameterCount(); ++i) {
            Vst::ParameterInfo info{};
            ASSERT_EQ(instance.controller->getParameterInfo(i, info), kResultOk);
            ids[testhost::ToAscii(info.title)] = info.id;
            known.insert(info.id);
        }

        // The metadata request: one write of the document.
        const IPtr<nks::INKSMetadataPlugin> metadata = Ask<nks::INKSMetadataPlugin>(instance);
        ASSERT_TRUE(metadata);
        // Without a stream the answer is 1, and 0 means success.
        EXPECT_EQ(metadata->writeMetadata(nullptr), 1);
        testhost::MemoryStream stream;
        ASSERT_EQ(metadata->writeMetadata(&stream), 0);
        EXPECT_EQ(stream.writeCalls, 1);
        // The handle owns the memory that the decoded objects point into. The records below are
        // shallow copies, so it must live as long as they are used.
        const msgpack::object_handle handle =
            msgpack::unpack(reinterpret_cast<const char*>(stream.data.data()), stream.data.size());
        const auto document = handle.get().as<Record>();
        EXPECT_EQ(document.at("version").as<uint32_t>(), 1u);
        const auto navigation = document.at("parameter_navigation").as<Record>();
        const auto performance = navigation.at("performance_mode").as<std::vector<Record>>();
        ASSERT_EQ(performance.size(), 1u);
        EXPECT_EQ(performance[0].at("name").as<std::string>(), "Main");
        std::vector<Vst::ParamID> performanceIds;
        for (const Record& p : performance[0].at("parameters").as<std::vector<Record>>())
            performanceIds.push_back(p.at("id").as<uint32_t>());
        // The comparison includes the order: cutoff, then resonance, as in the two assignments
        // inserted by SetUp.
        EXPECT_EQ(performanceIds, (std::vector<Vst::ParamID>{ids.at("Vcf Cutoff"), ids.at("Vcf Resonance")}));
        // The pages hold parameters the host knows, "Master" first.
        const auto groups = navigation.at("groups").as<std::vector<Record>>();
        ASSERT_FALSE(groups.empty());
        EXPECT_EQ(groups[0].at("name").as<std::string>(), "Master");
        // Counts the parameters visited, so that empty pages cannot pass the loops unnoticed.
        std::size_t paged = 0;
        for (const Record& g : groups)
            for (const Record& s : g.at("sections").as<std::vector<Record>>())
                for (const Record& p : s.at("parameters").as<std::vector<Record>>()) {
                    EXPECT_TRUE(known.count(p.at("id").as<uint32_t>())) << p.at("name").as<std::string>();
                    ++paged;
                }
        EXPECT_GT(paged, 0u);
        for (const auto& [id, attributes] : document.at("parameter_descriptive_info").as<std::map<uint32_t, Record>>())
            EXPECT_TRUE(known.count(id)) << id;

        // The host's vendor calls to the plug-in.
        const IPtr<nks::INKS1Plugin> calls = Ask<nks::INKS1Plugin>(instance);
        ASSERT_TRUE(calls);
        struct Case {
            int32 opcode;
            int32 handled;
            std::vector<uint8_t> reply;
        };
        // The buffer starts filled with 0xEE and only the leading bytes listed in a case are
        // compared. The last opcode is not handled: it returns 0 and the first byte must still be
        // 0xEE.
        for (const Case& c : std::vector<Case>{{0x4E49000C, 1, {3, 0, 0, 0}},
                                               {0x4E690020, 1, {8, 0, 0, 0, 0, 0, 0, 0, 1}},
                                               {0x4E490099, 0, {0xEE}}}) {
            std::vector<uint8_t> reply(16, 0xEE);
            EXPECT_EQ(calls->onVendorCall(c.opcode, 0, reply.data()), c.handled) << std::hex << c.opcode;
            EXPECT_TRUE(std::equal(c.reply.begin(), c.reply.end(), reply.begin())) << std::hex << c.opcode;
        }

        // No key is lit before the editor; every key once it has opened
        // (no split on this instrument).
        EXPECT_EQ(host.KeyColours(), std::vector<int>(128, -1));
        // The caller owns the returned view and releases it below, before Terminate. Creating it
        // is enough to light the keys; it is not attached to a window here.
        IPlugView* view = instance.controller->createView(Vst::ViewType::kEditor);
        ASSERT_NE(view, nullptr);
        // The colours arrive some time after the call, so the test polls for up to ten seconds
        // until all 128 keys go from -1 to 16.
        EXPECT_TRUE(Korvane::TestSupport::WaitFor([&] { return host.KeyColours() == std::vector<int>(128, 16); },
                                                  std::chrono::milliseconds(10000)));
        view->release();
        EXPECT_EQ(instance.Terminate(), kResultOk);
        EXPECT_EQ(host.refs.load(), 1u) << "terminate lets the host's interface go";
    }
    // Destroying the instance after Terminate must not release the host's interface a second time.
    EXPECT_EQ(host.refs.load(), 1u);
}

}  // namespace
