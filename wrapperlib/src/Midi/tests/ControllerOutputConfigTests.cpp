// The controller output configuration: controllers, device pairs, flags,
// stand-alone settings and actions read from XML, and every error text.
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "basictools/CException.h"
#include "wrapperlib/Midi/ControllerOutputConfig.h"
#include "wrapperlib/Midi/OutputMidiManager.h"
#include "wrapperlib/Params/ReservedParamNames.h"

using namespace Korvane;
using namespace Korvane::WrapperLib;

namespace {

// Stands in for the program's parameter list: three known names, with -1 for any other. The map is
// static because the returned lookup still reads it after this function has ended.
ControllerParamLookup Params()
{
    static const std::map<std::string, int32_t> kIds = {{"Cutoff", 10}, {"Mode", 11}, {"Level", 12}};
    ControllerParamLookup p;
    p.nameToId = [](const std::string& n) {
        auto it = kIds.find(n);
        return it != kIds.end() ? it->second : -1;
    };
    p.itemCount = [](int32_t id) { return id == 11 ? 3 : 0; };  // Mode has three items
    return p;
}

// Parses the controller elements of a document text; the error text, or ""
// and the records.
std::string Parse(const std::string& xml, std::vector<MidiControllerDesc>* out = nullptr)
{
    // The extra root lets one text hold several controller elements side by side. The document is
    // built outside the try block, so text that is not readable as XML ends the test with an
    // exception and is not mistaken for a configuration error.
    XmlDocument doc("<rootnode>" + xml + "</rootnode>", false, "test");
    std::vector<MidiControllerDesc> controllers;
    try
    {
        ParseControllerNodes(doc.mRoot, "cfg.xml", Params(), controllers);
    }
    catch (const std::exception& e)
    {
        std::string what = e.what();
        // Cuts at the last "(", so parentheses inside the message survive: "Attribute (name)
        // required not defined" stays whole. A text without any "(" is returned unchanged.
        return what.substr(0, what.rfind("(")); // without the source location
    }
    // Filled on success alone; after an error the caller's vector keeps what it had.
    if (out != nullptr)
        *out = controllers;
    return "";
}

// Wraps a body in a controller named K1, the name the expected messages begin with. The default
// attributes supply one port name, without which parsing would fail with the missing output name
// error before the body's own fault could show.
std::string Controller(const std::string& body, const std::string& attrs = "midiname=\"K\"")
{
    return "<controller name=\"K1\" " + attrs + ">" + body + "</controller>";
}

} // namespace

TEST(ControllerOutputConfig, ControllerAndDeviceErrors)
{
    struct Case
    {
        std::string xml;
        std::string error;
    };
    // The prefix shared by errors about ports. Other errors, such as those on midiforward and
    // synth, have their own form and are written out in full.
    const std::string at = "cfg.xml: K1 : ";
    // A midiname names an output and, failing any inputname, the input as well. Two midinames with
    // one inputname therefore make two outputs against one input, which is refused. A device node
    // is stricter: either one midiname alone or both an outputname and an inputname. The cases
    // rely on the parser keeping repeated attributes of the same name.
    const std::vector<Case> cases = {
        {"<controller midiname=\"K\"/>", "Attribute (name) required not defined"},
        {Controller("", "outputname=\"O\""),
         at + "outputname is not supported on the main <controller> node. Please use one <device> node per "
              "inputname/outputname pair."},
        {Controller("", "midiname=\"A\" midiname=\"B\" inputname=\"C\""),
         at + "there must be as much midi input names as output names.(or don't give any input name to use the same "
              "as output)."},
        {Controller("<device midiname=\"A\" inputname=\"B\"/>", ""),
         at + "In device nodes, you must give both outputname and inputname, or just midiname by itself."},
        {Controller("<device outputname=\"A\"/>", ""),
         at + "In device nodes, you must give both outputname and inputname, or just midiname by itself."},
        {Controller("<device midiname=\"\"/>", ""), at + "output name required in device node."},
        {Controller("<device midiname=\"A\" midiname=\"B\"/>", ""),
         at + "device node can have only 1 input name and 1 output name."},
        {Controller("", ""),
         at + "You must give at least 1 output name (the prefered way is to have a <device> node for each outputname "
              "+ inputname)."},
        {Controller("", "midiname=\"K\" midiforward=\"2\""), "cfg.xml: midiforward: expected (0/1/all/parts), got '2'."},
        {Controller("", "midiname=\"K\" synth=\"yes\""),
         "Invalid argument for attribute synth in node controller: required one of 0, false, 1, true instead of : yes"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.xml), c.error) << c.xml;
}

TEST(ControllerOutputConfig, PortPairsForwardModesAndFlags)
{
    std::vector<MidiControllerDesc> out;
    // The first controller mixes port names in its attributes with device nodes and has two flags
    // nodes. The third repeats the first one's name.
    ASSERT_EQ(Parse("<controller name=\"A\" midiname=\"M1\" midiname=\"M2\" midiforward=\"all\" patchid_global=\"0x21\">"
                    "<device inputname=\"In\" outputname=\"Out\"/><device midiname=\"C\"/>"
                    "<flags lock_in_category=\"1\" display_values=\"true\"/><flags lock_in_category=\"0\"/></controller>"
                    "<controller name=\"B\" midiname=\"X\" inputname=\"Y\" midiforward=\"parts\" openoutput=\"0\"/>"
                    "<controller name=\"A\" midiname=\"Z\" midiforward=\"0\"/>",
                    &out),
              "");
    // Guards the indexing below, which would read past the end if a controller were dropped.
    ASSERT_EQ(out.size(), 3u);
    // Names from the controller's attributes come first, then those of the device nodes in
    // document order. Outputs and inputs stay paired by position: "Out" and "In" both stand at
    // index 2.
    EXPECT_EQ(out[0].mOutputNames, (std::vector<std::string>{"M1", "M2", "Out", "C"}));
    EXPECT_EQ(out[0].mInputNames, (std::vector<std::string>{"M1", "M2", "In", "C"}));
    // The forward mode is stored as a number: "0" gives 0, "all" gives 1 and "parts" gives 2.
    EXPECT_EQ(out[0].mMidiForward, 1);
    EXPECT_EQ(out[0].mPatchIdGlobal, 0x21);
    // The flags nodes are applied in order. The first sets two flags and the second clears the
    // lock again, so display_values is what remains.
    EXPECT_EQ(out[0].mFlags, static_cast<uint32_t>(kFlagDisplayValues));
    // An explicit inputname takes the place of the midiname on the input side: "Y" alone, not "X"
    // and "Y".
    EXPECT_EQ(out[1].mInputNames, (std::vector<std::string>{"Y"}));
    EXPECT_EQ(out[1].mMidiForward, 2);
    EXPECT_FALSE(out[1].mOpenOutput);
    EXPECT_EQ(out[2].mName, "A");  // a repeated name is kept
    EXPECT_EQ(out[2].mMidiForward, 0);
}

TEST(ControllerOutputConfig, ActionErrors)
{
    struct Case
    {
        std::string body;
        std::string error;
    };
    // Each body holds one fault, and its text is compared in full, spelling and stray quotes
    // included. The numeric cases sit just past the limits: onvalue 128 and -1 around 0 to 127,
    // and control 2147483648, one above the largest 32-bit signed value. A parameter may have one
    // action per controller, whether it comes from a single action or a group; the wording of the
    // error depends on which kind of node repeats it. Mode has three items, so two item nodes or
    // one value node do not match it.
    const std::vector<Case> cases = {
        {"<action type=\"blink\" version=\"1\" init=\"\"/>", "K1: Unknown midi message type 'blink'"},
        {"<action type=\"set_value\" init=\"\" itemid=\"1\"/>", "Attribute (version) required not defined"},
        {"<action type=\"set_value\" version=\"3\" init=\"\" itemid=\"1\"/>",
         "K1: Action 'set_value' not supported by protocol version 3"},
        {"<action type=\"set_value\" version=\"x\" init=\"\" itemid=\"1\"/>", "K1: Bad version for action node: 'x'"},
        {"<action type=\"set_value\" version=\"4\" init=\"\" itemid=\"1\"/>",
         "K1: Bad version for action node: '4'. Max version is 3"},
        {"<action type=\"lcd\" version=\"2\" init=\"\"/>", "K1: lcd or soft_connect action can't be done at init."},
        {"<actions type=\"lcd\" version=\"2\"><init/></actions>",
         "K1: lcd, display_value or soft_connect action can't be done at init."},
        {"<action type=\"set_value\" version=\"2\" itemid=\"1\"/>",
         "  K1: single action node requires \"init\" \"on_close\" or \"param\" attribute.\n  Did you mean \"actions\" "
         "instead of \"action\" ?\n"},
        {"<actions type=\"set_value\" version=\"2\" param=\"Cutoff\"/>",
         "  K1: actions node can't have \"init\" \"on_close\" or \"param\" attribute (must be child nodes).\n  Did you "
         "mean \"action\" instead of \"actions\" ?\n"},
        {"<action type=\"set_value\" version=\"2\" param=\"Nope\" itemid=\"1\"/>", "K1: bad parameter name: Nope"},
        {"<action type=\"set_value\" version=\"2\" param=\"Cutoff\" itemid=\"1\"/>"
         "<action type=\"set_led\" version=\"2\" param=\"Cutoff\" itemid=\"2\"/>",
         "K1: param Cutoff has been assigned twice."},
        {"<actions type=\"set_value\" version=\"2\"><param param=\"Cutoff\" itemid=\"1\"/>"
         "<param param=\"Cutoff\" itemid=\"2\"/></actions>",
         "K1: paramid 10 have been assigned two times."},
        {"<action type=\"set_value\" version=\"2\" param=\"Cutoff\" itemid=\"1\"/>"
         "<actions type=\"set_led\" version=\"2\"><param param=\"Cutoff\" itemid=\"2\"/></actions>",
         "K1: paramid 10 have been assigned two times."},
        {"<actions type=\"set_value\" version=\"2\"><control control=\"7\" itemid=\"1\"/>"
         "<control control=\"7\" itemid=\"2\"/></actions>",
         "K1: cc 7 has been assigned twice."},
        {"<actions type=\"set_value\" version=\"2\"><control control=\"2147483648\" itemid=\"1\"/></actions>",
         ": attribute control too big: 2147483648 (max 2147483647)"},
        {"<action type=\"set_value\" version=\"2\" init=\"\" itemid=\"1\" onvalue=\"128\"/>",
         "K1: onvalue must be between 0 and 127."},
        {"<action type=\"set_value\" version=\"2\" init=\"\" itemid=\"1\" onvalue=\"-1\"/>",
         "K1: onvalue must be between 0 and 127."},
        {"<action type=\"set_value\" version=\"2\" init=\"\" itemid=\"1\" onvalue=\"hi\"/>", "K1: Bad onvalue: hi"},
        {"<action type=\"soft_connect\" version=\"3\" on_close=\"\" onvalue=\"1\"/>",
         "K1: soft_connect: can't have 'onvalue' attribute."},
        {"<action type=\"set_value\" version=\"2\" param=\"Mode\" itemid=\"1\" onvalue=\"1\" senddiscreteval=\"1\"/>",
         "K1: can't have both 'onvalue' and 'senddiscreteval'."},
        {"<action type=\"set_value\" version=\"2\" init=\"\" itemid=\"1\" senddiscreteval=\"1\"/>",
         "K1: 'senddiscreteval' needs a param."},
        {"<action type=\"set_value\" version=\"2\" param=\"Cutoff\" itemid=\"1\" onlyfromcc=\"1\" transmitfromcc=\"1\"/>",
         "K1: onlyfromcc can't be used with transmitfromcc, transmitfromrpn or transmitfromother."},
        // The item messages name the parameter only for a param child of a
        // group; a single action element reads as an init one.
        {"<action type=\"set_led\" version=\"2\" param=\"Cutoff\" itemid=\"1\"><item itemid=\"2\"/></action>",
         "K1: action on init : can't have an itemid attribute and a list of items'"},
        {"<actions type=\"set_led\" version=\"2\"><param param=\"Cutoff\" itemid=\"1\"><item itemid=\"2\"/>"
         "</param></actions>",
         "K1: action on param Cutoff: can't have an itemid attribute and a list of items'"},
        {"<action type=\"set_led\" version=\"2\" param=\"Cutoff\"/>",
         "K1: action on init : must have either an itemid attribute or a list of items'"},
        {"<actions type=\"set_led\" version=\"2\"><param param=\"Cutoff\"/></actions>",
         "K1: action on param Cutoff: must have either an itemid attribute or a list of items'"},
        {"<action type=\"set_led\" version=\"2\" init=\"\"/>",
         "K1: action on init : must have either an itemid attribute or a list of items'"},
        {"<action type=\"set_led\" version=\"2\" param=\"Mode\"><item itemid=\"1\"/><item itemid=\"2\"/></action>",
         "K1: nb items (2) MUST BE EQUAL to param nb items (3)"},
        {"<action type=\"set_led\" version=\"2\" init=\"\"><item itemid=\"0\"/></action>",
         "K1: cannot have itemid=0. You must use all_items_off='1' (all others items are off)"},
        {"<action type=\"set_led\" version=\"2\" init=\"\"><item all_items_off=\"2\"/></action>",
         "K1: noitem=1 is the only syntax enabled with attribute all_items_off"},
        {"<action type=\"set_led\" version=\"2\" init=\"\"><item/></action>",
         "K1: must have EITHER an itemid=Item HW or all_items_off='1' (all others items are off)"},
        {"<action type=\"lcd\" version=\"2\" param=\"Cutoff\" itemid=\"3\"/>",
         "K1: lcd action can't have an itemid attribute or a list of items.'"},
        {"<action type=\"set_value\" version=\"2\" init=\"\" itemid=\"1\" index=\"2\"/>",
         "K1: action set_value does not support 'index' attribute"},
        {"<action type=\"set_led\" version=\"2\" param=\"Cutoff\" itemid=\"1\"><value string=\"x\"/></action>",
         "K1: action set_led don't support group values."},
        {"<action type=\"set_led_color_string\" version=\"3\" param=\"Mode\" itemid=\"1\"><value string=\"1\"/></action>",
         "K1: Param values nb items (1) MUST BE EQUAL to param (id=11, itemid=1) nb items (3)"},
        {"<action type=\"set_led_color_string\" version=\"3\" param=\"Cutoff\" itemid=\"1\"><value/></action>",
         "K1: action set_led_color_stringvalue node only support string values for now.'"},
    };
    // The body is wrapped in controller K1 with a valid port name, so the action is the first
    // thing that can fail.
    for (const Case& c : cases)
        EXPECT_EQ(Parse(Controller(c.body)), c.error) << c.body;
}

TEST(ControllerOutputConfig, AcceptedActions)
{
    std::vector<MidiControllerDesc> out;
    // Covers single actions and a group, with param, control, init and on_close triggers. The
    // parameter actions are looked up below by the ids of Params: Cutoff 10, Mode 11, Level 12.
    ASSERT_EQ(Parse(Controller(
                  "<action type=\"rpn\" param=\"Level\" itemid=\"5\"/>"
                  "<action type=\"set_value\" version=\"2\" init=\"\" itemid=\"4\" onvalue=\"0x7F\"/>"
                  "<action type=\"set_led\" version=\"2\" param=\"Mode\" senddiscreteval=\"1\">"
                  "<item itemid=\"3\"/><item all_items_off=\"1\"/><item itemid=\"7\"/></action>"
                  "<action type=\"set_led_color_string\" version=\"3\" param=\"Cutoff\" itemid=\"2\">"
                  "<value string=\"0xFF0000\"/><value string=\"FF0000\"/></action>"
                  "<actions type=\"set_property\" version=\"3\" index=\"260\">"
                  "<control control=\"74\"><multiple_item itemid=\"8\"/></control><on_close itemid=\"9\" index=\"2\"/>"
                  "</actions>"),
                  &out),
              "");
    ASSERT_EQ(out.size(), 1u);
    const MidiControllerDesc& c = out[0];
    const MidiControllerAction& rpn = c.mParamActions.at(12);
    EXPECT_EQ(rpn.mType, kActionRpn);
    // An rpn action may leave out its version and then gets 1, while set_value without a version
    // is an error.
    EXPECT_EQ(rpn.mVersion, 1);
    ASSERT_EQ(c.mInitActions.size(), 1u);
    // Numbers may be written in hex: "0x7F" is read as 127, the highest onvalue allowed.
    EXPECT_EQ(c.mInitActions[0].mOnValue, 127);
    const MidiControllerAction& led = c.mParamActions.at(11);
    // The all_items_off entry is stored as item 0 in its own place in the list, since the position
    // matches the parameter's item: Mode's second item switches everything off. This is why a
    // written itemid of 0 is refused.
    EXPECT_EQ(led.mItems, (std::vector<uint32_t>{3, 0, 7}));
    // senddiscreteval takes the count from the parameter, and Mode has 3 items.
    EXPECT_EQ(led.mDiscreteValueCount, 3);
    // A value with the 0x prefix becomes raw bytes, here FF 00 00, while the same digits without
    // it stay text. The length 3 is needed because the string holds zeros. Cutoff reports no
    // items, so its two values are not held against a count.
    EXPECT_EQ(c.mParamActions.at(10).mValues, (std::vector<std::string>{std::string("\xFF\0\0", 3), "FF0000"}));
    const MidiControllerAction& cc = c.mControlActions.at(74);
    EXPECT_EQ(cc.mIndex, 4);  // low 8 bits of the group index
    // The element sets no such attribute, so this is the value an action starts with.
    EXPECT_TRUE(cc.mOnlyIfChanged);
    EXPECT_TRUE(cc.mMultipleItems);
    // An action triggered by a control number belongs to no parameter, so its parameter id stays
    // -1.
    EXPECT_EQ(cc.mParamId, -1);
    ASSERT_EQ(c.mOnCloseActions.size(), 1u);
    EXPECT_EQ(c.mOnCloseActions[0].mIndex, 2);  // a property's own index
}

TEST(ControllerOutputConfig, OnlyParamAndControlChildrenTakeTheGroupIndex)
{
    std::vector<MidiControllerDesc> out;
    // Two groups: the first has index 7 and one child of each kind, the second has no index.
    // Comparing them shows which children take the group's index and what they get when there is
    // none.
    ASSERT_EQ(Parse(Controller("<actions type=\"set_value\" version=\"2\" index=\"7\">"
                               "<param param=\"Level\" itemid=\"1\"/><control control=\"20\" itemid=\"2\"/>"
                               "<init itemid=\"3\"/><on_close itemid=\"4\"/></actions>"
                               "<actions type=\"set_value\" version=\"2\"><init itemid=\"5\"/>"
                               "<param param=\"Cutoff\" itemid=\"6\"/></actions>"),
                    &out),
              "");
    ASSERT_EQ(out.size(), 1u);
    const MidiControllerDesc& c = out[0];
    EXPECT_EQ(c.mParamActions.at(12).mIndex, 7);
    EXPECT_EQ(c.mControlActions.at(20).mIndex, 7);
    // Differs from the 0 that init and on_close actions hold, so code reading the index has to
    // expect both values.
    EXPECT_EQ(c.mParamActions.at(10).mIndex, 255);  // a group without "index"
    // Init actions of both groups end up in one list, in document order: item 3 from the first,
    // then item 5 from the second.
    ASSERT_EQ(c.mInitActions.size(), 2u);
    // The first group's index 7 does not reach its init child, and the second group's missing
    // index does not turn into 255 here.
    EXPECT_EQ(c.mInitActions[0].mIndex, 0);
    EXPECT_EQ(c.mInitActions[1].mIndex, 0);
    ASSERT_EQ(c.mOnCloseActions.size(), 1u);
    EXPECT_EQ(c.mOnCloseActions[0].mIndex, 0);
}

TEST(ControllerOutputConfig, StandaloneSettings)
{
    // The second field is the default for opening all inputs, passed by the caller and used when
    // the node says nothing about it.
    struct Case
    {
        std::string attrs;
        bool defaultInputs;
        std::string expected;  // inputs outputs enable | lists, or the error
    };
    // Turns the settings into one line, so a row can expect either settings or an error text.
    // Three digits come first, then the four lists, each name followed by a comma and each list by
    // a bar.
    auto describe = [](const StandaloneMidiSettings& s) {
        std::string t = std::to_string(s.openAllInputs) + std::to_string(s.openAllOutputs) +
                        std::to_string(s.enableMidiOutput) + "|";
        for (const auto* l : {&s.midiInputs, &s.midiOutputs, &s.excludedMidiInputs, &s.excludedMidiOutputs})
        {
            for (const auto& n : *l)
                t += n + ",";
            t += "|";
        }
        return t;
    };
    // With no attributes and a default of true, only the inputs digit is 1, and the empty lists
    // leave five bars. openallports sets the first two digits but not the third. Combining it with
    // openallinputs is refused even when that is "0". In "a,,b" the empty name between the commas
    // is dropped, giving "a,b,".
    const std::vector<Case> cases = {
        {"", true, "100|||||"},
        {"openallports=\"1\"", false, "110|||||"},
        {"openallports=\"1\" openallinputs=\"0\"", false,
         "<standalone> node : Can't use both openallports and (openallinputs or openalloutputs)"},
        {"openalloutputs=\"1\" enablemidioutput=\"0\"", false,
         "<standalone> node : openalloutputs=\"1\" and enablemidioutput=\"0\" are incompatible."},
        {"enablemidioutput=\"1\" midiinputs=\"a,,b\" excludedmidioutputs=\"x\"", false, "001|a,b,|||x,|"},
    };
    for (const Case& c : cases)
    {
        XmlDocument doc("<standalone " + c.attrs + "/>", false, "test");
        std::string got;
        try
        {
            got = describe(ReadStandaloneSettings(doc.mRoot, c.defaultInputs));
        }
        catch (const std::exception& e)
        {
            got = e.what();
            // Drops the source location from the last "(" on, as Parse does; the parentheses
            // within the openallports message come earlier and are kept.
            got = got.substr(0, got.rfind("("));
        }
        EXPECT_EQ(got, c.expected) << c.attrs;
    }
}

TEST(ControllerOutputConfig, ControllerNamesWithIncludes)
{
    // A fixed folder name under the system's temporary directory. Files left there by an
    // interrupted run are overwritten by the writes below.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "qv_controller_names_test";
    std::filesystem::create_directories(dir);
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // on disk before it is parsed.
    auto write = [&](const char* name, const std::string& body) {
        std::ofstream(dir / name) << "<rootnode>" << body << "</rootnode>";
    };
    // main includes more, which in turn includes deep, so includes are followed through two
    // levels. "Tastrel" appears in both main and more to show that a repeated name is listed once.
    write("main.xml", "<defaultcontroller name=\"Generic\"/><controller name=\"Generic\" midiname=\"G\"/>"
                      "<controller name=\"Tastrel\" midiname=\"T\"/><include controllers=\"more.xml\"/>");
    write("more.xml", "<controller name=\"Tastrel\" midiname=\"T\"/><controller name=\"Pads\" midiname=\"P\"/>"
                      "<include controllers=\"deep.xml\"/>");
    write("deep.xml", "<controller name=\"Deep\" midiname=\"D\"/>");
    write("empty.xml", "<defaultcontroller name=\"Generic\"/>");
    write("nodefault.xml", "<controller name=\"A\" midiname=\"A\"/>");
    // The default controller's name leads the list and then appears again at its place among the
    // controllers, hence "Generic" twice. Callers must not take the size of the list for the
    // number of controllers.
    EXPECT_EQ(OutputMidiManager::ParseControllerNames((dir / "main.xml").string(), true),
              (std::vector<std::string>{"Generic", "Generic", "Tastrel", "Pads", "Deep"}));
    // A default name without any controller gives an empty list, not a list holding just the
    // default. A file that does not exist also gives an empty list and no exception.
    EXPECT_TRUE(OutputMidiManager::ParseControllerNames((dir / "empty.xml").string(), true).empty());
    EXPECT_TRUE(OutputMidiManager::ParseControllerNames((dir / "missing.xml").string(), true).empty());
    EXPECT_EQ(OutputMidiManager::ParseControllerNames((dir / "nodefault.xml").string(), false), (std::vector<std::string>{"A"}));
    // With the flag set, a file that has controllers but no default is an error; with it cleared,
    // as in the line above, the names are returned as they are.
    EXPECT_THROW(OutputMidiManager::ParseControllerNames((dir / "nodefault.xml").string(), true), CException);
    // The product file's names come last, each once, and only with the default wanted.
    write("product.xml", "<controller name=\"Pads\" midiname=\"P\"/><controller name=\"Studio\" midiname=\"S\"/>");
    const std::string product = (dir / "product.xml").string();
    // "Pads" is already known from the included file, so the product file adds "Studio" alone.
    EXPECT_EQ(OutputMidiManager::ParseControllerNames((dir / "main.xml").string(), true, product),
              (std::vector<std::string>{"Generic", "Generic", "Tastrel", "Pads", "Deep", "Studio"}));
    // Clearing the flag leaves out the product file, but a default that the main file does name
    // still comes first.
    EXPECT_EQ(OutputMidiManager::ParseControllerNames((dir / "main.xml").string(), false, product),
              (std::vector<std::string>{"Generic", "Generic", "Tastrel", "Pads", "Deep"}));
    // A product file that does not exist adds nothing and raises no error.
    EXPECT_EQ(OutputMidiManager::ParseControllerNames((dir / "main.xml").string(), true, (dir / "absent.xml").string()),
              (std::vector<std::string>{"Generic", "Generic", "Tastrel", "Pads", "Deep"}));
    // The checks above are EXPECT, not ASSERT, so a mismatch does not return early and the folder
    // is still removed.
    std::filesystem::remove_all(dir);
}

// The product's own controllers file: it reads without error against the
// reserved parameter names and drives the keyboards' displays.
TEST(ControllerOutputConfig, TheProductControllersFileReads)
{
    // Gives the reserved names ids from 1000 upwards by their position, and -1 for any other. A
    // parameter in the file that is not a reserved name therefore makes the parse throw.
    ControllerParamLookup params;
    params.nameToId = [](const std::string& name) -> int32_t {
        for (size_t i = 0; i < kReservedInternalParamNames.size(); ++i)
            if (kReservedInternalParamNames[i] == name)
                return static_cast<int32_t>(1000 + i);
        return -1;
    };
    // Declared here so that the document and its text stay in scope for as long as root is used.
    std::unique_ptr<XmlDoc> doc;
    std::string text;
    const XmlNode* root = LoadXmlRootNode(QV_PRODUCT_CONTROLLERS_FILE, doc, text);
    ASSERT_NE(root, nullptr);
    std::vector<MidiControllerDesc> controllers;
    // An assertion, since the checks below index into the controllers this call fills.
    ASSERT_NO_THROW(ParseControllerNodes(root, QV_PRODUCT_CONTROLLERS_FILE, params, controllers));
    // Five names for four controllers, because the default is listed once at the front and once in
    // its own place.
    EXPECT_EQ(OutputMidiManager::ParseControllerNames(QV_PRODUCT_CONTROLLERS_FILE, true),
              (std::vector<std::string>{"Generic MIDI Controller", "Generic MIDI Controller", "Tastrel Essential mk3",
                                        "Tastrel mk3", "Pocklet 3"}));
    const int32_t display = params.nameToId("Hardware Display");
    ASSERT_EQ(controllers.size(), 4u);
    // The generic controller has no parameter actions, so the loop over the display actions starts
    // at 1.
    EXPECT_TRUE(controllers[0].mParamActions.empty());
    for (size_t i = 1; i < controllers.size(); ++i)
    {
        const MidiControllerDesc& c = controllers[i];
        // Checked first because at() throws when the id is absent; this way the failure names the
        // controller.
        ASSERT_EQ(c.mParamActions.count(display), 1u) << c.mName;
        EXPECT_EQ(c.mParamActions.at(display).mType, kActionLcd) << c.mName;
    }
    EXPECT_EQ(controllers[2].mOutputNames, (std::vector<std::string>{"Tastrel mk3 MIDI", "Tastrel mk3 DAW"}));
    EXPECT_EQ(controllers[2].mMidiForward, 1);
    EXPECT_EQ(controllers[1].mOnCloseActions.size(), 1u);
    EXPECT_EQ(controllers[1].mInitActions.size(), 2u);
}

TEST(ControllerOutputConfig, MidiLearnRpnAssignmentsSentByActionBecomeActions)
{
    // The second argument counts in steps of 16384 on top of the first, the third is the parameter
    // id, and the two flags say whether the assignment is sent by action and whether it is an
    // NRPN.
    JuceKorvaneLib::MidiAssignmentConfig config;
    config.AssignRPN(5, 1, 40, true, false);    // key 5 + 16384
    config.AssignRPN(7, 0, 41, false, false);   // not sent by action
    config.AssignRPN(9, 0, 10, true, false);    // parameter already has an action
    config.AssignRPN(3, 2, 42, true, true);     // an NRPN
    MidiControllerDesc c;
    MidiControllerAction existing;
    existing.mType = kActionSetValue;
    // Parameter 10 already has an action, which the learned assignment for the same parameter must
    // not replace.
    c.mParamActions.emplace(10, existing);

    // With false, the RPN assignments are taken. Of the four, just the one for parameter 40
    // qualifies, which together with the existing action for 10 makes two.
    AddMidiLearnRpnActions(c, config, false);
    ASSERT_EQ(c.mParamActions.size(), 2u);
    const MidiControllerAction& rpn = c.mParamActions.at(40);
    EXPECT_EQ(rpn.mType, kActionRpn);
    EXPECT_EQ(rpn.mVersion, 1);
    // The combined number serves as the item id: 5 + 16384 = 16389.
    EXPECT_EQ(rpn.mItemId, 5 + 16384);
    EXPECT_FALSE(rpn.mTransmitFromCc);
    EXPECT_EQ(c.mParamActions.at(10).mType, kActionSetValue);

    // With true, the NRPN assignments are added to the same controller, and the actions from the
    // first call stay in place.
    AddMidiLearnRpnActions(c, config, true);
    ASSERT_EQ(c.mParamActions.count(42), 1u);
    EXPECT_EQ(c.mParamActions.at(42).mType, kActionNrpn);
    // 3 + 2 * 16384 = 32771, formed in the same way as for an RPN; the action type is what tells
    // the two apart.
    EXPECT_EQ(c.mParamActions.at(42).mItemId, 3 + 2 * 16384);
}
