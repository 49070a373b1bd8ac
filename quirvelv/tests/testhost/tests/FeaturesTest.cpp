// The product's feature switches as an installed bundle carries them:
// "features.xml" in the "Shared" folder beside the bundle's resources, read
// by the first instance of the process, decides the description's
// "feature(...)" conditions. Each copy of the bundle runs in a host process of
// its own.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "PluginTestSupport.h"

using namespace Steinberg;
namespace fs = std::filesystem;

namespace {

constexpr const char* kProbeTitle = "Feature Probe";

// A copy of the stub bundle whose description holds one host parameter that
// exists only while the feature "QvProbe" is enabled, with `features` as its
// features file (none when empty).
std::string ProbeBundle(const std::string& tag, const std::string& features)
{
    const std::string bundle = testhost::CopyBundle(plugintests::StubBundle(), testhost::MakeTempFolder(tag));
    const fs::path description = fs::path(bundle) / "Contents" / "Resources" / "Quirvel V.xml";
    std::string text;
    {
        std::ifstream in(description, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::string vst = "<vst>\n";
    const size_t at = text.find(vst);
    if (at == std::string::npos)
        return {};
    text.insert(at + vst.size(), std::string("    <if constant=\"feature(QvProbe)\"><param name=\"Feature_Probe\" "
                                             "display_name=\"") +
                                     kProbeTitle + "\" transmittedtoprocessor=\"0\"/></if>\n");
    std::ofstream(description, std::ios::binary | std::ios::trunc) << text;
    if (!features.empty()) {
        fs::create_directories(fs::path(bundle) / "Contents" / "Shared");
        std::ofstream(fs::path(bundle) / "Contents" / "Shared" / "features.xml") << features;
    }
    return bundle;
}

// Whether the started instance shows the probe parameter to the host.
bool HasProbe(testhost::RawInstance& instance)
{
    const int32 count = instance.controller->getParameterCount();
    for (int32 i = 0; i < count; ++i) {
        Vst::ParameterInfo info{};
        if (instance.controller->getParameterInfo(i, info) != kResultOk)
            continue;
        std::string title;
        for (const Vst::TChar* c = info.title; *c != 0; ++c)
            title += static_cast<char>(*c);
        if (title == kProbeTitle)
            return true;
    }
    return false;
}

// In the child: 0 when the instance shows the probe, 1 when it does not.
int ProbeInChild(const std::string& bundle)
{
    testhost::RawModule module(bundle);
    if (!module.Loaded()) {
        std::fprintf(stderr, "module: %s\n", module.Error().c_str());
        return 10;
    }
    testhost::RawInstance instance(module, plugintests::InstrumentCid());
    if (!instance.Created() || !instance.Start()) {
        std::fprintf(stderr, "the instance did not start\n");
        return 11;
    }
    const bool shown = HasProbe(instance);
    instance.Terminate();
    return shown ? 0 : 1;
}

TEST(FeatureSwitches, TheFeaturesFileBesideTheResourcesDecidesTheDescriptionsConditions)
{
    testhost::UseTempProgramData();
    ASSERT_FALSE(plugintests::StubBundle().empty()) << "no stub-engine bundle in " << QV_TEST_STUB_BUNDLE_DIR;
    struct Case {
        const char* name;
        const char* features;
        bool shown;
    };
    const Case cases[] = {
        {"every product", "<?xml version=\"1.0\"?>\n<features><feature name=\"QvProbe\"/></features>", true},
        // The product's short name, in other letter case.
        {"the product's short name",
         "<features><product name=\"quirvel\"><feature name=\"QvProbe\" enable=\"true\"/></product></features>", true},
        {"another product", "<features><product name=\"Quirvel V2\"><feature name=\"QvProbe\"/></product></features>",
         false},
        // The product's entry overrides the general one.
        {"switched off for the product",
         "<features><feature name=\"QvProbe\"/><product name=\"Quirvel V\"><feature name=\"QvProbe\" "
         "enable=\"false\"/></product></features>",
         false},
        {"a malformed file", "<features><feature name=\"QvProbe\"></features>", false},
        {"no file", "", false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bundle = ProbeBundle("features" + std::to_string(index++), c.features);
        ASSERT_FALSE(bundle.empty()) << "the description has no host parameters";
        const int status = plugintests::InHostProcess([&] { return ProbeInChild(bundle); });
        EXPECT_EQ(status, c.shown ? 0 : 1);
    }
}

} // namespace
