// What a host sees of the module before any instance exists: its exports,
// its factory, the two classes and the compatibility text.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "PluginTestSupport.h"

namespace {

using namespace Steinberg;
using testhost::RawModule;

class PluginModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        testhost::UseTempProgramData();
        bundle = plugintests::RealBundle();
        ASSERT_FALSE(bundle.empty()) << "no bundle in " << QV_TEST_BUNDLE_DIR;
        module = std::make_unique<RawModule>(bundle);
        ASSERT_TRUE(module->Loaded()) << module->Error();
    }

    std::string bundle;
    std::unique_ptr<RawModule> module;
};

// The file hosts load and the plug-in proper beside it: nothing else of
// either can bind to another module's names, or another module to theirs.
TEST_F(PluginModule, ExportsOnlyTheVst3AndVst2EntryPoints)
{
    const std::string folder = module->ModulePath().substr(0, module->ModulePath().rfind('/') + 1);
    for (const std::string& file : {module->ModulePath(), folder + "Quirvel V.impl"}) {
        SCOPED_TRACE(file);
        const std::string command = "nm -D --defined-only '" + file + "'";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::set<std::string> exported;
        char line[1024];
        while (std::fgets(line, sizeof(line), pipe) != nullptr) {
            char type = 0;
            char name[900] = {};
            // "<address> <type> <name>"
            if (std::sscanf(line, "%*s %c %899s", &type, name) == 2 && type != 'A')
                exported.insert(name);
        }
        ASSERT_EQ(pclose(pipe), 0);
        EXPECT_EQ(exported,
                  (std::set<std::string>{"GetPluginFactory", "ModuleEntry", "ModuleExit", "VSTPluginMain", "main"}));
    }
}

// The OpenGL widgets load their shader programs by name from the resources:
// every program of the source tree is in the bundle, as written.
TEST_F(PluginModule, TheBundleCarriesTheShaderPrograms)
{
    namespace fs = std::filesystem;
    const fs::path source(QV_SHADER_SOURCES);
    const fs::path installed = fs::path(bundle) / "Contents" / "Resources" / "shaders";
    auto text = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    int programs = 0;
    for (const auto& entry : fs::recursive_directory_iterator(source)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".glsl")
            continue;
        const fs::path relative = fs::relative(entry.path(), source);
        SCOPED_TRACE(relative.string());
        ASSERT_TRUE(fs::exists(installed / relative));
        EXPECT_EQ(text(installed / relative), text(entry.path()));
        programs += entry.path().filename() == "fragment.glsl" ? 1 : 0;
    }
    EXPECT_GT(programs, 0);
    EXPECT_TRUE(fs::exists(installed / "common" / "Default" / "fragment.glsl"));
}

TEST_F(PluginModule, FactoryIsOneObjectWithTheMakersInformation)
{
    IPluginFactory* again = module->CallGetPluginFactory();
    EXPECT_EQ(again, module->factory);
    if (again != nullptr)
        again->release();

    const PFactoryInfo info = module->FactoryInfo();
    EXPECT_STREQ(info.vendor, "Korvane");
    EXPECT_EQ(info.flags, 16);
    EXPECT_EQ(std::string(info.email).rfind("mailto:", 0), 0u) << info.email;
}

TEST_F(PluginModule, ListsTheInstrumentThenTheCompatibilityClass)
{
    const auto classes = module->Classes();
    ASSERT_EQ(classes.size(), 2u);
    struct Expected {
        const std::uint8_t* cid;
        const char* category;
    };
    const Expected expected[] = {{plugintests::InstrumentCid(), "Audio Module Class"},
                                 {plugintests::CompatibilityCid(), "Plugin Compatibility Class"}};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto& c = classes[i];
        EXPECT_EQ(c.cid, std::vector<std::uint8_t>(expected[i].cid, expected[i].cid + 16));
        EXPECT_EQ(c.category, expected[i].category);
        EXPECT_EQ(c.name, "Quirvel V");
        EXPECT_EQ(c.cardinality, PClassInfo::kManyInstances);
        ASSERT_TRUE(c.hasInfo2);
        EXPECT_EQ(c.classFlags, 0u);
        EXPECT_EQ(c.subCategories, "Instrument|Synth");
        EXPECT_EQ(c.vendor, "");
        EXPECT_EQ(c.version, "5.0.0.6875");
        EXPECT_EQ(c.sdkVersion, "VST 3.7.5");
    }
}

// A host asks for the compatibility interface with the id the SDK's class-id
// macro makes of the four published words on its platform.
TEST_F(PluginModule, CompatibilityClassAnswersTheSdkInterfaceId)
{
    const TUID published = INLINE_UID(0x4AFD4B6A, 0x35D7C240, 0xA5C31414, 0xFB7D15E6);
    const auto classes = module->Classes();
    ASSERT_EQ(classes.size(), 2u);
    EXPECT_EQ(classes[1].category, "Plugin Compatibility Class");
    EXPECT_EQ(classes[1].cid, std::vector<std::uint8_t>(published, published + sizeof(TUID)));

    auto* compat = static_cast<IPluginCompatibility*>(module->Create(classes[1].cid.data(), published));
    ASSERT_NE(compat, nullptr) << "no compatibility instance for the SDK's interface id";
    void* again = nullptr;
    ASSERT_EQ(compat->queryInterface(published, &again), kResultOk);
    EXPECT_EQ(again, compat);
    static_cast<FUnknown*>(again)->release();
    testhost::MemoryStream stream;
    EXPECT_EQ(compat->getCompatibilityJSON(&stream), kResultOk);
    EXPECT_FALSE(stream.Text().empty());
    compat->release();
}

TEST_F(PluginModule, CompatibilityTextMapsTheFormerIdToTheInstrument)
{
    auto* compat = static_cast<IPluginCompatibility*>(
        module->Create(plugintests::CompatibilityCid(), IPluginCompatibility::iid));
    ASSERT_NE(compat, nullptr);
    testhost::MemoryStream stream;
    EXPECT_EQ(compat->getCompatibilityJSON(&stream), kResultOk);
    // New: the instrument's class id as the factory lists it, in the text
    // form the SDK's FUID gives it on this platform; Old: "565354", the VST2
    // id 'QrVx' and "quirvel v" in hex, the text that makes the VST2
    // plug-in's class id.
    const auto classes = module->Classes();
    ASSERT_FALSE(classes.empty());
    char8 instrument[33] = {};
    FUID::fromTUID(reinterpret_cast<const char*>(classes[0].cid.data())).toString(instrument);
    FUID former;
    ASSERT_TRUE(former.fromString("565354517256787175697276656C2076"));
    char8 formerText[33] = {};
    former.toString(formerText);
    EXPECT_EQ(stream.Text(), std::string("[{\"New\": \"") + instrument + "\",\"Old\": [\"" + formerText + "\"],},]");
#if !COM_COMPATIBLE
    // Outside Windows FUID prints the 16 bytes in memory order.
    EXPECT_EQ(stream.Text(),
              "[{\"New\": \"76726F4B564153495172765650726F63\","
              "\"Old\": [\"565354517256787175697276656C2076\"],},]");
#endif

    void* other = nullptr;
    EXPECT_EQ(compat->queryInterface(Vst::IComponent::iid, &other), kNoInterface);
    EXPECT_EQ(other, nullptr);
    FUnknown* unknown = nullptr;
    ASSERT_EQ(compat->queryInterface(FUnknown::iid, reinterpret_cast<void**>(&unknown)), kResultOk);
    unknown->release();
    compat->release();
}

TEST_F(PluginModule, CompatibilityReportsAMissingOrFailingStream)
{
    auto* compat = static_cast<IPluginCompatibility*>(
        module->Create(plugintests::CompatibilityCid(), IPluginCompatibility::iid));
    ASSERT_NE(compat, nullptr);
    EXPECT_EQ(compat->getCompatibilityJSON(nullptr), kResultFalse);
    testhost::MemoryStream failing;
    failing.failWrites = true;
    EXPECT_EQ(compat->getCompatibilityJSON(&failing), kResultFalse);
    EXPECT_EQ(failing.writeCalls, 1);
    compat->release();
}

TEST_F(PluginModule, UnknownClassIsNotCreated)
{
    const auto bogus = testhost::ClassIdBytes("NotAClassOfOurs!");
    EXPECT_EQ(module->Create(bogus.data(), Vst::IComponent::iid), nullptr);
}

}  // namespace
