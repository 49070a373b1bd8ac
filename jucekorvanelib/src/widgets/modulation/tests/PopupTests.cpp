// The popup base: its fades on the action clock, the owner changes and its
// placement beside the owner.
#include "QuickEditTestSupport.h"

namespace QuickEditTest {
namespace {

// A test edits the fields and the overrides report the new values at the next call, so the owner
// moves or loses the mouse with no real layout or input.
struct FakeOwner : IModulationEditor::OwnerComp
{
    bool over = true;
    uint32_t index = 0;
    juce::Rectangle<int> bounds;
    SmartComponent component{"owner"};
    bool IsMouseOverGroup() override { return over; }
    uint32_t GetIndex() override { return index; }
    juce::Rectangle<int> GetBoundsInEditorSpace() override { return bounds; }
    SmartComponent* GetComponent() override { return &component; }
};

class PopupTest : public QuickEditFixture
{
protected:
    // Hands back the popup hidden, because the fade-in checks need it invisible until the delay
    // ends. The checks here are EXPECT, since ASSERT cannot be used in a function that returns a
    // value; callers therefore assert that the pointer is not null.
    ModulationPopUp* Popup()
    {
        EXPECT_TRUE(Build(R"(<modulation-popup title="Pop" x="0" y="0" w="120" h="80" padding-y="6"/>)")) << Error();
        auto* popup = As<ModulationPopUp>("Pop");
        EXPECT_NE(popup, nullptr);
        if (popup != nullptr)
            popup->setVisible(false);
        return popup;
    }
};

TEST_F(PopupTest, ShowsAfterTheFadeInAndHidesAfterTheFadeOut)
{
    ModulationPopUp* popup = Popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->mPaddingY, 6.0f);
    FakeOwner owner;
    owner.bounds = {100, 50, 40, 30};
    popup->SetOwner(&owner);
    // 49 ms and then 1 ms pin the delay to exactly 50 ms. The description sets no fade times, so
    // these are the popup's defaults.
    Advance(49, {popup});
    EXPECT_FALSE(popup->isVisible());
    // Once shown, y is the owner's bottom plus the padding: 50 + 30 + 6 = 86.
    Advance(1, {popup});
    ASSERT_TRUE(popup->isVisible());
    // Below the owner, by the padding.
    EXPECT_EQ(popup->getPosition(), juce::Point<int>(100, 86));

    // The mouse leaves the owner for elsewhere: hidden once the fade-out is over.
    owner.over = false;
    // The point is relative to the popup at (100, 86), so it lies at (-400, -414) of the parent,
    // outside both popup and owner.
    popup->OnGroupExit(MouseAt(*popup, -500, -500));
    Advance(49, {popup});
    EXPECT_TRUE(popup->isVisible());
    Advance(1, {popup});
    EXPECT_FALSE(popup->isVisible());
}

TEST_F(PopupTest, LeavingThePopupForItsOwnerStartsNoFadeOut)
{
    ModulationPopUp* popup = Popup();
    ASSERT_NE(popup, nullptr);
    FakeOwner owner;
    // Covers x 100 to 139 and y 50 to 79 of the parent.
    owner.bounds = {100, 50, 40, 30};
    popup->SetOwner(&owner);
    Advance(50, {popup});
    ASSERT_TRUE(popup->isVisible());
    // (110, 60) of the parent lies on the owner.
    popup->OnGroupExit(MouseAt(*popup, 110 - popup->getX(), 60 - popup->getY()));
    EXPECT_FALSE(popup->isTimerRunning(ModulationPopUp::kFadeOut));
    // Ten times the fade-out, so a hide that was merely late would show up too.
    Advance(500, {popup});
    EXPECT_TRUE(popup->isVisible());
}

TEST_F(PopupTest, ASecondOwnerHidesAtOnceAndShowsBesideItAfterTheFadeIn)
{
    ModulationPopUp* popup = Popup();
    ASSERT_NE(popup, nullptr);
    int ownerChanges = 0;
    auto* changed = SignalOf<void()>(*popup, "OwnerChanged");
    ASSERT_NE(changed, nullptr);
    changed->connect([&] { ++ownerChanges; });
    FakeOwner first, second;
    first.bounds = {100, 50, 40, 30};
    second.bounds = {400, 200, 40, 30};
    popup->SetOwner(&first);
    Advance(50, {popup});
    ASSERT_TRUE(popup->isVisible());
    popup->SetOwner(&second);
    // No time has passed since the second SetOwner, so this hide cannot have come from the
    // fade-out timer.
    EXPECT_FALSE(popup->isVisible());
    Advance(50, {popup});
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->getX(), 400);
    // One signal for each SetOwner; hiding and showing add none.
    EXPECT_EQ(ownerChanges, 2);
}

// x is held inside the parent: at 0 on the left, the right edges touching.
TEST_F(PopupTest, PlacementStaysInsideTheParent)
{
    ModulationPopUp* popup = Popup();
    ASSERT_NE(popup, nullptr);
    const struct {
        int ownerX, expectedX;
    } cases[] = {{-30, 0}, {0, 0}, {500, 500}, {950, 1000 - 120}};
    // The page is 1000 wide and the popup 120: an owner at 950 would put the right edge at 1070,
    // so x is held at 880, while 500 fits and stays.
    for (const auto& c : cases) {
        FakeOwner owner;
        owner.bounds = {c.ownerX, 10, 40, 20};
        popup->SetOwner(&owner);
        Advance(50, {popup});
        EXPECT_EQ(popup->getX(), c.expectedX) << c.ownerX;
        // Makes the next case start hidden, like the first.
        popup->setVisible(false);
    }
}

}  // namespace
}  // namespace QuickEditTest
