// The shared build context, parameter binding with a recording controller
// generator, the generic XML attributes of component elements and the
// drawable operations of the component.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "WidgetTestSupport.h"
#include "jucekorvanelib/graphics/ShapeDrawables.h"

namespace WidgetTest {

namespace {

// ------------------------------------------------------------ fakes

struct FakeParam
{
    std::string name;
    std::vector<std::string> items;
    float value = 0.0f;
    float defaultValue = 0.0f;
};

// Holds references to the generator's map and journal, not copies, so each value is read live and
// the generator must outlive every controller it made. The tests build their widgets as locals,
// which are destroyed before the fixture that owns the generator.
class FakeController : public IParameterController
{
public:
    FakeController(std::map<int, FakeParam>& params, int id, std::vector<std::string>& journal)
        : mParams(params), mId(id), mJournal(journal)
    {
    }
    float GetValue() const override { return Param().value; }
    // A parameter counts as discrete as soon as it has items, so the same list decides both this
    // and GetNbValues.
    bool IsDiscrete() const override { return !Param().items.empty(); }
    int GetNbValues() const override { return static_cast<int>(Param().items.size()); }
    float GetDefaultValue() const override { return Param().defaultValue; }
    const std::string& GetName() const override { return Param().name; }
    std::string GetValueText() const override { return std::to_string(Param().value); }
    const std::vector<std::string>& GetItemList() const override { return Param().items; }
    void SetValueFromGui(float value, bool notify) override
    {
        // Writing through operator[] would insert an entry for an id that is not in the map, while
        // the getters go through Param() and throw instead.
        mParams[mId].value = value;
        mJournal.push_back("set " + std::to_string(mId) + "=" + std::to_string(value) + (notify ? " notify" : ""));
    }
    int32_t GetParamId() const override { return mId; }
    // Changes the id alone, so the same controller object answers for another parameter from the
    // next call on.
    void Rebind(int id) { mId = id; }

private:
    // at() throws std::out_of_range when the id has been erased from the map.
    // UpdateFromTheModelCannotThrowIntoTheCaller depends on that, so operator[] would not do here.
    const FakeParam& Param() const { return mParams.at(mId); }
    std::map<int, FakeParam>& mParams;
    int mId;
    std::vector<std::string>& mJournal;
};

class FakeGenerator : public IParameterControllerGenerator
{
public:
    IParameterController* CreateParameterController(int id, SmartComponent*, IViewControlled*) override
    {
        journal.push_back("create " + std::to_string(id));
        // The new controller is handed over as a raw pointer; the receiving entry keeps it in a
        // smart pointer, so the generator must not delete it.
        return new FakeController(params, id, journal);
    }
    void RebindParameterController(IParameterController* c, int id) override
    {
        journal.push_back("rebind " + std::to_string(id));
        // The cast needs no check because CreateParameterController makes nothing but
        // FakeController objects.
        static_cast<FakeController*>(c)->Rebind(id);
    }
    std::map<int, FakeParam> params;
    std::vector<std::string> journal;
};

// A widget bound to parameters that records the updates it is asked for.
class BoundWidget : public SmartComponent, public IViewControlled
{
public:
    BoundWidget(FakeGenerator& g, const std::vector<int>& ids) : SmartComponent("knob"), IViewControlled(&g, ids, this) {}
    void UpdateViewFromModel(int id) override
    {
        // The id is recorded before the controller is looked up, so an update that throws
        // afterwards still leaves its trace in the list.
        updates.push_back(id);
        shown = GetParameterController(id)->GetValue();
    }
    std::vector<int> updates;
    // Starts below every value the fixture gives its parameters, so it can't be mistaken for one
    // that was read.
    float shown = -1.0f;
};

class BuildTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureToolkit();
        // The initialisers follow the field order of FakeParam: name, items, value, default.
        // Parameter 12 is continuous and has a default that differs from its value; 13 is discrete
        // with five items.
        generator.params[12] = {"Cutoff", {}, 0.25f, 0.5f};
        generator.params[13] = {"Mode", {"Off", "Low", "Mid", "High", "Max"}, 0.0f, 0.0f};
    }
    FakeGenerator generator;
};

// ------------------------------------------------------------ SShared

TEST_F(BuildTest, MandatoryLookupMessages)
{
    SShared shared;
    // A name registered with a null pointer has to fail with the same message as a name that was
    // never registered.
    shared.mComponents["Null"] = nullptr;
    struct Case
    {
        std::string name, context, detail, message;
    };
    // A context is put in brackets in front and a detail is appended after a space; when both are
    // empty, the message carries neither brackets nor a trailing space.
    const std::vector<Case> cases{
        {"Knob", "", "", "Mandatory component Knob not found."},
        {"Knob", "Panel", "hint", "[Panel] Mandatory component Knob not found. hint"},
        {"Null", "", "", "Mandatory component Null not found."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf([&] { shared.GetRequiredComponent(c.name, c.context, c.detail); }), c.message);
    EXPECT_EQ(ErrorOf([&] { shared.GetRequiredComponentListener("Act", "", ""); }),
              "Mandatory component listener Act not found.");
    SmartComponent knob("Knob");
    shared.mComponents["Knob"] = &knob;
    // Through the context itself (texts, not literals, select the context's lookups).
    const std::string knobName = "Knob", context = "P", detail;
    // The name is found this time, so what fails is the type: knob is a plain SmartComponent and
    // not a BoundWidget.
    EXPECT_EQ(ErrorOf([&] { shared.GetRequiredComponentAs<BoundWidget>(knobName, context, detail); }),
              "[P] Mandatory component Knob has wrong type.");
}

TEST_F(BuildTest, SignalsAndSlotsComeFromComponentsFirst)
{
    SShared shared;
    SmartComponent both("Both");
    ISmartComponentListener action("Both");
    shared.mComponents["Both"] = &both;
    shared.mComponentListeners["Both"] = &action;
    // The same listener is registered under two names. "Both" also exists as a component, which
    // wins; "Plain" exists only as a listener, so asking it for signals or slots is an error.
    shared.mComponentListeners["Plain"] = &action;
    // The cast converts to the base class first, since a base subobject may lie at another address
    // than the component itself.
    EXPECT_EQ(shared.GetSignals("Both"), static_cast<Signals*>(&both));
    EXPECT_EQ(shared.GetSlots("Both"), static_cast<Slots*>(&both));
    EXPECT_EQ(ErrorOf([&] { shared.GetSignals("Plain"); }), "Action 'Plain' can't send signals.");
    EXPECT_EQ(ErrorOf([&] { shared.GetSlots("Plain"); }), "Action 'Plain' can't receive signals.");
    EXPECT_EQ(ErrorOf([&] { shared.GetSlots("None"); }), "'None' not found in components and actions.");
}

TEST_F(BuildTest, ItemListExpandsToTheItemsOfADiscreteParameter)
{
    // The resolver returns the parameter id and whether the name is known. Mode and Cutoff map to
    // the ids that the fixture put into the generator.
    SShared shared([](const std::string& name) {
        return name == "Mode" ? std::pair<int32_t, bool>{13, true}
                              : name == "Cutoff" ? std::pair<int32_t, bool>{12, true} : std::pair<int32_t, bool>{-1, false};
    });
    EXPECT_EQ(shared.ExpandText("item_list(Mode)"), "item_list(Mode)");  // no generator
    shared.mControllerGenerator = &generator;
    EXPECT_EQ(shared.ExpandText("item_list(Mode)"), "Off,Low,Mid,High,Max");
    // Without the closing parenthesis the text is no item_list call and comes back unchanged, even
    // though a generator is now set.
    EXPECT_EQ(shared.ExpandText("item_list(Mode"), "item_list(Mode");
    EXPECT_EQ(ErrorOf([&] { shared.ExpandText("item_list(Cutoff)"); }),
              "item_list(param) needs a discrete parameter. Cutoff is not discrete.");
    EXPECT_EQ(ErrorOf([&] { shared.ExpandText("item_list(Nope)"); }),
              " Parameter name \"Nope\" not found for component with");
    // The exception is caught by hand because the end of what() matters here. It must match the
    // literal exactly, path and number included, while ends_with leaves the text before it
    // unchecked.
    try {
        shared.GetParamIdFromName("Nope", "k");
        ADD_FAILURE() << "no error";
    } catch (const Korvane::CException& e) {
        EXPECT_TRUE(std::string(e.what()).ends_with("(jucekorvanelib/src/DeclarativeUI/UIBuilderUtils:220)")) << e.what();
    }
}

TEST_F(BuildTest, StringListAttributesAreSplitAfterTheConstants)
{
    SShared shared;
    // The constant contains an empty item on purpose: "NAMES" is replaced by "Lead;;Pad" first and
    // split at the semicolons afterwards, which leaves Lead and Pad.
    shared.mStringConstants["NAMES"] = "Lead;;Pad";
    XmlNodes nodes;
    const XmlNode* style = nodes.Node(R"(<s names="A,B"/>)");
    struct Case
    {
        const char* element;
        const char* separators;
        std::vector<std::string> expected;
    };
    // Empty pieces are dropped, in the middle as well as at the end: "x,,y," gives x and y. Each
    // character of the separator string splits on its own, so ",;" cuts "a;b,c" into three.
    const Case cases[] = {
        {R"(<e names="x,,y,"/>)", ",", {"x", "y"}},
        {R"(<e names="NAMES"/>)", ";", {"Lead", "Pad"}},
        {R"(<e names="a;b,c"/>)", ",;", {"a", "b", "c"}},
        {R"(<e/>)", ",", {"A", "B"}},  // from the template node
    };
    for (const Case& c : cases) {
        // The list starts with an element to show that results are appended and that what the
        // caller already had stays in front.
        std::vector<std::string> out{"kept"};
        GetStringListAttribute(shared, out, "names", nodes.Node(c.element), style, c.separators);
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(out, expected) << c.element;
    }
    std::vector<std::string> none;
    // With neither the attribute nor a template node, nothing is added and no error is raised.
    GetStringListAttribute(shared, none, "names", nodes.Node(R"(<e/>)"), nullptr, ",");
    EXPECT_TRUE(none.empty());
}

// ------------------------------------------------------------ parameter binding

TEST_F(BuildTest, EntriesControllersAndNotification)
{
    // An id of -1 still takes up an entry, with a null controller, so positions in the entries
    // match positions in the id list.
    BoundWidget widget(generator, {-1, 12, 13});
    ASSERT_EQ(widget.GetEntries().size(), 3u);
    EXPECT_EQ(widget.GetEntries()[0].controller, nullptr);
    EXPECT_TRUE(widget.GetEntries()[1].notified);
    EXPECT_FALSE(widget.GetEntries()[2].notified);
    EXPECT_EQ(ErrorOf([&] { widget.GetParameterController(-1); }),
              "An IViewControlled does not have its IParameterController param_id -1");
    // The value goes to notified entries, not to every bound one: 12 is notified and becomes 0.75,
    // while 13 is bound but not notified and stays at 0.
    widget.SetParamValueOnAll(0.75f, true);
    EXPECT_FLOAT_EQ(generator.params[12].value, 0.75f);
    EXPECT_FLOAT_EQ(generator.params[13].value, 0.0f);
}

TEST_F(BuildTest, SwitchedViewAnswersForItsCurrentParameter)
{
    BoundWidget widget(generator, {12, 13});
    // The argument is an index into the entries and not a parameter id, so 1 selects parameter 13.
    widget.SwitchParam(1);
    // Once switched, the view answers for its current entry whatever id is passed, so asking for
    // 12 yields the name of 13.
    EXPECT_EQ(widget.GetParamName(12), "Mode");
    EXPECT_EQ(widget.updates, std::vector<int>{13});
    // An index outside the entries leaves the current one in place. The update list was compared
    // before this call, so it covers the first switch alone.
    widget.SwitchParam(99);
    EXPECT_EQ(widget.GetCurrentIndex(), 1);
    EXPECT_FALSE(widget.GetEntries()[0].notified || widget.GetEntries()[1].notified);
}

TEST_F(BuildTest, DiscreteIndexBecomesANormalizedValue)
{
    generator.params[14] = {"One", {"Only"}, 0.0f, 0.0f};
    BoundWidget widget(generator, {13, 14});
    struct Case
    {
        int id, index;
        float value;
    };
    // The index is divided by the number of items less one: 3 / (5 - 1) = 0.75. A single item
    // would make that divisor zero, so the second case requires 0 rather than a NaN.
    for (const Case& c : {Case{13, 3, 0.75f}, Case{14, 0, 0.0f}})
    {
        widget.SetParamDiscreteIndex(c.id, c.index, true);
        EXPECT_FLOAT_EQ(generator.params[c.id].value, c.value) << c.id;
    }
}

TEST_F(BuildTest, SlotsOfTheViewCallTheControllers)
{
    BoundWidget widget(generator, {12, 13});
    // The template argument must spell the slot's signature, here double although the controller
    // takes a float. Invoke returns a bool, which is asserted so that a slot that was not reached
    // can't go unnoticed.
    ASSERT_TRUE(widget.Invoke<void(double)>("SetParamValue", 0.5));
    EXPECT_FLOAT_EQ(generator.params[12].value, 0.5f);
    // Up to here just the first entry is notified; without this call the reset below would not
    // reach parameter 13.
    ASSERT_TRUE(widget.Invoke<void()>("Parameter_NotifyAll"));
    ASSERT_TRUE(widget.Invoke<void(const std::string&)>("ResetParam", std::string()));
    // The default of the first parameter on every notified entry.
    EXPECT_FLOAT_EQ(generator.params[12].value, 0.5f);
    // The own default of 13 is 0.0, so 0.5 can only have come from parameter 12.
    EXPECT_FLOAT_EQ(generator.params[13].value, 0.5f);
    // Index 1 moves from 13 to 12, so both entries now hold the same id. The journal must show a
    // rebind, meaning that the existing controller was kept and pointed at the new id.
    ASSERT_TRUE(widget.Invoke<void(int, int)>("SetParamIdForIndex", 1, 12));
    EXPECT_EQ(widget.updates.back(), 12);
    EXPECT_NE(std::find(generator.journal.begin(), generator.journal.end(), "rebind 12"), generator.journal.end());
    // Signals exist once asked for.
    SignalSlotEntry entry;
    EXPECT_EQ(widget.mValueSignal, nullptr);
    EXPECT_TRUE(widget.GetSignal("ParameterValueChanged", entry));
    EXPECT_NE(widget.mValueSignal, nullptr);
}

TEST_F(BuildTest, LookupByIdFollowsEveryChangeOfTheEntries)
{
    for (int id : {20, 21, 22, 23, 24})
        generator.params[id] = {"P" + std::to_string(id), {}, 0.1f * static_cast<float>(id - 19), 0.0f};
    BoundWidget widget(generator, {12, 13, 20});
    // Each step changes the entries or their ids after the lookups of the
    // step before filled the index.
    struct Step
    {
        const char* what;
        std::function<void()> change;
    };
    // The steps build on each other and must run in this order. Starting at 12, 13, 20 the ids
    // become 12, 21, 20; then -1, 21, 20; then 22, 21, 20; then 22, 21, 22; then 22, 21, 23; then
    // 22, 21, 23, 24, -1, 12; and finally 13, 24, 20.
    const std::vector<Step> steps = {
        {"built", [] {}},
        {"an entry moved to a new id", [&] { widget.SetParamIdAt(1, 21); }},
        {"an entry unbound", [&] { widget.SetParamIdAt(0, -1); }},
        {"an unbound entry bound again", [&] { widget.SetParamIdAt(0, 22); }},
        {"an id bound twice", [&] { widget.SetParamIdAt(2, 22); }},
        {"the slot that rebinds an index", [&] { EXPECT_TRUE(widget.Invoke<void(int, int)>("SetParamIdForIndex", 2, 23)); }},
        {"entries appended", [&] { widget.InitParameterControllers({24, -1, 12}); }},
        {"all entries replaced", [&] { widget.SetParameterIds({13, 24, 20}); }},
    };
    for (const Step& step : steps)
    {
        step.change();
        const auto& entries = widget.GetEntries();
        // Besides every id used in the steps, the list has -1 for unbound entries and 99, which no
        // entry ever holds.
        for (int id : {-1, 12, 13, 20, 21, 22, 23, 24, 99})
        {
            // A plain scan from the front gives the expected answer. The first match wins, so
            // while 22 is bound at indices 0 and 2 the lookup must return 0.
            int first = -1;
            for (std::size_t i = 0; i < entries.size() && first == -1; ++i)
                if (entries[i].paramId == id)
                    first = static_cast<int>(i);
            LogCapture log;  // the ids no entry holds are logged
            EXPECT_EQ(widget.GetParamIdxFromId(id), first) << step.what << ", id " << id;
            // Addresses are compared, because the very entry is meant and not an equal one. An id
            // that no entry holds falls back to the MIDI data of entry 0.
            EXPECT_EQ(&widget.GetMidiAssignable(id), &entries[first == -1 ? 0 : static_cast<std::size_t>(first)].midi)
                << step.what << ", id " << id;
            // A view switched to one of its entries answers for that one.
            if (widget.GetCurrentIndex() != -1 || id == -1)
                continue;
            // An id that is absent and an entry without a controller are reported with the same
            // message.
            if (first == -1 || entries[static_cast<std::size_t>(first)].controller == nullptr)
                EXPECT_EQ(ErrorOf([&] { widget.GetParameterController(id); }),
                          "An IViewControlled does not have its IParameterController param_id " + std::to_string(id))
                    << step.what << ", id " << id;
            else
                EXPECT_EQ(widget.GetParameterController(id), entries[static_cast<std::size_t>(first)].controller.get())
                    << step.what << ", id " << id;
        }
    }
}

TEST_F(BuildTest, UpdateFromTheModelCannotThrowIntoTheCaller)
{
    LogCapture log;
    BoundWidget widget(generator, {12});
    // The switch has to come before the erase, while the controller can still read its parameter.
    widget.SwitchParam(0);
    generator.params.erase(12);  // the controller's parameter is gone
    // The widget's UpdateViewFromModel reads the value through the controller, whose at() now
    // throws. NotifyViewFromModel has to stop that exception and log it with the component name
    // and the parameter id.
    EXPECT_NO_THROW(widget.NotifyViewFromModel(12));
    EXPECT_TRUE(log.Contains("Update of knob from parameter 12 failed"));
}

// ------------------------------------------------------------ element attributes

class AttributeTest : public BuildTest
{
protected:
    void SetUp() override
    {
        BuildTest::SetUp();
        parent.setSize(200, 100);
    }
    // Reads `element` into a new child of the 200 x 100 parent.
    SmartComponent* Read(const std::string& element)
    {
        auto* c = new SmartComponent("c");
        // The child is attached before its attributes are read, because expressions such as PW and
        // PH and the bounds check need the size of the parent.
        parent.addAndMakeVisible(c);
        const XmlNode* node = nodes.Node(element);
        try
        {
            SmartComponent::GetSmartComponentAttribute(node, c, shared);
        }
        catch (...)
        {
            // On failure the component is detached and then deleted, so the parent keeps no
            // dangling child and the next case starts clean. The rethrow lets ErrorOf see the
            // message.
            parent.removeChildComponent(c);
            delete c;
            throw;
        }
        // Reached only when the attributes were read without an error, so a failed element never
        // becomes a smart child.
        parent.AddSmartChild(c);
        return c;
    }
    SmartComponent parent{"parent"};
    SShared shared;
    XmlNodes nodes;
};

TEST_F(AttributeTest, PositionAndSizeCases)
{
    struct Case
    {
        std::string element;
        juce::Rectangle<int> bounds;
    };
    // The sibling spans x 10 to 40, so offset-x 10 lands at 50, and the missing y ends up at the
    // sibling's 5. Centred on PW/2 = 100, a width of 100 starts at 50. Centred on 50, FILL can
    // reach 50 to each side before the left edge, hence 100. An explicit x of 3 wins over
    // center-x, which would give 45.
    const std::vector<Case> cases{
        {R"(<c x="10" y="5" w="30" h="20"/>)", {10, 5, 30, 20}},
        {R"(<c offset-x="10" w="20" h="10"/>)", {50, 5, 20, 10}},         // right of the previous one
        {R"(<c center-x="PW/2" y="0" w="100" h="10"/>)", {50, 0, 100, 10}},
        {R"(<c center-x="50" y="0" w="FILL" h="10"/>)", {0, 0, 100, 10}},  // widest that stays inside
        {R"(<c x="3" center-x="50" y="0" w="10" h="10"/>)", {3, 0, 10, 10}},
        {R"(<c x="PW-20" y="0" w="20" h="PH"/>)", {180, 0, 20, 100}},       // touching the far edge
    };
    for (const auto& c : cases)
    {
        // Every case gets its own sibling, since offset-x counts from the previous child; the
        // children are deleted again after each case so that none of them counts for the next.
        SmartComponent* first = Read(R"(<c x="10" y="5" w="30" h="20"/>)");
        (void)first;
        SmartComponent* comp = Read(c.element);
        EXPECT_EQ(comp->getBounds(), c.bounds) << c.element;
        parent.DeleteAllChildren();
    }
}

TEST_F(AttributeTest, ErrorCases)
{
    // The bounds case fails by a single unit: 190 + 11 = 201 in a parent 200 wide, whereas a right
    // edge of exactly 200 is accepted in PositionAndSizeCases. The short region has three of its
    // four values.
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"(<c y="0" w="10" h="10"/>)", "c: Attribute (x) required not defined"},
        {R"(<c x="0" y="0" w="0" h="10"/>)", "Width is negative or null for component c (w=0.000000)"},
        {R"(<c x="0" y="0" w="10" h="scale"/>)", "c: 'scale' is available only when using an image to deduce the size."},
        {R"(<c x="190" y="0" w="11" h="10"/>)",
         "Horizontal Bounds Failure: c (x:190.000000,w:11.000000,right:201.000000) Parent : parent (w:200)\n"},
        {R"(<c x="0" y="0" w="10" h="10" using-scale="1" using-desktop-scale="1"/>)",
         "c: Can't use both 'using-scale' and 'using-desktop-scale'"},
        {R"(<c x="0" y="0" w="10" h="10" excluded-region="1,2,3"/>)",
         "Excluded region must explicit x, y, w & h coordinates for component c"},
        {R"(<c x="0" y="0" w="10" h="10" clip-children="1" excluded-region="c,c,2,2"/>)",
         "c: excluded-region and clip-children are incompatible"},
    };
    for (const auto& c : cases)
    {
        // Plain names, not a structured binding: the lambda captures them.
        const std::string& element = c.first;
        const std::string& message = c.second;
        EXPECT_EQ(ErrorOf([&] { Read(element); }), message) << element;
    }
}

TEST_F(AttributeTest, ScaleModesRegionsAndPaintBounds)
{
    // A fraction such as 0.5 counts as set, so the attribute must not be cut down to an integer
    // before it is tested.
    EXPECT_EQ(Read(R"(<c x="0" y="0" w="10" h="10" is-resizing="0.5"/>)")->GetScaleMode(), 1);
    EXPECT_EQ(Read(R"(<c x="0" y="0" w="10" h="10" is-resizing="0"/>)")->GetScaleMode(), 0);
    EXPECT_EQ(Read(R"(<c x="0" y="0" w="10" h="10" using-scale="1"/>)")->GetScaleMode(), 2);
    SmartComponent* region = Read(R"(<c x="0" y="0" w="200" h="100" excluded-region="c,c,50,20"/>)");
    (void)region;
    // The first and third numbers widen the left and right sides: x becomes 50 - 10 = 40 and the
    // width 100 + 10 + 10 = 120.
    SmartComponent* wide = Read(R"(<c x="50" y="0" w="100" h="10" extend-painting-bounds-by="10,0,10,0"/>)");
    EXPECT_EQ(wide->GetPaintBounds(), juce::Rectangle<int>(40, 0, 120, 10));
}

TEST_F(AttributeTest, StyleAttributesApplyLikeOwnOnes)
{
    // Width and height exist only in the style, so the element would be incomplete without it. The
    // colour is written as alpha, red, green, blue.
    const XmlNode* style = nodes.Node(R"(<style w="40" h="30" bg-color="ff00ff00"/>)");
    shared.mStyles["box"] = style;
    SmartComponent* c = Read(R"(<c x="0" y="0" predefined-style="box"/>)");
    EXPECT_EQ(c->getBounds(), juce::Rectangle<int>(0, 0, 40, 30));
    EXPECT_EQ(c->GetBackground().GetColour().getARGB(), 0xff00ff00u);
}

TEST_F(AttributeTest, GraphicsItemsAndTheirErrors)
{
    SmartComponent* c = Read(
        R"(<c x="0" y="0" w="50" h="40"><graphics><drawable title="a" bg-color="ffff0000"/><line title="l"/></graphics></c>)");
    ASSERT_EQ(c->GetExtraDrawables().size(), 2u);
    EXPECT_EQ(c->GetExtraDrawables()[0]->GetName(), "a");
    // The title is part of the message for an unknown kind, while a missing title is an error of
    // its own.
    EXPECT_EQ(ErrorOf([&] { Read(R"(<c x="0" y="0" w="5" h="5"><graphics><image title="i"/></graphics></c>)"); }),
              "Unknown drawable type : image for drawable i");
    EXPECT_EQ(ErrorOf([&] { Read(R"(<c x="0" y="0" w="5" h="5"><graphics><drawable/></graphics></c>)"); }),
              "Attribute (title) required not defined");
}

TEST_F(AttributeTest, GraphicsItemsMayBeWrittenByControlElements)
{
    // Needed for the ${k} reference in the titles written by the loop.
    shared.mUseConstantReferences = true;
    // Zero makes the condition false, so the else branch supplies the line.
    shared.mNumericConstants["ON"] = 0;
    SmartComponent* c = Read(R"(<c x="0" y="0" w="50" h="40"><graphics>
        <for src="k" from="1" to="3"><drawable title="dot${k}"/></for>
        <if constant="ON"><line title="never"/></if><else><line title="rule"/></else>
      </graphics></c>)");
    std::vector<std::string> names;
    for (const auto& d : c->GetExtraDrawables())
        names.push_back(d->GetName());
    // Both ends of the range are included, and the items keep the order in which the control
    // elements stand in the document.
    EXPECT_EQ(names, (std::vector<std::string>{"dot1", "dot2", "dot3", "rule"}));
    // The loop variable must be gone after the loop, or later elements would see it as a constant.
    EXPECT_EQ(shared.mStringConstants.count("k"), 0u);
}

TEST_F(AttributeTest, CopyDrawableKeepsTheKind)
{
    DrawableImage image("img");
    image.SetImageKey("images/a.png");
    // The copy is made through a base pointer, so the dynamic_cast is what proves that the kind
    // survived and the image key is what proves that its data did.
    auto copy = SmartComponent::CopyDrawable(&image);
    auto* copiedImage = dynamic_cast<DrawableImage*>(copy.get());
    ASSERT_NE(copiedImage, nullptr);
    EXPECT_EQ(copiedImage->GetImageKey(), "images/a.png");
    ADrawable set("set");
    EXPECT_NE(dynamic_cast<ADrawable*>(SmartComponent::CopyDrawable(&set).get()), nullptr);
    // Null in gives null out, without an error.
    EXPECT_EQ(SmartComponent::CopyDrawable(nullptr), nullptr);
    // A bare FilledDrawable is not one of the kinds that can be copied, and it is refused with an
    // error rather than reduced to something else.
    FilledDrawable bare("bare");
    EXPECT_EQ(ErrorOf([&] { SmartComponent::CopyDrawable(&bare); }), "Can't copy drawable bare: Unknown drawable type.");
}

TEST_F(AttributeTest, LookAndFeelElementComesFromTheStyleToo)
{
    shared.mStyles["lf"] = nodes.Node(R"(<style><lookandfeel/></style>)");
    SmartComponent* c = Read(R"(<c x="0" y="0" w="10" h="10" predefined-style="lf"/>)");
    ASSERT_NE(c->GetOwnLookAndFeel(), nullptr);
    // JUCE looks up through the parents for the nearest look-and-feel, so a match shows that the
    // component's own object is really the one in use.
    EXPECT_EQ(&c->getLookAndFeel(), static_cast<juce::LookAndFeel*>(c->GetOwnLookAndFeel()));
}

}  // namespace

}  // namespace WidgetTest
