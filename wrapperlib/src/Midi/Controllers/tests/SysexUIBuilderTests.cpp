// The screen description builder: refused descriptions with their messages
// (never an exception to the caller), constants, "if" and "for", the
// connections, and the component tree it leaves.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SysexTestSupport.h"
#include "wrapperlib/Midi/Controllers/SysexShared.h"
#include "wrapperlib/Midi/Controllers/SysexTabGroup.h"
#include "wrapperlib/Midi/Controllers/SysexUIBuilder.h"
#include "wrapperlib/Midi/OutputHWManager.h"

using namespace Korvane::WrapperLib;
using namespace Korvane::WrapperLib::Testing;

namespace {

// Builds component trees from fixture files and checks what each build leaves behind: the returned
// flag, the captured log, the component and action maps, and the children of the root. A test that
// builds makes its own Build, whose context points at the manager and root held beside it, so
// names registered by one description cannot collide with those of the next. The log capture is
// set up before the build, and its text is attached to failing expectations. Most checks read the
// finished tree; the tab group test also drives it with events and the stepped clock, and the hash
// test needs no build.
std::string Fixture(const std::string& name)
{
    return std::string(QV_SYSEX_FIXTURES) + "/" + name;
}

// What the output manager holds for one build: its root and its context.
struct Build
{
    // The context keeps the addresses of manager and root, which is why both are declared above
    // it: they exist before it is made and outlive it.
    Build() : shared(&manager, nullptr, &root) {}
    bool FromFile(const std::string& name) { return SysexUIBuilder::BuildSysexBrowserFromFile(shared, Fixture(name)); }
    // Uses find, not operator[], because looking up an absent name must not add a null entry to
    // the map that the tests inspect.
    SysexComponent* Component(const std::string& name)
    {
        const auto it = shared.components.find(name);
        return it == shared.components.end() ? nullptr : it->second;
    }
    // Declared first, so the stepped time source is in place before the other members are made and
    // is reset only after they are destroyed.
    DrivenClock clock;
    OutputHWManager manager;
    SysexComponent root{"Tastrel mk3"};
    SysexShared shared;
};

TEST(SysexUIBuilder, RefusedDescriptionsAreLoggedAndNeverThrow)
{
    struct Case
    {
        const char* file;
        const char* message;
    };
    // The messages are fragments, not whole log lines, so text around them such as a file name
    // does not matter.
    const Case cases[] = {
        {"empty.xml", "[SYXML] Error on parse file"},
        {"not-xml.xml", "Failed to parse file: "},
        {"no-rootnode.xml", " Error on opening XML document "},
        {"no-syxcomponents.xml", "Node (syxcomponents) required not defined "},
        {"duplicate-title.xml", "[SYXML] Component Pads already found."},
        {"unknown-tag.xml", "[SYXML] Cannot create component with tag syxwidget: tag not recognized"},
        {"xmlfile-constant.xml", "[SYXML] No support for xmlfile in constants node."},
        {"unsupported-action.xml", "[SYXML] Unsupported action timer_group title = Clock"},
        {"unsupported-action-untitled.xml", "Attribute (title) required not defined"},
        {"connect-without-signal.xml", "can't have attribute src without attribute signal."},
        {"connect-refused.xml",
         "[SYXML] Cannot connect signal Shown from component  (A) to slot NoSuchSlot for component (B)"},
        {"multi-connect-empty.xml", "[SYXML][multi_connect] Missing sources or destinations"},
        {"multi-connect-unknown-node.xml", "[SYXML][multi_connect] Unknown node target, or missing name attribute"},
        {"root-name-unresolvable.xml", "[SYXML] 'Tastrel mk3' not found in components and actions."},
        {"no-such-file.xml", ": [SYXML] File error: "},
        {"screen-before-browser.xml", "[SYXML] Controller browser not initialized "},
        {"edit-three-params.xml", "Invalid number of keyboard parameters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Build b;
        ControllersLog log;
        // Starts as true so that a build that throws, and so never assigns it, also fails the
        // check for false below.
        bool built = true;
        EXPECT_NO_THROW(built = b.FromFile(c.file));
        EXPECT_FALSE(built);
        EXPECT_TRUE(log.Contains(c.message)) << log.All();
        EXPECT_EQ(b.manager.GetSysexBrowser(), nullptr);
    }
}

TEST(SysexUIBuilder, ConstantsIfAndForShapeTheTree)
{
    Build b;
    ControllersLog log;
    // An ASSERT, because the checks below dereference components that exist only after a
    // successful build.
    ASSERT_TRUE(b.FromFile("flow.xml")) << log.All();

    // "if": 2 passes only with positive_or_negative; 0.9 truncates to 0;
    // IS_VINTRIX is defined as 0 without being declared
    EXPECT_EQ(b.Component("two-plain"), nullptr);
    EXPECT_NE(b.Component("two-signed"), nullptr);
    EXPECT_EQ(b.Component("point-nine"), nullptr);
    EXPECT_NE(b.Component("not-vintrix"), nullptr);

    // the root takes the attributes of "syxcomponents" but is not registered
    EXPECT_EQ(b.root.GetText(), "Home");
    EXPECT_EQ(b.Component("Tastrel mk3"), nullptr);
    // The root stays unbuilt although its descendants are marked built, so marking it is left to
    // whoever owns it.
    EXPECT_FALSE(b.root.IsBuilt());

    SysexComponent* pad = b.Component("pad");
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->GetText(), "Soft pad");
    EXPECT_TRUE(pad->HasColour());
    EXPECT_EQ(pad->GetColour(), 0xFF204080u);
    // Hidden and built are independent: this component has its visibility flag off and still
    // counts as built.
    EXPECT_FALSE(pad->GetVisibleFlag());
    EXPECT_TRUE(pad->IsBuilt());

    // "for" children are built once per pass, under the element's parent
    ASSERT_EQ(pad->GetChildren().size(), 3u);
    // The loop value goes into both the title and the text: pass 2 must leave a component named
    // "row 2" whose text is "<2>".
    for (int row = 1; row <= 3; ++row) {
        SysexComponent* c = b.Component("row " + std::to_string(row));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->GetParent(), pad);
        EXPECT_EQ(c->GetText(), "<" + std::to_string(row) + ">");
        EXPECT_TRUE(c->IsBuilt());
    }
    // top level in document order
    std::vector<std::string> top;
    for (const auto& c : b.root.GetChildren())
        top.push_back(c->GetName());
    // Comparing the whole list also proves that the refused "if" branches left nothing at top
    // level and that the rows hang under "pad" alone.
    EXPECT_EQ(top, (std::vector<std::string>{"two-signed", "not-vintrix", "pad"}));
}

TEST(SysexUIBuilder, MultiConnectJoinsEveryPairOfDifferentNames)
{
    Build b;
    ControllersLog log;
    ASSERT_TRUE(b.FromFile("multi-connect.xml")) << log.All();
    // Flattens each connection to "signal->destination.slot". The cast of the slot owner holds
    // only while each destination is a component; a tab group is a slot owner too and would be
    // misread here.
    auto connections = [](SysexComponent* c) {
        std::vector<std::string> out;
        for (const auto& [key, connection] : c->GetConnections()) {
            (void)connection;
            out.push_back(key.mSignalName + "->" + static_cast<SysexComponent*>(key.mSlots)->GetName() + "." +
                          key.mSlotName);
        }
        return out;
    };
    EXPECT_TRUE(connections(b.Component("Solo")).empty());
    // A reaches B and B reaches A, but neither reaches itself: the pair of a name with itself is
    // left out.
    EXPECT_EQ(connections(b.Component("A")), std::vector<std::string>{"VisibilityChanged->B.ShowComponent"});
    EXPECT_EQ(connections(b.Component("B")), std::vector<std::string>{"VisibilityChanged->A.ShowComponent"});
}

TEST(SysexUIBuilder, ComponentsAreInitialisedInNameOrder)
{
    Build b;
    ControllersLog log;
    // ControllersLog sets the level of the "controllers" channel only, so errors on "midi" have to
    // be enabled separately.
    CLog::GetInstance().SetCategoryLevel("midi", kLogError);
    ASSERT_TRUE(b.FromFile("name-order.xml")) << log.All();
    const std::string all = log.All();
    // Positions are taken in one copy of the log, so a smaller position means an earlier message.
    const size_t a = all.find("(title=A)");
    const size_t bPos = all.find("(title=B)");
    ASSERT_NE(a, std::string::npos) << all;
    ASSERT_NE(bPos, std::string::npos) << all;
    EXPECT_LT(a, bPos) << "A is initialised first although B is declared first";
    // Both range errors are logged while the build still succeeds, so a bad index does not refuse
    // the description.
    EXPECT_EQ(log.Count("Index assignment must be within 1..8"), 2);
}

TEST(SysexUIBuilder, ATabGroupNamedLikeAComponentTakesTheNameInConnections)
{
    Build b;
    ControllersLog log;
    ASSERT_TRUE(b.FromFile("tab-group-named-like-component.xml")) << log.All();
    ASSERT_EQ(b.shared.actions.count("Pages"), 1u);
    ASSERT_EQ(b.shared.ownedActions.size(), 2u) << "the second group exists but is not registered";
    // The dynamic cast turns an action of another kind into null, which the next line catches. The
    // count checked above keeps operator[] from inserting an entry.
    auto* first = dynamic_cast<SysexTabGroup*>(b.shared.actions["Pages"]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, b.shared.ownedActions[0].get());
    EXPECT_NE(b.Component("Pages"), nullptr) << "the component keeps its own map entry";
    // only the registered group was initialised
    EXPECT_EQ(first->GetCurrentIndex(), 0u);
    // Still having no tab selected shows that the group's InitAfterBuild never ran, since that
    // call would select a tab.
    EXPECT_EQ(static_cast<SysexTabGroup*>(b.shared.ownedActions[1].get())->GetCurrentIndex(), SysexTabGroup::kNone);
    // the connection naming "Pages" reaches the tab group: holding tab B's key selects the next tab
    b.root.DispatchEvent(SysexEvent::ScreenButton(1, true));
    // Time moves only when told and timers fire only when polled, so both this step and the next
    // are needed. 500 ms is exactly the hold after which a button reports a long press.
    b.clock.AdvanceMs(500);
    b.root.RunDueTimersRecursive();
    EXPECT_EQ(first->GetCurrentIndex(), 1u);
    EXPECT_TRUE(b.Component("Page B")->GetVisibleFlag());
    EXPECT_FALSE(b.Component("Page A")->GetVisibleFlag());
}

TEST(SysexUIBuilder, TheHashOfElementNamesTakesBytesAsSigned)
{
    // An empty name gives the bare seed 5381. Each byte multiplies by 33 and adds itself, so "a"
    // gives 177573 + 97 = 177670.
    EXPECT_EQ(SysexUIBuilder::HashName(""), 5381u);
    EXPECT_EQ(SysexUIBuilder::HashName("a"), 5381u * 33 + 97);
    // 0xE9 counts as -23
    EXPECT_EQ(SysexUIBuilder::HashName("\xE9"), 5381u * 33 - 23);
}

}  // namespace
