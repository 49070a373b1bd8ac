#pragma once
// Helpers of the list widget tests: the parameter store of the block tests
// with the real undo history behind a preset manager (as the controller's
// manager hands it out), a menu runner that records the items it is shown
// and picks one, and pictures saved for reviewers.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "BlocksTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/Preset/BasicPresetManager.h"
#include "jucekorvanelib/Utils/IUndoSystem.h"
#include "wrapperlib/Params/UndoSystem.h"

namespace ListTest {

using namespace BlocksTest;
using Korvane::JuceKorvaneLib::IUndoSystem;
using Korvane::JuceKorvaneLib::IUndoSystemGetter;

// The controller's access to its undo history.
class HistoryGetter : public IUndoSystemGetter
{
public:
    explicit HistoryGetter(Korvane::WrapperLib::UndoSystem& undo) : mUndo(undo) {}
    void AddListener(IUndoSystem::Listener* listener) override { mUndo.AddListener(listener); }
    void RemoveListener(IUndoSystem::Listener* listener) override { mUndo.RemoveListener(listener); }
    IUndoSystem& GetUndoSystem() override { return mUndo; }

private:
    Korvane::WrapperLib::UndoSystem& mUndo;
};

// A preset manager that hands out the undo history of its controller.
class HistoryPresetManager : public Korvane::JuceKorvaneLib::BasicPresetManager
{
public:
    explicit HistoryPresetManager(Korvane::WrapperLib::UndoSystem& undo) : mGetter(undo) {}
    void* GetUndoSystemGetter() override { return static_cast<IUndoSystemGetter*>(&mGetter); }

private:
    HistoryGetter mGetter;
};

// The parameter store with the undo history: every write is a change, and
// each change comes a second after the one before (a transaction of its
// own unless one is open).
class ListFixture : public StoreFixture
{
protected:
    void SetUp() override;
    void TearDown() override;
    // The component of that title as the class it should be.
    template <class T>
    T* As(const std::string& title) const
    {
        return dynamic_cast<T*>(Comp(title));
    }
    // Paints the component into an image saved as artefacts/widgets/<name>.png.
    juce::Image Paint(juce::Component& component, const std::string& name);

    int64_t now = 1'000'000'000'000;
    Korvane::WrapperLib::UndoSystem undo{{}, [this] { return now += 1'000'000'000; }};
    HistoryPresetManager presets{undo};
};

// Installs itself as the menu runner: records the items (id and text) of
// every menu shown, and answers `choice`.
class MenuRecorder
{
public:
    explicit MenuRecorder(int choice = 0);
    std::vector<std::vector<std::pair<int, std::string>>> menus;
    int choice;

private:
    Korvane::JuceKorvaneLib::DeclarativeUI::ScopedMenuRunner mRunner;
};

// Signals of a component recorded as text lines.
void WatchIntInt(Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent& c, const std::string& signal,
                 std::vector<std::string>& journal);

}  // namespace ListTest
