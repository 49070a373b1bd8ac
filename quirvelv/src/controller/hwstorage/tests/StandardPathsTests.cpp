// Paths of content on the unit and in the local mirror: folders, names, the
// factory flag, kinds and the conversions both ways, and names from the unit
// that cannot stand as a single local file name.
#include <gtest/gtest.h>

#include <functional>

#include "StorageTestSupport.h"
#include "hwstorage/StandardPaths.h"

using namespace Korvane::Quirvel::Hardware;
using namespace Korvane::Quirvel::Hardware::Testing;

namespace {

// Folds the empty optional into the text "none", so a table row can hold the expected kind as one
// plain string. A kind other than Sample reads as "wavetable".
std::string KindText(const std::optional<ContentKind>& kind)
{
    if (!kind)
        return "none";
    return *kind == ContentKind::Sample ? "sample" : "wavetable";
}

} // namespace

TEST(StandardPaths, RemotePathsReadFromText)
{
    // One text as given and what the path must read back: its form with forward slashes, its kind,
    // and the two flags.
    struct Case
    {
        const char* text;
        const char* path;
        const char* kind;
        bool factory;
        bool secondary;
    };
    // The folder decides kind and secondary flag, the name decides factory. "rwt/USR Pad" is a
    // wavetable in a secondary folder, and its leading "USR " makes it user content. "presets/USR"
    // counts as factory because the space after USR is missing, and "xyz/USR Lead" is user content
    // although its folder has no kind.
    const Case cases[] = {
        {"rwt/USR Pad", "rwt/USR Pad", "wavetable", false, true},
        {"fwt/Basic Saw", "fwt/Basic Saw", "wavetable", true, false},
        {"fsp\\USR Kick 1", "fsp/USR Kick 1", "sample", false, false},
        {"rsp/Rezir", "rsp/Rezir", "sample", true, true},
        {"fspx", "fspx", "sample", true, false}, // a plain prefix test
        {"presets/USR", "presets/USR", "none", true, false},
        {"xyz/USR Lead", "xyz/USR Lead", "none", false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const RemotePath path{std::filesystem::path(c.text)};
        EXPECT_EQ(path.ToString(), c.path);
        EXPECT_EQ(KindText(path.GetKind()), c.kind);
        EXPECT_EQ(path.IsFactory(), c.factory);
        EXPECT_EQ(path.IsSecondary(), c.secondary);
        EXPECT_TRUE(path.IsRemote());
        EXPECT_FALSE(path.IsLocal());
    }
}

TEST(StandardPaths, RemotePathsFromKindAndName)
{
    struct Case
    {
        ContentKind kind;
        const char* name;
        const char* path;
        bool factory;
    };
    // An empty name gives the bare folder without a slash. The long name is cut so that the whole
    // path has 17 characters: "fwt/" is 4 and "A very long w" is 13. "USRKick" shows that the user
    // prefix includes the space.
    const Case cases[] = {
        {ContentKind::Sample, "", "fsp", true},
        {ContentKind::Wavetable, "", "fwt", true},
        {ContentKind::Wavetable, "A very long wavetable name", "fwt/A very long w", true},
        {ContentKind::Sample, "USR Kick 1", "fsp/USR Kick 1", false},
        {ContentKind::Sample, "USRKick", "fsp/USRKick", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const RemotePath path(c.kind, c.name);
        EXPECT_EQ(path.ToString(), c.path);
        EXPECT_EQ(path.IsFactory(), c.factory);
        // Building from a kind and a name selects the primary folder, so a secondary path is
        // reached only by reading text or by Rebase.
        EXPECT_FALSE(path.IsSecondary());
    }
}

TEST(StandardPaths, RebaseAndConversionToLocal)
{
    const RemotePath pad{std::filesystem::path("rwt/USR Pad")};
    // The argument of Rebase picks the folder: false gives the primary one, true the secondary
    // one. Name and kind stay, and the result is a separate path, so pad can be rebased again
    // below.
    const RemotePath primary = pad.Rebase(false);
    EXPECT_EQ(primary.ToString(), "fwt/USR Pad");
    EXPECT_FALSE(primary.IsSecondary());
    EXPECT_FALSE(primary.IsFactory());
    EXPECT_EQ(primary.Rebase(true).ToString(), "rwt/USR Pad");
    // Rebasing to the folder a path is already in changes nothing.
    EXPECT_EQ(pad.Rebase(true).ToString(), "rwt/USR Pad");

    // Both folders of a kind share one mirror file, so the local path no longer tells which of the
    // two the content came from.
    for (const char* text : {"rsp/USR Loop", "fsp/USR Loop"})
    {
        const auto local = RemotePath(std::filesystem::path(text)).ToLocalPath();
        // Has to stop the test here, because the next lines dereference the optional.
        ASSERT_TRUE(local.has_value()) << text;
        EXPECT_EQ(local->ToString(), "User/Samples/Imported/USR Loop.raw12b");
        EXPECT_FALSE(local->IsFactory());
    }
    // A folder without a kind gives neither a mirror folder nor an extension, so there is no local
    // path.
    EXPECT_FALSE(RemotePath(std::filesystem::path("presets/A")).ToLocalPath().has_value());
}

TEST(StandardPaths, LocalPathsAndTheirRemoteCounterparts)
{
    struct Case
    {
        const char* local;
        const char* kind;
        bool factory;
        const char* remote; // "" when there is none
    };
    // A kind needs the matching folder and extension together: .raw under WT, .raw12b under
    // Samples. Rezir.wav lies in the factory sample folder and so keeps its factory flag, but its
    // extension leaves it without a kind and therefore without a remote path.
    const Case cases[] = {
        {"Factory/WT/Factory/Basic Saw.raw", "wavetable", true, "fwt/Basic Saw"},
        {"User/Samples/Imported/USR Kick 1.raw12b", "sample", false, "fsp/USR Kick 1"},
        // the remote factory flag comes from the name alone
        {"User/WT/Imported/Pad.raw", "wavetable", false, "fwt/Pad"},
        {"Factory/Samples/Factory/Rezir.wav", "none", true, ""},
        {"Other/Thing.raw", "none", false, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.local);
        const LocalPath local{std::filesystem::path(c.local)};
        EXPECT_EQ(local.ToString(), c.local);
        EXPECT_EQ(KindText(local.GetKind()), c.kind);
        EXPECT_EQ(local.IsFactory(), c.factory);
        const auto remote = local.ToRemotePath();
        // A missing remote path is turned into an empty text to match the table.
        EXPECT_EQ(remote ? remote->ToString() : std::string(), c.remote);
    }
    // The flag can flip in conversion: this file is user content locally, yet its remote path
    // reads as factory since "Pad" does not start with "USR ".
    const RemotePath fromUserFolder = *LocalPath(std::filesystem::path("User/WT/Imported/Pad.raw")).ToRemotePath();
    EXPECT_TRUE(fromUserFolder.IsFactory());
}

TEST(StandardPaths, ContentPathsFromKindFactoryFlagAndName)
{
    // The extension comes from the kind and replaces the one in the name, so "Bass1.wav" ends as
    // Bass1.raw12b.
    EXPECT_EQ(LocalPath(ContentKind::Sample, true, "Bass1.wav").ToString(), "Factory/Samples/Factory/Bass1.raw12b");
    EXPECT_EQ(LocalPath(ContentKind::Wavetable, false, "USR Pad").ToString(), "User/WT/Imported/USR Pad.raw");
    // With an empty name the result is the folder itself, and no extension is added.
    EXPECT_EQ(LocalPath(ContentKind::Wavetable, true, "").ToString(), "Factory/WT/Factory");
    // The cache path of a relative local path is the samples folder with that path appended.
    EXPECT_EQ(GetLocalCachePath(LocalPath(ContentKind::Sample, false, "USR Hit")),
              SamplesFolder() / "User/Samples/Imported/USR Hit.raw12b");
}

TEST(StandardPaths, AbsoluteLocalPathsBecomeRelativeToTheSamplesFolder)
{
    const LocalPath local{SamplesFolder() / "Factory/WT/Factory/Basic Saw.raw"};
    EXPECT_EQ(local.ToString(), "Factory/WT/Factory/Basic Saw.raw");
    EXPECT_EQ(KindText(local.GetKind()), "wavetable");
    // The factory test looks at the path as given: an absolute one is never factory.
    EXPECT_FALSE(local.IsFactory());
}

TEST(StandardPaths, UserRemotePathByOscillatorType)
{
    // A file outside the samples folder and with an extension of no kind will do here: only its
    // stem "Kick" goes into the remote name, after "USR ".
    const LocalPath file{std::filesystem::path("C:/Users/x/Kick.wav")};
    struct Case
    {
        uint16_t type;
        const char* remote;
    };
    // The oscillator type alone selects the folder. Of the types tried, 16, 17 and 23 lead to
    // samples, 3 and 24 to wavetables.
    for (const Case& c : {Case{17, "fsp/USR Kick"}, Case{16, "fsp/USR Kick"}, Case{23, "fsp/USR Kick"},
                          Case{3, "fwt/USR Kick"}, Case{24, "fwt/USR Kick"}})
    {
        const RemotePath remote = file.ToUserRemotePath(c.type);
        EXPECT_EQ(remote.ToString(), c.remote) << c.type;
        EXPECT_FALSE(remote.IsFactory());
    }
}

TEST(StandardPaths, MalformedAndTooLongPathsAreLogged)
{
    // Must exist before the paths are built, or their messages would be missed.
    StorageLogCapture log;
    const LocalPath wrong{std::filesystem::path("Factory/Samples/Factory/Rezir.wav")};
    EXPECT_FALSE(wrong.GetKind().has_value());
    EXPECT_TRUE(log.Contains("Local path is malformed (expected .raw12b, found .wav)")) << log.All();

    // A path read from text is reported when too long but kept whole, unlike one built from kind
    // and name, which is cut.
    const RemotePath longPath{std::filesystem::path("fsp/USR 12345678901")}; // 19 characters
    EXPECT_EQ(longPath.ToString(), "fsp/USR 12345678901");
    EXPECT_TRUE(log.Contains("Remote path too long: \"fsp/USR 12345678901\"")) << log.All();
    // Reading the path back with ToString adds no second message.
    EXPECT_EQ(log.Count("Remote path too long"), 1);
    // 18 characters is the longest length accepted without a message: 4 for "fsp/", 4 for "USR "
    // and 10 digits. The count therefore stays at 1.
    const RemotePath eighteen{std::filesystem::path("fsp/USR 1234567890")};
    EXPECT_EQ(log.Count("Remote path too long"), 1);
}

TEST(StandardPaths, ItemNamesThatCannotStandAsOneFileNameAreRefused)
{
    StorageLogCapture log;
    // Refused are the two directory names, either separator, a colon, a control character and the
    // empty name.
    for (const char* name : {"..", ".", "a/b", "..\\up", "C:evil", "x\ny", ""})
        EXPECT_FALSE(IsSafeItemName(name)) << name;
    // Dots are refused only when the whole name is "." or "..", so "Bass..1" and even "..." pass.
    for (const char* name : {"USR Kick 1", "Bass..1", "...", "Pad-2 (x)"})
        EXPECT_TRUE(IsSafeItemName(name)) << name;

    // The constructor throws instead of trimming the name, so no path leading out of its content
    // folder comes into being.
    EXPECT_THROW(LocalPath(ContentKind::Sample, false, "../../../etc/x"), std::invalid_argument);
    EXPECT_THROW(LocalPath(ContentKind::Wavetable, true, "C:\\Windows\\x"), std::invalid_argument);
    EXPECT_TRUE(log.Contains("Malformed item name refused")) << log.All();
    // A unit path whose name is ".." has no mirror file.
    EXPECT_FALSE(RemotePath(std::filesystem::path("fsp/..")).ToLocalPath().has_value());
}

TEST(StandardPaths, QuotedFormAndOrdering)
{
    // An ampersand is put before each inner quote and each inner ampersand, then the whole is
    // wrapped in quotes: a"b&c becomes "a&"b&&c".
    EXPECT_EQ(QuotedText("a\"b&c"), "\"a&\"b&&c\"");
    const RemotePath a{std::filesystem::path("fsp/A")};
    const RemotePath b{std::filesystem::path("fsp/B")};
    const RemotePath lowerA{std::filesystem::path("fsp/a")};
    EXPECT_TRUE(a < b);
    // Upper case sorts before lower case: B is 0x42 and a is 0x61.
    EXPECT_TRUE(b < lowerA); // byte-wise
    EXPECT_FALSE(a < a);
    // Equality looks at the path, not at which constructor made it.
    EXPECT_TRUE(a == RemotePath(ContentKind::Sample, "A"));
}

// Without a samples folder an absolute path still names its file: sending a
// user's file does not depend on the mirror folder existing.
TEST(StandardPaths, AbsolutePathsNeedNoSamplesFolder)
{
    const std::filesystem::path outside = std::filesystem::temp_directory_path() / "qv-outside" / "Growl.raw";
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing.
    std::filesystem::remove_all(SamplesFolder(), ec);
    // No log capture is open here, so the missing folder raises nothing, whereas the next test
    // gets an exception from the same construction.
    LocalPath local{outside};
    EXPECT_EQ(local.GetPath(), outside);
    EXPECT_EQ(GetLocalCachePath(local), outside);
    ClearSamplesFolder();
}

// A missing samples folder is reported through the logger's assertions; with
// the categories' exception level open the assertion raises.
TEST(StandardPaths, MissingSamplesFolderIsAsserted)
{
    const std::filesystem::path outside = std::filesystem::temp_directory_path() / "qv-outside" / "Growl.raw";
    // Built ahead of the loop, so that in the second case only the cache path lookup can raise.
    const LocalPath relative(ContentKind::Wavetable, true, "Basic Saw");
    std::error_code ec;
    std::filesystem::remove_all(SamplesFolder(), ec);
    struct Case
    {
        const char* expression;
        const char* message;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"!!path", "Sample path not found", [&] { (void)LocalPath(outside); }},
        {"!!base_path", "base path should be defined", [&] { (void)GetLocalCachePath(relative); }},
    };
    for (const Case& c : cases)
    {
        // Scoped to one round: each case sees only its own messages, and no capture is open any
        // more at the check after the loop.
        StorageLogCapture log;
        try
        {
            c.run();
            // Reached only when the call returned normally, which would otherwise pass unnoticed.
            ADD_FAILURE() << "not raised: " << c.expression;
        }
        catch (const std::logic_error& e)
        {
            // The exception carries the bare expression, while the explanatory message goes to the
            // log only.
            EXPECT_STREQ(e.what(), c.expression);
        }
        EXPECT_TRUE(log.Contains(std::string("assert fail  => ") + c.expression)) << log.All();
        EXPECT_TRUE(log.Contains(c.message)) << log.All();
    }
    // With logging off nothing is raised and the relative path stays as it is.
    EXPECT_EQ(GetLocalCachePath(relative), relative.GetPath());
    ClearSamplesFolder();
}
