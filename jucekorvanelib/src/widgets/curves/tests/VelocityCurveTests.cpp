// The older velocity-curve editor over its 128 feedback parameters, point
// count and point pairs, and the browsable editor's curve files in real
// "Factory" and "User" folders: the menu, loading, saving and deleting.
#include <filesystem>
#include <fstream>
#include <optional>

#include "CurveTestSupport.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/DeclarativeUI/ComponentFactory.h"
#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/dialogs/KorvaneDialog.h"
#include "jucekorvanelib/widgets/curves/BasicCurveEditor.h"
#include "jucekorvanelib/widgets/curves/BrowsableVelocityEditor.h"
#include "jucekorvanelib/widgets/curves/DeprecatedCurveEditors.h"
#include "testsupport/Artefacts.h"

namespace CurveTest {
namespace {

namespace stdfs = std::filesystem;
using Korvane::JuceKorvaneLib::BrowsableVelocityEditor;
using Korvane::JuceKorvaneLib::DeprecatedVelocityCurveEditor;
using Korvane::JuceKorvaneLib::OkCancelDialog;
using Korvane::JuceKorvaneLib::VelocityCurvePopupItem;
using Korvane::JuceKorvaneLib::DeclarativeUI::ScopedMenuRunner;

// Feedback k has the id 100 + k. Point i has its x at 400 + 2 * i and its y one above, up to id
// 463 for the 32 pairs that SetUp registers.
constexpr int kFeedback = 100;  // ids 100..227
constexpr int kCount = 300;
constexpr int kPoints = 400;    // x0 y0 x1 y1 ...

// Shared by the tests of the older editor and of the browsable one. It registers every parameter
// that the XML of EditorXml can name, up to 32 point pairs; a larger number would name parameters
// that do not exist here.
class VelocityFixture : public CurveFixture
{
protected:
    void SetUp() override
    {
        CurveFixture::SetUp();
        // The older editor is made only when this option and the product name below are both set.
        // Tests that want the other editor change these fields before they build.
        legacyVelocityEditor = true;
        productName = Korvane::JuceKorvaneLib::DeclarativeUI::kLegacyProductName;
        for (int k = 0; k < 128; ++k)
            Add(kFeedback + k, "F" + std::to_string(k));
        Param& count = Add(kCount, "N");
        // 33 values are the steps 0 to 32, so n points are the value n / 32: three points are 3 /
        // 32, and 1 stands for all 32 pairs.
        count.nbValues = 33;
        for (int i = 0; i < 64; ++i)
            Add(kPoints + i, "V" + std::to_string(i));
    }
    // The parameter list of 128 feedback ids, the count (when `count` says
    // so) and `pairs` point pairs.
    static std::string ParamList(int feedback, bool count, int pointParams)
    {
        std::string xml;
        for (int k = 0; k < feedback; ++k)
            xml += "<multiple_params param=\"F" + std::to_string(k) + "\"/>";
        if (count)
            xml += "<multiple_params param=\"N\"/>";
        for (int i = 0; i < pointParams; ++i)
            xml += "<multiple_params param=\"V" + std::to_string(i) + "\"/>";
        return xml;
    }
    // Always writes a valid list: 128 feedback ids, the count, then two coordinates for each pair.
    // `extra` follows the height directly, so it must begin with a space.
    std::string EditorXml(const std::string& title, int pairs, const std::string& extra = {}) const
    {
        return "<velocitycurveeditor title=\"" + title + "\" w=\"260\" h=\"140\"" + extra + ">" +
               ParamList(128, true, 2 * pairs) + "</velocitycurveeditor>";
    }
};

using OlderVelocityEditorTest = VelocityFixture;

TEST_F(OlderVelocityEditorTest, FewerThanTheFeedbackAndCountIdsOrAnOddPointListIsRefusedAtBuild)
{
    struct Case
    {
        int feedback;
        bool count;
        int pointParams;
        const char* error;  // null: built
    };
    // A list needs 129 entries before any pair. 127 feedback ids and the count make 128 and are
    // refused, just as 128 ids without a count are. With both present no pairs at all is accepted,
    // while 3 coordinates are refused for leaving half a pair.
    const Case cases[] = {
        {0, false, 0, "at least 129 needed"},
        {127, true, 0, "Wrong number of parameters: 128 given"},
        {128, false, 0, "Wrong number of parameters: 128 given"},
        {128, true, 0, nullptr},
        {128, true, 3, "Wrong number of curve parameters"},
        {128, true, 4, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.feedback) + (c.count ? "+1+" : "+0+") + std::to_string(c.pointParams));
        const bool built = BuildCurves("<velocitycurveeditor title=\"vel\" w=\"200\" h=\"100\">" +
                                       ParamList(c.feedback, c.count, c.pointParams) + "</velocitycurveeditor>");
        if (c.error == nullptr) {
            ASSERT_TRUE(built) << Error();
            auto* editor = As<DeprecatedVelocityCurveEditor>("vel");
            ASSERT_NE(editor, nullptr);
            // Two coordinates make a point, so 4 of them allow two points and an empty list allows
            // none.
            EXPECT_EQ(editor->GetMaxPoints(), static_cast<std::size_t>(c.pointParams / 2));
        } else {
            EXPECT_FALSE(built);
            EXPECT_NE(Error().find(c.error), std::string::npos) << Error();
        }
    }
}

// The older editor needs both the legacy option and the legacy product;
// any other builder makes the point velocity editor of the same element.
TEST_F(OlderVelocityEditorTest, OnlyTheLegacyProductWithItsOptionGetsTheOlderEditor)
{
    const std::string legacy = Korvane::JuceKorvaneLib::DeclarativeUI::kLegacyProductName;
    struct Case
    {
        std::string product;
        bool option;
        bool older;
    };
    // Each of the last two cases takes away one of the two conditions, so neither the option nor
    // the product is enough alone.
    for (const Case& c : {Case{legacy, true, true}, Case{legacy, false, false}, Case{"Quirvel V", true, false}}) {
        SCOPED_TRACE(c.product + (c.option ? " with the option" : " without the option"));
        productName = c.product;
        legacyVelocityEditor = c.option;
        ASSERT_TRUE(BuildCurves(EditorXml("vel", 2))) << Error();
        // Both casts are checked because a null component would satisfy the first one whenever
        // `older` is false; the second then fails.
        EXPECT_EQ(dynamic_cast<DeprecatedVelocityCurveEditor*>(Comp("vel")) != nullptr, c.older);
        EXPECT_EQ(dynamic_cast<Korvane::JuceKorvaneLib::VelocityCurveEditor*>(Comp("vel")) != nullptr, !c.older);
    }
}

// The older instrument's view hosted in a slot keeps the older editor,
// whatever the product and its option; its main editor does not.
TEST_F(OlderVelocityEditorTest, TheOlderInstrumentInASlotGetsTheOlderEditor)
{
    const std::string older = Korvane::JuceKorvaneLib::DeclarativeUI::kLegacySlotInstrumentName;
    struct Case
    {
        uint32_t slot;
        std::string instrument;
        bool older;
    };
    // Slot 0 stands for the main editor. The product and the option are set against the older
    // editor in every case, so only the slot together with the instrument name can bring it about.
    for (const Case& c : {Case{1, older, true}, Case{0, older, false}, Case{2, "Halvern V", false}}) {
        SCOPED_TRACE("slot " + std::to_string(c.slot) + " instrument '" + c.instrument + "'");
        productName = "Quirvel V";
        legacyVelocityEditor = false;
        slotIndex = c.slot;
        instrumentName = c.instrument;
        ASSERT_TRUE(BuildCurves(EditorXml("vel", 2))) << Error();
        EXPECT_EQ(dynamic_cast<DeprecatedVelocityCurveEditor*>(Comp("vel")) != nullptr, c.older);
        EXPECT_EQ(dynamic_cast<Korvane::JuceKorvaneLib::VelocityCurveEditor*>(Comp("vel")) != nullptr, !c.older);
    }
}

TEST_F(OlderVelocityEditorTest, AFedVelocityFadesOverTwentyTicksOfSixtyMilliseconds)
{
    ASSERT_TRUE(BuildCurves(EditorXml("vel", 4))) << Error();
    auto* editor = As<DeprecatedVelocityCurveEditor>("vel");
    ASSERT_NE(editor, nullptr);
    struct Case
    {
        float value;
        bool shown;
    };
    // The refused values come first, while the timer is still off, so that isTimerRunning() can
    // show that they did not start it. The last value is the upper limit 1.0, which still counts,
    // and it leaves the counter at 20 for the steps below.
    for (const Case c : {Case{0.0f, false}, Case{1.5f, false}, Case{-0.2f, false}, Case{1.0f, true}}) {
        P(kFeedback + 10).value = c.value;
        Notify(*editor, kFeedback + 10);
        EXPECT_EQ(editor->GetCounters()[10], c.shown ? 20 : 0) << c.value;
        EXPECT_EQ(editor->isTimerRunning(), c.shown) << c.value;
    }
    // A tick early: nothing; each 60 ms: one step; a late timer catches up.
    clockNs += 59'000'000;
    editor->timerCallback();
    EXPECT_EQ(editor->GetCounters()[10], 20);
    clockNs += 1'000'000;
    editor->timerCallback();
    EXPECT_EQ(editor->GetCounters()[10], 19);
    // Three ticks have passed since the last callback, and one call takes them all: 19 - 3 = 16.
    clockNs += 3 * 60'000'000;
    editor->timerCallback();
    EXPECT_EQ(editor->GetCounters()[10], 16);
    // 16 - 15 leaves 1, the last step at which the timer must still run. The next tick brings the
    // counter to 0 and stops it.
    clockNs += 15 * 60'000'000;
    editor->timerCallback();
    EXPECT_EQ(editor->GetCounters()[10], 1);
    EXPECT_TRUE(editor->isTimerRunning());
    clockNs += 60'000'000;
    editor->timerCallback();
    EXPECT_EQ(editor->GetCounters()[10], 0);
    EXPECT_FALSE(editor->isTimerRunning());
}

TEST_F(OlderVelocityEditorTest, TheCurveFollowsItsParametersAndIsPaintedWithAMarker)
{
    // Three points: the count's step index is 3 of 33 values.
    P(kCount).value = 3.0f / 32.0f;
    const float xy[] = {0.0f, 0.0f, 0.3f, 0.8f, 1.0f, 1.0f};
    for (int i = 0; i < 6; ++i)
        P(kPoints + i).value = xy[i];
    // The count and the coordinates are set before the build, since the editor reads its first
    // points from them. Only 3 of the 8 pairs are in use.
    ASSERT_TRUE(BuildCurves(EditorXml("vel", 8))) << Error();
    auto* editor = As<DeprecatedVelocityCurveEditor>("vel");
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->GetPointCount(), 3u);
    const auto points = editor->GetNormalizedPoints();
    EXPECT_NEAR(points[1].first, 0.3f, 0.01f);
    EXPECT_NEAR(points[1].second, 0.8f, 0.01f);
    // A count of 1 or 0 changes nothing.
    for (float v : {1.0f / 32.0f, 0.0f}) {
        P(kCount).value = v;
        Notify(*editor, kCount);
        EXPECT_EQ(editor->GetPointCount(), 3u);
    }
    // Fed just before the painting and with no clock step between, so the marker is painted at its
    // full life.
    P(kFeedback + 64).value = 0.5f;
    Notify(*editor, kFeedback + 64);
    editor->GetForeground().SetColour(juce::Colour(0xff3fa0ffu));
    editor->repaint();
    const juce::Image image = Korvane::TestSupport::PaintAndSave(*editor, "widgets/velocity_curve_editor_older.png");
    // The marker: a grey column from the curve to the bottom at x = 110 + 20.
    const int markerX = static_cast<int>((260 - 40) * 0.5f) + 20;
    // y = 138 is just above the bottom of the 140 pixel high editor, where the column ends and the
    // curve is far away.
    EXPECT_GT(image.getPixelAt(markerX, 138).getAlpha(), 200);
}

// A new point takes the editor's two point images as they are bound: once
// the images are decoded, adding points (a click, a new point count) reads
// no image file again.
TEST_F(OlderVelocityEditorTest, NewPointsTakeTheEditorsPointImagesWithoutReadingThemAgain)
{
    // Each picture has one plain colour, so a single pixel tells the normal image from the hover
    // image.
    for (const auto& [name, colour] : {std::pair{"vel_point.png", juce::Colours::orange},
                                       std::pair{"vel_point_hover.png", juce::Colours::white}}) {
        juce::Image image(juce::Image::ARGB, 40, 40, true);
        image.clear(image.getBounds(), colour);
        // The stream lives for one turn of the loop. Its destructor flushes the file, so both
        // pictures are complete before the editor is built.
        juce::FileOutputStream out(juce::File(folder->Path(name)));
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
    }
    ASSERT_TRUE(BuildCurves(EditorXml("vel", 8, R"( bg-image="vel_point.png" bg-image-hover="vel_point_hover.png")")))
        << Error();
    auto* editor = As<DeprecatedVelocityCurveEditor>("vel");
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->GetPointCount(), 2u);
    // The first painting decodes the images.
    (void)Korvane::TestSupport::PaintAndSave(*editor, "widgets/velocity_curve_editor_older_points.png");

    // The capture starts after the first painting, so the loads made there are not counted and any
    // load seen from here on comes from the new points.
    BuilderTest::LogCapture log;
    // The click adds a third point and the count of 5 / 32 then raises the number to five, which
    // covers both ways in which points are made.
    editor->mouseDown(Mouse(*editor, 130.0f, 70.0f));
    P(kCount).value = 5.0f / 32.0f;
    Notify(*editor, kCount);
    ASSERT_EQ(editor->GetPointCount(), 5u);
    EXPECT_EQ(log.Count("Load image from file"), 0);
    for (std::size_t i = 0; i < editor->GetPointCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(editor->GetPoint(i)->GetImagePath("bg-image"), editor->GetImagePath("bg-image"));
        EXPECT_EQ(editor->GetPoint(i)->GetImagePath("bg-image-hover"), editor->GetImagePath("bg-image-hover"));
        // The middle of the 40 pixel picture has to be orange. White would mean that the hover
        // image was bound in place of the normal one.
        EXPECT_EQ(editor->GetPoint(i)->GetImage("bg-image").getPixelAt(20, 20), juce::Colours::orange);
    }
}

// ---- the browsable editor and its files ----

class VelocityFilesTest : public VelocityFixture
{
protected:
    void SetUp() override
    {
        VelocityFixture::SetUp();
        // The icon font of the delete mark, then the resources folder beside
        // which the velocity profiles lie.
        Korvane::Resources::GetInstance().AddNewResourcesPath(std::string(QV_TEST_RESOURCES_DIR) + "/");
        // The profiles are looked up next to this folder and not in it: with "res" set here they
        // lie in its sibling "resources".
        Korvane::Resources::GetInstance().SetResourcesFolder(folder->Path("res") + "/");
        rootDir = stdfs::path(folder->Path()) / "resources" / "vel_profiles";
        // Only the root is made. "Factory" and "User" appear when a curve is written, so a test
        // can run without either of them.
        stdfs::create_directories(rootDir);
    }
    void TearDown() override
    {
        // The resources object is shared by the whole process, so the folder from SetUp would
        // otherwise carry over into later tests.
        Korvane::Resources::GetInstance().SetResourcesFolder("");
        VelocityFixture::TearDown();
    }
    void WriteCurve(const std::string& sub, const std::string& name, const std::vector<std::pair<float, float>>& pts)
    {
        // std::to_string writes six decimals, the same form that SaveCurve produces, so 0.25
        // becomes 0.250000.
        std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n";
        for (const auto& [x, y] : pts)
            xml += "\t<velocity-curve-point x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\"/>\n";
        xml += "</rootnode>\n";
        // An output stream makes no folders. Without this line the open would fail and the file
        // would be missing with no error raised.
        stdfs::create_directories(rootDir / sub);
        // The stream is a temporary and closes at the end of the statement, so the curve is
        // complete on disk when the next line of the test runs.
        std::ofstream(rootDir / sub / (name + ".vel")) << xml;
    }
    BrowsableVelocityEditor* Browser(int pairs = 32, const std::string& attributes = "")
    {
        // The browser finds its parts by title: its own title followed by " Editor" and " List
        // Button". Changing "curves" in one place only would break that link.
        const bool built = BuildCurves("<browsablevelocityeditor title=\"curves\" w=\"260\" h=\"200\"" + attributes + ">" +
                                       EditorXml("curves Editor", pairs) +
                                       "<button title=\"curves List Button\" x=\"0\" y=\"160\" w=\"100\" h=\"40\"/>"
                                       "</browsablevelocityeditor>");
        EXPECT_TRUE(built) << Error();
        return built ? As<BrowsableVelocityEditor>("curves") : nullptr;
    }
    // Opens the menu; `pick` answers each showing (recorded as lines "id text").
    void OpenMenu(BrowsableVelocityEditor& b, std::function<int(const juce::PopupMenu&, int)> pick)
    {
        int showing = 0;
        // While the runner exists, menus go to this function instead of the screen, and its result
        // is taken as the chosen id, with 0 for no choice. It is a local, so it covers only menus
        // shown during the click below.
        ScopedMenuRunner runner([&](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
            std::vector<std::string> lines;
            for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
                const juce::PopupMenu::Item& item = it.getItem();
                // Headers and separators are sorted out first, as they have no row. "Save As" is a
                // plain item without a row component and falls through to the last branch.
                if (item.isSectionHeader)
                    lines.push_back("header " + item.text.toStdString());
                else if (item.isSeparator)
                    lines.push_back("separator");
                else if (auto* row = Row(item))
                    lines.push_back(std::to_string(item.itemID) + " " + row->GetComponentName() +
                                    (row->mDeletable ? " (user)" : ""));
                else
                    lines.push_back(std::to_string(item.itemID) + " " + item.text.toStdString());
            }
            // Recorded before `pick` runs, so the lines show the menu as it opened, whatever
            // `pick` then presses. Lists from several OpenMenu calls add up in `menus`.
            menus.push_back(lines);
            // The first showing is number 0. When a choice makes the menu open again within the
            // same click, `pick` gets 1, which lets it answer differently and end the chain.
            return pick(menu, showing++);
        });
        b.onSmartComponentClicked(b.GetChild("curves List Button", false));
    }
    // The row is the first child of the item's custom component. Null means that the item has
    // none, as with headers and "Save As", so callers can use the result as a test.
    static VelocityCurvePopupItem* Row(const juce::PopupMenu::Item& item)
    {
        if (item.customComponent == nullptr || item.customComponent->getNumChildComponents() == 0)
            return nullptr;
        return dynamic_cast<VelocityCurvePopupItem*>(item.customComponent->getChildComponent(0));
    }
    // Presses the row of that id at x = fraction of its width.
    static void PressRow(const juce::PopupMenu& menu, int id, float fraction)
    {
        // An id that is not in the menu, or that belongs to an item without a row, presses
        // nothing. Only the press is sent; the choice itself is still what `pick` returns.
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            if (it.getItem().itemID == id)
                if (auto* row = Row(it.getItem()))
                    row->mouseDown(Mouse(*row, fraction * static_cast<float>(row->getWidth()), 5.0f));
    }
    // Binary mode keeps the line ends as they are on disk, so texts can be compared byte by byte.
    // A file that cannot be opened gives an empty string.
    std::string Text(const stdfs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    stdfs::path rootDir;
    std::vector<std::vector<std::string>> menus;
};

TEST_F(VelocityFilesTest, WithoutAFactoryFolderNoCurveIsListedAndSaveAsIsIdOne)
{
    WriteCurve("User", "mine", {{0, 0}, {1, 1}});
    BrowsableVelocityEditor* b = Browser();
    ASSERT_NE(b, nullptr);
    OpenMenu(*b, [](const juce::PopupMenu&, int) { return 0; });
    ASSERT_EQ(menus.size(), 1u);
    // The user curve exists but is not listed, because the factory folder is missing. "Save As"
    // takes the id after the last curve, which is 1 when there are none.
    EXPECT_EQ(menus[0], (std::vector<std::string>{"header Velocity Curve Presets", "separator", "1 Save As"}));
}

TEST_F(VelocityFilesTest, AFactoryAndAUserCurveOfOneNameEachLoadFromTheirFolder)
{
    WriteCurve("Factory", "soft", {{0, 0}, {0.25f, 0.75f}, {1, 1}});
    WriteCurve("User", "soft", {{0, 0}, {0.5f, 0.1f}, {0.7f, 0.2f}, {1, 1}});
    // Neither of these may be listed: the first has another extension, and the second is a folder
    // although its name ends in ".vel".
    std::ofstream(rootDir / "Factory" / "notes.txt") << "x";
    stdfs::create_directories(rootDir / "Factory" / "sub.vel");
    BrowsableVelocityEditor* b = Browser();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetCurveNames(), (std::vector<std::string>{"soft", "soft"}));
    // The names are equal, so this second list, which runs parallel to the first, is what tells
    // the two curves apart. Factory curves come before user curves.
    EXPECT_EQ(b->GetCurveIsUser(), (std::vector<bool>{false, true}));
    OpenMenu(*b, [](const juce::PopupMenu&, int) { return 1; });
    EXPECT_EQ(menus[0], (std::vector<std::string>{"header Velocity Curve Presets", "1 soft", "2 soft (user)", "separator",
                                                  "3 Save As"}));
    EXPECT_EQ(b->GetCurveEditor()->GetPointCount(), 3u);
    EXPECT_EQ(b->GetCurrentName(), "soft");
    // Menu ids start at 1 and indices at 0, so id 1 is index 0 and id 2 is index 1.
    EXPECT_EQ(b->GetCurrentIndex(), 0);
    EXPECT_FALSE(b->GetCurveEditor()->IsModified());
    OpenMenu(*b, [](const juce::PopupMenu&, int) { return 2; });
    EXPECT_EQ(b->GetCurveEditor()->GetPointCount(), 4u);
    EXPECT_EQ(b->GetCurrentIndex(), 1);
    // The user file has 0.1 as the y of its second point and the factory file 0.75, which proves
    // the folder that was read.
    EXPECT_NEAR(b->GetCurveEditor()->GetNormalizedPoints()[1].second, 0.1f, 0.01f);
}

// Every row takes the browser's hover colour as its hover look; the current
// row shows it lightened at rest.
TEST_F(VelocityFilesTest, RowsTakeTheBrowserHoverColour)
{
    WriteCurve("Factory", "soft", {{0, 0}, {1, 1}});
    WriteCurve("User", "mine", {{0, 0}, {1, 1}});
    BrowsableVelocityEditor* b = Browser(32, " browser-hover-color=\"ff3060c0\"");
    ASSERT_NE(b, nullptr);
    // Loading "soft" makes it the current curve. The rows are built anew for each menu, so the
    // mark can only be seen at the second opening.
    OpenMenu(*b, [](const juce::PopupMenu&, int) { return 1; });
    int rows = 0, current = 0;
    OpenMenu(*b, [&](const juce::PopupMenu& menu, int) {
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            if (auto* row = Row(it.getItem())) {
                ++rows;
                EXPECT_EQ(row->GetHoverDrawable().GetBackground().GetColour(), juce::Colour(0xff3060c0u))
                    << row->GetComponentName();
                // 255 - (255 - c) * 0.8333333 of each channel
                if (row->mIsCurrent) {
                    ++current;
                    // Worked for 3060c0: 48 gives 255 - 207 * 0.8333 = 82.5, 96 gives 122.5 and
                    // 192 gives 202.5. Cut to whole numbers these are 82, 122 and 202, or 527aca.
                    EXPECT_EQ(row->GetBackground().GetColour(), juce::Colour(0xff527acau));
                }
            }
        return 0;
    });
    // The checks in the loop pass unseen if no row is found, so the counts make sure that both
    // rows and exactly one current row were visited.
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(current, 1);
}

TEST_F(VelocityFilesTest, TheDeleteMarkRemovesAUserFileAndReopensTheMenuWithoutIt)
{
    WriteCurve("Factory", "hard", {{0, 0}, {1, 1}});
    WriteCurve("User", "mine", {{0, 0}, {1, 1}});
    BrowsableVelocityEditor* b = Browser();
    ASSERT_NE(b, nullptr);
    OpenMenu(*b, [](const juce::PopupMenu& menu, int showing) {
        // The deletion opens the menu a second time inside the same click. Answering 0 there
        // closes it without a choice.
        if (showing > 0)
            return 0;
        // The right 7 % of the factory row does nothing; of the user row,
        // it asks for the deletion.
        PressRow(menu, 1, 0.98f);
        // 0.98 lies inside the delete mark, which starts at 0.93 of the width. The press marks the
        // row for deletion, and returning its id then deletes the file instead of loading it.
        PressRow(menu, 2, 0.98f);
        return 2;
    });
    EXPECT_FALSE(stdfs::exists(rootDir / "User" / "mine.vel"));
    EXPECT_TRUE(stdfs::exists(rootDir / "Factory" / "hard.vel"));
    ASSERT_EQ(menus.size(), 2u);
    // With the user curve gone "Save As" moves from id 3 to id 2, so the list was read again and
    // not just redrawn.
    EXPECT_EQ(menus[1], (std::vector<std::string>{"header Velocity Curve Presets", "1 hard", "separator", "2 Save As"}));
    EXPECT_EQ(b->GetCurveNames(), (std::vector<std::string>{"hard"}));
}

TEST_F(VelocityFilesTest, OnePointMoreThanTheEditorHoldsIsLoggedAndChangesNothing)
{
    std::vector<std::pair<float, float>> many;
    // The points run from 0 / 32 to 32 / 32, which makes 33, one above the 32 pairs of the editor
    // built below.
    for (int i = 0; i < 33; ++i)
        many.emplace_back(static_cast<float>(i) / 32.0f, 0.5f);
    WriteCurve("Factory", "many", many);
    WriteCurve("Factory", "clamped", {{-0.5f, 2.0f}, {1.0f, 0.0f}});
    BrowsableVelocityEditor* b = Browser(32);
    ASSERT_NE(b, nullptr);
    WidgetTest::LogCapture log({"description"});
    // The arguments are the name, whether it is a user curve, and its index in the list. The index
    // is taken over only when the load succeeds, so here it stays at -1.
    b->LoadProfile("many", false, 0);
    EXPECT_EQ(log.Count("Trying to load too many points"), 1);
    EXPECT_EQ(b->GetCurveEditor()->GetPointCount(), 2u);
    EXPECT_EQ(b->GetCurrentIndex(), -1);
    b->LoadProfile("clamped", false, 1);
    const auto points = b->GetCurveEditor()->GetNormalizedPoints();
    ASSERT_EQ(points.size(), 2u);
    // A coordinate outside 0 to 1 is no reason to refuse a file; it is moved to the nearer limit,
    // -0.5 to 0 and 2.0 to 1.
    EXPECT_FLOAT_EQ(points[0].first, 0.0f);
    EXPECT_FLOAT_EQ(points[0].second, 1.0f);
}

TEST_F(VelocityFilesTest, AnUnreadableCoordinateIsLoggedWithTheConversionsTextAndChangesNothing)
{
    struct Case
    {
        const char* name;
        const char* x;
        const char* y;
        const char* reason;
    };
    // Text without digits cannot be converted at all, while 1e50 is a number but beyond the
    // largest float, about 3.4e38. The bad value stands once in x and once in y, so both are
    // covered.
    const Case cases[] = {
        {"letters", "abc", "0.5", "invalid stof argument"},
        {"empty", "", "0.5", "invalid stof argument"},
        {"huge", "0.5", "1e50", "stof argument out of range"},
    };
    BrowsableVelocityEditor* b = Browser(32);
    ASSERT_NE(b, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stdfs::create_directories(rootDir / "Factory");
        // The files are written after the editor was built, and LoadProfile still finds them,
        // since it goes by folder and name and not by the list. The first point is valid, so the
        // error comes midway through the file.
        std::ofstream(rootDir / "Factory" / (std::string(c.name) + ".vel"))
            << "<rootnode><velocity-curve-point x=\"0\" y=\"0\"/><velocity-curve-point x=\"" << c.x << "\" y=\""
            << c.y << "\"/></rootnode>";
        WidgetTest::LogCapture log({"description"});
        b->LoadProfile(c.name, false, 0);
        const std::string path = (rootDir / "Factory" / (std::string(c.name) + ".vel")).string();
        // The message holds the full path, so the expected one is put together from the same parts
        // as the file above.
        EXPECT_EQ(log.Count("[XML] Error on parse midi config file " + path + " : " + c.reason), 1);
        EXPECT_EQ(b->GetCurveEditor()->GetPointCount(), 2u);
        EXPECT_EQ(b->GetCurrentIndex(), -1);
    }
}

TEST_F(VelocityFilesTest, SavingSoftWritesSoftVelWithSixDecimalsAndReplacesAUserCurveOfThatName)
{
    WriteCurve("User", "soft", {{0, 0}, {0.5f, 0.2f}, {1, 1}});
    // The editor's two points, from its parameters: bottom left, top right.
    P(kPoints + 2).value = 1.0f;
    P(kPoints + 3).value = 1.0f;
    BrowsableVelocityEditor* b = Browser();
    ASSERT_NE(b, nullptr);
    std::string problem;
    ASSERT_TRUE(b->SaveCurve("soft", problem)) << problem;
    const std::string text = Text(rootDir / "User" / "soft.vel");
    const std::string expected = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n"
                                 "\t<velocity-curve-point x=\"0.000000\" y=\"0.000000\"/>\n"
                                 "\t<velocity-curve-point x=\"1.000000\" y=\"1.000000\"/>\n</rootnode>\n";
    EXPECT_EQ(text.substr(0, expected.size()), expected);
    // Line breaks after the closing tag are accepted in any number, but nothing else may follow.
    EXPECT_EQ(text.find_first_not_of('\n', expected.size()), std::string::npos);
    // Nothing is left beside it.
    std::size_t files = 0;
    // The save goes through a second file next to the target. A count of one shows that this file
    // is gone and that the old curve was replaced, not kept under another name.
    for ([[maybe_unused]] const auto& e : stdfs::directory_iterator(rootDir / "User"))
        ++files;
    EXPECT_EQ(files, 1u);
}

TEST_F(VelocityFilesTest, NamesThatLeaveTheFolderOrHoldControlsAreRefusedAndWriteNothing)
{
    BrowsableVelocityEditor* b = Browser();
    ASSERT_NE(b, nullptr);
    // The explicit length of 5 keeps the zero character and the "x" behind it; without it the
    // string would end at "nul" and be a valid name. Both kinds of slash are refused on every
    // platform.
    const std::vector<std::string> names = {"", "../x", "a/b", "a\\b", "..", "tab\there", std::string("nul\0x", 5),
                                            "/abs"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::string problem;
        EXPECT_FALSE(b->SaveCurve(name, problem));
        EXPECT_FALSE(problem.empty());
    }
    // Seen from the user folder "../x" would end up in the root, and "a/b" would need a folder
    // "a". Neither may exist after the refusals.
    EXPECT_FALSE(stdfs::exists(rootDir / "x.vel"));
    EXPECT_FALSE(stdfs::exists(rootDir / "User" / "a"));
    std::string problem;
    // Dots and spaces inside a name are allowed, and ".vel" is added to the whole name instead of
    // replacing what follows the dot. The user folder did not exist until now, so the save makes
    // it.
    EXPECT_TRUE(b->SaveCurve("a.b c", problem)) << problem;
    EXPECT_TRUE(stdfs::exists(rootDir / "User" / "a.b c.vel"));
}

// The blocking folder holds another folder, so a plain remove cannot clear it out of the way. The
// save has to fail before it touches the target, which is then compared byte by byte with its
// earlier text.
TEST_F(VelocityFilesTest, ASaveThatCannotBeWrittenLeavesTheOldFile)
{
    WriteCurve("User", "soft", {{0, 0}, {0.5f, 0.9f}, {1, 1}});
    const std::string before = Text(rootDir / "User" / "soft.vel");
    BrowsableVelocityEditor* b = Browser();
    ASSERT_NE(b, nullptr);
    // The file written beside it cannot be made: a folder holds its name.
    stdfs::create_directories(rootDir / "User" / "soft.vel.saving" / "x");
    WidgetTest::LogCapture log({"midi"});
    std::string problem;
    EXPECT_FALSE(b->SaveCurve("soft", problem));
    EXPECT_EQ(Text(rootDir / "User" / "soft.vel"), before);
    EXPECT_EQ(log.Count("Failed to save midi config pref on file"), 1);
}

TEST_F(VelocityFilesTest, TheSaveDialogProposesNoNameAndStaysOpenForARefusedOne)
{
    BrowsableVelocityEditor* b = Browser();
    ASSERT_NE(b, nullptr);
    // No curve was written, so "Save As" has the id 1.
    OpenMenu(*b, [](const juce::PopupMenu&, int) { return 1; });  // "Save As"
    OkCancelDialog* dialog = b->GetSaveDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->GetWindow(), nullptr);
    juce::TextEditor* field = dialog->GetTextField(0);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getText().toStdString(), "");
    // The dialog's own name rules refuse the separator; the curve's refuse
    // "..", which they let through.
    field->setText("../x");
    // The button handler is called directly. A refused name must leave the window open, so the
    // same dialog and field serve for all three attempts.
    dialog->buttonClicked(dialog->GetButton(OkCancelDialog::kOkButton));
    EXPECT_NE(dialog->GetWindow(), nullptr);
    EXPECT_FALSE(stdfs::exists(rootDir / "x.vel"));
    field->setText("..");
    dialog->buttonClicked(dialog->GetButton(OkCancelDialog::kOkButton));
    EXPECT_NE(dialog->GetWindow(), nullptr);
    // The refusal is shown in the dialog's description, where the user can read the reason and
    // correct the name.
    EXPECT_NE(dialog->GetDescription().getText().toStdString().find("cannot hold"), std::string::npos);
    // The name ".." with ".vel" added would give the file "...vel".
    EXPECT_FALSE(stdfs::exists(rootDir / "User" / "...vel"));
    field->setText("gentle");
    dialog->buttonClicked(dialog->GetButton(OkCancelDialog::kOkButton));
    // The window does not have to be gone when the handler returns, so messages are run until it
    // is.
    EXPECT_TRUE(WidgetTest::PumpUntil([&] { return dialog->GetWindow() == nullptr; }));
    EXPECT_TRUE(stdfs::exists(rootDir / "User" / "gentle.vel"));
}

}  // namespace
}  // namespace CurveTest
