/*
 * Gives the tutorial tests an editor built from XML text and a component that writes down what
 * reaches its slots. SetUp readies the base fixture, points the shared resources folder at the
 * fixture's own folder and registers the tutorial elements and actions, so that a later Build
 * knows their tags. Screen, Style and Popup only return pieces of XML, which BuildTourEditor and
 * the tests join into one document. SlotTarget turns each slot call into text through Join, and
 * the tests compare that text in order of arrival.
 */
#include "TutorialTestSupport.h"

#include <sstream>

#include "basictools/Resources.h"
#include "jucekorvanelib/Tutorials/TutorialRegistration.h"

namespace TutorialTest {

namespace {

// Writes a call as text: the fold puts the separator before an argument and sets it to a comma
// afterwards, so Join("IntInt", 3, 4) gives IntInt(3,4) with no comma in front. Numbers take the
// stream's default format: 0.5f reads 0.5 and the double 3.0 reads 3.
template <class... Args>
std::string Join(const char* slot, Args&&... args)
{
    std::ostringstream os;
    os << slot << "(";
    // With no arguments the fold expands to nothing and the separator is never read, hence the
    // attribute; Join("Void") gives Void().
    [[maybe_unused]] const char* separator = "";
    ((os << separator << args, separator = ","), ...);
    os << ")";
    return os.str();
}

}  // namespace

// The folder and the builder belong to the base fixture, so its SetUp has to run before the two
// lines that use them.
void TutorialFixture::SetUp()
{
    BuilderFixture::SetUp();
    // Resources is one object for the whole process: the folder stays set after the test, and each
    // test of this fixture sets it anew.
    Korvane::Resources::GetInstance().SetResourcesFolder(folder->Path());
    RegisterTutorials();
}

void TutorialFixture::RegisterTutorials()
{
    RegisterTutorialElements(builder->GetElementRegistry());
    // The lambda hands out the address of the fixture's own host, whatever builder asks.
    // Preferences and events a test reads from `host` are thus the ones the player used, and the
    // fixture must outlive the actions made through this registry.
    RegisterTutorialActions(builder->GetActionRegistry(), [this](UIBuilder&) -> ITutorialHost* { return &host; });
}

std::string TutorialFixture::WriteTutorial(const std::string& relative, const std::string& text) const
{
    // The prefix has to stay the same as the one in TutoFolder, which tests pass on as the folder
    // of the tutorials.
    return folder->Write("gui_xml/tutorials/" + relative, text);
}

std::string TutorialFixture::Screen(const std::string& title, const std::string& inner, const std::string& attributes)
{
    // All three texts go in as they stand: a title must already be escaped for XML, and
    // `attributes` must be whole name and value pairs.
    return "<screen cond=\"next\" title=\"" + title + "\" " + attributes + ">" + inner + "</screen>";
}

// `name` becomes the tag itself, and `extra` goes in last as whole attributes. Style("body", 15,
// 6) gives a body element of font size 15 with its text at y 6.
std::string TutorialFixture::Style(const char* name, int size, int textY, const char* extra)
{
    return std::string("<") + name + " font=\"DejaVu Sans\" fontsize=\"" + std::to_string(size) +
           "\" text-color=\"ffe0e0e0\" text-y=\"" + std::to_string(textY) + "\" text-x=\"6\" " + extra + "/>";
}

namespace {

// A message popup 300 x 160 with its title, message and three buttons.
std::string Popup(const std::string& title)
{
    // Begins with the quote that closes the y value, so the text before each use stops right after
    // the number 120.
    const std::string button = "\" w=\"80\" h=\"26\" bg-color=\"ff4060a0\" text-color=\"ffffffff\"/>";
    return "<message-popup title=\"" + title + "\" x=\"350\" y=\"200\" w=\"300\" h=\"160\" bg-color=\"ff2a2a30\">" +
           "<smartcomponent title=\"" + title + " Title\" x=\"10\" y=\"5\" w=\"280\" h=\"30\" text-color=\"ffffffff\" " +
           "text-fontsize=\"16\"/>" + "<smartcomponent title=\"" + title + " Message\" x=\"10\" y=\"40\" w=\"280\" " +
           "h=\"50\" text-color=\"ffe0e0e0\" text-multiline=\"1\"/>" + "<ibutton title=\"" + title +
           " Buttons 1\" x=\"20\" y=\"120" + button + "<ibutton title=\"" + title + " Buttons 2\" x=\"110\" y=\"120" +
           button + "<ibutton title=\"" + title + " Buttons 3\" x=\"200\" y=\"120" + button + "</message-popup>";
}

}  // namespace

// Extra components land inside the editor, between the preset button and the tutorial list; extra
// actions follow the player. The titles work as references too: the viewport's attached_comp
// repeats the title of the text display, so the two must be renamed together.
bool TutorialFixture::BuildTourEditor(const std::string& actionAttributes, const std::string& extraComponents,
                                      const std::string& extraActions)
{
    const std::string styles = Style("title", 22, 8, "uppercase=\"1\"") + Style("body", 15, 6);
    return Build(
        "<rootnode><components><smartcomponent title=\"editor\" x=\"0\" y=\"0\" w=\"1000\" h=\"600\" "
        "bg-color=\"ff181c22\">"
        "<smartcomponent title=\"Panel\" x=\"40\" y=\"40\" w=\"400\" h=\"260\" bg-color=\"ff34506a\">"
        "<smartcomponent title=\"Cutoff Knob\" x=\"40\" y=\"60\" w=\"90\" h=\"90\" bg-color=\"ffd08030\"/>"
        "</smartcomponent>"
        "<smartcomponent title=\"Second Panel\" x=\"40\" y=\"330\" w=\"400\" h=\"230\" bg-color=\"ff3a6040\"/>"
        "<ibutton title=\"Toolbar_Preset_Lib\" x=\"480\" y=\"10\" w=\"80\" h=\"20\" text=\"Presets\" "
        "toggle=\"1\"/>" +
        extraComponents +
        "<tuto-list title=\"Tuto_List\" x=\"700\" y=\"40\" w=\"280\" h=\"10\" bg-color=\"ff22262c\">" +
        Style("maintitle", 22, 10) + Style("header", 17, 5) + Style("body", 14, 3) +
        "</tuto-list>"
        "<tuto_focus_component title=\"Tutorial_Focus\" x=\"0\" y=\"0\" w=\"1000\" h=\"600\"/>"
        "<smartcomponent title=\"Tutorial_Main\" x=\"560\" y=\"330\" w=\"420\" h=\"250\">"
        "<smartcomponent title=\"tuto_TextBox\" x=\"0\" y=\"0\" w=\"420\" h=\"250\" bg-color=\"ff2c3440\">"
        "<smartcomponent title=\"Tutorial_Title\" x=\"10\" y=\"6\" w=\"300\" h=\"28\" text-color=\"ffffffff\" "
        "text-fontsize=\"18\"/>"
        "<smartcomponent title=\"tuto_TextBox_Steps\" x=\"330\" y=\"6\" w=\"80\" h=\"28\" "
        "text-color=\"ffc0c0c0\"/>"
        "<zoomablecomponent title=\"Tuto Text Viewport\" x=\"10\" y=\"40\" w=\"400\" h=\"160\" "
        "attached_comp=\"Tutorial_TextDisplay\">"
        "<tuto_text_display title=\"Tutorial_TextDisplay\" x=\"0\" y=\"0\" w=\"390\" h=\"10\">" +
        styles +
        "</tuto_text_display></zoomablecomponent>"
        "<ibutton title=\"tuto_TextBox_Prev\" x=\"10\" y=\"212\" w=\"100\" h=\"28\" text=\"Previous\" "
        "bg-color=\"ff506070\" text-color=\"ffffffff\"/>"
        "<ibutton title=\"tuto_TextBox_Next\" x=\"310\" y=\"212\" w=\"100\" h=\"28\" text=\"Next\" "
        "bg-color=\"ff506070\" text-color=\"ffffffff\"/>"
        "<ibutton title=\"tuto_TextBox_Close\" x=\"160\" y=\"212\" w=\"100\" h=\"28\" text=\"Close\" "
        "bg-color=\"ff705050\" text-color=\"ffffffff\"/>"
        "</smartcomponent></smartcomponent>" +
        Popup("MessagePopup") + Popup("First Start MessagePopup") +
        "</smartcomponent></components><actions><tuto_action title=\"Tutorial\" " + actionAttributes +
        "/>" + extraActions + "</actions></rootnode>");
}

// The lambdas capture this, so a target must stay at one address once it is made; the tests
// register it by pointer. IntIntInt and StringDouble have no pre-signal of their signature and are
// here so that a test can see nothing arrive.
SlotTarget::SlotTarget() : SmartComponent("target")
{
    RegisterSlot<void()>("Void", std::function<void()>([this] { calls.push_back(Join("Void")); }));
    RegisterSlot<void(int)>("Int", std::function<void(int)>([this](int a) { calls.push_back(Join("Int", a)); }));
    RegisterSlot<void(int, int)>("IntInt", std::function<void(int, int)>(
                                               [this](int a, int b) { calls.push_back(Join("IntInt", a, b)); }));
    RegisterSlot<void(int, int, int)>(
        "IntIntInt", std::function<void(int, int, int)>([this](int a, int b, int c) {
            calls.push_back(Join("IntIntInt", a, b, c));
        }));
    RegisterSlot<void(int, float)>("IntFloat", std::function<void(int, float)>([this](int a, float b) {
                                       calls.push_back(Join("IntFloat", a, b));
                                   }));
    // The reference is only read during the call: Join copies the text into the entry, so nothing
    // points at the sender's string afterwards.
    RegisterSlot<void(const std::string&)>("String", std::function<void(const std::string&)>([this](const std::string& a) {
                                               calls.push_back(Join("String", a));
                                           }));
    RegisterSlot<void(const std::string&, const std::string&)>(
        "StringString", std::function<void(const std::string&, const std::string&)>(
                            [this](const std::string& a, const std::string& b) {
                                calls.push_back(Join("StringString", a, b));
                            }));
    RegisterSlot<void(const std::string&, int)>(
        "StringInt", std::function<void(const std::string&, int)>(
                         [this](const std::string& a, int b) { calls.push_back(Join("StringInt", a, b)); }));
    RegisterSlot<void(const std::string&, int, int)>(
        "StringIntInt", std::function<void(const std::string&, int, int)>([this](const std::string& a, int b, int c) {
            calls.push_back(Join("StringIntInt", a, b, c));
        }));
    RegisterSlot<void(double)>("Double",
                               std::function<void(double)>([this](double a) { calls.push_back(Join("Double", a)); }));
    RegisterSlot<void(double, double)>("DoubleDouble", std::function<void(double, double)>([this](double a, double b) {
                                           calls.push_back(Join("DoubleDouble", a, b));
                                       }));
    RegisterSlot<void(double, int)>("DoubleInt", std::function<void(double, int)>([this](double a, int b) {
                                        calls.push_back(Join("DoubleInt", a, b));
                                    }));
    RegisterSlot<void(const std::string&, double)>(
        "StringDouble", std::function<void(const std::string&, double)>(
                            [this](const std::string& a, double b) { calls.push_back(Join("StringDouble", a, b)); }));
}

}  // namespace TutorialTest
