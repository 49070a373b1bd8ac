// Accessibility layers built from descriptions: Tab and Shift+Tab through
// nested layers, keep-focus, wrapping, shortcuts in any modifier order, the
// shortcut texts and the refused descriptions.
#include "ActionTestSupport.h"
#include "jucekorvanelib/actions/AccessibilityLayer.h"
#include "jucekorvanelib/actions/ActionRegistration.h"
#include "jucekorvanelib/widgets/presetbrowser/EditableButton.h"
#include "jucekorvanelib/widgets/presetbrowser/SimpleFilledComponent.h"

namespace ActionTest {
namespace {

const char* kComponents = R"(<label title="a"/><label title="b"/><label title="c"/><label title="d"/><label title="e"/>)";

class AccessibilityTest : public ActionFixture
{
protected:
    bool BuildLayers(const std::string& actions, const std::string& components = kComponents)
    {
        if (!BuildWith(Placed(components), actions))
            return false;
        main = Action<AccessibilityLayer>(AccessibilityLayersManager::kMainLayerName);
        if (main == nullptr)
            return true;
        manager = main->GetManager();
        // Focus and showing through the test: focus is recorded and reported
        // to the listeners as the toolkit would.
        manager->giveFocus = [this](SmartComponent* c) {
            focused = c;
            c->focusGained(juce::Component::focusChangedDirectly);
        };
        manager->isShowing = [](const SmartComponent* c) { return c->isVisible(); };
        return true;
    }
    // Presses a key on the focused component; answers the new focus.
    std::string Press(const juce::KeyPress& key)
    {
        AccessibilityLayer* layer = manager->LayerOf(focused);
        EXPECT_NE(layer, nullptr);
        if (layer != nullptr)
            layer->HandleKey(focused, key);
        return focused != nullptr ? focused->GetComponentName() : std::string();
    }
    void Focus(const std::string& name) { manager->giveFocus(Comp(name)); }

    AccessibilityLayer* main = nullptr;
    AccessibilityLayersManager* manager = nullptr;
    SmartComponent* focused = nullptr;
};

const char* kNested = R"(
    <accessibilitylayer title="Main Layer">
      <accessibilitylayer title="Top"><smartcomponent title="a"/><smartcomponent title="b"/></accessibilitylayer>
      <accessibilitylayer title="Panel" keep-focus="1"><smartcomponent title="c"/><smartcomponent title="d"/></accessibilitylayer>
      <accessibilitylayer title="Bottom"><smartcomponent title="e"/></accessibilitylayer>
    </accessibilitylayer>)";

// A filled list's entry sets its navigation mode and its items' title ending.
// In tab mode its item buttons join its layer right after it, whenever they
// are made, and each one is a Tab stop; with arrow keys the list alone is a
// member and a Tab stop. A later switch of the mode moves the items in or out.
TEST_F(AccessibilityTest, FilledListItemsJoinTheLayerAfterTheList)
{
    struct Case
    {
        const char* entry;
        bool arrows;
        std::vector<std::string> tabs;  // the focus after each Tab from "a"
    };
    const std::vector<std::string> withItems{"a", "list", "list filters button 0", "list filters button 1", "b"};
    const std::vector<std::string> listOnly{"a", "list", "b"};
    const Case cases[] = {
        {R"(simplefilled-arrow-keys-navigation="0" simplefilled-accessibility-title-end=": a type.")", false,
         {"list", "list filters button 0", "list filters button 1", "b"}},
        {"", true, {"list", "b"}},
    };
    const auto membersOf = [this] {
        std::vector<std::string> members;
        for (SmartComponent* m : main->GetComponents())
            members.push_back(m->GetComponentName());
        return members;
    };
    for (const Case& c : cases) {
        NewBuilder();
        ASSERT_TRUE(BuildLayers(std::string(R"(<accessibilitylayer title="Main Layer"><smartcomponent title="a"/>
                                                 <smartcomponent title="list" )") +
                                    c.entry + R"(/><smartcomponent title="b"/></accessibilitylayer>)",
                                BuilderTest::kMessagePopup +
                                    R"(<label title="a"/><simplefilledcomponent title="list" w="400" h="20" item-h="20"/><label title="b"/>)"))
            << Error();
        ASSERT_EQ(Error(), "");
        ASSERT_NE(main, nullptr);
        auto* list = dynamic_cast<SimpleFilledComponent*>(Comp("list"));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->IsArrowKeysNavigation(), c.arrows);
        list->FillWithNames(std::vector<std::string>{"Bass", "Lead"}, false, true);
        EXPECT_EQ(membersOf(), c.arrows ? listOnly : withItems) << c.entry;
        EXPECT_EQ(list->GetItemButton(0)->getTitle().toStdString(),
                  std::string("Bass") + (c.arrows ? SimpleFilledComponent::kArrowKeysHint : ": a type."));
        Focus("a");
        std::vector<std::string> tabs;
        for (size_t i = 0; i < c.tabs.size(); ++i)
            tabs.push_back(Press(juce::KeyPress(juce::KeyPress::tabKey)));
        EXPECT_EQ(tabs, c.tabs) << c.entry;
        list->SetArrowKeysNavigation(!c.arrows);
        EXPECT_EQ(membersOf(), c.arrows ? withItems : listOnly) << c.entry;
        EXPECT_EQ(list->GetItemButton(0)->getWantsKeyboardFocus(), c.arrows) << c.entry;
    }
}

TEST_F(AccessibilityTest, TabAndShiftTabWalkNestedLayersWithKeepFocus)
{
    ASSERT_TRUE(BuildLayers(kNested)) << Error();
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->GetChildLayers().size(), 3u);
    EXPECT_EQ(main->GetChildLayers()[1]->GetListenerName(), "Panel");
    const juce::KeyPress tab(juce::KeyPress::tabKey);
    const juce::KeyPress backTab(juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);
    Focus("a");
    EXPECT_EQ(Press(tab), "b");
    EXPECT_EQ(Press(tab), "c");  // into the next layer
    EXPECT_EQ(Press(tab), "d");
    EXPECT_EQ(Press(tab), "c");  // the keep-focus layer keeps it while shown
    Comp("c")->setVisible(false);
    Comp("d")->setVisible(false);
    Focus("d");
    EXPECT_EQ(Press(tab), "e");  // nothing shown: the focus leaves the layer
    EXPECT_EQ(Press(tab), "a");  // past the last: wraps to the first
    EXPECT_EQ(Press(backTab), "e");  // before the first: wraps to the last
    EXPECT_EQ(Press(backTab), "b");  // hidden members are passed
}

// A shortcut is kept under its text as written (last character in lower
// case); a key press writes its modifiers Ctrl, Shift, Alt in that order, so
// a text naming Shift before Ctrl is stored but never matches.
TEST_F(AccessibilityTest, AShortcutMatchesWhenWrittenInTheKeyPressOrder)
{
    ASSERT_TRUE(BuildLayers(R"(
        <accessibilitylayer title="Main Layer">
          <smartcomponent title="a" shortcut="Shift+Ctrl+S" help="Saves"/>
          <smartcomponent title="b" shortcut="Alt+x"/><smartcomponent title="c" shortcut="Ctrl+Shift+Q"/>
          <smartcomponent title="e"/>
        </accessibilitylayer>)"))
        << Error();
    ASSERT_NE(main, nullptr);
    const auto ctrlShift = juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier;
    Focus("e");
    EXPECT_EQ(Press(juce::KeyPress('s', ctrlShift, 'S')), "e");  // "Shift+Ctrl+S" never matches
    Focus("e");
    EXPECT_EQ(Press(juce::KeyPress('q', ctrlShift, 'Q')), "c");
    Focus("e");
    EXPECT_EQ(Press(juce::KeyPress('x', juce::ModifierKeys::altModifier, 0)), "b");
    Focus("e");
    EXPECT_EQ(Press(juce::KeyPress('s', juce::ModifierKeys::ctrlModifier, 's')), "e");  // no such shortcut
    // As the window system delivers Ctrl+Shift+Q: the text is a control character.
    Focus("e");
    EXPECT_EQ(Press(juce::KeyPress('Q', ctrlShift, 0x11)), "c");
    EXPECT_EQ(manager->FindShortcut("Ctrl+Shift+s"), nullptr);
    ASSERT_NE(manager->FindShortcut("Shift+Ctrl+s"), nullptr);
    EXPECT_EQ(manager->FindShortcut("Shift+Ctrl+s")->text, "Shift+Ctrl+S");
    EXPECT_EQ(manager->FindShortcut("Shift+Ctrl+s")->modifiers, ShortcutEntry::kCtrl | ShortcutEntry::kShift);
}

TEST_F(AccessibilityTest, ShortcutTexts)
{
    struct Case
    {
        const char* text;
        bool parsed;
        int32_t modifiers;
        int32_t key;
    };
    const Case cases[] = {
        {"Ctrl+Shift+S", true, 3, 's'}, {"Shift+Ctrl+S", true, 3, 's'}, {"Cmd+Alt+k", true, 6, 'k'},
        {"Command+1", true, 2, '1'},   {"Hyper+S", false, 0, 0},       {"q", true, 0, 'q'},
    };
    for (const Case& c : cases) {
        const auto entry = ParseShortcut(c.text);
        ASSERT_EQ(entry.has_value(), c.parsed) << c.text;
        if (entry) {
            EXPECT_EQ(entry->modifiers, c.modifiers) << c.text;
            EXPECT_EQ(entry->key, c.key) << c.text;
        }
    }
    EXPECT_EQ(MakeShortcutString(ShortcutEntry::kShift | ShortcutEntry::kCtrl | ShortcutEntry::kAlt, 'Q'),
              "Ctrl+Shift+Alt+q");
    EXPECT_EQ(MakeShortcutString(0, 0), "");
}

TEST_F(AccessibilityTest, DeclarationsMergeAndOrphanTopLevelLayersAreNotBuilt)
{
    ASSERT_TRUE(BuildLayers(R"(
        <accessibilitylayer title="Panel" keep-focus="1"><smartcomponent title="c"/></accessibilitylayer>
        <accessibilitylayer title="Main Layer"><smartcomponent title="a"/><accessibilitylayer title="Panel"/></accessibilitylayer>
        <accessibilitylayer title="Orphan"><smartcomponent title="e"/></accessibilitylayer>)"))
        << Error();
    ASSERT_NE(main, nullptr);
    auto* panel = Action<AccessibilityLayer>("Panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetParent(), main);
    EXPECT_TRUE(panel->IsKeepingFocus());
    EXPECT_EQ(panel->GetComponents(), (std::vector<SmartComponent*>{Comp("c")}));
    EXPECT_EQ(Action<AccessibilityLayer>("Orphan"), nullptr);
    EXPECT_EQ(manager->FirstOrLast(true), Comp("a"));
    EXPECT_EQ(manager->FirstOrLast(false), Comp("a"));
}

// A GUI that declares no main layer has none, and nothing to walk; an
// editor built, rebuilt and closed over a view that outlives its builders
// leaves no layer listening to the view or in the listener table.
TEST_F(AccessibilityTest, TheMainLayerIsTheDeclaredOneAndLeavesWithItsBuilder)
{
    ASSERT_TRUE(BuildLayers(R"(<accessibilitylayer title="Panel"><smartcomponent title="c"/></accessibilitylayer>)"))
        << Error();
    EXPECT_EQ(main, nullptr);
    auto* built = dynamic_cast<AccessibilityLayersManager*>(builder->GetLayersManager());
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->GetMainLayer(), nullptr);
    EXPECT_EQ(built->FirstOrLast(true), nullptr);

    builder.reset();
    SmartComponent view("View");
    view.setSize(1000, 600);
    std::vector<ISmartComponentListener*> layers;
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE(cycle);
        builder = std::make_unique<TestBuilder>(&macros, &view, 0);
        ASSERT_TRUE(BuildWith(Placed(kComponents),
                              R"(<accessibilitylayer title="Main Layer"><smartcomponent title="View"/>
                                   <smartcomponent title="a"/></accessibilitylayer>)"))
            << Error();
        auto* layer = Action<AccessibilityLayer>(AccessibilityLayersManager::kMainLayerName);
        ASSERT_NE(layer, nullptr);
        EXPECT_TRUE(view.HasListener(layer));
        EXPECT_EQ(builder->GetShared().mComponentListeners.count(AccessibilityLayersManager::kMainLayerName), 1u);
        layers.push_back(layer);
        builder.reset();
        for (ISmartComponentListener* gone : layers)
            EXPECT_FALSE(view.HasListener(gone));
    }
}

// The builder's layers manager exists as soon as the action library is
// registered, before any build, and the builds use that same manager; a
// builder whose actions nobody registered has none until they are.
TEST_F(AccessibilityTest, TheLayersManagerIsMadeWithTheBuilder)
{
    SmartComponent view("View");
    view.setSize(1000, 600);
    builder = std::make_unique<TestBuilder>(&macros, &view, 0);
    auto* made = dynamic_cast<AccessibilityLayersManager*>(builder->GetLayersManager());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetMainLayer(), nullptr);
    ASSERT_TRUE(BuildWith(Placed(kComponents), R"(<accessibilitylayer title="Main Layer"><smartcomponent title="a"/>
                                                   </accessibilitylayer>)"))
        << Error();
    EXPECT_EQ(builder->GetLayersManager(), made);
    auto* layer = Action<AccessibilityLayer>(AccessibilityLayersManager::kMainLayerName);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetManager(), made);
    EXPECT_EQ(made->GetMainLayer(), layer);
    builder.reset();

    UIBuilder bare(&macros, &view, 0);
    EXPECT_EQ(bare.GetLayersManager(), nullptr);
    Korvane::JuceKorvaneLib::RegisterUIActions(bare.GetActionRegistry());
    EXPECT_NE(dynamic_cast<AccessibilityLayersManager*>(bare.GetLayersManager()), nullptr);
}

TEST_F(AccessibilityTest, DeletedMemberLeavesItsLayer)
{
    ASSERT_TRUE(BuildLayers(kNested)) << Error();
    auto* top = Action<AccessibilityLayer>("Top");
    ASSERT_NE(top, nullptr);
    SmartComponent* b = Comp("b");
    EXPECT_TRUE(b->HasListener(top));
    auto* parent = dynamic_cast<SmartComponent*>(b->getParentComponent());
    ASSERT_NE(parent, nullptr);
    parent->DeleteChild(b);
    EXPECT_EQ(top->GetComponents(), (std::vector<SmartComponent*>{Comp("a")}));
    Focus("a");
    EXPECT_EQ(Press(juce::KeyPress(juce::KeyPress::tabKey)), "c");
}

TEST_F(AccessibilityTest, RefusedDescriptions)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"(<accessibilitylayer title="Main Layer"><box/></accessibilitylayer>)",
         "[AccessibilityLayersManager] Unknown node box "},
        {R"(<accessibilitylayer title="Main Layer"><smartcomponent/></accessibilitylayer>)",
         "Attribute (title) required not defined"},
        {R"(<accessibilitylayer title="Main Layer"><accessibilitylayer/></accessibilitylayer>)",
         "Attribute (title) required not defined"},
        {R"(<accessibilitylayer title="Main Layer"><smartcomponent title="zz"/></accessibilitylayer>)",
         "[AccessibilityLayer] The component zz, child of the accessibility layer Main Layer has not been found."},
        {R"(<accessibilitylayer title="Main Layer"><smartcomponent title="a" shortcut="Ctrl+Shift+S"/>
              <smartcomponent title="b" shortcut="Ctrl+Shift+s"/></accessibilitylayer>)",
         "[AccessibilityLayersManager] The shortcut Ctrl+Shift+s is already used "},
        {R"(<accessibilitylayer title="Main Layer"><smartcomponent title="a"/><smartcomponent title="a"/></accessibilitylayer>)",
         "[AccessibilityLayer] The component a is already a child of Main Layer"},
    };
    for (const auto& [actions, message] : cases) {
        NewBuilder();
        EXPECT_FALSE(BuildWith(Placed(kComponents), actions)) << actions;
        EXPECT_EQ(Message(), message) << actions;
    }
    // The same keys written in the two orders are two shortcuts.
    NewBuilder();
    EXPECT_TRUE(BuildWith(Placed(kComponents), R"(<accessibilitylayer title="Main Layer">
        <smartcomponent title="a" shortcut="Ctrl+Shift+S"/><smartcomponent title="b" shortcut="Shift+Ctrl+S"/>
        </accessibilitylayer>)"))
        << Message();
}

}  // namespace
}  // namespace ActionTest
