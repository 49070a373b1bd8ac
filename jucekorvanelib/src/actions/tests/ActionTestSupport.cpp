/*
 * Writes each test description to main_gui.xml and runs the real builder on it, over a bare 1000
 * by 600 root component. SetUp makes the first builder, and NewBuilder replaces both builder and
 * root when a test needs a fresh start. After a refused build, Message gives the error text alone.
 * The slot table and the clock stand apart from the fixture and work through callbacks that
 * capture their own object.
 */
#include "ActionTestSupport.h"

#include "jucekorvanelib/Preset/PresetLoaderWidgets.h"

namespace ActionTest {

// Handles only "testbutton" and passes other element names to the base builder.
SmartComponent* ActionBuilder::CreateCustomComponent(const XmlNode* node, const std::string& elementName,
                                                     const std::string& title)
{
    if (elementName == "testbutton") {
        struct StateButton : ButtonBase  // keeps its toggle state, nothing more
        {
            using ButtonBase::ButtonBase;
            // Starts unlit and changes only through SetToggleState, so a test reads exactly what
            // the code under test last set.
            bool on = false;
            bool GetToggleState() const override { return on; }
            void SetToggleState(bool state) override { on = state; }
        };
        return new StateButton(title);
    }
    return TestBuilder::CreateCustomComponent(node, elementName, title);
}

void ActionFixture::SetUp()
{
    BuilderFixture::SetUp();
    NewBuilder(0);
}

void ActionFixture::NewBuilder(uint32_t slot)
{
    // The old builder goes first because it was made on the old root; replacing the root before it
    // would leave the builder with a dangling pointer.
    builder.reset();
    root = std::make_unique<SmartComponent>("root");
    root->setSize(1000, 600);
    builder = std::make_unique<ActionBuilder>(&macros, root.get(), slot);
}

bool ActionFixture::Build(const std::string& text)
{
    folder->Write("main_gui.xml", text);
    return builder->BuildUI(mainPath, "", "", false, nullptr);
}

bool ActionFixture::BuildWith(const std::string& components, const std::string& actions)
{
    return Build("<rootnode><components x=\"0\" y=\"0\" w=\"1000\" h=\"600\">" + components +
                 "</components><actions>" + actions + "</actions></rootnode>");
}

std::string ActionFixture::Message() const
{
    const std::string prefix = "[XML] Error on parse file main_gui.xml : ";
    std::string text = Error();
    if (text.rfind(prefix, 0) == 0)
        text = text.substr(prefix.size());
    // Without the source location that CException appends.
    const auto paren = text.rfind('(');
    // Cuts at the last parenthesis, and only when the text ends with one, so "Attribute
    // (nb-voices) required not defined" keeps its own pair.
    if (paren != std::string::npos && !text.empty() && text.back() == ')')
        text = text.substr(0, paren);
    return text;
}

RecordingSlots::RecordingSlots(std::string prefix, std::vector<std::string>* journal)
    : mPrefix(std::move(prefix)), mJournal(journal)
{
    // The callbacks capture this, so the table must stay at its address while its slots can be
    // called.
    RegisterSlot<void()>("Void", [this] { Record("Void()"); });
    RegisterSlot<void(int)>("Int", [this](int v) { Record("Int(" + std::to_string(v) + ")"); });
    RegisterSlot<void(int, int)>("IntInt", [this](int a, int b) {
        Record("IntInt(" + std::to_string(a) + "," + std::to_string(b) + ")");
    });
    RegisterSlot<void(const std::string&)>("String", [this](const std::string& s) { Record("String(" + s + ")"); });
    RegisterSlot<void(const std::string&, int)>("StringInt", [this](const std::string& s, int v) {
        Record("StringInt(" + s + "," + std::to_string(v) + ")");
    });
    // std::to_string writes six decimals, so 0.5 is recorded as "Double(0.500000)".
    RegisterSlot<void(double)>("Double", [this](double v) { Record("Double(" + std::to_string(v) + ")"); });
}

ManualClock::ManualClock()
{
    // The source reads mNowNs at each call, so Advance(16) moves the time by 16000000 ns at once.
    DeclarativeUI::ActionClock::SetSource([this] { return mNowNs; });
}

ManualClock::~ManualClock()
{
    // The source captures this object and must not outlive it.
    DeclarativeUI::ActionClock::Reset();
}

}  // namespace ActionTest
