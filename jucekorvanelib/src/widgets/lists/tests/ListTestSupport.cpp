/*
 * Connects the fixture's undo history to both the builder's shared data and the store before a
 * test, and unhooks the store before the base teardown. The menu runner copies out ids and texts
 * while the menu is being shown, then returns the current choice, so a test can change its answer
 * between menus.
 */
#include "ListTestSupport.h"

#include "testsupport/Artefacts.h"

namespace ListTest {

void ListFixture::SetUp()
{
    StoreFixture::SetUp();
    // As the controller's editor has them: the history itself for the
    // actions, and the preset manager that hands it out.
    builder->GetShared().mUndoSystem = &undo;
    builder->GetShared().mPresetManager = &presets;
    store.undo = &undo;
}

void ListFixture::TearDown()
{
    store.undo = nullptr;
    StoreFixture::TearDown();
}

juce::Image ListFixture::Paint(juce::Component& component, const std::string& name)
{
    return Korvane::TestSupport::PaintAndSave(component, "widgets/" + name + ".png");
}

MenuRecorder::MenuRecorder(int choiceToMake)
    : choice(choiceToMake),
      mRunner([this](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
          std::vector<std::pair<int, std::string>> items;
          for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
              items.emplace_back(it.getItem().itemID, it.getItem().text.toStdString());
          menus.push_back(std::move(items));
          return choice;
      })
{
}

void WatchIntInt(Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent& c, const std::string& signal,
                 std::vector<std::string>& journal)
{
    Korvane::JuceKorvaneLib::DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(c.GetSignal(signal, entry)) << signal;
    auto* s = boost::any_cast<boost::signals2::signal<void(int, int)>*>(entry.mValue);
    // The signal name is captured by value but the journal by reference, and the connection is not
    // kept, so the journal must outlive the component's last emission.
    s->connect([&journal, signal](int a, int b) {
        journal.push_back(signal + "(" + std::to_string(a) + "," + std::to_string(b) + ")");
    });
}

}  // namespace ListTest
