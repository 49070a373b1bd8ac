// The parameters a widget element names ("param", "multi-param",
// "multiple_params" in groups and styles), their errors, the view-level
// attributes and the registration with the parameter tooltip manager.
#include <gtest/gtest.h>

#include <map>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/TooltipManager.h"
#include "WidgetTestSupport.h"

namespace WidgetTest {

namespace {

// An inert controller: values are constant and writes are dropped, so a test can tell controllers
// apart only by id and by the name made from it, such as "p3" for 3. The name and the item list
// are members because their getters return references.
class NamedController : public IParameterController
{
public:
    explicit NamedController(int id) : mId(id), mName("p" + std::to_string(id)) {}
    float GetValue() const override { return 0.0f; }
    bool IsDiscrete() const override { return false; }
    int GetNbValues() const override { return 0; }
    float GetDefaultValue() const override { return 0.0f; }
    const std::string& GetName() const override { return mName; }
    std::string GetValueText() const override { return {}; }
    const std::vector<std::string>& GetItemList() const override { return mItems; }
    void SetValueFromGui(float, bool) override {}
    int32_t GetParamId() const override { return mId; }

private:
    int mId;
    std::string mName;
    std::vector<std::string> mItems;
};

// Makes a new controller for every request and notes the requested ids in order. It keeps no
// pointer to the controllers it hands out.
class CountingGenerator : public IParameterControllerGenerator
{
public:
    IParameterController* CreateParameterController(int id, SmartComponent*, IViewControlled*) override
    {
        created.push_back(id);
        return new NamedController(id);
    }
    void RebindParameterController(IParameterController*, int) override {}
    std::vector<int> created;
};

// SmartComponent is listed first and so is constructed first; the second base receives this as a
// component and needs that part to exist already.
class Knob : public SmartComponent, public IViewControlled
{
public:
    Knob(CountingGenerator& g, int id) : SmartComponent("knob"), IViewControlled(&g, id, this) {}
    void UpdateViewFromModel(int) override {}
};

// A widget that expects an "Attack" and a "Release" parameter; "Attack" is
// required.
class Envelope : public SmartComponent, public IViewControlledWithParamList
{
public:
    // The default count of 2 matches the two names. Tests pass another count to provoke the
    // mismatch error.
    Envelope(CountingGenerator& g, const ParamList& list, std::size_t expectedCount = 2)
        : SmartComponent("env"),
          IViewControlledWithParamList(&g, this, list.WithParamNames({"Attack", "Release"}), expectedCount)
    {
        // Index 0 means "Attack" in the widget's order, not in the description's. The check
        // belongs in the body because the base class puts the ids in order while it is
        // constructed.
        CheckRequiredParam(0);
    }
    void UpdateViewFromModel(int) override {}
};

// Holds everything a description is resolved against. The generator is declared before the shared
// data that points to it, so it is destroyed after them.
class ParamAttributesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureToolkit();
        // The pair is the id and whether the name is known. An unknown name gives -1 and false,
        // while "Hidden" gives -1 and true; the reader treats the two differently, so the id alone
        // would not do.
        shared.mParamIdResolver = [this](const std::string& name) -> std::pair<int32_t, bool> {
            const auto it = ids.find(name);
            if (it == ids.end())
                return {-1, false};
            return {it->second, true};
        };
        shared.mControllerGenerator = &generator;
        shared.mUseConstantReferences = true;
        shared.mSyntaxVersion = 2;
        // The constant must exist as a string before a multi-param is read. The reader then
        // overwrites it with each index in turn.
        shared.mStringConstants["PARAM_IDX"] = "0";
        // The style supplies two titled parameters and the popup flag, so a node that uses it has
        // entries without any children of its own.
        shared.mStyles["style"] = nodes.Node(R"(<style param-tooltip-popup="1">
            <multiple_params param="A" title="x"/><multiple_params param="B" title="y"/></style>)");
    }
    // The name "w" is the component name that turns up in the error messages.
    ParametersAttributes Read(const std::string& xml) { return GetParametersAttributes(nodes.Node(xml), "w", shared); }

    std::map<std::string, int32_t> ids{{"A", 1},         {"B", 2},         {"C", 3},        {"LFO1 Rate", 11},
                                       {"LFO2 Rate", 12}, {"LFO3 Rate", 13}, {"Hidden", -1}};
    CountingGenerator generator;
    SShared shared;
    XmlNodes nodes;
};

}  // namespace

TEST_F(ParamAttributesTest, FormsOfNamingParameters)
{
    // In these cases mainId is the plain "param" if there is one, otherwise the first id of the
    // list, and -1 when there is neither.
    struct Case
    {
        const char* xml;
        int32_t mainId;
        std::vector<int32_t> ids;
        std::vector<std::string> titles;
    };
    // A plain "param" sets only mainId and leaves the list empty. A range from 3 down to 1 yields
    // no entries and no error. In the mixed case the template gives 12 and the children add 1, 2,
    // 3, but "param" C still makes mainId 3. In the style case the node's title "x" replaces A by
    // C in place, turning 1, 2 into 3, 2.
    const Case cases[] = {
        {R"(<k param="NO_PARAM"/>)", -1, {}, {}},
        {R"(<k/>)", -1, {}, {}},
        {R"(<k param="B"/>)", 2, {}, {}},
        {R"(<k multi-param="LFO${PARAM_IDX} Rate" param-idx-min="1" param-idx-max="3"/>)",
         11,
         {11, 12, 13},
         {"LFO1 Rate", "LFO2 Rate", "LFO3 Rate"}},
        {R"(<k multi-param="LFO${PARAM_IDX} Rate" param-idx-min="3" param-idx-max="1"/>)", -1, {}, {}},
        // template entries come first, then the children; groups are read in place
        {R"(<k param="C" multi-param="LFO${PARAM_IDX} Rate" param-idx-min="2" param-idx-max="2">
              <multiple_params param="A" title="a"/><params><multiple_params param="B" title="b"/></params>
              <multiple_params param="C"/></k>)",
         3,
         {12, 1, 2, 3},
         {"LFO2 Rate", "a", "b"}},
        // the style's entries come first; a title of the node replaces the style's id
        {R"(<k predefined-style="style"><multiple_params param="C" title="x"/></k>)", 3, {3, 2}, {"x", "y"}},
        {R"(<k><for src="I" from="1" to="3"><multiple_params param="LFO${I} Rate"/></for></k>)", 11, {11, 12, 13}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        ParametersAttributes read;
        // ErrorOf gives the text "no error" when nothing is thrown. The assertion stops the test
        // here, since the comparisons below would otherwise look at a result that was never
        // filled.
        ASSERT_EQ(ErrorOf([&] { read = Read(c.xml); }), "no error");
        EXPECT_EQ(read.mainId, c.mainId);
        EXPECT_EQ(read.ids, c.ids);
        EXPECT_EQ(read.titles, c.titles);
        EXPECT_EQ(read.generator, &generator);
    }
    // The template's constants keep their last values after the node.
    Read(R"(<k multi-param="LFO${PARAM_IDX} Rate" param-idx-min="1" param-idx-max="3"/>)");
    // The running index is left behind as a string, while the two limits are stored as numbers. A
    // later description that uses PARAM_IDX without setting it therefore sees 3.
    EXPECT_EQ(shared.mStringConstants["PARAM_IDX"], "3");
    EXPECT_EQ(shared.mNumericConstants["PARAM_MIN"], 1.0);
    EXPECT_EQ(shared.mNumericConstants["PARAM_MAX"], 3.0);
}

TEST_F(ParamAttributesTest, RefusedDescriptions)
{
    struct Case
    {
        const char* xml;
        const char* error;
    };
    // Titles pair with ids by position, so entries without a title may only come last: an untitled
    // A before a titled B would shift B's title onto A. Equal titles are refused because a widget
    // finds its parameters by title.
    const Case cases[] = {
        {R"(<k multi-param="LFO${PARAM_IDX} Rate" param-idx-min="1"/>)",
         "Attribute (param-idx-max) required not defined"},
        {R"(<k multi-param="LFO${PARAM_IDX} Rate" param-idx-max="1"/>)",
         "Attribute (param-idx-min) required not defined"},
        {R"(<k><multiple_params param="A" title="t"/><multiple_params param="B" title="t"/></k>)",
         "Component w : There are multiple_params nodes sharing the same title, this seems to be a typo."},
        {R"(<k><multiple_params param="A"/><multiple_params param="B" title="t"/></k>)",
         "Component w : You cannot add multiple_params with a title after multiple_params without title."},
        {R"(<k param="Missing"/>)", " Parameter name \"Missing\" not found for component w"},
        {R"(<k><multiple_params title="t"/></k>)", "w: Attribute (param) required not defined"},
    };
    // The whole message is compared, including the leading space of the "not found" text.
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOf([&] { Read(c.xml); }), c.error) << c.xml;

    shared.mStringConstants.erase("PARAM_IDX");
    // The constant is demanded even though "A" contains no placeholder and the range has a single
    // step.
    EXPECT_EQ(ErrorOf([&] { Read(R"(<k multi-param="A" param-idx-min="1" param-idx-max="1"/>)"); }),
              "PARAM_IDX need to be defined as string when using multi-param");
    // A known name without id: -1, or an error with strict ids.
    EXPECT_EQ(Read(R"(<k param="Hidden"/>)").mainId, -1);
    // The lenient read above has to come first, because the flag stays set in the shared data for
    // the rest of the test.
    shared.mStrictParamIds = true;
    EXPECT_EQ(ErrorOf([&] { Read(R"(<k param="Hidden"/>)"); }), "Param id not found Hidden");
    // A null node is answered with an error that names the component.
    EXPECT_EQ(ErrorOf([&] { GetParameterNodeAttributes("w", nullptr, shared); }), "No parameter attribute for node w");
}

TEST_F(ParamAttributesTest, ViewAttributesAndTooltipRegistration)
{
    // The node's own "param" A, the style's A and B, and the macro parameter C meet here. The list
    // comes out as 1, 2, and the macro id is kept apart from it.
    const XmlNode* node = nodes.Node(
        R"(<k param="A" predefined-style="style" macro-param-id="C" param-tooltip-name="Level" param-tooltip-color="#102030"/>)");
    const ParametersAttributes read = GetParametersAttributes(node, "w", shared);
    EXPECT_EQ(read.tooltipPopup, 1);  // from the style
    // At this point the knob has only its main id; the rest of the list reaches it through
    // ApplyParameterNames.
    Knob knob(generator, read.mainId);
    generator.created.clear();
    // The widget made with its main id takes the list when asked to.
    ApplyParameterNames(node, "w", shared, read, knob, true);
    ASSERT_EQ(knob.GetEntries().size(), 2u);
    EXPECT_EQ(knob.GetEntries()[0].paramId, 1);
    EXPECT_EQ(knob.GetEntries()[1].paramId, 2);
    ASSERT_NE(knob.mMacroController, nullptr);
    EXPECT_EQ(knob.mMacroController->GetParamId(), 3);
    EXPECT_EQ(knob.mTooltipName, "Level");
    // A colour given with six digits becomes fully opaque: #102030 turns into 0xff102030.
    EXPECT_EQ(knob.mTooltipColour, 0xff102030u);

    Knob plain(generator, 1);
    const XmlNode* bare = nodes.Node(R"(<k param="A"><multiple_params param="B"/></k>)");
    // A colour different from the default is set first. Without it the check below could not tell
    // a reset to 0xffffff from an untouched field.
    plain.mTooltipColour = 0x123456;
    ApplyParameterNames(bare, "w", shared, GetParametersAttributes(bare, "w", shared), plain, false);
    // With false as the last argument the child entry B is ignored and the knob keeps the single
    // entry from its constructor.
    EXPECT_EQ(plain.GetEntries().size(), 1u);
    EXPECT_EQ(plain.mMacroController, nullptr);
    EXPECT_EQ(plain.mTooltipColour, 0xffffffu);

    ParamTooltipManager manager(nullptr);
    // The flag is cleared so that the later true can come only from the description, whose style
    // sets param-tooltip-popup to 1.
    knob.mTooltipPopup = false;
    RegisterParamTooltip(&knob, knob, &manager, read);
    RegisterParamTooltip(&knob, knob, &manager, read);
    // Registering the same component twice leaves one entry.
    EXPECT_EQ(manager.GetRegisteredCount(), 1u);
    EXPECT_TRUE(knob.mTooltipPopup);

    // Popup not given: the view's flag is left; "param-tooltip" 0: no registration.
    plain.mTooltipPopup = true;
    RegisterParamTooltip(&plain, plain, &manager, Read(R"(<k param="A" param-tooltip-desc="0"/>)"));
    EXPECT_TRUE(plain.mTooltipPopup);
    EXPECT_FALSE(plain.mTooltipDescription);
    // The count is now two, the first knob and this one: switching the description off does not
    // prevent registration, whereas param-tooltip 0 does.
    EXPECT_EQ(manager.GetRegisteredCount(), 2u);
    Knob off(generator, 1);
    RegisterParamTooltip(&off, off, &manager, Read(R"(<k param="A" param-tooltip="0"/>)"));
    EXPECT_FALSE(manager.IsRegistered(&off));
    EXPECT_EQ(ErrorOf([&] { ApplyParameterNames(nodes.Node(R"(<k macro-param-id="Nope"/>)"), "w", shared, read, off, false); }),
              " Parameter name \"Nope\" not found for component w");
}

}  // namespace WidgetTest

namespace WidgetTest {

TEST_F(ParamAttributesTest, ParamListPutsTheDescriptionsNamesInTheWidgetsOrder)
{
    // The description names them in the other order, by title.
    ParamList list(Read(R"(<k><multiple_params param="B" title="Release"/><multiple_params param="A" title="Attack"/></k>)"));
    // The list keeps the generator and the ids in the order of the description, here Release
    // before Attack. It is the widget that reorders them.
    EXPECT_EQ(list.generator, &generator);
    EXPECT_EQ(list.ids, (std::vector<int>{2, 1}));
    Envelope env(generator, list);
    // The titles are matched with the expected names Attack, Release, which turns 2, 1 into 1, 2.
    EXPECT_EQ(env.GetOrderedIds(), (std::vector<int>{1, 2}));
    ASSERT_EQ(env.GetEntries().size(), 2u);
    EXPECT_EQ(env.GetEntries()[0].paramId, 1);
    EXPECT_EQ(env.GetEntries()[1].paramId, 2);
    EXPECT_TRUE(env.GetEntries()[0].notified);
    // "SetParamIdForIndex" keeps the ordered ids in step.
    env.SetParamId(1, 3);
    // Index 7 lies beyond the two entries and is ignored, so the ordered ids show only the change
    // at index 1.
    env.SetParamId(7, 9);
    EXPECT_EQ(env.GetOrderedIds(), (std::vector<int>{1, 3}));

    // An optional name left out: an entry without controller.
    Envelope attackOnly(generator, ParamList(Read(R"(<k><multiple_params param="A" title="Attack"/></k>)")));
    // The missing Release keeps its place with id -1, so index 1 still means Release and the
    // indices used by the widget's code stay valid.
    EXPECT_EQ(attackOnly.GetOrderedIds(), (std::vector<int>{1, -1}));
    EXPECT_EQ(attackOnly.GetEntries()[1].controller, nullptr);

    struct Case
    {
        const char* xml;
        std::size_t expectedCount;
        const char* error;
    };
    // The first two cases fail while the ids are being ordered: an unexpected title, and two names
    // for a count of three. The third passes that step, as Release is expected, and fails in
    // CheckRequiredParam because Attack at index 0 has no id.
    const Case cases[] = {
        {R"(<k><multiple_params param="A" title="Decay"/></k>)", 2, "env : unsupported parameter Decay"},
        {R"(<k><multiple_params param="A" title="Attack"/></k>)", 3, "env : param count and param name incompatible"},
        {R"(<k><multiple_params param="B" title="Release"/></k>)", 2, "env: Missing required parameter ."},
    };
    // The error is thrown from the Envelope constructor, so the widget has to be made inside the
    // lambda for ErrorOf to catch it.
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOf([&] { Envelope e(generator, ParamList(Read(c.xml)), c.expectedCount); }), c.error) << c.xml;

    // Without an owner the class name stands in for it.
    EXPECT_EQ(ErrorOf([&] { OrderParamIdsByExpectedNames(ParamList().WithParamNames({"A"}), 2, "IViewControlledWithParamList"); }),
              "IViewControlledWithParamList : param count and param name incompatible");
}

}  // namespace WidgetTest
