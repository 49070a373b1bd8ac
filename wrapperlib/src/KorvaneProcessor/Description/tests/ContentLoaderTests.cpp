// The file itself: constants, includes, top-level item lists and mapping
// tables, processors, and the once-per-process read.
#include <thread>

#include "DescriptionFixture.h"
#include "wrapperlib/KorvaneProcessor/Description/DescriptionLoading.h"

using namespace Korvane::WrapperLib;
using namespace Korvane::WrapperLib::Testing;

namespace {

// A probe parameter whose default is an expression over the constants.
std::string Probe(const std::string& expression)
{
    // The expression is pasted into the attribute unescaped, so it must not contain a double
    // quote, "<" or "&". Evaluation errors surface as a failed read.
    return "<param name=\"Probe\" defaultvalnormeval=\"" + expression + "\"/>";
}

// A set of constant definitions with either the value the probe must take or the message of the
// refusal.
struct ConstantCase
{
    const char* label;
    const char* constants;
    const char* probe;   // expression read into the probe's default
    // Compared just when failure is null; refused rows carry a filler here.
    float expected;      // when the read succeeds
    const char* failure; // message of a failed read, or null
};

class Constants : public DescriptionTest, public ::testing::WithParamInterface<ConstantCase> {};

// A row takes one of two paths. With a failure text the read has to be refused, and otherwise the
// constant is observed through the default of the probe parameter.
TEST_P(Constants, Read)
{
    const ConstantCase c = GetParam();
    const std::string text = Doc(Probe(c.probe), "", std::string("<constants>") + c.constants + "</constants>");
    // Has to return before the success path, since a refused document offers no probe to look up.
    if (c.failure != nullptr)
    {
        ExpectFailure(text, c.failure);
        return;
    }
    LogCapture log;
    ASSERT_EQ(Read(text), MultiThreadLoader::kLoaded) << log.All();
    EXPECT_FLOAT_EQ(Param("Probe").mDefaultValue.GetFloat(), c.expected);
}

// Definitions are evaluated in document order, so A = 2 gives B = 6 and B/12 = 0.5, while the
// reverse order meets an unknown A. ignore-if-exists has to be "1"; "true" doesn't count. Strings
// and doubles are kept apart: one name may exist as both, and the reserved characters are refused
// in double names alone. Two string names may not contain one another. With AGAIN, GAIN and GAINB
// in key order the first clash is AGAIN with GAIN, so GAINB isn't mentioned.
const ConstantCase kConstantCases[] = {
    {"OrderedDefinitions", "<double name=\"A\" value=\"2\"/><double name=\"B\" value=\"A*3\"/>", "B/12", 0.5f,
     nullptr},
    {"ReverseOrder", "<double name=\"B\" value=\"A*3\"/><double name=\"A\" value=\"2\"/>", "0", 0, "Unknown constant: A"},
    {"IgnoreIfExistsKeepsFirst",
     "<double name=\"A\" value=\"0.25\"/><double name=\"A\" value=\"0.75\" ignore-if-exists=\"1\"/>", "A", 0.25f,
     nullptr},
    {"IgnoreIfExistsTrueIsNotOne",
     "<double name=\"A\" value=\"0.25\"/><double name=\"A\" value=\"0.75\" ignore-if-exists=\"true\"/>", "A", 0,
     "Arithmetic constant \"A\" already exists !"},
    {"StringSubstringConflict", "<string name=\"GAIN\" value=\"x\"/><string name=\"GAIN2\" value=\"y\"/>", "0", 0,
     "Conflict in constant names (one is a substring of the other): GAIN2 vs GAIN "},
    // Of two conflicting names the first in key order is named, whatever
    // the document order.
    {"StringConflictNamesTheFirstInKeyOrder",
     "<string name=\"GAINB\" value=\"x\"/><string name=\"AGAIN\" value=\"y\"/><string name=\"GAIN\" value=\"z\"/>",
     "0", 0, "Conflict in constant names (one is a substring of the other): GAIN vs AGAIN "},
    {"StringsWithoutConflict", "<string name=\"A\" value=\"x\"/><string name=\"B\" value=\"y\"/>", "0.5", 0.5f,
     nullptr},
    {"DoubleAndStringOfOneName", "<string name=\"A\" value=\"x\"/><double name=\"A\" value=\"0.5\"/>", "A", 0.5f,
     nullptr},
    {"MinusInDoubleName", "<double name=\"a-b\" value=\"1\"/>", "0", 0,
     "Invalid arithmetic constant name \"a-b\": contains reserved characters ( ()*/\\%+-<>=!&|)"},
    {"BlankInDoubleName", "<double name=\"a b\" value=\"1\"/>", "0", 0, "Invalid arithmetic constant name \"a b\""},
    {"DollarBraceStart", "<double name=\"${a\" value=\"1\"/>", "0", 0, "Invalid arithmetic constant name \"${a\""},
    {"DollarInside", "<double name=\"a$b\" value=\"0.5\"/>", "0.5", 0.5f, nullptr},
    {"StringNameWithReservedCharacters", "<string name=\"a-b c\" value=\"x\"/>", "0.5", 0.5f, nullptr},
    {"DigitStart", "<double name=\"1x\" value=\"1\"/>", "0", 0, "Constants can't begin with a '-' or a number: 1x"},
    {"EmptyName", "<double name=\"\" value=\"1\"/>", "0", 0, "Constants can't begin with a '-' or a number: "},
    {"MissingValue", "<double name=\"A\"/>", "0", 0, "Attribute (value) required not defined"},
    {"UnsupportedChild", "<float name=\"A\" value=\"1\"/>", "0", 0, "[Param XML] Couldn't parse constants node."},
    {"StringSubstitution",
     "<string name=\"NUM\" value=\"0.25\"/><string name=\"TEXT\" value=\"NUM\"/><double name=\"V\" value=\"0.5\"/>",
     "V", 0.5f, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Table, Constants, ::testing::ValuesIn(kConstantCases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace

// The general message about the constants node doesn't say which child was wrong. This log line
// does, with the element name and its name attribute.
TEST_F(DescriptionTest, UnsupportedConstantLogsItsNodeFirst)
{
    LogCapture log;
    EXPECT_EQ(Read(Doc("", "", "<constants><float name=\"A\" value=\"1\"/></constants>")), MultiThreadLoader::kFailed);
    EXPECT_TRUE(log.Contains("[XML] Constants Node not supported in param xml: float title = A"));
}

// The second constants element must be skipped as a whole. If it were read, A would be refused as
// already existing, and bogus as an unsupported child, so a successful load with 0.5 shows that
// neither was looked at.
TEST_F(DescriptionTest, SecondConstantsElementAndUnknownRootElementsIgnored)
{
    const std::string extra = "<constants><double name=\"A\" value=\"0.5\"/></constants>"
                              "<constants><double name=\"A\" value=\"0.9\"/><bogus/></constants><whatever/>";
    ASSERT_EQ(Read(Doc(Probe("A"), "", extra)), MultiThreadLoader::kLoaded);
    EXPECT_FLOAT_EQ(Param("Probe").mDefaultValue.GetFloat(), 0.5f);
}

TEST_F(DescriptionTest, IncludesResolveAgainstTheIncludingFile)
{
    // main -> defs/a.xml -> ../other/b.xml (relative to defs/, not to main)
    Write("defs/a.xml", "<x><constants><xmlfile filename=\"../other/b.xml\"/>"
                        "<double name=\"FROM_A\" value=\"FROM_B*2\"/></constants></x>");
    // This file is included twice, once for its constants and once for its lists. Each inclusion
    // takes the part that fits the place it stands in; otherwise FROM_B or BL would be defined
    // twice and the read refused. The XML declaration at the start must not be mistaken for the
    // root element.
    Write("other/b.xml", "<?xml version=\"1.0\"?><y><constants><double name=\"FROM_B\" value=\"0.25\"/></constants>"
                         "<item_list name=\"BL\"><item text=\"one\"/></item_list></y>");
    // Here other/b.xml is named relative to the main file, whereas defs/a.xml reaches the same
    // file through "../other".
    const std::string extra = "<constants><xmlfile filename=\"defs/a.xml\"/></constants>"
                              "<lists><xmlfile filename=\"other/b.xml\"/></lists>";
    LogCapture log;
    ASSERT_EQ(Read(Doc(Probe("FROM_A") + "<param name=\"L\"><item_list name=\"BL\"/></param>", "", extra)),
              MultiThreadLoader::kLoaded)
        << log.All();
    // FROM_B * 2 = 0.25 * 2 = 0.5, which needs the nested include to be finished before the double
    // that follows it is evaluated.
    EXPECT_FLOAT_EQ(Param("Probe").mDefaultValue.GetFloat(), 0.5f);
    EXPECT_EQ(Param("L").GetItemList().mNames, std::vector<std::string>{"one"});
}

// A main document with up to two included files that together must be refused.
struct IncludeCase
{
    const char* label;
    const char* mainExtra;  // under rootnode
    const char* vst;        // inside vst
    const char* aText;      // content of a.xml ("" : not written)
    const char* bText;      // content of b.xml
    const char* failure;
};

class Includes : public DescriptionTest, public ::testing::WithParamInterface<IncludeCase> {};

TEST_P(Includes, Fail)
{
    const IncludeCase c = GetParam();
    // An empty text means that the file isn't created, which is how the Missing and Empty rows
    // come to name a file that doesn't exist. An existing file without content is a separate case,
    // tested further down.
    if (*c.aText != '\0')
        Write("a.xml", c.aText);
    if (*c.bText != '\0')
        Write("b.xml", c.bText);
    ExpectFailure(Doc(c.vst, "", c.mainExtra), c.failure);
}

// A cycle is reported at the file that would be opened again: main includes a, a includes b, b
// includes a, so the message names a.xml. The main file counts as open too. The same rule holds
// for constants, item lists and parameter files. The expected texts start in the middle of the
// message because the path before the file name depends on the test folder.
const IncludeCase kIncludeCases[] = {
    {"ConstantsIncludeItself", "<constants><xmlfile filename=\"a.xml\"/></constants>", "",
     "<r><constants><xmlfile filename=\"a.xml\"/></constants></r>", "", "a.xml' includes itself."},
    {"ConstantsCycleThroughTwoFiles", "<constants><xmlfile filename=\"a.xml\"/></constants>", "",
     "<r><constants><xmlfile filename=\"b.xml\"/></constants></r>",
     "<r><constants><xmlfile filename=\"a.xml\"/></constants></r>", "a.xml' includes itself."},
    {"ItemListsCycle", "<xmlfile filename=\"a.xml\"/>", "", "<r><lists><xmlfile filename=\"b.xml\"/></lists></r>",
     "<r><xmlfile filename=\"a.xml\"/></r>", "a.xml' includes itself."},
    {"MainIncludesItself", "<constants><xmlfile filename=\"main.xml\"/></constants>", "", "", "",
     "main.xml' includes itself."},
    {"ParameterFileCycle", "", "<xmlfile_parameters filename=\"a.xml\"/>",
     "<r><xmlfile_parameters filename=\"b.xml\"/></r>", "<r><xmlfile_parameters filename=\"a.xml\"/></r>",
     "a.xml' includes itself."},
    {"Missing", "<constants><xmlfile filename=\"nothere.xml\"/></constants>", "", "", "", "nothere.xml' not found."},
    {"Empty", "<constants><xmlfile filename=\"a.xml\"/></constants>", "", "", "", "not found."},
    {"NoFilename", "<constants><xmlfile/></constants>", "", "", "", "Attribute (filename) required not defined"},
    {"DuplicateListThroughInclude", "<item_list name=\"L\"><item text=\"x\"/></item_list><xmlfile filename=\"a.xml\"/>",
     "", "<r><item_list name=\"L\"><item text=\"y\"/></item_list></r>", "", "Duplicated Item List name L"},
    {"ListWithoutName", "<item_list><item text=\"x\"/></item_list>", "", "", "", "Attribute (name) required not defined"},
};

INSTANTIATE_TEST_SUITE_P(Table, Includes, ::testing::ValuesIn(kIncludeCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(DescriptionTest, EmptyIncludedFileFailsToParse)
{
    Write("a.xml", "");
    // an empty file exists but holds nothing
    std::ofstream(mDir / "a.xml").close();
    // An existing but empty file gets past the search for the file and fails in the parser, so the
    // message differs from "not found".
    ExpectFailure(Doc("", "", "<constants><xmlfile filename=\"a.xml\"/></constants>"), "Failed to parse xml file '");
}

TEST_F(DescriptionTest, IncludedFileWithoutRootElement)
{
    Write("a.xml", "<!-- nothing -->");
    // A file holding a comment is well-formed enough for the parser, so the absence of an element
    // has to be detected separately.
    ExpectFailure(Doc("", "", "<constants><xmlfile filename=\"a.xml\"/></constants>"), "' has no root node.");
}

// Values may carry an "f" suffix and be separated by commas with or without blanks. The stored
// table is one entry longer than the input, with the last value repeated: three values give four
// entries.
TEST_F(DescriptionTest, MappingTablesParse)
{
    ASSERT_EQ(Read(Doc("", "", "<mapping-table name=\"t\" values=\"0f, 0.5f,1f\"/>")), MultiThreadLoader::kLoaded);
    auto* table = Set().FindCustomMapping("t");
    // An assertion, because the pointer is dereferenced on the next line.
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetTable(), (std::vector<float>{0.0f, 0.5f, 1.0f, 1.0f}));
}

// A semicolon is no separator. The 0 is read, and the message shows the rest of the text from the
// point where conversion stopped, ";1".
TEST_F(DescriptionTest, MappingTableRefusals)
{
    ExpectFailure(Doc("", "", "<mapping-table name=\"t\" values=\"0;1\"/>"),
                  "mapping-table 't': Can't convert value to float: ;1");
}

// The name alone decides; the two tables differ in their values and still clash.
TEST_F(DescriptionTest, MappingTableDuplicate)
{
    ExpectFailure(Doc("", "", "<mapping-table name=\"t\" values=\"0 1\"/><mapping-table name=\"t\" values=\"0 2\"/>"),
                  "Custom mapping 't' already defined");
}

// Equal neighbours are refused as well as falling ones, since each value has to be greater than
// the one before.
TEST_F(DescriptionTest, MappingTableNotIncreasing)
{
    ExpectFailure(Doc("", "", "<mapping-table name=\"t\" values=\"1 1\"/>"),
                  "TablePotardMapping: table is not striclty increasing.");
}

TEST_F(DescriptionTest, MappingTableWithoutName)
{
    ExpectFailure(Doc("", "", "<mapping-table values=\"1 2\"/>"), "Attribute (name) required not defined");
}

TEST_F(DescriptionTest, FileWithoutRootnodeFails)
{
    ExpectFailure("", "Node (rootnode) required not defined ");
    // gtest calls SetUp and TearDown once around the whole test, so the second document needs this
    // pair to start from a new fixture state. In this order the final TearDown still finds a
    // fixture that has been set up.
    TearDown();
    SetUp();
    ExpectFailure("<other/>", "Node (rootnode) required not defined ");
}

TEST_F(DescriptionTest, MalformedXmlFails)
{
    // The vst element is never closed, so this fails in the parser, before the checks for required
    // nodes.
    ExpectFailure("<rootnode><vst></rootnode>", "Failed to parse file: ");
}

// The boolean attributes take both digits and words, here "0", "true" and "false". The leading
// blank in the text is needed because it is appended inside the rootnode tag.
TEST_F(DescriptionTest, RootAttributes)
{
    ASSERT_EQ(Read(Doc("", "", "", " instrument_version_generated=\"1.4.2\" vintrix_params=\"0\" "
                                   "allow-assignable-internal-param=\"true\" midi-assignable-by-default=\"false\"")),
              MultiThreadLoader::kLoaded);
    EXPECT_EQ(Set().GetInstrumentVersion(), "1.4.2");
    EXPECT_FALSE(mLoader->GetVintrixParams());
    EXPECT_TRUE(mLoader->GetAllowAssignableInternal());
    EXPECT_FALSE(mLoader->GetMidiAssignableByDefault());
}

TEST_F(DescriptionTest, BadRootBooleanFails)
{
    // "yes" is neither of the accepted forms. It is refused and doesn't fall back to a default.
    ExpectFailure(Doc("", "", "", " vintrix_params=\"yes\""), "Invalid argument for attribute vintrix_params");
}

// ---------------------------------------------------------------------------
// Processors
// ---------------------------------------------------------------------------

namespace {
// Puts the given processors in front of two entries that both name processor "a". With the
// processor written out, these entries don't depend on a main processor, which lets the tests
// below choose freely which one is main, or none.
std::string WithProcessors(const std::string& processors)
{
    return "<rootnode>" + processors +
           "<vst><param name=\"VST3_CtrlAllSoundsOff\" processor_instance=\"a\"/>"
           "<param name=\"VST3_CtrlAllNotesOff\" processor_instance=\"a\"/></vst><internal/></rootnode>";
}
} // namespace

TEST_F(DescriptionTest, OneProcessorIsMain)
{
    ASSERT_EQ(Read(Doc("")), MultiThreadLoader::kLoaded);
    const auto& list = ProcessorDescriptors::Get().GetDescriptors();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0].mIsMain);
    EXPECT_EQ(list[0].mIndex, 0);
    EXPECT_EQ(mLoader->GetMainProcessorName(), "eng");
    // The library folder is resolved against the folder of the description, and the path is
    // normalised, so the comparison has to normalise too.
    EXPECT_EQ(list[0].mLibraryPath, (mDir / "libengine.so").lexically_normal().generic_string());
    EXPECT_EQ(list[0].mLibraryFileName, "libengine.so");
    EXPECT_EQ(Param("VST3_CtrlAllSoundsOff").mProcessorId, 0);
}

// With two processors and no is_main mark, neither is picked. The read fails, but the descriptors
// added before that point stay in the store and can be examined.
TEST_F(DescriptionTest, TwoProcessorsWithoutMain)
{
    LogCapture log;
    // the entries name their processor, so the read goes on without a main one until the reserved parameters
    EXPECT_EQ(Read(WithProcessors("<processor instance=\"a\" libname=\"x\" libpath=\".\" libpath64=\"lib\"/>"
                                  "<processor instance=\"b\" libname=\"y\" libpath=\".\" libpath64=\"/abs\"/>")),
              MultiThreadLoader::kFailed);
    EXPECT_TRUE(log.Contains("ProcessorDescriptors: main processor not found."));
    EXPECT_TRUE(log.Contains("No main processor !"));
    EXPECT_EQ(mLoader->GetMainProcessorName(), "");
    const auto& list = ProcessorDescriptors::Get().GetDescriptors();
    // An assertion, because the checks below index both elements.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_FALSE(list[0].mIsMain);
    EXPECT_FALSE(list[1].mIsMain);
    // The folder comes from libpath64: "lib" appears in the path, while libpath is "." for both
    // processors. The file name is libname with "lib" in front and ".so" behind.
    EXPECT_EQ(list[0].mLibraryPath, (mDir / "lib" / "libx.so").lexically_normal().generic_string());
    // An absolute folder is used as it is and not placed below the description's folder.
    EXPECT_EQ(list[1].mLibraryPath, "/abs/liby.so");
}

// The main processor is chosen by its mark and not by its position. Index and id still follow
// document order, so the main one has index 1.
TEST_F(DescriptionTest, SecondProcessorMarkedMain)
{
    ASSERT_EQ(Read(WithProcessors("<processor instance=\"a\" libname=\"x\" libpath=\".\" libpath64=\".\"/>"
                                  "<processor instance=\"b\" libname=\"y\" libpath=\".\" libpath64=\".\" "
                                  "is_main=\"1\"/>")),
              MultiThreadLoader::kLoaded);
    EXPECT_EQ(mLoader->GetMainProcessorName(), "b");
    EXPECT_TRUE(ProcessorDescriptors::Get().GetDescriptor(1).mIsMain);
    EXPECT_EQ(ProcessorDescriptors::Get().Dump(),
              "ProcessorDescriptor idx0 Type:" + (mDir / "libx.so").lexically_normal().generic_string() +
                  " Name:a Id:0\nProcessorDescriptor idx1 Type:" +
                  (mDir / "liby.so").lexically_normal().generic_string() + " Name:b Id:1\n");
}

// A processors section that must be refused when placed in the document from WithProcessors.
struct ProcessorFailure
{
    const char* label;
    const char* processors;
    const char* failure;
};

class ProcessorRefusals : public DescriptionTest, public ::testing::WithParamInterface<ProcessorFailure> {};

TEST_P(ProcessorRefusals, Fail)
{
    ExpectFailure(WithProcessors(GetParam().processors), GetParam().failure);
}

// libpath is required even though the library path above is taken from libpath64. libname has to
// be a bare name, so one with a folder part is refused. In the last row the processor itself is
// valid, but it is called z, and the refusal comes from the entries that ask for "a".
const ProcessorFailure kProcessorFailures[] = {
    {"Duplicate",
     "<processor instance=\"a\" libname=\"x\" libpath=\".\" libpath64=\".\" is_main=\"1\"/>"
     "<processor instance=\"a\" libname=\"y\" libpath=\".\" libpath64=\".\"/>",
     "Duplicate processor name a"},
    {"MissingLibpath", "<processor instance=\"a\" libname=\"x\" libpath64=\".\"/>",
     "Attribute (libpath) required not defined"},
    {"MissingInstance", "<processor libname=\"x\" libpath=\".\" libpath64=\".\"/>",
     "Attribute (instance) required not defined"},
    {"LibnameWithFolder", "<processor instance=\"a\" libname=\"../x\" libpath=\".\" libpath64=\".\"/>",
     "Invalid processor library name ../x"},
    {"BadIsMain", "<processor instance=\"a\" libname=\"x\" libpath=\".\" libpath64=\".\" is_main=\"2\"/>",
     "Invalid argument for attribute is_main in node a"},
    {"UnknownInstanceInEntry", "<processor instance=\"z\" libname=\"x\" libpath=\".\" libpath64=\".\"/>",
     "Processor name not defined a"},
};

INSTANTIATE_TEST_SUITE_P(Table, ProcessorRefusals, ::testing::ValuesIn(kProcessorFailures),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ProcessorDescriptorStore, LookupsAndEmptyRecords)
{
    // The store is a process-wide singleton that other tests fill, so it is dropped first to start
    // from an empty one.
    CSingleton<ProcessorDescriptors>::Destroy();
    LogCapture log;
    ProcessorDescriptors& store = ProcessorDescriptors::Get();
    EXPECT_EQ(store.Dump(), "");
    // An empty path or an empty name is refused with a return value and a log entry, and nothing
    // is stored, so the next valid descriptor still gets index 0.
    EXPECT_FALSE(store.AddDescriptor("", "a", true));
    EXPECT_FALSE(store.AddDescriptor("p", "", true));
    EXPECT_EQ(log.Count("empty id or type of descriptor"), 2);
    EXPECT_TRUE(store.AddDescriptor("p", "a", false));
    // Lookups that find nothing return an empty record with index -1 instead of throwing. With one
    // descriptor stored, -1 and 1 are the nearest indexes outside the valid range on either side.
    EXPECT_EQ(store.GetDescriptor(-1).mIndex, -1);
    EXPECT_EQ(store.GetDescriptor(1).mIndex, -1);
    EXPECT_EQ(log.Count("parameter not found"), 2);
    EXPECT_EQ(store.GetDescriptorByName("b").mIndex, -1);
    EXPECT_TRUE(log.Contains("ProcessorDescriptors: processor not found: b"));
    EXPECT_EQ(store.GetDescriptorByName("a").mIndex, 0);
    // The one descriptor was added with false, and being alone doesn't make it main at this level.
    EXPECT_EQ(store.FindMainDescriptor(), nullptr);
    // Leaves no descriptor behind for the next test. The reference "store" must not be used after
    // this line.
    CSingleton<ProcessorDescriptors>::Destroy();
}

// Reading with false as the second argument treats the document as a sub-description: its
// processor element adds nothing, and its entries resolve against the descriptors already stored.
TEST_F(DescriptionTest, SubDescriptionRegistersNoProcessor)
{
    // a sub-instrument names the main description's processors
    ProcessorDescriptors::Get().AddDescriptor("/x/libengine.so", "eng", true);
    LogCapture log;
    ASSERT_EQ(Read(Doc(""), false), MultiThreadLoader::kLoaded) << log.All();
    // Still the one added above, so the document's own processor element wasn't registered beside
    // it.
    EXPECT_EQ(ProcessorDescriptors::Get().size(), 1u);
}

// ---------------------------------------------------------------------------
// Once per process
// ---------------------------------------------------------------------------

namespace {
// Counts how often the real parser runs, which tells a shared result from a repeated read. The
// atomic member makes the class non-copyable, which is why the concurrent test stores it through
// unique_ptr.
class CountingLoader : public ContentLoader
{
public:
    using ContentLoader::ContentLoader;
    int32_t Parse() override
    {
        // Counted before the parser runs, so a parse that fails or throws is counted too.
        ++parses;
        return ContentLoader::Parse();
    }
    std::atomic<int> parses{0};
};
} // namespace

// The first load parses and the second finds the path already done. Its result still has to be
// complete, because an instance that didn't parse needs the same processor data.
TEST_F(DescriptionTest, SamePathIsReadOncePerProcess)
{
    const std::string path = Write("main.xml", Doc("<param name=\"P\"/>"));
    CountingLoader first(kTestInstrument, true);
    CountingLoader second(kTestInstrument, true);
    const DescriptionLoadResult a = LoadInstrumentDescription(first, path);
    const std::size_t count = Set().GetVstParamCount();
    // The same file in another spelling. Both have to lead to the same record, or the file would
    // be parsed again.
    const DescriptionLoadResult b = LoadInstrumentDescription(second, mDir.string() + "/./sub/../main.xml");
    EXPECT_TRUE(a.Ok());
    EXPECT_TRUE(b.Ok());
    // The sum over both loaders is what matters: one parse in total for two loads.
    EXPECT_EQ(first.parses + second.parses, 1);
    // A second pass over the document would have tried to add its parameters again.
    EXPECT_EQ(Set().GetVstParamCount(), count);
    // These values reach the second result although its own loader never parsed anything.
    EXPECT_EQ(b.mainProcessorName, "eng");
    EXPECT_EQ(b.mainLibraryFileName, "libengine.so");
    EXPECT_EQ(b.mainProcessorIndex, 0);
    EXPECT_EQ(MultiThreadLoader::GetStatus(path), MultiThreadLoader::kLoaded);
}

// A failure is recorded for the path like a success. The second loader gets kFailed straight away,
// so the error appears once in the log, not once per instance.
TEST_F(DescriptionTest, FailedReadIsNotRetried)
{
    // An empty document is enough to fail, as it has no rootnode.
    const std::string path = Write("main.xml", "");
    CountingLoader first(kTestInstrument, true);
    CountingLoader second(kTestInstrument, true);
    LogCapture log;
    EXPECT_EQ(LoadInstrumentDescription(first, path).status, MultiThreadLoader::kFailed);
    EXPECT_EQ(LoadInstrumentDescription(second, path).status, MultiThreadLoader::kFailed);
    EXPECT_EQ(first.parses + second.parses, 1);
    EXPECT_EQ(log.Count("Node (rootnode) required not defined "), 1);
}

// Four loaders ask for one path at the same time. Whichever comes first parses, and the others
// have to wait for its outcome, not return while it is still in progress.
TEST_F(DescriptionTest, ConcurrentInstancesShareOneRead)
{
    const std::string path = Write("main.xml", Doc("<param name=\"P\"/>"));
    // Filled completely before the first thread starts, so the vector isn't resized while the
    // threads read from it.
    std::vector<std::unique_ptr<CountingLoader>> loaders;
    for (int i = 0; i < 4; ++i)
        loaders.push_back(std::make_unique<CountingLoader>(kTestInstrument, true));
    std::vector<std::thread> threads;
    std::atomic<int> ok{0};
    // The index is captured by value because the loop variable changes while the threads run. The
    // rest is captured by reference and outlives them, since they are joined below.
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            if (MultiThreadLoader::Load(*loaders[i], path) == MultiThreadLoader::kLoaded)
                ++ok;
        });
    // The parse counts are summed after the join, when no loader can still be working.
    for (auto& t : threads)
        t.join();
    int parses = 0;
    for (auto& l : loaders)
        parses += l->parses;
    EXPECT_EQ(parses, 1);
    // One parse but four successes: the three loaders that didn't parse also have to report
    // kLoaded.
    EXPECT_EQ(ok.load(), 4);
}
