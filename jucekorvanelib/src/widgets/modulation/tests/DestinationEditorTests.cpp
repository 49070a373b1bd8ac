// The destination editor: groups of the description, its rows, the
// amounts' hover shown on the destination through the linked source editor,
// and the destination indexes outside the destinations.
#include "QuickEditTestSupport.h"

#include "WidgetTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/widgets/sliders/features/WithModulationDisplay.h"
#include "jucekorvanelib/widgets/sliders/views/SoftBar.h"
#include "testsupport/Artefacts.h"

namespace QuickEditTest {
namespace {

// A destination editor whose list is the test's.
class ListedDestinations : public DestinationEditorBase
{
public:
    using DestinationEditorBase::DestinationEditorBase;
    // The source argument is ignored: whichever source the editor asks about, it gets `listed`.
    // The tests therefore fill `listed` after Build and before ShowBesideOwner, which is when the
    // list is read.
    std::vector<DestinationEntry> ListDestinations(uint8_t) override { return listed; }
    uint32_t GetSourceSwitchParam(uint8_t) override { return 0xffffffffu; }
    std::vector<DestinationEntry> listed;
};

class DestinationEditorTest : public QuickEditFixture
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because the registration below goes through `builder`.
        QuickEditFixture::SetUp();
        AddMatrixParams();
        // The element name must be registered before Build meets it in the XML. The registration
        // belongs to this builder, so a test that calls NewBuilder has to repeat it.
        builder->GetElementRegistry().Register("listed-destinations", [](const ElementRequest& r) -> SmartComponent* {
            return new ListedDestinations(r.title, r.node, r.builder.GetShared());
        });
    }
    // Wraps `content` in an editor titled "L" with destinations named N0, N1 and so on, followed
    // by three rows. The names are generated from `nbDest`, so their number agrees with nb-dest,
    // which the editor insists on when it is built.
    static std::string Listed(const std::string& content, int nbDest = 8)
    {
        std::string names;
        for (int i = 0; i < nbDest; ++i)
            names += (i > 0 ? "," : "") + std::string("N") + std::to_string(i);
        std::string xml = "<listed-destinations title=\"L\" nb-src=\"4\" nb-dest=\"" + std::to_string(nbDest) +
                          "\" dest-names=\"" + names + "\" x=\"0\" y=\"0\" w=\"200\" h=\"100\">" + content;
        // Rows are numbered from 1 in the titles but from 0 in GetRows(), and sit at y 0, 30 and
        // 60. The "L Dest n" prefix repeats the editor's title, which is how the row parts are
        // named. All three amounts start on Amount_0; showing the editor binds the rows in use to
        // their entries' parameters.
        for (int r = 1; r <= 3; ++r) {
            const std::string p = "L Dest " + std::to_string(r);
            xml += "<smartcomponent title=\"" + p + " Container\" x=\"0\" y=\"" + std::to_string(30 * (r - 1)) +
                   "\" w=\"200\" h=\"30\"><label title=\"" + p + " Text\" x=\"0\" y=\"0\" w=\"80\" h=\"30\"/>"
                   "<softbar title=\"" + p + " Amount\" param=\"Amount_0\" x=\"80\" y=\"0\" w=\"120\" h=\"30\"/>"
                   "</smartcomponent>";
        }
        return xml + "</listed-destinations>";
    }
};

// Group ids count up from 0 unless given, and continue after a given one: A is 0, B is 1, C asks
// for 7, so D becomes 8. Ranges include both ends, so B's 3 to 6 covers four destinations.
TEST_F(DestinationEditorTest, GroupsTakeIdsAndRangesFromTheDescription)
{
    ASSERT_TRUE(Build(Listed(R"(<content>
            <dest-group name="A" dests="0,1"/>
            <dest-group name="B" dest-from="3" dest-to="6"/>
            <dest-group id="7" name="C" dest-from="3" dest-to="3" dest-from2="5" dest-to2="6"/>
            <dest-group name="D" dest-from="1" dest-to="2" dest-from2="4" dest-to2="5" parent="0"/>
          </content>)")))
        << Error();
    auto* editor = As<ListedDestinations>("L");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetListenerName(), "L_Listener");
    EXPECT_EQ(editor->GetGroupNames(), (std::map<uint8_t, std::string>{{0, "A"}, {1, "B"}, {7, "C"}, {8, "D"}}));
    // C (7) claims 3, 5 and 6, which B already holds, and appears under none of them. D (8) names
    // a parent, so it joins 4 and 5 beside B and brings its parent 0 along; at 1 and 2 that parent
    // is already there through A. Destination 7 is in no group and has no key.
    const std::map<uint32_t, std::set<uint8_t>> expected{
        {0, {0}}, {1, {0, 8}}, {2, {8, 0}}, {3, {1}}, {4, {1, 8, 0}}, {5, {1, 8, 0}}, {6, {1}}};
    EXPECT_EQ(editor->GetGroupsOfDestinations(), expected);
}

// Destination indexes outside the destinations: refused in a group of the
// description; logged and left out when a list brings them.
TEST_F(DestinationEditorTest, DestinationIndexesOutsideTheDestinations)
{
    // With nb-dest 8 the valid indexes are 0 to 7. The first group breaks this in a plain list
    // (8), the second at the end of a range (9), and either one makes the whole build fail.
    for (const char* group : {R"(<dest-group dests="2,8"/>)", R"(<dest-group dest-from="5" dest-to="9"/>)"}) {
        SCOPED_TRACE(group);
        NewBuilder();
        builder->GetElementRegistry().Register("listed-destinations", [](const ElementRequest& r) -> SmartComponent* {
            return new ListedDestinations(r.title, r.node, r.builder.GetShared());
        });
        EXPECT_FALSE(Build(Listed(std::string("<content>") + group + "</content>")));
        EXPECT_NE(Error().find("out of range (nb-dest 8)"), std::string::npos) << Error();
    }

    NewBuilder();
    builder->GetElementRegistry().Register("listed-destinations", [](const ElementRequest& r) -> SmartComponent* {
        return new ListedDestinations(r.title, r.node, r.builder.GetShared());
    });
    ASSERT_TRUE(Build(Listed(""))) << Error();
    auto* editor = As<ListedDestinations>("L");
    // The bad index 8 stands between two good ones, so the checks below can tell a skipped entry
    // from a list cut short at the error.
    editor->listed = {{static_cast<uint32_t>(Cell(kAmount, 0, 1)), 0xffffffffu, 1, "N1", 0xffffffffu, 0xffffffffu},
                      {static_cast<uint32_t>(Cell(kAmount, 0, 2)), 0xffffffffu, 8, "far", 0xffffffffu, 0xffffffffu},
                      {static_cast<uint32_t>(Cell(kAmount, 0, 3)), 0xffffffffu, 3, "N3", 0xffffffffu, 0xffffffffu}};
    std::vector<std::pair<int, int>> edited;
    SignalOf<void(int, int)>(*editor, "DestIsEdited")->connect([&](int on, int d) { edited.emplace_back(on, d); });
    // The capture and the signal connection must both exist before the show, since the message and
    // the signals come out during it.
    WidgetTest::LogCapture log({"gui"});
    editor->ShowBesideOwner();
    EXPECT_EQ(log.Count("destination index 8 out of range (8 destinations)"), 1);
    // The remaining entries close up: destination 3 moves from third in the list to the second
    // row, and the third row is hidden. DestIsEdited fires with 1 for destinations 1 and 3 and
    // stays silent for 8.
    ASSERT_EQ(editor->GetCurrentEntries().size(), 2u);
    EXPECT_EQ(editor->GetCurrentEntries()[1].destinationIndex, 3u);
    EXPECT_EQ(edited, (std::vector<std::pair<int, int>>{{1, 1}, {1, 3}}));
    EXPECT_TRUE(editor->GetRows()[1].container->isVisible());
    EXPECT_FALSE(editor->GetRows()[2].container->isVisible());
    // The row's amount must follow its entry, not its position in the original list, or the second
    // row would edit the refused destination's amount.
    EXPECT_EQ(editor->GetRows()[1].amount->GetParamIdFromIdx(std::size_t{0}), Cell(kAmount, 0, 3));
}

TEST_F(DestinationEditorTest, RowsBeyondTheEntriesAndNamesFromTheSlot)
{
    ASSERT_TRUE(Build(Listed(""))) << Error();
    auto* editor = As<ListedDestinations>("L");
    // Destinations 0 to 4 are all in range, so it is the number of rows that cuts the five entries
    // to three.
    for (uint32_t d = 0; d < 5; ++d)
        editor->listed.push_back({static_cast<uint32_t>(Cell(kAmount, 0, static_cast<int>(d))), 0xffffffffu, d, "D", 0xffffffffu, 0xffffffffu});
    editor->ShowBesideOwner();
    EXPECT_EQ(editor->GetCurrentEntries().size(), 3u);
    WidgetTest::LogCapture log({"gui"});
    // Index 8 is one past the last name. The slot is still found and called, so Invoke answers
    // true; the refusal shows only in the log and in the last name staying "N7".
    EXPECT_TRUE(editor->Invoke<void(const std::string&, int)>("SetDestName", std::string("Cutoff"), 8));
    EXPECT_EQ(log.Count("[DestinationEditorBase] Slot SetDestNameused with an invalid index 8"), 1);
    EXPECT_EQ(editor->mDestNames[7], "N7");
    // With nothing to list, ShowBesideOwner leaves the editor hidden.
    editor->listed.clear();
    editor->ShowBesideOwner();
    EXPECT_FALSE(editor->isVisible());
}

// Hovering an amount of the matrix page's destination editor shows that
// modulation on the destination's knob, in the source's colour.
TEST_F(DestinationEditorTest, HoveringAnAmountShowsItOnTheDestination)
{
    // Source 2 gets amounts for destinations 1 and 4 only, so the editor lists two entries and the
    // second row stands for destination 4. Row and destination numbers differ on purpose of the
    // checks below: a mix-up of the two would show.
    store.Set(Cell(kAmount, 2, 1), 0.8f);
    store.Set(Cell(kAmount, 2, 4), 0.3f);
    ASSERT_TRUE(Build(MatrixPage())) << Error();
    auto* editor = As<DestinationEditorWithMatrix>("DestEd");
    auto* source = As<ModulationDragSource>("Src2");
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(source, nullptr);
    // Entering the source starts the pop-up's delay; the editor is visible only once mFadeInMs has
    // been advanced.
    source->mouseEnter(MouseAt(*source, 5, 5));
    source->OnGroupEnter(MouseAt(*source, 5, 5));
    Advance(editor->mFadeInMs, {editor});
    ASSERT_TRUE(editor->isVisible());
    ASSERT_EQ(editor->GetCurrentEntries().size(), 2u);
    EXPECT_EQ(editor->GetCurrentEntries()[1].text, "Level");
    // Below the source.
    EXPECT_EQ(editor->getY(), source->getBottom());
    Korvane::TestSupport::PaintAndSave(*editor, "widgets/destination-editor-two-rows.png");

    auto* dest = As<ModulationDragDestComponent>("Dest4");
    WithModulationDisplay* display = dest->GetModulationSliders()[0];
    SoftBar* amount = editor->GetRows()[1].amount;
    std::vector<std::pair<int, int>> hovered;
    SignalOf<void(int, int)>(*editor, "AmountIsHovered")->connect([&](int on, int d) { hovered.emplace_back(on, d); });
    // Assign mode is cleared first, so that finding it on afterwards can only come from the hover.
    display->SetAssignMode(false);
    editor->onSmartComponentMouseEnter(amount, MouseAt(*amount, 3, 3));
    // The signal carries the destination index 4, not the row index 1.
    EXPECT_EQ(hovered, (std::vector<std::pair<int, int>>{{1, 4}}));
    EXPECT_TRUE(display->mAssignMode);
    // The display holds an index into its slider's own parameters, so it is resolved to a
    // parameter id before being compared with the cell of source 2 and destination 4.
    EXPECT_EQ(display->GetSlider()->GetParamIdFromIdx(display->mAmountParamIdx), Cell(kAmount, 2, 4));
    EXPECT_EQ(display->mModColor, juce::Colour(0xff0000ffu));
    editor->onSmartComponentMouseExit(amount, MouseAt(*amount, 3, 3));
    EXPECT_FALSE(display->mAssignMode);
}

TEST_F(DestinationEditorTest, DescriptionErrors)
{
    // The cases are, in order: two names for three destinations, a row container without its text
    // and amount, no dest-names at all, and no nb-src. A missing name list gets a different
    // message from a short one.
    const struct {
        std::string xml;
        const char* message;
    } cases[] = {
        {R"(<listed-destinations title="L" nb-src="4" nb-dest="3" dest-names="a,b" x="0" y="0" w="9" h="9"/>)",
         "[DestinationEditorBase] dest-names: Must declare 3 destination names. Only 2 destination names are declared"},
        {R"(<listed-destinations title="L" nb-src="4" nb-dest="2" dest-names="a,b" x="0" y="0" w="9" h="9">
              <smartcomponent title="L Dest 1 Container" x="0" y="0" w="9" h="9"/></listed-destinations>)",
         "[DestinationEditorBase] must define a Text component and an Amount Slider"},
        {R"(<listed-destinations title="L" nb-src="4" nb-dest="2" x="0" y="0" w="9" h="9"/>)",
         "[DestinationEditorBase] wrong number of destination names defined 0 (param) vs 2 (gui attribute)"},
        {R"(<listed-destinations title="L" nb-dest="2" dest-names="a,b" x="0" y="0" w="9" h="9"/>)",
         "Attribute (nb-src) required not defined"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        NewBuilder();
        builder->GetElementRegistry().Register("listed-destinations", [](const ElementRequest& r) -> SmartComponent* {
            return new ListedDestinations(r.title, r.node, r.builder.GetShared());
        });
        EXPECT_FALSE(Build(c.xml));
        // The expected text is searched for within the error, so anything the builder adds around
        // it does not matter.
        EXPECT_NE(Error().find(c.message), std::string::npos) << Error();
    }
}

}  // namespace
}  // namespace QuickEditTest

namespace QuickEditTest {
namespace {

// A row's sidechain amount is hidden while its sidechain selector is at its
// first value ("none"); at sidechain source c it shows in that source's
// colour.
TEST_F(DestinationEditorTest, TheSidechainAmountFollowsTheSidechainSource)
{
    store.Set(Cell(kAmount, 2, 1), 0.8f);
    std::string page = MatrixPage();
    const std::string first = R"(<multiple_params param="SrcOn_0" title="first-source-activated"/>)";
    // The page is patched by exact text. If MatrixPage no longer contains the string, find gives
    // npos and replace throws std::out_of_range, so the two must be kept in step.
    page.replace(page.find(first), first.size(),
                 first + R"(<multiple_params param="Sidechain_0" title="first-sidechain"/>)"
                         R"(<multiple_params param="ScAmount_0" title="first-sidechain-amount"/>)");
    const std::string row = R"(<label title="DestEd Dest 1 Text")";
    // The selector and its amount go in just ahead of the first row's label, titled with that
    // row's prefix.
    page.replace(page.find(row), row.size(),
                 R"(<paramtext title="DestEd Dest 1 Sidechain Source" param="Sidechain_0" x="0" y="20" w="40" h="10"/>)"
                 R"(<softbar title="DestEd Dest 1 Sidechain Amount" param="ScAmount_0" horizontal="1" x="80" y="24" )"
                 R"(w="112" h="4"/>)" +
                     row);
    ASSERT_TRUE(Build(page)) << Error();
    auto* editor = As<DestinationEditorWithMatrix>("DestEd");
    auto* source = As<ModulationDragSource>("Src2");
    source->mouseEnter(MouseAt(*source, 5, 5));
    source->OnGroupEnter(MouseAt(*source, 5, 5));
    Advance(editor->mFadeInMs, {editor});
    ASSERT_TRUE(editor->isVisible());
    const DestinationEditorBase::Row& r = editor->GetRows()[0];
    ASSERT_NE(r.sidechainSource, nullptr);
    ASSERT_NE(r.sidechainAmount, nullptr);
    // Both controls are described with cell 0 parameters; showing the row must move them to the
    // cell of source 2 and destination 1.
    EXPECT_EQ(dynamic_cast<IViewControlled*>(r.sidechainSource)->GetParamIdFromIdx(std::size_t{0}),
              Cell(kSidechain, 2, 1));
    EXPECT_EQ(r.sidechainAmount->GetParamIdFromIdx(std::size_t{0}), Cell(kSidechainAmount, 2, 1));
    EXPECT_FALSE(r.sidechainAmount->isVisible());

    // Sidechain source 2 of 4: the selector's fourth value of five.
    store.Set(Cell(kSidechain, 2, 1), 0.75f);
    // The double-click comes after the store is changed, so the handler finds the new sidechain
    // source when it updates the amount.
    editor->onSmartComponentDoubleClicked(r.sidechainSource, MouseAt(*r.sidechainSource, 1, 1));
    EXPECT_TRUE(r.sidechainAmount->isVisible());
    EXPECT_EQ(r.sidechainAmount->GetCurrentDrawable().GetForeground().GetColour(), juce::Colour(0xff0000ffu));
}

}  // namespace
}  // namespace QuickEditTest

namespace QuickEditTest {
namespace {

TEST_F(DestinationEditorTest, LinkedEditorsServeTheSameSources)
{
    std::string page = MatrixPage();
    const std::string link = R"(source-editor-name="SrcEd" allow-hiding-dests="1")";
    // The attribute is added only to the tag that carries the link, so the destination editor has
    // subsystem set while the source editor it names does not, and the build is refused.
    page.replace(page.find(link), link.size(), link + R"( subsystem="1")");
    EXPECT_FALSE(Build(page));
    EXPECT_NE(Error().find("[DestinationEditorBase] both editors should use the attribute subsystem, or neither of them"),
              std::string::npos)
        << Error();
}

}  // namespace
}  // namespace QuickEditTest
