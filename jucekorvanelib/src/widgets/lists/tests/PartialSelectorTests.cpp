// The partial selector built by the real builder over the parameter store:
// item states by the rule of active, on, dim and exclusive partials, clicks
// that make a partial active and write the selection, blinking on the
// driven timer, per-partial colours and a painted row.
#include <array>

#include "ListTestSupport.h"
#include "SliderTestSupport.h"
#include "jucekorvanelib/actions/ComponentFlasher.h"
#include "jucekorvanelib/widgets/lists/PartialSelector.h"

namespace ListTest {
namespace {

using Korvane::JuceKorvaneLib::PartialSelector;

// These repeat the values in the attribute string below, so change both together. All four are
// opaque, which lets the painting test compare a pixel with them exactly.
constexpr uint32_t kDefault = 0xFF202020;
constexpr uint32_t kSelected = 0xFF3070C0;
constexpr uint32_t kActive = 0xFFE0A020;
constexpr uint32_t kHover = 0xFF606060;

const char* const kColours = "partial-default-color=\"0xFF202020\" partial-selected-color=\"0xFF3070C0\" "
                             "partial-active-color=\"0xFFE0A020\" partial-hover-color=\"0xFF606060\"";
// Image files "partials/<n><suffix>.png": normal _n, selected _s, dimmed
// _d, active _a.
const char* const kImages = "partial-img-path=\"partials\" partial-default-img=\"_n\" partial-selected-img=\"_s\" "
                            "partial-disabled-img=\"_d\" partial-active-img=\"_a\"";

// Four partials: "Active" (none + 4 partials, id 500), "On<i>" (501..504),
// "Dim<i>" (505..508), "Excl<i>" (509..512).
class PartialSelectorTest : public ListFixture
{
protected:
    // Active has five entries, so its normalised value is entry / 4 and entry 0 means no partial.
    // The zero-based partial is the entry minus one: 0.5 is entry 2, which is partial 1. The flag
    // ids run in blocks of four, so partial i has its flags at 501 + i, 505 + i and 509 + i.
    void SetUp() override
    {
        ListFixture::SetUp();
        store.Add(500, "Active").items = {"None", "1", "2", "3", "4"};
        for (int i = 0; i < 4; ++i) {
            store.Add(501 + i, "On" + std::to_string(i));
            store.Add(505 + i, "Dim" + std::to_string(i));
            store.Add(509 + i, "Excl" + std::to_string(i));
        }
    }
    // A selector of four items bound to the first `count` of the 13
    // parameters.
    PartialSelector* Build(int count, const std::string& attributes, const std::string& actions = {})
    {
        // Binding order decides a parameter's role, so the count picks whole groups: 5 binds
        // Active and the on flags, 9 adds the dim flags, and 13 adds the exclusive flags.
        static const char* const names[] = {"Active", "On0",  "On1",  "On2",   "On3",   "Dim0",  "Dim1",
                                            "Dim2",   "Dim3", "Excl0", "Excl1", "Excl2", "Excl3"};
        std::string xml = "<partialselector title=\"PS\" nb-partial=\"4\" w=\"200\" h=\"50\" " + attributes + ">";
        for (int i = 0; i < count; ++i)
            xml += std::string("<multiple_params param=\"") + names[i] + "\"/>";
        // Item titles count from 1 while the helpers and signals count from 0. Items start 50
        // pixels apart and are 46 wide, so item 2 covers x 50 to 95 and a 4 pixel gap follows it.
        for (int n = 1; n <= 4; ++n)
            xml += "<smartcomponent title=\"PS_Item_" + std::to_string(n) + "\" x=\"" + std::to_string(50 * (n - 1)) +
                   "\" y=\"0\" w=\"46\" h=\"50\"/>";
        xml += "</partialselector>";
        // An ASSERT cannot be used in a function that returns a value, so a failed build is only
        // recorded here. Callers check the returned pointer for null before they use it.
        const bool ok = BuildStore(xml, actions);
        EXPECT_TRUE(ok) << Error();
        return As<PartialSelector>("PS");
    }
    // All sixteen images have the same grey pixels, because the tests tell them apart by path and
    // not by content.
    void WriteImages()
    {
        for (int n = 1; n <= 4; ++n)
            for (const char* suffix : {"_n", "_s", "_d", "_a"}) {
                juce::Image image(juce::Image::ARGB, 4, 4, true);
                image.clear(image.getBounds(), juce::Colours::grey);
                juce::File file(folder->Path("partials/" + std::to_string(n) + suffix + ".png"));
                // A file stream does not create missing directories, so the parent has to exist
                // before the stream is opened.
                file.getParentDirectory().createDirectory();
                juce::FileOutputStream out(file);
                juce::PNGImageFormat().writeImageToStream(image, out);
            }
    }
    SmartComponent* Item(int i) { return Comp("PS_Item_" + std::to_string(i + 1)); }
    // The suffix of the image an item shows ("_n", "_s", ...).
    std::string ImageSuffix(int i)
    {
        const std::string key = Item(i)->GetImagePath("bg-image");
        // The last six characters are the two of the suffix and the four of ".png": a path ending
        // in "2_a.png" gives "_a". A shorter path comes back whole, so that a missing image shows
        // up in the failure text.
        return key.size() >= 6 ? key.substr(key.size() - 6, 2) : key;
    }
    // The states the selector reports for all its items.
    std::array<int, 4> States(PartialSelector& ps)
    {
        // -1 is not a state the tests expect, so an item that is never reported makes the
        // comparison fail instead of passing as normal (0).
        std::array<int, 4> states{-1, -1, -1, -1};
        DeclarativeUI::SignalSlotEntry entry;
        EXPECT_TRUE(ps.GetSignal("PartialSelect_ItemStatus", entry));
        auto* signal = boost::any_cast<boost::signals2::signal<void(int, int)>*>(entry.mValue);
        // The slot writes to a local array, so the connection must end with this function. The
        // scoped connection sees to that, and at() throws on an item number outside 0 to 3.
        const boost::signals2::scoped_connection c =
            signal->connect([&](int item, int state) { states.at(static_cast<std::size_t>(item)) = state; });
        EXPECT_TRUE(ps.Invoke<void()>("PartialSelect_SendAllStatus"));
        return states;
    }
    // Sends press and release at the same point inside the item, so the pair is a click and not a
    // drag. The modifiers go with both events.
    void Click(int item, juce::ModifierKeys mods = {})
    {
        Item(item)->mouseDown(SliderTest::Mouse(*Item(item), 5, 5, mods));
        Item(item)->mouseUp(SliderTest::Mouse(*Item(item), 5, 5, mods));
    }
};

TEST_F(PartialSelectorTest, ItemStatesFollowActiveOnDimAndExclusive)
{
    // In states, 0 is normal, 1 on, 2 hovered and 3 active. A dimmed partial reports 0 as well, so
    // dimming can be seen only in the images column. The table also fixes the priority of the
    // looks: active beats on and dimmed, and on beats dimmed.
    struct Case
    {
        const char* label;
        int count;  // bound parameters
        int active;
        std::array<float, 4> on, dim, exclusive;
        std::array<int, 4> states;
        std::array<const char*, 4> images;
    };
    const Case cases[] = {
        {"on and dimmed is on; the active one is active", 13, 2, {1, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0},
         {1, 3, 0, 0}, {"_s", "_a", "_n", "_n"}},
        {"a dim flag dims", 13, 0, {0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {"_n", "_n", "_d", "_n"}},
        {"one exclusive partial dims the others, never itself", 13, 0, {1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1},
         {1, 0, 0, 0}, {"_s", "_d", "_d", "_n"}},
        {"the active partial is active when off", 13, 4, {0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}, {0, 0, 0, 3},
         {"_n", "_n", "_n", "_a"}},
        {"without the exclusive group its flags read 0", 9, 0, {0, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 1, 1},
         {0, 0, 0, 0}, {"_n", "_d", "_n", "_n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The framework has already run SetUp once for this test. It runs again for each case,
        // ahead of the images and the build, so that the parameters are added anew.
        SetUp();
        WriteImages();
        PartialSelector* ps = Build(c.count, kImages);
        ASSERT_NE(ps, nullptr);
        ASSERT_TRUE(ps->IsImageMode());
        // All twelve flags are written even when fewer are bound. In the case with 9 bound
        // parameters the exclusive flags are therefore 1 in the store, and the expected images
        // show that they have no effect.
        for (int i = 0; i < 4; ++i) {
            store.Automate(501 + i, c.on[static_cast<std::size_t>(i)]);
            store.Automate(505 + i, c.dim[static_cast<std::size_t>(i)]);
            store.Automate(509 + i, c.exclusive[static_cast<std::size_t>(i)]);
        }
        // The table holds the entry, not the partial: active 2 gives 2 / 4 = 0.5 and makes item 1
        // active, while active 0 leaves no item active.
        store.Automate(500, static_cast<float>(c.active) / 4.0f);
        EXPECT_EQ(States(*ps), c.states);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(ImageSuffix(i), c.images[static_cast<std::size_t>(i)]) << "item " << i;
    }
}

TEST_F(PartialSelectorTest, ImageSuffixesLeftOutTakeTheDefaultOne)
{
    WriteImages();
    // Partial 0 on, 1 active, 2 dimmed, 3 normal: the states differ, the
    // suffixes left out all fall back to "_n" but for the one given.
    struct Case
    {
        const char* suffixes;
        std::array<const char*, 4> images;
    };
    const Case cases[] = {
        {"partial-default-img=\"_n\"", {"_n", "_n", "_n", "_n"}},
        {"partial-default-img=\"_n\" partial-disabled-img=\"_d\"", {"_n", "_n", "_d", "_n"}},
        {"partial-default-img=\"_n\" partial-active-img=\"_a\" partial-selected-img=\"_s\"",
         {"_s", "_a", "_n", "_n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suffixes);
        SetUp();
        WriteImages();
        PartialSelector* ps = Build(13, std::string("partial-img-path=\"partials\" ") + c.suffixes);
        ASSERT_NE(ps, nullptr);
        // Id 501 is the on flag of partial 0, and 507 = 505 + 2 is the dim flag of partial 2.
        // Entry 2 of Active then makes partial 1 active.
        store.Automate(501, 1.0f);
        store.Automate(507, 1.0f);
        store.Automate(500, 2.0f / 4.0f);
        // The states are the same for all the suffix sets, which shows that a missing suffix
        // changes the picture and not the state.
        EXPECT_EQ(States(*ps), (std::array<int, 4>{1, 3, 0, 0}));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(ImageSuffix(i), c.images[static_cast<std::size_t>(i)]) << "item " << i;
    }
    // The fallback works in one direction only: the default suffix stands in for the others, but a
    // selected suffix does not stand in for the default, and the build fails with a message.
    SetUp();
    EXPECT_FALSE(BuildStore("<partialselector title=\"PS\" partial-img-path=\"partials\" partial-selected-img=\"_s\">"
                            "<multiple_params param=\"Active\"/></partialselector>",
                            ""));
    EXPECT_NE(Error().find("Partial Editor - Missing default image suffix"), std::string::npos) << Error();
}

TEST_F(PartialSelectorTest, ClicksMakeThePartialActiveAndWriteTheSelection)
{
    // Set before the build, so the selector has to pick the value up while it is being built and
    // not from a later change.
    store[500].value = 0.5f;  // partial 1 active when the editor opens
    // The connection leads the selector's own list signal back into its own slot. That slot is the
    // one that writes Active, as the direct call in the thirteen-value test shows.
    PartialSelector* ps =
        Build(5, kColours, R"(<connect signal="SCList_LastActive" src="PS" dest="PS" slot="PartialSelect_LastActive"/>)");
    ASSERT_NE(ps, nullptr);
    auto on = [&] { return std::array<float, 4>{store[501].value, store[502].value, store[503].value, store[504].value}; };
    // The active partial becomes the selection, and the selection the on flags.
    EXPECT_EQ(ps->GetLastActive(), 1);
    // No on flag was set by the test, so the 1 for partial 1 was written by the selector itself as
    // a result of the starting value of Active.
    EXPECT_EQ(on(), (std::array<float, 4>{0, 1, 0, 0}));
    EXPECT_EQ(Item(1)->GetBackground().GetColour().getARGB(), kActive);

    // Connected after the build, so the activation of partial 1 at the start is not in the list
    // and the three clicks below account for all its entries.
    std::vector<int> lastActive;
    DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(ps->GetSignal("PartialSelect_LastActiveSignal", entry));
    boost::any_cast<boost::signals2::signal<void(int)>*>(entry.mValue)->connect([&](int a) { lastActive.push_back(a); });

    // A plain click replaces the selection: partial 2 is entry 3, so Active becomes 3 / 4 = 0.75,
    // and the flag of partial 1 is cleared.
    Click(2);
    EXPECT_FLOAT_EQ(store[500].value, 0.75f);
    EXPECT_EQ(on(), (std::array<float, 4>{0, 0, 1, 0}));
    EXPECT_EQ(States(*ps), (std::array<int, 4>{0, 0, 3, 0}));
    EXPECT_EQ(Item(2)->GetBackground().GetColour().getARGB(), kActive);
    EXPECT_EQ(Item(1)->GetBackground().GetColour().getARGB(), kDefault);

    // Shift selects the range between the active partial and the clicked one, here 2 down to 0,
    // without moving the active partial.
    Click(0, juce::ModifierKeys::shiftModifier);  // 0 .. 2, partial 2 stays active
    EXPECT_FLOAT_EQ(store[500].value, 0.75f);
    EXPECT_EQ(on(), (std::array<float, 4>{1, 1, 1, 0}));
    EXPECT_EQ(States(*ps), (std::array<int, 4>{1, 1, 3, 0}));
    EXPECT_EQ(Item(0)->GetBackground().GetColour().getARGB(), kSelected);

    Click(3, juce::ModifierKeys::ctrlModifier);  // added, and the last active
    EXPECT_FLOAT_EQ(store[500].value, 1.0f);
    EXPECT_EQ(on(), (std::array<float, 4>{1, 1, 1, 1}));
    // The signal comes once per click. The shift click sends 2 again although the active partial
    // did not change, so a receiver must cope with repeats.
    EXPECT_EQ(lastActive, (std::vector<int>{2, 2, 3}));

    // Hovering an item that is neither active nor on shows the hover look.
    Click(0);
    Item(3)->mouseEnter(SliderTest::Mouse(*Item(3), 5, 5));
    EXPECT_EQ(States(*ps)[3], 2);
    EXPECT_EQ(Item(3)->GetBackground().GetColour().getARGB(), kHover);
    // x = 60 lies outside the 46 pixel wide item, as it would when the mouse has really left.
    Item(3)->mouseExit(SliderTest::Mouse(*Item(3), 60, 5));
    EXPECT_EQ(States(*ps)[3], 0);
}

TEST_F(PartialSelectorTest, ThirteenValuesMakePartialFourFiveTwelfths)
{
    // No nb-partial is given here, so the count of 12 comes from the thirteen entries less "None".
    store[500].items = {"None", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"};
    ASSERT_TRUE(BuildStore("<partialselector title=\"PS12\" w=\"10\" h=\"10\"><multiple_params param=\"Active\"/>"
                           "<multiple_params param=\"On0\"/></partialselector>",
                           ""))
        << Error();
    auto* ps = As<PartialSelector>("PS12");
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->GetPartialCount(), 12);
    // Partial 4 is entry 5, and thirteen entries span twelve steps, hence 5 / 12. The slot is
    // called directly, so no item children are needed.
    ASSERT_TRUE(ps->Invoke<void(const std::string&, int)>("PartialSelect_LastActive", std::string("PS12"), 4));
    EXPECT_FLOAT_EQ(store[500].value, 5.0f / 12.0f);
    // Partial 12 does not exist; the on flags beyond the list are not written.
    const std::size_t writes = store.writes.size();
    // Valid partials are 0 to 11, so 12 is the first number past the end.
    ps->SelectPartial(12);
    EXPECT_EQ(store.writes.size(), writes);
}

// The flasher is named after the selector's drawable name (its text), not
// its component title.
TEST_F(PartialSelectorTest, TheFlasherIsNamedAfterTheDrawableName)
{
    PartialSelector* ps = Build(5, "flash-partial=\"1\" text=\"Partials\"");
    ASSERT_NE(ps, nullptr);
    // Checked before the flasher, so that a wrong name below points to the flasher and not to the
    // text attribute.
    ASSERT_EQ(ps->GetDrawableName(), "Partials");
    ASSERT_NE(ps->GetFlasher(), nullptr);
    EXPECT_EQ(ps->GetFlasher()->GetListenerName(), "flash-box-opt-Partials");
}

TEST_F(PartialSelectorTest, BlinksAlternateImagesOnTheDrivenTimerAndIgnoreOtherItems)
{
    WriteImages();
    store[500].value = 0.5f;  // partial 1 active
    PartialSelector* ps = Build(13, kImages);
    ASSERT_NE(ps, nullptr);
    struct Tick
    {
        std::string image1;
        std::string image0;
    };
    // Calls the timer callback by hand, so the result does not depend on real time. Both items are
    // read after each tick because they blink on the same timer.
    auto run = [&](int ticks) {
        std::vector<Tick> seen;
        for (int t = 0; t < ticks; ++t) {
            ps->timerCallback();
            seen.push_back({ImageSuffix(1), ImageSuffix(0)});
        }
        return seen;
    };
    auto column = [](const std::vector<Tick>& ticks, bool first) {
        std::vector<std::string> out;
        for (const Tick& t : ticks)
            out.push_back(first ? t.image1 : t.image0);
        return out;
    };

    // Out of the twelve counters: nothing starts.
    for (int item : {-1, 12, 40})
        ASSERT_TRUE(ps->Invoke<void(int)>("PartialSelect_Blink", item));
    EXPECT_FALSE(ps->isTimerRunning());
    EXPECT_EQ(ps->GetBlinkCounters(), (std::array<int, 12>{}));

    ASSERT_TRUE(ps->Invoke<void(int)>("PartialSelect_Blink", 1));
    EXPECT_EQ(ps->getTimerInterval(), 200);
    // At 200 ms a blink of 800 lasts four ticks, which alternate disabled and active. The fifth
    // tick puts back the normal look of the item and stops the timer, so the last two entries are
    // equal.
    EXPECT_EQ(column(run(5), true), (std::vector<std::string>{"_d", "_a", "_d", "_a", "_a"}));
    EXPECT_FALSE(ps->isTimerRunning());  // item 1 is back to its (active) look

    // At 300 ms the active item blinks active, disabled, active; an item
    // told to blink meanwhile keeps the running period: 800, 500, 200.
    ASSERT_TRUE(ps->Invoke<void()>("PartialSelect_BlinkActive"));
    EXPECT_EQ(ps->getTimerInterval(), 300);
    ASSERT_TRUE(ps->Invoke<void(int)>("PartialSelect_Blink", 0));
    // One run supplies both columns, since a second run would move the blinking on. Item 0 ends on
    // "_n" because it is neither active nor on, and item 1 ends on "_a".
    const std::vector<Tick> ticks = run(4);
    EXPECT_EQ(column(ticks, true), (std::vector<std::string>{"_a", "_d", "_a", "_a"}));
    EXPECT_EQ(column(ticks, false), (std::vector<std::string>{"_a", "_a", "_a", "_n"}));
    EXPECT_FALSE(ps->isTimerRunning());
}

TEST_F(PartialSelectorTest, ItemColoursBecomeThePartialColoursAndSurplusChildrenAreIgnored)
{
    // Two partials, three items (the third and a child that is no item are
    // beyond the partials).
    store[500].items = {"None", "1", "2"};
    ASSERT_TRUE(BuildStore(
        "<partialselector title=\"PA\" nb-partial=\"2\" uses-alphas=\"1\" flash-partial=\"1\" w=\"150\" h=\"50\">"
        "<multiple_params param=\"Active\"/><multiple_params param=\"On0\"/><multiple_params param=\"On1\"/>"
        "<smartcomponent title=\"PA_Item_1\" w=\"50\" h=\"50\" fg-color=\"0xC8FF0000\" bg-color=\"0xFF400000\"/>"
        "<smartcomponent title=\"PA_Item_2\" x=\"50\" w=\"50\" h=\"50\" fg-color=\"0xC800FF00\" bg-color=\"0xFF004000\"/>"
        "<smartcomponent title=\"PA_Item_3\" x=\"100\" w=\"50\" h=\"50\" fg-color=\"0xC80000FF\"/>"
        "<smartcomponent title=\"PA_Other\" w=\"10\" h=\"10\"/></partialselector>",
        ""))
        << Error();
    auto* ps = As<PartialSelector>("PA");
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->GetItems().size(), 3u);
    // Foreground colours become the alpha colours and background colours the selected ones, in
    // item order. The lists stop at the partial count, so the blue of the third item is not taken.
    EXPECT_EQ(ps->GetAlphaColours(), (std::vector<juce::Colour>{juce::Colour(0xC8FF0000), juce::Colour(0xC800FF00)}));
    EXPECT_EQ(ps->GetSelectedAlphaColours(),
              (std::vector<juce::Colour>{juce::Colour(0xFF400000), juce::Colour(0xFF004000)}));
    // The third item has no partial colours: it shows none.
    int state = -1;
    DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(ps->GetSignal("PartialSelect_ItemStatus", entry));
    // The slot keeps only reports for item 2, and the starting -1 tells "no signal" from state 0.
    // The connection is declared after the variable it writes to, so it is closed first.
    const boost::signals2::scoped_connection c = boost::any_cast<boost::signals2::signal<void(int, int)>*>(
        entry.mValue)->connect([&](int item, int s) { state = item == 2 ? s : state; });
    ASSERT_TRUE(ps->Invoke<void(int, int)>("PartialSelect_UpdateItemStatus", 2, 0));
    EXPECT_EQ(state, 0);
    // The item was given a blue foreground in the XML, so the update must have removed it.
    EXPECT_EQ(Comp("PA_Item_3")->GetForeground().GetColour().getARGB(), SmartComponent::kNoColour);
    ASSERT_NE(ps->GetFlasher(), nullptr);
    // The flasher has an entry for each of the three items, although there are only two partials.
    EXPECT_EQ(ps->GetFlasher()->GetEntries().size(), 3u);

    // Partial 2 active: its own colour in front, a gradient at 3/4 alpha
    // behind; partial 1 on: its selected colour, no foreground.
    store.Automate(501, 1.0f);
    // With three entries the step is 1 / 2, so 1.0 is entry 2, which is PA_Item_2. Flag 501
    // belongs to PA_Item_1.
    store.Automate(500, 1.0f);
    SmartComponent* first = Comp("PA_Item_1");
    SmartComponent* second = Comp("PA_Item_2");
    EXPECT_EQ(second->GetForeground().GetColour().getARGB(), 0xC800FF00u);
    ASSERT_TRUE(second->GetBackground().GetGradientOn());
    const auto stops = second->GetBackground().GetGradient().colours;
    ASSERT_EQ(stops.size(), 1u);
    // Only the alpha is scaled: 0xC8 is 200, three quarters of it is 150 or 0x96, and the green
    // stays as it was.
    EXPECT_EQ(stops[0].second, 0x9600FF00u);  // 200 x 0.75
    EXPECT_EQ(first->GetForeground().GetColour().getARGB(), SmartComponent::kNoColour);
    EXPECT_EQ(first->GetBackground().GetColour().getARGB(), 0xFF400000u);
}

TEST_F(PartialSelectorTest, ARowPaintsEachStateInItsColour)
{
    store[500].value = 0.5f;  // partial 1 active
    // Built with colours and no images, so that each state fills its item with a plain colour that
    // can be read back.
    PartialSelector* ps = Build(13, kColours);
    ASSERT_NE(ps, nullptr);
    store.Automate(503, 1.0f);  // partial 2 on
    store.Automate(504, 1.0f);  // partial 3 on, then hovered: on wins
    // Neither item gets a mouse exit, so both are still hovered when the row is painted. Item 3 is
    // on and keeps the selected colour, while item 0 has no other state and shows the hover
    // colour.
    Item(3)->mouseEnter(SliderTest::Mouse(*Item(3), 5, 5));
    Item(0)->mouseEnter(SliderTest::Mouse(*Item(0), 5, 5));
    const juce::Image image = Paint(*ps, "partialselector_states");
    const uint32_t expected[] = {kHover, kActive, kSelected, kSelected};
    // Samples x = 25, 75, 125 and 175 at half height, which is well inside each item and clear of
    // the gaps between them.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(WidgetTest::Pixel(image, 50 * i + 25, 25), expected[i]) << "item " << i;
}

}  // namespace
}  // namespace ListTest
