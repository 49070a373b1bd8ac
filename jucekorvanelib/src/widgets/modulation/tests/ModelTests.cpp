// The slot and matrix models: the parameter layouts, which slots are free,
// what assignments write, cell ids and sidechains, hidden destinations and
// the source switches.
#include "QuickEditTestSupport.h"

#include "WidgetTestSupport.h"
#include "jucekorvanelib/widgets/sliders/views/SoftKnob.h"

namespace QuickEditTest {
namespace {

class SlotModelTest : public QuickEditFixture
{
protected:
    // nb-dest 2, nb-src 3, src-limit 2: sources 10..12 activations, the
    // first slots' amounts 20 and 22, sources 30 and 32, activations 40 and
    // 42; the second slots follow each by one.
    void AddSlotParams()
    {
        const std::vector<std::string> sources{"none", "S0", "S1", "S2"};
        // What the editors' knobs are bound to before they are placed.
        store.Add(900, "Amount_0", 0.5f);
        store.Add(901, "ScAmount_0", 0.5f);
        for (int i = 0; i < 3; ++i)
            store.Add(10 + i, "SrcOn" + std::to_string(i), 1.0f);
        for (int k = 0; k < 2; ++k)
            for (int j = 0; j < 2; ++j) {
                const std::string n = std::to_string(k) + "_" + std::to_string(j);
                store.Add(20 + 2 * k + j, "Amt" + n, 0.5f);
                store.Add(30 + 2 * k + j, "Src" + n, 0.0f, sources);
                store.Add(40 + 2 * k + j, "On" + n, 1.0f);
            }
    }
    static std::string Params(bool activation, bool extra = false)
    {
        std::string xml;
        if (activation)
            for (int i = 0; i < 3; ++i)
                xml += "<multiple_params param=\"SrcOn" + std::to_string(i) + "\" title=\"src" + std::to_string(i) +
                       "-activated\"/>";
        for (int k = 0; k < 2; ++k) {
            const std::string d = "dest" + std::to_string(k);
            const std::string n = std::to_string(k) + "_0";
            xml += "<multiple_params param=\"Amt" + n + "\" title=\"" + d + "-amount-first\"/>";
            xml += "<multiple_params param=\"Src" + n + "\" title=\"" + d + "-src-first\"/>";
            if (activation)
                xml += "<multiple_params param=\"On" + n + "\" title=\"" + d + "-activated-first\"/>";
        }
        if (extra)
            xml += "<multiple_params param=\"SrcOn0\" title=\"src0-activated\"/>";
        return xml;
    }
    bool BuildSlots(const std::string& params, int knobs = 2, bool sidechains = false)
    {
        return Build("<modulation_drag_dest title=\"Dest0\" source-editor-name=\"SlotSrc\" x=\"100\" y=\"300\" "
                     "w=\"60\" h=\"60\"><softknob type=\"modulation\" title=\"Knob0\" x=\"0\" y=\"0\" w=\"60\" "
                     "h=\"60\"><multiple_params param=\"SrcOn0\" title=\"main\"/><multiple_params param=\"Amt0_0\" "
                     "title=\"mod-amount\"/></softknob></modulation_drag_dest>"
                     "<modulation_drag_source title=\"S2\" source-index=\"2\" x=\"0\" y=\"0\" w=\"20\" h=\"20\"/>"
                     "<source-editor-with-slots title=\"SlotSrc\" nb-src=\"3\" nb-dest=\"2\" src-limit=\"2\" "
                     "src-colors=\"ffff0000,ff00ff00,ff0000ff\" x=\"0\" y=\"0\" w=\"300\" h=\"200\">" +
                     params + SourceEditorChildren("SlotSrc", knobs, sidechains) + "</source-editor-with-slots>" +
                     "<destination-editor-with-slots title=\"SlotDest\" nb-src=\"3\" nb-dest=\"2\" src-limit=\"2\" "
                     "dest-names=\"Cutoff,Reso\" x=\"0\" y=\"0\" w=\"200\" h=\"100\">" +
                     params +
                     "<smartcomponent title=\"SlotDest Dest 1 Container\" x=\"0\" y=\"0\" w=\"200\" h=\"30\">"
                     "<label title=\"SlotDest Dest 1 Text\" x=\"0\" y=\"0\" w=\"80\" h=\"30\"/>"
                     "<softbar title=\"SlotDest Dest 1 Amount\" param=\"Amt0_0\" x=\"80\" y=\"0\" w=\"120\" h=\"30\"/>"
                     "</smartcomponent></destination-editor-with-slots>");
    }
    void SetSlot(int k, int j, int sourcePlusOne, float amount)
    {
        store.Set(30 + 2 * k + j, static_cast<float>(sourcePlusOne) / 3.0f);
        store.Set(20 + 2 * k + j, amount);
    }
};

// Nine declared parameters: the activation layout, and the controller adds
// the amount, source and bypass of slot 1 of destination 0, then of
// destination 1, each one past its first slot's id. Four: the plain layout.
TEST_F(SlotModelTest, TheDeclaredCountChoosesTheLayout)
{
    AddSlotParams();
    ASSERT_TRUE(BuildSlots(Params(true))) << Error();
    auto* editor = As<SourceEditorWithSlots>("SlotSrc");
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->IsActivationLayout());
    EXPECT_EQ(editor->GetOrderedIds(),
              (std::vector<int>{10, 11, 12, 20, 30, 40, 22, 32, 42, 21, 31, 41, 23, 33, 43}));
    auto* dests = As<DestinationEditorWithSlots>("SlotDest");
    EXPECT_EQ(dests->GetSourceSwitchParam(2), 12u);

    NewBuilder();
    ASSERT_TRUE(BuildSlots(Params(false))) << Error();
    editor = As<SourceEditorWithSlots>("SlotSrc");
    EXPECT_FALSE(editor->IsActivationLayout());
    EXPECT_EQ(editor->GetOrderedIds(), (std::vector<int>{20, 30, 22, 32, 21, 31, 23, 33}));
    EXPECT_EQ(As<DestinationEditorWithSlots>("SlotDest")->GetSourceSwitchParam(0), 0xffffffffu);

    NewBuilder();
    EXPECT_FALSE(BuildSlots(Params(false, true)));
    EXPECT_NE(Error().find("[ModulationSlotsParamController] Must declare 4 or  9 param ids"), std::string::npos)
        << Error();
}

// Assigning source 0 of 3 writes 1/3 to the first free slot's selector and
// 0.625 to its amount; a slot whose amount is exactly 0.5 is free even with
// a source set; removing restores 0.5 and no source.
TEST_F(SlotModelTest, AssignmentsUseTheFirstFreeSlot)
{
    AddSlotParams();
    ASSERT_TRUE(BuildSlots(Params(true))) << Error();
    auto* editor = As<SourceEditorWithSlots>("SlotSrc");
    SetSlot(1, 0, 2, 0.5f);  // source 1, amount at the centre: free
    EXPECT_TRUE(editor->ListModulations(1).empty());
    store.mWrites.clear();
    const auto [id, ok] = editor->AssignTemporarily(0, 1);
    ASSERT_TRUE(ok);
    EXPECT_EQ(id, 22u);
    EXPECT_EQ(store.mWrites, (std::vector<std::pair<int, float>>{{32, 1.0f / 3.0f}, {22, 0.625f}}));
    const std::vector<ModulationEntry> listed = editor->ListModulations(1);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].sourceIndex, 0);
    EXPECT_EQ(listed[0].amountParamId, 22u);

    const auto [second, secondOk] = editor->AssignTemporarily(2, 1);
    ASSERT_TRUE(secondOk);
    EXPECT_EQ(second, 23u);
    EXPECT_EQ(store.Value(33), 1.0f);
    EXPECT_FALSE(editor->AssignTemporarily(1, 1).second);

    editor->RemoveTemporaryAssignment(22);
    EXPECT_EQ(store.Value(22), 0.5f);
    EXPECT_EQ(store.Value(32), 0.0f);

    // The destination editor lists where source 2 goes, with the slot's switch.
    auto* dests = As<DestinationEditorWithSlots>("SlotDest");
    const std::vector<DestinationEntry> reached = dests->ListDestinations(2);
    ASSERT_EQ(reached.size(), 1u);
    EXPECT_EQ(reached[0].destinationIndex, 1u);
    EXPECT_EQ(reached[0].amountParamId, 23u);
    EXPECT_EQ(reached[0].switchParamId, 43u);
    EXPECT_EQ(reached[0].text, "Reso");
}

// With every slot of the destination taken the drag writes nothing; the
// editor still shows the modulations there when its knob lists match.
TEST_F(SlotModelTest, NoFreeSlotAssignsNothingAndStillShowsTheEditor)
{
    AddSlotParams();
    SetSlot(0, 0, 1, 0.7f);
    SetSlot(0, 1, 2, 0.3f);
    ASSERT_TRUE(BuildSlots(Params(true), 2, true)) << Error();
    auto* editor = As<SourceEditorWithSlots>("SlotSrc");
    auto* source = As<ModulationDragSource>("S2");
    store.mWrites.clear();
    As<ModulationDragDestComponent>("Dest0")->itemDragEnter(DragOf(*source));
    EXPECT_TRUE(store.mWrites.empty());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->GetDisplayEntries().size(), 2u);
}

// "GetSourceSwitchParam" beyond the sources: logged, no parameter.
TEST_F(SlotModelTest, TheSourceSwitchOfASourceBeyondTheSourcesIsNone)
{
    AddSlotParams();
    ASSERT_TRUE(BuildSlots(Params(true))) << Error();
    auto* dests = As<DestinationEditorWithSlots>("SlotDest");
    WidgetTest::LogCapture log({"gui"});
    EXPECT_EQ(dests->GetSourceSwitchParam(3), 0xffffffffu);
    EXPECT_EQ(dests->GetSourceSwitchParam(200), 0xffffffffu);
    EXPECT_EQ(log.Count("source switch asked for source index"), 2);
}

class MatrixModelTest : public QuickEditFixture
{
protected:
    // nb-src 8, nb-dest 10, the amounts from 100, sidechain selectors from
    // 300 (none + 8 sources), their amounts from 400, activations from 500,
    // the per-source switches from 700.
    bool BuildMatrix(const std::string& destExtra = {})
    {
        std::vector<std::string> sources{"none"};
        for (int s = 0; s < 8; ++s)
            sources.push_back("S" + std::to_string(s));
        store.AddBlock(100, 80, "Amount", 0.5f);
        store.AddBlock(300, 80, "Sidechain", 0.0f, sources);
        store.AddBlock(400, 80, "ScAmount", 0.5f);
        store.AddBlock(500, 80, "ScActive", 0.0f);
        store.AddBlock(700, 8, "SrcOn", 1.0f);
        return Build(R"(<source-editor-with-matrix title="MSrc" nb-src="8" nb-dest="10"
                          src-colors="ff000001,ff000002,ff000003,ff000004,ff000005,ff000006,ff000007,ff000008"
                          x="0" y="0" w="200" h="200">
                          <multiple_params param="Amount_0" title="first-amount"/>
                          <multiple_params param="Sidechain_0" title="first-sidechain"/>
                          <multiple_params param="ScAmount_0" title="first-sidechain-amount"/>
                          <multiple_params param="ScActive_0" title="first-sidechain-activated"/>
                        </source-editor-with-matrix>
                        <destination-editor-with-matrix title="MDest" nb-src="8" nb-dest="10"
                          dest-names="D0,D1,D2,D3,D4,D5,D6,D7,D8,D9" x="0" y="0" w="200" h="100" )" +
                     destExtra + R"(>
                          <multiple_params param="Amount_0" title="first-amount"/>
                          <multiple_params param="SrcOn_0" title="first-source-activated"/>
                          <smartcomponent title="MDest Dest 1 Container" x="0" y="0" w="200" h="30">
                            <label title="MDest Dest 1 Text" x="0" y="0" w="80" h="30"/>
                            <softbar title="MDest Dest 1 Amount" param="Amount_0" x="80" y="0" w="120" h="30"/>
                          </smartcomponent>
                        </destination-editor-with-matrix>)");
    }
};

// The amount of source 3 on destination 2 is 100 + 3 + 8 x 2; source 8 and
// destination 10 are outside, logged on "param", -1.
TEST_F(MatrixModelTest, CellIdsAndCellsOutside)
{
    ASSERT_TRUE(BuildMatrix()) << Error();
    auto* dest = As<DestinationEditorWithMatrix>("MDest");
    ASSERT_NE(dest, nullptr);
    WidgetTest::LogCapture log({"param"});
    const struct {
        uint32_t s, d;
        int id;
    } cases[] = {{3, 2, 119}, {0, 0, 100}, {7, 9, 179}, {8, 2, -1}, {3, 10, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(dest->GetCellParamId(100, c.s, c.d), c.id) << c.s << "," << c.d;
    EXPECT_EQ(log.Count("ModulationMatrixParamController: out of range src index."), 1);
    EXPECT_EQ(log.Count("ModulationMatrixParamController: out of range dest index."), 1);
    EXPECT_EQ(dest->GetCellParamId(-1, 3, 2), -1);
}

// Sidechain source 2 of 8 dropped on a modulation: 0.375 to the selector,
// 0.75 to its amount, 1.0 to its activation; a sidechain whose amount is
// back at 0.5 is released (selector 0).
TEST_F(MatrixModelTest, SidechainAssignmentWritesTheSelectorAmountAndActivation)
{
    ASSERT_TRUE(BuildMatrix()) << Error();
    auto* editor = As<SourceEditorWithMatrix>("MSrc");
    store.Set(100 + 1 + 8 * 4, 0.8f);
    store.mWrites.clear();
    const auto [id, ok] = editor->AssignSidechainTemporarily(1, 4, 2, {});
    ASSERT_TRUE(ok);
    const int cell = 1 + 8 * 4;
    EXPECT_EQ(id, static_cast<uint32_t>(300 + cell));
    EXPECT_EQ(store.Value(300 + cell), 0.375f);
    EXPECT_EQ(store.Value(400 + cell), 0.75f);
    EXPECT_EQ(store.Value(500 + cell), 1.0f);
    const std::vector<ModulationEntry> listed = editor->ListModulations(4);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_TRUE(listed[0].hasSidechain);
    EXPECT_EQ(listed[0].sidechainSourceIndex, 2);

    store.Set(400 + cell, 0.5f);
    editor->ReleaseSidechain(1, 4, {});
    EXPECT_EQ(store.Value(300 + cell), 0.0f);
    // A dragged sidechain source beyond the sources writes nothing.
    store.mWrites.clear();
    EXPECT_FALSE(editor->AssignSidechainTemporarily(1, 4, 8, {}).second);
    EXPECT_TRUE(store.mWrites.empty());
}

// "HideDest" takes a destination out of the lists until it is shown again;
// an index outside the destinations is logged and changes nothing.
TEST_F(MatrixModelTest, HideDestHidesAndRefusesIndexesOutside)
{
    ASSERT_TRUE(BuildMatrix(R"(allow-hiding-dests="1")")) << Error();
    auto* dest = As<DestinationEditorWithMatrix>("MDest");
    store.Set(100 + 5 + 8 * 3, 0.7f);
    store.Set(100 + 5 + 8 * 6, 0.7f);
    const auto listed = [&] {
        std::vector<uint32_t> out;
        for (const DestinationEntry& e : dest->ListDestinations(5))
            out.push_back(e.destinationIndex);
        return out;
    };
    EXPECT_EQ(listed(), (std::vector<uint32_t>{3, 6}));
    EXPECT_TRUE(dest->Invoke<void(int, int)>("HideDest", 3, 1));
    EXPECT_EQ(listed(), std::vector<uint32_t>{6});
    WidgetTest::LogCapture log({"gui"});
    for (int outside : {10, 11, -1, 1000})
        EXPECT_TRUE(dest->Invoke<void(int, int)>("HideDest", outside, 1));
    EXPECT_EQ(log.Count("HideDest destination"), 4);
    EXPECT_EQ(listed(), std::vector<uint32_t>{6});
    EXPECT_TRUE(dest->Invoke<void(int, int)>("HideDest", 3, 0));
    EXPECT_EQ(listed(), (std::vector<uint32_t>{3, 6}));
}

// One switch per source: beyond them, logged and none.
TEST_F(MatrixModelTest, TheSourceSwitchOfASourceBeyondTheSourcesIsNone)
{
    ASSERT_TRUE(BuildMatrix()) << Error();
    auto* dest = As<DestinationEditorWithMatrix>("MDest");
    EXPECT_EQ(dest->GetSourceSwitchParam(7), 707u);
    WidgetTest::LogCapture log({"gui"});
    EXPECT_EQ(dest->GetSourceSwitchParam(8), 0xffffffffu);
    EXPECT_EQ(log.Count("source switch asked for source index 8 out of range"), 1);
}

TEST_F(MatrixModelTest, ASidechainSourceWithoutItsAmountFailsTheBuild)
{
    store.AddBlock(100, 80, "Amount", 0.5f);
    store.AddBlock(300, 80, "Sidechain", 0.0f);
    EXPECT_FALSE(Build(R"(<destination-editor-with-matrix title="MDest" nb-src="8" nb-dest="1" dest-names="D0"
                            x="0" y="0" w="10" h="10">
                            <multiple_params param="Amount_0" title="first-amount"/>
                            <multiple_params param="Sidechain_0" title="first-sidechain"/>
                          </destination-editor-with-matrix>)"));
    EXPECT_NE(Error().find("ModulationMatrixParamController : Sidechain amount and source must be used together"),
              std::string::npos)
        << Error();
}

}  // namespace
}  // namespace QuickEditTest

namespace QuickEditTest {
namespace {

// While "current-mod-src" or "current-mod-dest" is above 0 the source editor
// stays hidden; at 0 again it shows beside its destination.
TEST_F(QuickEditFixture, TheCurrentModulationSelectorsSuppressTheSourceEditor)
{
    AddMatrixParams();
    store.Add(800, "CurSrc", 0.0f, {"none", "S0", "S1", "S2", "S3"});
    store.Add(801, "CurDest", 0.0f, {"none", "D0", "D1", "D2", "D3", "D4", "D5"});
    store.Set(Cell(kAmount, 1, 2), 0.8f);
    std::string page = MatrixPage();
    const std::string first = R"(<multiple_params param="Amount_0" title="first-amount"/>)";
    page.replace(page.find(first), first.size(),
                 first + R"(<multiple_params param="CurSrc" title="current-mod-src"/>)"
                         R"(<multiple_params param="CurDest" title="current-mod-dest"/>)");
    ASSERT_TRUE(Build(page)) << Error();
    auto* editor = As<SourceEditorWithMatrix>("SrcEd");
    auto* dest = As<ModulationDragDestComponent>("Dest2");
    // Its destinations: the values of "current-mod-dest" less its "none".
    EXPECT_EQ(editor->SourceEditorBase::mNbDest, 6u);
    dest->OnGroupEnter(MouseAt(*dest, 5, 5));
    Advance(50, {editor});
    ASSERT_TRUE(editor->isVisible());
    store.Set(801, 0.5f);
    EXPECT_TRUE(editor->mSuppressed);
    EXPECT_FALSE(editor->isVisible());
    dest->OnGroupEnter(MouseAt(*dest, 5, 5));
    Advance(50, {editor});
    EXPECT_FALSE(editor->isVisible());
    store.Set(801, 0.0f);
    dest->OnGroupEnter(MouseAt(*dest, 5, 5));
    Advance(50, {editor});
    EXPECT_TRUE(editor->isVisible());
}

}  // namespace
}  // namespace QuickEditTest
