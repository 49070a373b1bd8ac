// The file path formatter: the four texts of a path, with and without the
// existence check, from its slot or from a bound data parameter.
#include <gtest/gtest.h>

#include "ABTestSupport.h"
#include "jucekorvanelib/actions/FilePathFormatter.h"

namespace ABTest {
namespace {

using Korvane::JuceKorvaneLib::FilePathFormatter;

class FilePathTest : public ABFixture
{
protected:
    // Returns null when the build fails. The connected handlers tag each text and append it to one
    // list, so tests check the order of the signals as well as their contents.
    FilePathFormatter* BuildFormatter(const std::string& attributes)
    {
        if (!BuildWith("", "<file-path-formatter title=\"fpf\" " + attributes + "/>"))
            return nullptr;
        auto* f = Action<FilePathFormatter>("fpf");
        f->mFilePath.connect([this](const std::string& s) { texts.push_back("path:" + s); });
        f->mFileNameWithExt.connect([this](const std::string& s) { texts.push_back("ext:" + s); });
        f->mFileName.connect([this](const std::string& s) { texts.push_back("name:" + s); });
        f->mParentFolderName.connect([this](const std::string& s) { texts.push_back("folder:" + s); });
        return f;
    }
    std::vector<std::string> texts;
};

TEST_F(FilePathTest, SplitsPathsWithPlaceholdersForEmptyParts)
{
    struct Case
    {
        std::string attributes;
        std::string path;
        std::vector<std::string> texts;
    };
    // The existence check is on unless an attribute turns it off, so the first case needs a real
    // file.
    const std::string existing = folder->Write("kits/kick.v2.wav", "x");
    // Only the last extension is cut, so kick.v2.wav gives kick.v2. A missing file empties the
    // path and brings up the placeholders; with the check off, backslashes become slashes, and
    // only.wav, which has no folder, gets "-". The x delimiter is needed because the attributes
    // contain )", which would end a plain raw string.
    const Case cases[] = {
        {"", existing, {"path:" + existing, "ext:kick.v2.wav", "name:kick.v2", "folder:kits"}},
        {R"x(empty-path-file-name="(none)" empty-path-parent-folder-name="(no folder)")x", "/no/such/file.wav",
         {"path:", "ext:(none)", "name:(none)", "folder:(no folder)"}},
        {R"(check-if-path-exists="0")", "/no/such/file.wav",
         {"path:/no/such/file.wav", "ext:file.wav", "name:file", "folder:such"}},
        {R"(check-if-path-exists="false")", "C:\\Samples\\pad.wav",
         {"path:C:/Samples/pad.wav", "ext:pad.wav", "name:pad", "folder:Samples"}},
        {R"(check-if-path-exists="0" empty-path-parent-folder-name="-")", "only.wav",
         {"path:only.wav", "ext:only.wav", "name:only", "folder:-"}},
    };
    for (const Case& c : cases) {
        NewABBuilder();
        texts.clear();
        FilePathFormatter* f = BuildFormatter(c.attributes);
        ASSERT_NE(nullptr, f) << Message();
        ASSERT_TRUE(Invoke<void(const std::string&)>(*f, "FormatFilePath", c.path));
        EXPECT_EQ(c.texts, texts) << c.path;
    }
}

TEST_F(FilePathTest, BoundDataParameterDrivesTheTextsAndRemovesTheSlot)
{
    FakeParam& p = model.Add(60, "SamplePath");
    p.data = true;
    // SetBytes pads to 64 bytes, so the expected texts also show that the formatter stops at the
    // zero bytes.
    p.dataSize = 64;
    p.bytes = "/lib/x.wav";
    FilePathFormatter* f = BuildFormatter(R"(param="SamplePath" check-if-path-exists="0")");
    ASSERT_NE(nullptr, f) << Message();
    // Invoke reports false because a formatter with a bound parameter has no such slot.
    EXPECT_FALSE(Invoke<void(const std::string&)>(*f, "FormatFilePath", std::string("/a/b.wav")));
    texts.clear();
    model.SetBytes(60, "/lib/y.aif");
    EXPECT_EQ((std::vector<std::string>{"path:/lib/y.aif", "ext:y.aif", "name:y", "folder:lib"}), texts);
}

TEST_F(FilePathTest, ValueParameterFailsTheBuild)
{
    // Added without the data flag, so its controller answers false to IsData and the build is
    // refused.
    model.Add(61, "Cutoff");
    EXPECT_FALSE(BuildWith("", R"(<file-path-formatter title="fpf" param="Cutoff"/>)"));
    EXPECT_EQ("[FilePathFormatter] Parameter Cutoff is not a data.", Message());
}

}  // namespace
}  // namespace ABTest
