#pragma once
// Helpers of the action tests: GUI descriptions built by the real builder
// (with "testbutton" elements made as toggle buttons), a recording slot
// table, and a clock that the tests move by hand.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BuilderTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/Signals.h"
#include "jucekorvanelib/actions/ActionUtils.h"

namespace ActionTest {

using namespace BuilderTest;

// The builder of the tests: "testbutton" elements become page buttons.
class ActionBuilder : public TestBuilder
{
public:
    using TestBuilder::TestBuilder;
    SmartComponent* CreateCustomComponent(const XmlNode* node, const std::string& elementName,
                                          const std::string& title) override;
};

// The builder tests' fixture with the action tests' builder.
class ActionFixture : public BuilderFixture
{
protected:
    void SetUp() override;
    void NewBuilder(uint32_t slot = 0);
    // Builds a whole description, written as given.
    bool Build(const std::string& text);
    // Builds <rootnode><components>components</components><actions>actions</actions></rootnode>.
    bool BuildWith(const std::string& components, const std::string& actions);
    template <class T>
    T* Action(const std::string& title) const
    {
        auto& table = builder->GetShared().mComponentListeners;
        auto it = table.find(title);
        return it == table.end() ? nullptr : dynamic_cast<T*>(it->second);
    }
    // The error text without the builder's prefix and the source location.
    std::string Message() const;
};

// A slot table that writes "<prefix><slot>(<arguments>)" for every call of
// its slots "Void", "Int", "IntInt", "String", "StringInt" and "Double",
// into its own list or a shared journal.
class RecordingSlots : public Slots
{
public:
    explicit RecordingSlots(std::string prefix = {}, std::vector<std::string>* journal = nullptr);
    std::vector<std::string> calls;

private:
    void Record(const std::string& text) { (mJournal != nullptr ? *mJournal : calls).push_back(mPrefix + text); }
    std::string mPrefix;
    std::vector<std::string>* mJournal;
};

// Calls a slot of the table by name; false when there is none of that
// signature.
template <class Sig, class... Args>
bool Invoke(Slots& slots, const std::string& name, Args... args)
{
    SignalSlotEntry entry;
    if (!slots.GetSlot(name, entry) || entry.mType != SignatureValue<Sig>)
        return false;
    boost::any_cast<std::function<Sig>>(entry.mValue)(args...);
    return true;
}

// Moves the animations' clock by hand.
class ManualClock
{
public:
    ManualClock();
    ~ManualClock();
    void Advance(int64_t ms) { mNowNs += ms * 1000000; }

private:
    int64_t mNowNs = 1000000000;
};

}  // namespace ActionTest
