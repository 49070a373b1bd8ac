/*
 * Builds pages of widgets from XML over an in-memory parameter store, on a clock that moves only
 * when a test says so. A test fills the store first, then has Build write the page to a temporary
 * folder and run the builder on it; the builder's overrides send parameter names and controllers
 * to that store. Widgets are then fetched by title, driven with simulated mouse events and
 * Advance, and judged by their state or by the writes the store recorded. The builder works on a
 * raw pointer to the root and a reference to the store, which sets the order of creation and
 * teardown.
 */
#include "QuickEditTestSupport.h"

#include "basictools/Resources.h"

namespace QuickEditTest {

// Keeps only a reference to the store, so the store must outlive the builder.
QuickEditBuilder::QuickEditBuilder(IGuiMacroStore* macros, SmartComponent* root, ParamStore& store)
    : TestBuilder(macros, root, 0), mStore(store)
{
}

IParameterController* QuickEditBuilder::CreateParameterController(int id, SmartComponent* c, IViewControlled* view)
{
    return mStore.CreateParameterController(id, c, view);
}

// The store that made a controller also moves it, so a knob declared on Amount_0 (id 100) can come
// to drive source 1 on destination 2, id 100 + 1 + 4 x 2 = 109.
void QuickEditBuilder::RebindParameterController(IParameterController* controller, int id)
{
    mStore.RebindParameterController(controller, id);
}

// The store answers -1 for an unknown name; the flag turns that into "not found", while id 0 still
// counts as found.
std::pair<int32_t, bool> QuickEditBuilder::FindParamId(const std::string& name)
{
    const int id = mStore.IdOf(name);
    return {id, id != -1};
}

// The toolkit comes before the first component, and the root before the builder that receives its
// raw pointer.
void QuickEditFixture::SetUp()
{
    WidgetTest::EnsureToolkit();
    clock = std::make_unique<ActionTest::ManualClock>();
    folder = std::make_unique<BuilderTest::TempFolder>();
    Korvane::Resources::GetInstance().AddNewResourcesPath(folder->Path());
    mainPath = folder->Path("main_gui.xml");
    root = std::make_unique<SmartComponent>("root");
    root->setSize(1000, 600);
    builder = std::make_unique<QuickEditBuilder>(&macros, root.get(), store);
}

// The builder goes before the root it points to, and the clock last, after the components timed on
// it. The folder and the store go with the fixture itself.
void QuickEditFixture::TearDown()
{
    builder.reset();
    root.reset();
    clock.reset();
}

// The old builder must go first, since replacing the root destroys the component it points to.
// Store, macros and clock are kept, so a test that loops over cases resets the parameters itself.
void QuickEditFixture::NewBuilder()
{
    builder.reset();
    root = std::make_unique<SmartComponent>("root");
    root->setSize(1000, 600);
    builder = std::make_unique<QuickEditBuilder>(&macros, root.get(), store);
}

// BuildUI takes a path, so the page is written first, over that of any earlier call. The text is
// inserted unescaped and must be well-formed XML.
bool QuickEditFixture::Build(const std::string& components)
{
    folder->Write("main_gui.xml",
                  BuilderTest::Placed("<rootnode><components x=\"0\" y=\"0\" w=\"1000\" h=\"600\">" + components +
                                      "</components></rootnode>"));
    return builder->BuildUI(mainPath, "", "", false, nullptr);
}

// An unknown name gives null, which As passes on; As also gives null for a component of another
// type.
SmartComponent* QuickEditFixture::Comp(const std::string& name) const
{
    const auto& components = builder->GetShared().mComponents;
    const auto it = components.find(name);
    return it == components.end() ? nullptr : it->second;
}

// The clock jumps once and then each listed component is polled once, in list order. Nothing is
// polled at the moments in between, so a test that cares about a boundary splits the step, as in
// 49 and 1. Components left out of the list are not polled here.
void QuickEditFixture::Advance(int ms, std::initializer_list<Timed> components)
{
    clock->Advance(ms);
    for (const Timed& c : components)
        c.Poll();
}

void QuickEditFixture::AddMatrixParams()
{
    // "none" comes first, so source s is entry s + 1 of five and its normalized value is (s + 1) /
    // 4: 1.0 selects S3, and the default 0.0 selects none.
    const std::vector<std::string> sources{"none", "S0", "S1", "S2", "S3"};
    // Each matrix block holds 4 x 6 = 24 ids, here 100 to 123, well short of the next family at
    // 200. The default 0.5 is the middle of the -1 to 1 mapping, a zero amount, so a destination
    // shows only the modulations a test sets.
    store.AddBlock(kAmount, kSrcs * kDests, "Amount", 0.5f);
    store.AddBlock(kActivated, kSrcs * kDests, "Active", 1.0f);
    store.AddBlock(kSidechain, kSrcs * kDests, "Sidechain", 0.0f, sources);
    store.AddBlock(kSidechainAmount, kSrcs * kDests, "ScAmount", 0.5f);
    store.AddBlock(kSidechainActivated, kSrcs * kDests, "ScActive", 0.0f);
    store.AddBlock(kKnob, kDests, "Knob", 0.3f);
    store.AddBlock(kSourceSwitch, kSrcs, "SrcOn", 1.0f);
}

// Every knob starts at (0, 0) on the first cell, because the editor places the knobs and binds
// them to the modulations it displays. Titles count from 1.
std::string QuickEditFixture::SourceEditorChildren(const std::string& name, int knobs, bool sidechains)
{
    std::string xml = "<smartcomponent title=\"" + name +
                      " Background\" x=\"0\" y=\"0\" w=\"300\" h=\"200\" bg-color=\"ff202020\">";
    for (int n = 1; n <= knobs; ++n) {
        const std::string k = std::to_string(n);
        // With this mapping a stored 0.8 means an amount of 0.6, and 0.2 means -0.6.
        xml += "<softknob title=\"" + name + " Amount " + k + "\" param=\"Amount_0\" x=\"0\" y=\"0\" w=\"60\" h=\"60\" bg-color=\"ff404040\" "
               "mapping-min=\"-1\" mapping-max=\"1\"/>";
        if (sidechains)
            xml += "<softknob title=\"" + name + " Sidechain " + k +
                   "\" param=\"ScAmount_0\" x=\"0\" y=\"0\" w=\"30\" h=\"30\" bg-color=\"ff404040\"/>";
    }
    return xml + "</smartcomponent>";
}

// Only makes the text; the names in it resolve once AddMatrixParams has filled the store. The
// extra text lands inside the source editor's start tag, so an attribute already written there
// must be cut from the page before it is given again.
std::string QuickEditFixture::MatrixPage(const std::string& sourceEditorExtra, const std::string& children)
{
    std::string xml = "<draggable_modulation_container title=\"Container\" x=\"0\" y=\"0\" w=\"1000\" h=\"600\">";
    for (int s = 0; s < kSrcs; ++s)
        xml += "<modulation_drag_source title=\"Src" + std::to_string(s) + "\" source-index=\"" + std::to_string(s) +
               "\" destination-editor-name=\"DestEd\" x=\"" + std::to_string(20 + 60 * s) +
               "\" y=\"20\" w=\"50\" h=\"20\"/>";
    // The knob's mod-amount is the first of its destination's four cells: destination 2 gets
    // Amount_8, id 108.
    for (int d = 0; d < kDests; ++d) {
        const std::string i = std::to_string(d);
        xml += "<modulation_drag_dest title=\"Dest" + i + "\" dest-index=\"" + i +
               "\" source-editor-name=\"SrcEd\" x=\"" + std::to_string(20 + 100 * d) +
               "\" y=\"300\" w=\"60\" h=\"60\"><softknob type=\"modulation\" title=\"Knob" + i +
               "\" x=\"0\" y=\"0\" w=\"60\" h=\"60\"><multiple_params param=\"Knob_" + i +
               "\" title=\"main\"/><multiple_params param=\"Amount_" + std::to_string(kSrcs * d) +
               "\" title=\"mod-amount\"/></softknob></modulation_drag_dest>";
    }
    xml += "</draggable_modulation_container>";
    // The counts are written out and must agree with kSrcs and kDests, as must the colours, one
    // for each source. The first-... parameters name cell 0 of each block.
    xml += "<source-editor-with-matrix title=\"SrcEd\" nb-src=\"4\" nb-dest=\"6\" src-limit=\"5\" "
           "src-colors=\"ffff0000,ff00ff00,ff0000ff,ffffff00\" src-tooltips=\"LFO 1,LFO 2,Envelope,Velocity\" "
           "knob-size=\"60\" sidechain-knob-size=\"30\" space-between-knobs=\"4\" margin=\"10\" bg-margin=\"5\" "
           "fade-in-ms=\"50\" fade-out-ms=\"50\" x=\"0\" y=\"0\" w=\"300\" h=\"200\" " +
           sourceEditorExtra + ">" +
           "<multiple_params param=\"Amount_0\" title=\"first-amount\"/>"
           "<multiple_params param=\"Active_0\" title=\"first-activated\"/>"
           "<multiple_params param=\"Sidechain_0\" title=\"first-sidechain\"/>"
           "<multiple_params param=\"ScAmount_0\" title=\"first-sidechain-amount\"/>"
           "<multiple_params param=\"ScActive_0\" title=\"first-sidechain-activated\"/>" +
           (children.empty() ? SourceEditorChildren("SrcEd", 5, true) : children) + "</source-editor-with-matrix>";
    xml += "<destination-editor-with-matrix title=\"DestEd\" nb-src=\"4\" nb-dest=\"6\" "
           "dest-names=\"Cutoff,Reso,Drive,Pan,Level,Pitch\" source-editor-name=\"SrcEd\" allow-hiding-dests=\"1\" "
           "x=\"0\" y=\"0\" w=\"200\" h=\"90\" bg-color=\"ff202020\">"
           "<multiple_params param=\"Amount_0\" title=\"first-amount\"/>"
           "<multiple_params param=\"Active_0\" title=\"first-activated\"/>"
           "<multiple_params param=\"SrcOn_0\" title=\"first-source-activated\"/>";
    // Three rows of 30 fill the editor's height of 90, though there are six destinations.
    for (int r = 1; r <= 3; ++r) {
        const std::string p = "DestEd Dest " + std::to_string(r);
        xml += "<smartcomponent title=\"" + p + " Container\" x=\"0\" y=\"" + std::to_string(30 * (r - 1)) +
               "\" w=\"200\" h=\"30\"><label title=\"" + p +
               " Text\" x=\"4\" y=\"0\" w=\"76\" h=\"30\" text-color=\"ffe0e0e0\" fontsize=\"14\"/>"
               "<softbar title=\"" + p +
               " Amount\" param=\"Amount_0\" x=\"80\" y=\"8\" w=\"112\" h=\"14\" horizontal=\"1\" bg-color=\"ff404040\" "
               "fg-color=\"ff00c1fa\"/>"
               "</smartcomponent>";
    }
    return xml + "</destination-editor-with-matrix>";
}

// Repeated values are kept, and a parameter never written gives an empty list.
std::vector<float> QuickEditFixture::WritesOf(int id) const
{
    std::vector<float> out;
    for (const auto& [written, value] : store.mWrites)
        if (written == id)
            out.push_back(value);
    return out;
}

// The position is relative to the component and may lie outside it.
juce::MouseEvent MouseAt(juce::Component& c, int x, int y, juce::ModifierKeys mods)
{
    return MakeSimulatedMouseEvent(
        {static_cast<float>(x), static_cast<float>(y), &c, static_cast<float>(x), static_cast<float>(y),
         mods.getRawFlags()});
}

// JUCE holds the source as a weak reference, and takes the point as relative to the drop target.
juce::DragAndDropTarget::SourceDetails DragOf(juce::Component& source, juce::Point<int> at)
{
    return juce::DragAndDropTarget::SourceDetails(juce::var(juce::String()), &source, at);
}

}  // namespace QuickEditTest
