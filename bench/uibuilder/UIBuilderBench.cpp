// The time to build an editor of about 500 components from its GUI
// description: 24 rows of 19 styled labels made by loops, 20 images decoded
// (the image caches are emptied before every build), two skins; and the
// rebuild after a skin change (a new builder and root, as the editor does).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/graphics/ALookAndFeel.h"
#include "jucekorvanelib/graphics/KorvaneImageManager.h"

namespace {

using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;
namespace fs = std::filesystem;

// Keeps text macros in a map that outlives the builders. The fixture owns one store and hands it
// to each new UIBuilder, so a skin name stored between two builds reaches the second one. Number
// macros are not kept: setting one does nothing, and asking for one answers false.
class Macros : public IGuiMacroStore
{
public:
    // On a miss `out` is left as it was, and the false tells the caller that nothing is stored
    // under the name.
    bool GetStringMacro(const std::string& name, std::string& out, uint32_t) override
    {
        auto it = texts.find(name);
        if (it == texts.end())
            return false;
        out = it->second;
        return true;
    }
    bool GetDoubleMacro(const std::string&, double&, uint32_t) override { return false; }
    void SetStringMacro(const std::string& name, const std::string& value, bool, uint32_t) override
    {
        texts[name] = value;
    }
    void SetDoubleMacro(const std::string&, double, bool, uint32_t) override {}
    std::map<std::string, std::string> texts;
};

// The loops give 24 rows, 24 x 19 = 456 labels and 20 images, 500 components together. The last
// row ends at y = 23 * 22 + 20 = 526, above the images at 600. The image paths must match the
// files the fixture writes for each skin. The text starts right after the parenthesis because an
// XML declaration may have nothing before it.
const char* const kGui = R"(<?xml version="1.0" encoding="UTF-8"?>
<rootnode syntax_version="2">
  <constants>
    <string name="__SKIN__" value="Dark"/>
    <double name="CELL_W" value="45"/>
  </constants>
  <resolutions>
    <r name="50%" w="500" h="400"/><r name="100%" w="1000" h="800"/>
  </resolutions>
  <predefined-styles>
    <predefined-style title="cell" w="40" h="20" bg-color="FF202020" border="1" border-color="FF808080"/>
    <predefined-style title="cellb:cell" bg-color="FF303030" text-color="FFFFFFFF"/>
    <for src="S" from="1" to="8"><predefined-style title="txt${S}" fontsize="${S} + 10"/></for>
  </predefined-styles>
  <components x="0" y="0" w="1000" h="800">
    <for src="I" from="0" to="23">
      <smartcomponent title="row${I}" x="0" y="${I} * 22" w="1000" h="20">
        <for src="J" from="0" to="18">
          <label title="c${I}_${J}" predefined-style="cellb" x="${J} * CELL_W" y="0" text="${I}.${J}"/>
        </for>
      </smartcomponent>
    </for>
    <for src="K" from="1" to="20">
      <smartcomponent title="img${K}" x="${K} * 45" y="600" w="40" h="40" bg-image="images/${__SKIN__}/img${K}.png"/>
    </for>
  </components>
</rootnode>
)";

// Writes the description, the skin files and the images to disk once, then builds from them as
// often as asked.
struct Fixture
{
    Fixture()
    {
        folder = fs::temp_directory_path() / "qv_uibuilder_bench";
        fs::remove_all(folder);
        fs::create_directories(folder / "gui_xml" / "skins");
        std::ofstream(folder / "main_gui.xml") << kGui;
        for (const char* skin : {"Dark", "Light"}) {
            std::ofstream(folder / "gui_xml" / "skins" / (std::string(skin) + ".xml")) << "<rootnode syntax_version=\"2\"/>";
            fs::create_directories(folder / "images" / skin);
            for (int k = 1; k <= 20; ++k) {
                juce::Image image(juce::Image::ARGB, 64, 64, true);
                juce::Graphics g(image);
                // Each k gives its own opaque colour, and no channel overflows into the next: k =
                // 20 gives FFC8DCF0.
                g.fillAll(juce::Colour(static_cast<juce::uint32>(0xFF000000u + static_cast<unsigned>(k) * 0x0A0B0Cu)));
                g.drawEllipse(4.0f, 4.0f, 56.0f, 56.0f, 3.0f);
                // Real PNG data, so that a build has to decode it.
                juce::MemoryOutputStream png;
                juce::PNGImageFormat().writeImageToStream(image, png);
                const fs::path path = folder / "images" / skin / ("img" + std::to_string(k) + ".png");
                std::ofstream(path, std::ios::binary).write(static_cast<const char*>(png.getData()),
                                                            static_cast<std::streamsize>(png.getDataSize()));
            }
        }
        // Lets the relative image paths of the description, such as images/Dark/img1.png, be found
        // in this folder.
        Korvane::Resources::GetInstance().AddNewResourcesPath(folder.string());
    }
    ~Fixture() { fs::remove_all(folder); }
    // One build into a new root with a new builder; answers the component count.
    std::size_t Build()
    {
        // Without this, later builds would find the images of earlier ones in the cache and skip
        // the decoding.
        KorvaneImageManager::GetInstance().ClearImageCaches();
        // Created before the builder, which holds a plain pointer to it, so the root is destroyed
        // last. Both are destroyed before Build returns, so the caller's timing includes taking
        // the components down.
        auto root = std::make_unique<SmartComponent>("root");
        root->setSize(1000, 800);
        UIBuilder builder(&macros, root.get(), 0);
        // A failed build throws, so it cannot pass for a very fast one.
        if (!builder.BuildUI((folder / "main_gui.xml").string(), "", "", false, nullptr))
            throw std::runtime_error(builder.GetLastError());
        // The last image of the loop serves as the sample: if the pictures had not been found, the
        // time would lack their decoding.
        auto image = builder.GetShared().mComponents.find("img20");
        if (image == builder.GetShared().mComponents.end() || !image->second->HasImage("bg-image"))
            throw std::runtime_error("the images were not loaded");
        return builder.GetShared().mComponents.size();
    }
    fs::path folder;
    Macros macros;
};

void BM_BuildEditor(benchmark::State& state)
{
    // The files are written before the loop starts, outside the measured time.
    Fixture fixture;
    std::size_t count = 0;
    for (auto _ : state)
        count = fixture.Build();
    // The count of the last build; every pass builds the same description.
    state.counters["components"] = static_cast<double>(count);
}
BENCHMARK(BM_BuildEditor)->Unit(benchmark::kMillisecond);

void BM_RebuildAfterSkinChange(benchmark::State& state)
{
    Fixture fixture;
    bool light = false;
    for (auto _ : state) {
        // The skin change stores the macro; the rebuild reads it again.
        state.PauseTiming();
        // Starts with Light and then alternates, so each rebuild uses the other skin than the one
        // before and loads the other image folder.
        light = !light;
        fixture.macros.texts["__SKIN__"] = light ? "Light" : "Dark";
        state.ResumeTiming();
        fixture.Build();
    }
}
BENCHMARK(BM_RebuildAfterSkinChange)->Unit(benchmark::kMillisecond);

}  // namespace

