// Reading of actions files: root, constants, includes, the factory and the
// error rules (what stays after an error, include cycles, exact texts).
#include <gtest/gtest.h>

#include "FakeActionController.h"
#include "wrapperlib/actions/ParamForcer.h"
#include "basictools/CException.h"

namespace Korvane::WrapperLib::Testing {
namespace {

// Each test runs on a new fixture object with its own controller, context, lists and folder. The
// three parameters start at 0.2, a value no forcer in these tests uses, so a forced write is
// visible.
class ActionFileTest : public ::testing::Test
{
protected:
    ActionFileTest()
    {
        fake.AddFloat(Internal(1), "A", 0.2f);
        fake.AddFloat(Internal(2), "B", 0.2f);
        fake.AddFloat(3, "HostC", 0.2f);
        context = fake.MakeContext();
    }

    // Reads the file and answers the exception text ("" when none).
    std::string Read(const std::string& path)
    {
        try
        {
            reader.ParseActionFile(path, *context, lists);
        }
        catch (const std::exception& e)
        {
            // What was put into lists before the exception stays there, which lets the tests check
            // the state after an error.
            return e.what();
        }
        return {};
    }

    // Members are destroyed in reverse order, so the actions held by lists go before the
    // controller they were created with. The reader takes a reference to fake and therefore has to
    // follow it.
    FakeActionController fake;
    std::unique_ptr<JuceKorvaneLib::DeclarativeUI::SShared> context;
    TestActionReader reader{fake};
    ParamActionLists lists;
    TempFolder folder;
};

TEST_F(ActionFileTest, MissingFileGivesNoActionsAndNoError)
{
    // Both a path to a file that does not exist and an empty path answer false instead of
    // throwing.
    EXPECT_FALSE(reader.ParseActionFileIfExists(folder.Path() + "/none_actions.xml", *context, lists));
    EXPECT_FALSE(reader.ParseActionFileIfExists("", *context, lists));
    EXPECT_EQ(lists.Size(), 0u);
}

TEST_F(ActionFileTest, ConstantsIncludesAndActionsAreReadOnceEvenWhenReadTwice)
{
    // HALF refers to BASE, which only the including file defines. It resolves because the include
    // stands after BASE and shares its context: 1 / 2 = 0.5.
    folder.Write("consts.xml", R"(<r><constants><double name="HALF" value="BASE / 2"/></constants></r>)");
    // The included actions sit in a rootnode below the top element. OTHER is a string constant
    // whose text "B" names the parameter to force.
    folder.Write("more.xml", R"(<top><rootnode>
        <constants><string name="OTHER" value="B"/></constants>
        <param_forcer val="0.25"><multiple_params param="OTHER"/></param_forcer>
      </rootnode></top>)");
    // Two forcers are expected, one from this file and one from more.xml. The include of
    // missing.xml is skipped without an error, and the second constants block is not read, so
    // IGNORED stays undefined.
    const std::string main = folder.Write("p_actions.xml", R"(<anything syntax_version="1">
        <constants>
          <double name="BASE" value="1"/>
          <xmlfile filename="consts.xml"/>
          <string name="FIRST" value="A"/>
        </constants>
        <param_forcer val="0.5"><multiple_params param="FIRST"/></param_forcer>
        <xmlfile_actions filename="more.xml"/>
        <xmlfile_actions filename="missing.xml"/>
        <constants><double name="IGNORED" value="3"/></constants>
      </anything>)");
    ASSERT_EQ(Read(main), "");
    EXPECT_DOUBLE_EQ(context->mNumericConstants.at("HALF"), 0.5);
    EXPECT_EQ(context->mNumericConstants.count("IGNORED"), 0u);
    ASSERT_EQ(lists.actions.size(), 2u);

    // A second reading replaces the first set: one forcer per parameter.
    auto second = fake.MakeContext();
    // The same lists are passed again but with a new context, because the constants of the first
    // reading would otherwise count as already defined.
    reader.ParseActionFile(main, *second, lists);
    EXPECT_EQ(lists.actions.size(), 2u);
    fake.Change(Internal(1), 0.9f);
    fake.Change(Internal(2), 0.9f);
    EXPECT_FLOAT_EQ(fake.Value(Internal(1)), 0.5f);
    // A forcer left over from the first reading would show up in the number of writes checked
    // next.
    EXPECT_FLOAT_EQ(fake.Value(Internal(2)), 0.25f);
    // one host change and one forced write per parameter
    EXPECT_EQ(fake.mWrites.size(), 4u);
}

TEST_F(ActionFileTest, ErrorKeepsTheActionsCreatedBeforeIt)
{
    // Element names are case-sensitive: the product hook knows nothing of this one.
    const std::string main = folder.Write("e_actions.xml", R"(<root>
        <param_forcer val="0.5"><multiple_params param="A"/></param_forcer>
        <Param_Forcer val="0.5"><multiple_params param="B"/></Param_Forcer>
        <param_forcer val="0.5"><multiple_params param="B"/></param_forcer>
      </root>)");
    // rfind with position 0 finds the text only at the very start, so this tests the beginning of
    // the message and leaves the rest open.
    EXPECT_EQ(Read(main).rfind("Unknown action: Param_Forcer(", 0), 0u);
    EXPECT_EQ(reader.mSpecificNames, std::vector<std::string>{"Param_Forcer"});
    // Only the forcer on A exists: reading stops at the unknown element, so the valid forcer after
    // it is never created. That is why B keeps the 0.3 it is given below.
    ASSERT_EQ(lists.actions.size(), 1u);
    fake.Change(Internal(1), 0.3f);
    EXPECT_FLOAT_EQ(fake.Value(Internal(1)), 0.5f);
    fake.Change(Internal(2), 0.3f);
    EXPECT_FLOAT_EQ(fake.Value(Internal(2)), 0.3f);
}

TEST_F(ActionFileTest, MessagesOfTheReader)
{
    // These two files are include targets for the cases. An empty constants include reports a
    // failed read, while an empty actions file, the first case, reports the missing rootnode.
    folder.Write("empty.xml", "");
    folder.Write("norootnode.xml", "<top><other/></top>");
    struct Case
    {
        const char* file;
        // Only the beginning of the message, since some texts go on with details such as a path.
        const char* expected;
    } cases[] = {
        {"", "Node (rootnode) required not defined "},
        {R"(<r><constants><double name="1x" value="1"/></constants></r>)",
         "Constants can't begin with a '-' or a number: 1x"},
        {R"(<r><constants><double name="-x" value="1"/></constants></r>)",
         "Constants can't begin with a '-' or a number: -x"},
        {R"(<r><constants><double name="X" value="1"/><double name="X" value="2" ignore-if-exists="true"/></constants></r>)",
         "Double constant Xalready exists !"},
        {R"(<r><constants><double name="X" value="Y"/><double name="Y" value="2"/></constants></r>)",
         "Unknown constant: Y"},
        {R"(<r><constants><xmlfile filename="nofile.xml"/></constants></r>)", "Could not find file "},
        {R"(<r><constants><xmlfile filename="empty.xml"/></constants></r>)", "Failed to read file "},
        {R"(<r><xmlfile_actions filename="norootnode.xml"/></r>)", "Node (rootnode) required not defined "},
        {R"(<r><param_forcer><multiple_params param="A"/></param_forcer></r>)", "ParamForcer: you must specify a val "},
        {R"(<r><param_forcer val="0.5"><multiple_params param="Nope"/></param_forcer></r>)",
         " Parameter name \"Nope\" not found for component "},
        {R"(<r><param_forcer val="0.5"><multiple_params/></param_forcer></r>)",
         "Attribute (param) required not defined"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        // Several cases define X, so each needs a context without the constants of the case before
        // it.
        context = fake.MakeContext();
        const std::string path = folder.Write("m_actions.xml", c.file);
        const std::string message = Read(path);
        EXPECT_EQ(message.rfind(c.expected, 0), 0u) << message;
    }
}

TEST_F(ActionFileTest, UnknownConstantElementStopsTheConstantsButNotTheActions)
{
    // X is read before the unknown element and stays defined, Y comes after it and is lost. The
    // error text is empty and the forcer behind the block is still created.
    const std::string main = folder.Write("u_actions.xml", R"(<r>
        <constants><double name="X" value="1"/><colour name="C" value="1"/><double name="Y" value="2"/></constants>
        <param_forcer val="0.5"><multiple_params param="A"/></param_forcer>
      </r>)");
    EXPECT_EQ(Read(main), "");
    EXPECT_EQ(context->mNumericConstants.count("X"), 1u);
    EXPECT_EQ(context->mNumericConstants.count("Y"), 0u);
    EXPECT_EQ(lists.actions.size(), 1u);
}

TEST_F(ActionFileTest, IncludeCyclesStopWithTheChain)
{
    // Actions includes: start -> a -> b -> a.
    folder.Write("b.xml", R"(<t><rootnode><xmlfile_actions filename="a.xml"/></rootnode></t>)");
    folder.Write("a.xml", R"(<t><rootnode><xmlfile_actions filename="b.xml"/></rootnode></t>)");
    const std::string start = folder.Write("start.xml", R"(<r>
        <param_forcer val="0.5"><multiple_params param="A"/></param_forcer>
        <xmlfile_actions filename="a.xml"/></r>)");
    std::string message = Read(start);
    EXPECT_NE(message.find("Actions file include cycle: "), std::string::npos) << message;
    // Each name is searched together with the arrow behind it, so both files must appear as links
    // of the chain and not just as its last entry.
    EXPECT_NE(message.find("a.xml -> "), std::string::npos);
    EXPECT_NE(message.find("b.xml -> "), std::string::npos);
    // The forcer of start.xml stands before the include and survives the error.
    EXPECT_EQ(lists.actions.size(), 1u);

    // Constants includes: a file that includes itself.
    context = fake.MakeContext();
    // Constants includes are covered by the cycle check too and give the same message as actions
    // includes.
    const std::string self =
        folder.Write("self.xml", R"(<t><constants><xmlfile filename="self.xml"/></constants></t>)");
    message = Read(self);
    EXPECT_NE(message.find("Actions file include cycle: "), std::string::npos) << message;

    // The same file included twice one after the other is no cycle.
    context = fake.MakeContext();
    // The second include defines Z again. Without ignore-if-exists that would be the error for an
    // existing constant, which would hide what is tested here.
    folder.Write("c.xml", R"(<t><constants><double name="Z" value="1" ignore-if-exists="1"/></constants></t>)");
    const std::string twice = folder.Write(
        "twice.xml", R"(<t><constants><xmlfile filename="c.xml"/><xmlfile filename="c.xml"/></constants></t>)");
    EXPECT_EQ(Read(twice), "");
}

// A controller whose writes fail: a notification must not let the failure out.
class ThrowingController : public FakeActionController
{
public:
    bool SetParamValue(int32_t source, uint32_t id, ParamValue& value) override
    {
        // Only writes that come from actions fail. Other sources reach the base class, so the
        // change that triggers the action is still stored.
        if (source >= ActionSource::kFirstActionId)
            throw std::runtime_error("engine gone");
        return FakeActionController::SetParamValue(source, id, value);
    }
};

TEST(ParamActionTest, FailureInsideAnActionIsNotLetOut)
{
    ThrowingController fake;
    fake.AddFloat(Internal(1), "A", 0.2f);
    auto context = fake.MakeContext();
    XmlSnippet xml(R"(<param_forcer val="0.5"><multiple_params param="A"/></param_forcer>)");
    // The forcer is kept in a variable so that it is alive when Change runs, and it is destroyed
    // before the controller declared above it.
    auto forcer = ParamForcer::Create(xml.Root(), &fake, *context);
    EXPECT_NO_THROW(fake.Change(Internal(1), 0.3f));
    // The forced 0.5 never arrives because its write throws, so the parameter shows the 0.3 of the
    // triggering change.
    EXPECT_FLOAT_EQ(fake.Value(Internal(1)), 0.3f);
}

} // namespace
} // namespace Korvane::WrapperLib::Testing
