// The sections of a GUI description: constants, resolutions, skins,
// predefined styles and shared components.
#include "BuilderTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/BaseView.h"
#include "jucekorvanelib/DeclarativeUI/ViewComp.h"
#include "jucekorvanelib/DeclarativeUI/TooltipManager.h"
#include "jucekorvanelib/graphics/KorvaneImageManager.h"

namespace BuilderTest {
namespace {

using SectionTest = BuilderFixture;

// The constants and components strings are pasted in unescaped, so callers pass ready XML. Leaving
// out components gives an empty components element. The version matters to the callers: the pair
// COL and COLOR is refused under version 1 in ConstantErrors and accepted under version 2 in
// ConstantValues.
std::string WithConstants(int version, const std::string& constants, const std::string& components = {})
{
    return "<rootnode syntax_version=\"" + std::to_string(version) + "\"><constants>" + constants +
           "</constants><components>" + components + "</components></rootnode>";
}

TEST_F(SectionTest, ConstantErrors)
{
    struct Case
    {
        int version;
        const char* constants;
        std::string expected;
    };
    // Each row holds a syntax version, the body of the constants section and the start of the
    // message it must produce. Spacing in the expected texts is compared literally, including the
    // trailing space of the first row and the missing one in "Dalready".
    const Case cases[] = {
        {1, R"(<string name="COL" value="a"/><string name="COLOR" value="b"/>)",
         "Conflict in constant names (one is a substring of the other): COLOR vs COL "},
        {1, R"(<string name="2x" value="a"/>)", "Constants can't begin with a '-' or a number: 2x"},
        {1, R"(<double name="-x" value="1"/>)", "Constants can't begin with a '-' or a number: -x"},
        {1, R"(<string name="S" value="a"/><string name="S" value="b" ignore-if-exists="true"/>)",
         "String constant S already exists !"},
        {1, R"(<double name="D" value="1"/><double name="D" value="2"/>)", "Double constant Dalready exists !"},
        {1, R"(<color name="C" value="FF000000"/><color name="C" value="FF000000"/>)",
         "Color constant C already exists !"},
        {1, R"(<string name="MY_BLOCK_IDX_X" value="a"/>)",
         "Constant MY_BLOCK_IDX_X conflicts with macro BLOCK_IDX reserved by ParamBlockSelector."},
        {2, R"(<string name="BLOCK_IDX" value="a"/>)", "Constant BLOCK_IDX is reserved by ParamBlockSelector."},
        {1, R"(<double name="D"/>)", "Attribute (value) required not defined"},
        {1, R"(<string name="E"/>)", "Constant E: Attribute value required not defined"},
        {1, R"(<string value="x"/>)", "Attribute (name) required not defined"},
        // An element that is no constant has its name checked first.
        {1, R"(<integer value="3"/>)", "Attribute (name) required not defined"},
        {1, R"(<integer name="2x" value="3"/>)", "Constants can't begin with a '-' or a number: 2x"},
        {2, R"(<string name="R" value="${NOPE}"/>)", "In string \"${NOPE}\", constant not found: NOPE"},
        // "NO_PARAM" names no parameter: none to read a value from.
        {1, R"(<double name="D" param="NO_PARAM"><v val="1"/></double>)",
         "No parameter controller for parameter NO_PARAM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.constants);
        // A fresh builder for each row keeps the rows independent, since several of them reuse the
        // same constant name, such as D.
        NewBuilder();
        EXPECT_FALSE(Build(WithConstants(c.version, c.constants)));
        const std::string prefix = "[XML] Error on parse file main_gui.xml : ";
        // Only the beginning of the error is compared, so whatever follows the expected text is
        // accepted. An error shorter than prefix plus expected text still fails, because substr
        // then returns the whole shorter string.
        EXPECT_EQ(Error().substr(0, prefix.size() + c.expected.size()), prefix + c.expected);
    }
}

TEST_F(SectionTest, ConstantValues)
{
    // Seeded before the build to show that this entry survives it: it is still 1 afterwards, while
    // PW is reset.
    builder->GetShared().mNumericConstants["__SIDEPANEL_ONLY__"] = 1;
    LogCapture log;
    // The result is stored instead of asserted because the integer element makes it false, yet the
    // values are still checked. AFTER stands behind that element and is expected to exist, so the
    // section has to be read to its end despite the failure.
    const bool ok = Build(WithConstants(2, R"(
        <string name="COL" value="a"/><string name="COLOR" value="b"/>
        <string name="S" value="first"/><string name="S" value="second" ignore-if-exists="1"/>
        <string name="LIST" value="a" delimiter=";"><append value="b"/><append value="c"/></string>
        <double name="TWICE" value="PW * 2"/>
        <integer name="I" value="3"/>
        <string name="AFTER" value="${S}"/>)"));
    // The unknown element makes the answer false, and the build says which
    // section failed.
    EXPECT_FALSE(ok);
    EXPECT_EQ(Error(), "[XML] Error on parse file main_gui.xml : the constants section could not be built");
    EXPECT_TRUE(log.Contains("[XML] Constants Node not existing integer title = I"));
    const SShared& s = builder->GetShared();
    EXPECT_EQ(s.mStringConstants.at("COLOR"), "b");
    // With ignore-if-exists="1" under version 2 the second S is skipped and the first value stays.
    // The row in ConstantErrors that uses "true" under version 1 still expects the duplicate
    // error.
    EXPECT_EQ(s.mStringConstants.at("S"), "first");
    // The delimiter is placed before each appended value: "a", then ";b", then ";c".
    EXPECT_EQ(s.mStringConstants.at("LIST"), "a;b;c");
    EXPECT_EQ(s.mStringConstants.at("AFTER"), "first");
    EXPECT_EQ(s.mNumericConstants.at("TWICE"), 0.0);  // PW is reset with the built-ins
    EXPECT_EQ(s.mNumericConstants.at("__SIDEPANEL_ONLY__"), 1.0);
    // Neither the description nor this test sets __HOSTED__ or PRODUCT_NAME. For the second one
    // only its presence is checked, not its text.
    EXPECT_EQ(s.mNumericConstants.at("__HOSTED__"), 0.0);
    EXPECT_EQ(s.mStringConstants.count("PRODUCT_NAME"), 1u);
}

TEST_F(SectionTest, ParameterBoundConstants)
{
    // A normalized value of 0.5 over three items picks index 0.5 * (3 - 1) = 1, the second one.
    // The bound constants therefore take their second v node: "y" for the string, and 20 + 1
    // evaluated to 21 for the number.
    builder->AddParam(7, "Mode", {"one", "two", "three"}, 0.5f);
    ASSERT_TRUE(Build(WithConstants(1, R"(
        <string name="MODE_TEXT" param="Mode"><v val="x"/><v val="y"/><v val="z"/></string>
        <double name="MODE_NUM" param="Mode"><v val="10"/><v val="20 + 1"/><v val="30"/></double>)")))
        << Error();
    EXPECT_EQ(builder->GetShared().mStringConstants.at("MODE_TEXT"), "y");
    EXPECT_EQ(builder->GetShared().mNumericConstants.at("MODE_NUM"), 21.0);

    NewBuilder();
    builder->AddParam(7, "Mode", {"one", "two", "three"}, 0.0f);
    // There must be one v node for each discrete value of the parameter. Two nodes against three
    // items end the build, even though the current value 0.0 selects the first item, which does
    // have a node.
    EXPECT_FALSE(Build(WithConstants(1, R"(<double name="M" param="Mode"><v val="1"/><v val="2"/></double>)")));
    EXPECT_NE(Error().find("Number of values node of constant M doesn't match with nb of discrete values of param "
                           "Mode : 2 vs 3 "),
              std::string::npos)
        << Error();
}

// Four resolutions; a size parameter named Size with the given items.
std::string Resolutions(const std::string& sizeConstant = {})
{
    // The resolutions run from smallest to largest, and the navigation and scale tests rely on
    // that order. Only 100% has a path, so the tests can tell an explicit image size name from one
    // taken from the resolution name.
    return R"(<rootnode><constants>)" + sizeConstant + R"(</constants>
      <resolutions>
        <r name="50%" w="500" h="300"/>
        <r name="100%" path="normal" w="1000" h="600"/>
        <r name="150%" w="1500" h="900"/>
        <r name="200%" w="2000" h="1200"/>
      </resolutions>
      <components/></rootnode>)";
}

TEST_F(SectionTest, ResolutionScaleSizeAndNavigation)
{
    ASSERT_TRUE(Build(Resolutions())) << Error();
    SShared& s = builder->GetShared();
    ASSERT_EQ(s.mResolutions.size(), 4u);
    builder->SetResolution("100%");
    // The scale is relative to the largest resolution: 1000 / 2000 = 0.5. At 200% it becomes 1.0.
    EXPECT_FLOAT_EQ(s.mResolutionScale, 0.5f);
    EXPECT_EQ(root->getWidth(), 1000);
    EXPECT_EQ(root->getHeight(), 600);
    EXPECT_EQ(KorvaneImageManager::GetInstance().GetCurrentSize(), "normal");

    EXPECT_TRUE(builder->SelectNextResolution());
    EXPECT_EQ(s.mCurrentResolution, "150%");
    EXPECT_EQ(KorvaneImageManager::GetInstance().GetCurrentSize(), "150%");  // no path: named like it
    EXPECT_TRUE(builder->SelectNextResolution());
    // At the last resolution the step returns false and leaves the current one at 200%; it does
    // not wrap around to 50%.
    EXPECT_FALSE(builder->SelectNextResolution());
    EXPECT_EQ(s.mCurrentResolution, "200%");
    EXPECT_FLOAT_EQ(s.mResolutionScale, 1.0f);

    LogCapture log;
    // An unknown name is logged and the root keeps its width of 2000. The current resolution no
    // longer counts as 200% after this, since stepping back from there would give 150%.
    builder->SetResolution("75%");
    EXPECT_TRUE(log.Contains("Resolution 75% not found in UIBuilder"));
    EXPECT_EQ(root->getWidth(), 2000);
    EXPECT_TRUE(builder->SelectPreviousResolution());
    EXPECT_EQ(s.mCurrentResolution, "200%");  // the last one for an unknown current resolution
}

TEST_F(SectionTest, SizeParameterFollowsTheResolution)
{
    builder->AddParam(3, "Size", {"50%", "100%", "150%", "200%"}, 0.0f);
    // The constant __SIZE__ links the resolutions to the parameter called Size. The build keeps
    // the parameter's id and its current item, here "50%" for value 0.0, and adds no string
    // constant of that name.
    ASSERT_TRUE(Build(Resolutions(R"(<string name="__SIZE__" param="Size"/>)"))) << Error();
    EXPECT_EQ(builder->GetShared().mSizeParamId, 3);
    EXPECT_EQ(builder->GetShared().mSizeValue, "50%");
    builder->SetResolution("150%");
    // Stops the test before back() is called on an empty list, which would be undefined behaviour.
    ASSERT_FALSE(builder->params[3].guiWrites.empty());
    // 150% is index 2 of four items, so the value written to the parameter is 2 / (4 - 1).
    EXPECT_FLOAT_EQ(builder->params[3].guiWrites.back(), 2.0f / 3.0f);
    EXPECT_EQ(builder->GetShared().mStringConstants.count("__SIZE__"), 0u);

    // the host-stored size wins when it fits the area
    builder->params[3].value = 1.0f / 3.0f;
    // The value 1/3 stands for index 1, which is 100%. Its 1000 x 600 fits into 1200 x 800 and is
    // taken.
    builder->FitResolutionToArea(1200, 800, 1.0f);
    EXPECT_EQ(builder->GetShared().mCurrentResolution, "100%");
    // otherwise the largest that fits
    builder->params[3].value = 1.0f;
    // The value 1.0 stands for 200%, whose 2000 x 1200 exceeds 1600 x 1000. Of the others, 1500 x
    // 900 is the largest that fits, hence 150%.
    builder->FitResolutionToArea(1600, 1000, 1.0f);
    EXPECT_EQ(builder->GetShared().mCurrentResolution, "150%");
}

TEST_F(SectionTest, SizeParameterMismatch)
{
    struct Case
    {
        std::vector<std::string> items;
        std::string expected;
    };
    // The items must equal the resolution names in number and position. The first row has three
    // items for four resolutions; the second has the right number but differs at the third place.
    const Case cases[] = {
        {{"50%", "100%", "150%"}, "The resolutions node doesn't match the size parameter: The number of resolutions "
                                  "is not the same."},
        {{"50%", "100%", "125%", "200%"}, "The resolutions node doesn't match the size parameter: Got \"125%\" in "
                                          "param, \"150%\" in resolution node."},
    };
    for (const Case& c : cases) {
        NewBuilder();
        builder->AddParam(3, "Size", c.items, 0.0f);
        EXPECT_FALSE(Build(Resolutions(R"(<string name="__SIZE__" param="Size"/>)")));
        EXPECT_NE(Error().find(c.expected), std::string::npos) << Error();
    }
}

class SkinTest : public BuilderFixture
{
protected:
    void SetUp() override
    {
        // The fixture's own setup comes first, because the lines below write into its folder. The
        // skin files have to be there before a test calls Build, which lists them.
        BuilderFixture::SetUp();
        folder->Write("gui_xml/skins/Dark.xml", R"(<rootnode><skin><subskin filename="Night"/></skin></rootnode>)");
        folder->Write("gui_xml/skins/Night.xml", "<rootnode/>");
        folder->Write("gui_xml/skins/Light.xml", "<rootnode/>");
        folder->Write("gui_xml/skins/Upper.XML", "<rootnode/>");
        folder->Write("gui_xml/skins/Other.xml", R"(<rootnode syntax_version="2"/>)");
    }
    // The file's default skin is Light, and the label shows the constant __SKIN__, so a test can
    // read from its text which skin the build really used.
    const std::string mGui = R"(<rootnode><constants><string name="__SKIN__" value="Light"/></constants>
        <components><label title="l" text="__SKIN__"/></components></rootnode>)";
};

TEST_F(SkinTest, ListAndDefaultSkin)
{
    ASSERT_TRUE(Build(mGui)) << Error();
    const auto& skins = builder->GetShared().mSkins;
    ASSERT_EQ(skins.size(), 2u);  // Night is a subskin, Upper.XML and Other.xml are no skins here
    EXPECT_EQ(skins[0].name, "Dark");
    // The file of a skin is the name given by its subskin element, so Dark points to Night, and
    // Night does not appear as an entry of its own.
    EXPECT_EQ(skins[0].file, "Night");
    EXPECT_EQ(skins[1].name, "Light");
    EXPECT_EQ(builder->GetShared().mCurrentSkin, "Light");
    EXPECT_EQ(Comp("l")->GetText(), "Light");
    // Stored texts are keyed by macro name and slot number; this builder uses slot 0.
    EXPECT_EQ(macros.texts.at({"__SKIN__", 0}), "Light");  // stored for the next build
}

TEST_F(SkinTest, StoredSkinWinsAndSetSkinStoresIt)
{
    // The stored text overrides the default Light from the description. Night is looked up among
    // the skin files and leads to Dark, which is then the value of the constant.
    macros.texts[{"__SKIN__", 0}] = "Night";  // a subskin file selects its skin
    ASSERT_TRUE(Build(mGui)) << Error();
    EXPECT_EQ(builder->GetShared().mCurrentSkin, "Dark");
    EXPECT_EQ(Comp("l")->GetText(), "Dark");
    builder->SetSkin("Nope");
    // An unknown skin name leaves the stored text as it was. It also shows that the build did not
    // replace Night by the resolved name Dark.
    EXPECT_EQ(macros.texts.at({"__SKIN__", 0}), "Night");
    ViewComp view("view");
    // The view is declared before base, so it is destroyed after it and the pointer handed to base
    // stays valid. The pending flag is checked as false first, so that the later true can only
    // come from SetSkin.
    BaseView base(builder.get(), &view, true);
    EXPECT_FALSE(base.IsRebuildPending());
    builder->SetSkin("Light");
    EXPECT_EQ(macros.texts.at({"__SKIN__", 0}), "Light");
    EXPECT_TRUE(base.IsRebuildPending());  // the editor is rebuilt with the new skin
}

TEST_F(SkinTest, StoredSkinThatIsGone)
{
    macros.texts[{"__SKIN__", 0}] = "Gone";
    // In slot 0 a stored name that matches no skin ends the build, although the description has a
    // valid default.
    EXPECT_FALSE(Build(mGui));
    EXPECT_NE(Error().find("[UIBuilder] Default value for __SKIN__ macro is not a valid skin (Gone)"),
              std::string::npos);
    macros.texts[{"__SKIN__", 1}] = "Gone";
    macros.texts[{"__SKIN__", 0}] = "Gone";
    // The builder now works on slot 1. Both slots hold the invalid name, so the success below
    // shows that the outcome depends on the slot and not on the stored text.
    NewBuilder(1);
    // another slot falls back: with two skins to none, and the file's default
    // then applies
    EXPECT_TRUE(Build(mGui)) << Error();
    EXPECT_EQ(builder->GetShared().mCurrentSkin, "Light");
}

TEST_F(SectionTest, PredefinedStyles)
{
    // The title "knob:base" defines knob and inherits from base: a comes from base, b is
    // overridden with 3 and c is added. Constants are replaced in titles, and if and for elements
    // decide which styles exist at all.
    ASSERT_TRUE(Build(R"(<rootnode syntax_version="2">
      <constants><string name="SIZE" value="small"/><double name="ON" value="1"/></constants>
      <predefined-styles>
        <predefined-style title="base" a="1" b="2" w="40"/>
        <predefined-style title="knob:base" b="3" c="4"/>
        <predefined-style title="${SIZE}_knob" h="7"/>
        <if constant="ON"><predefined-style title="on" h="9"/></if>
        <if constant="0"><predefined-style title="off"/></if>
        <for src="I" from="1" to="3"><predefined-style title="row${I}" x="${I}"/></for>
      </predefined-styles>
      <components><label title="k" predefined-style="knob" h="5"/></components>
    </rootnode>)")) << Error();
    const auto& styles = builder->GetShared().mStyles;
    const XmlNode* knob = styles.at("knob");
    EXPECT_STREQ(knob->first_attribute("a")->value(), "1");
    EXPECT_STREQ(knob->first_attribute("b")->value(), "3");
    EXPECT_STREQ(knob->first_attribute("c")->value(), "4");
    EXPECT_EQ(knob->first_attribute("title"), nullptr);
    EXPECT_EQ(styles.count("small_knob"), 1u);
    EXPECT_EQ(styles.count("on"), 1u);
    EXPECT_EQ(styles.count("off"), 0u);
    EXPECT_STREQ(styles.at("row2")->first_attribute("x")->value(), "2");
    // The width travels through two steps: base defines w="40", knob inherits it, and the label
    // takes it from knob.
    EXPECT_EQ(Comp("k")->getWidth(), 40);  // from the style
    EXPECT_EQ(Comp("k")->getHeight(), 5);  // the element wins
}

TEST_F(SectionTest, PredefinedStyleErrors)
{
    struct Case
    {
        const char* styles;
        std::string expected;
    };
    // An if condition is checked even when the element has no children, and positive_or_negative
    // does not make -1 acceptable. The last row shows that the upper bound of a for is included:
    // running from 1 to 2 defines "same" twice.
    const Case cases[] = {
        {R"(<predefined-style title="a"/><predefined-style title="a"/>)",
         "Style    a already found    in predefined styles"},
        {R"(<predefined-style title="k:none"/>)", "Style    none not found in predefined styles so k can't inherits from"},
        {R"(<if constant="2"><predefined-style title="x"/></if>)", "<if>: constant must evaluate to 0 or 1."},
        {R"(<if constant="-1" positive_or_negative="1"/>)", "<if>: constant must evaluate to 0 or 1."},
        {R"(<style title="s"/>)", "predefined-styles    - Node not existing    style"},
        {R"(<for src="I" from="1" to="2"><predefined-style title="same"/></for>)",
         "Style    same already found    in predefined styles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.styles);
        NewBuilder();
        // The explicit std::string starts the concatenation, since two C strings can't be joined
        // with the plus operator.
        EXPECT_FALSE(Build(std::string("<rootnode><predefined-styles>") + c.styles +
                           "</predefined-styles><components/></rootnode>"));
        EXPECT_NE(Error().find(c.expected), std::string::npos) << Error();
    }
}

TEST_F(SectionTest, ElementsOtherThanComponentsFindTheirStyleByItsResolvedName)
{
    // Builds a description whose only varying part is the style name on the flasher. The style
    // fast_flash carries the invalid refresh rate -1 on purpose: the complaint about that rate
    // proves that the style was found and read.
    const auto source = [](const char* style) {
        return std::string(R"(<rootnode syntax_version="2">
          <constants><string name="RATE" value="fast"/></constants>
          <predefined-styles><predefined-style title="fast_flash" refresh-rate="-1"/></predefined-styles>
          <components/>
          <actions><component-flasher title="f" predefined-style=")") + style + R"("/></actions></rootnode>)";
    };
    // The style is found through the constant: its refresh rate is read.
    EXPECT_FALSE(Build(source("${RATE}_flash")));
    EXPECT_NE(Error().find("Invalid refresh-rate -1 in component-flasher f"), std::string::npos) << Error();
    // An unknown style ends the build, whether or not an attribute of it is needed.
    NewBuilder();
    EXPECT_FALSE(Build(source("slow_flash")));
    EXPECT_NE(Error().find("Style slow_flash not existing"), std::string::npos) << Error();
}

TEST_F(SectionTest, SharedComponents)
{
    // The parent Main is named here before the components section defines it, and is still found.
    // The unknown element "anything" does not make the build fail, unlike unknown elements among
    // the constants or the predefined styles.
    ASSERT_TRUE(Build(R"(<rootnode>
      <sharedcomponents>
        <messagemanager parent="Main"/>
        <dialog_midi_assign/>
        <multi_sample_memory title="mem" memory-index="1"/>
        <anything/>
      </sharedcomponents>
      <components><smartcomponent title="Main" w="10" h="10"/></components></rootnode>)"))
        << Error();
    EXPECT_EQ(builder->GetMessageManagerParent(), "Main");
    EXPECT_EQ(Comp("Message Manager")->getParentComponent(), Comp("Main"));
    // Asserted rather than expected, because the pointer is dereferenced two lines below.
    ASSERT_NE(builder->GetParamTooltipManager(), nullptr);
    EXPECT_EQ(builder->GetShared().mParamTooltipManager, builder->GetParamTooltipManager());
    EXPECT_EQ(builder->GetParamTooltipManager()->GetDisplayComponent(), Comp("Message Manager"));

    struct Case
    {
        const char* shared;
        std::string expected;
    };
    // The first row depends on order: text_tooltip followed by messagemanager is refused, while
    // the build after this loop has them the other way round and succeeds.
    const Case cases[] = {
        {"<text_tooltip/><messagemanager/>", "Can't have both \"text_tooltip\" and \"messagemanager\"."},
        {"<messagemanager parent='Nowhere'/>", "Couldn't find component Nowhere (parent of messagemanager)"},
        {"<multi_sample_memory title='m'/>", "Attribute (memory-index) required not defined"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shared);
        NewBuilder();
        EXPECT_FALSE(Build(std::string("<rootnode><sharedcomponents>") + c.shared +
                           "</sharedcomponents><components/></rootnode>"));
        EXPECT_NE(Error().find(c.expected), std::string::npos) << Error();
    }
    NewBuilder();
    ASSERT_TRUE(Build("<rootnode><sharedcomponents><messagemanager/><text_tooltip/></sharedcomponents>"
                      "<components><label title='tip' tooltip='hello'/></components></rootnode>"))
        << Error();
    EXPECT_EQ(builder->GetShared().mParamTooltipManager, builder->GetParamTooltipManager());
    // The label has a tooltip attribute, and building it is enough to register it with the text
    // tooltip manager. The parameter tooltip manager remains available beside it.
    EXPECT_TRUE(builder->GetTextTooltipManager()->IsRegistered(Comp("tip")));
}

}  // namespace
}  // namespace BuilderTest
