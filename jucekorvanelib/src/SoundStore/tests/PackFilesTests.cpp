// Copying a pack's files into the user's folders: folders merge, presets are
// replaced, samples kept, and nothing of the user's is ever removed to make
// room or reached through a link.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "jucekorvanelib/SoundStore/SoundStoreController.h"

namespace Korvane::JuceKorvaneLib {
namespace {

namespace fs = std::filesystem;

// Creates the parent folders first, because an ofstream does not make them and would fail to open
// without a word. The stream is a temporary, so the file is flushed and closed when the statement
// ends and can be copied or read on the next line.
void Write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened gives an empty string, not an error. Comparing the result with a
// non-empty text therefore also proves that the file exists.
std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class PackFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and the test name keep the trees of tests that run at the same time
        // apart.
        root = fs::temp_directory_path() / ("qv-packfiles-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are used again, so a run that was cut short may have left a tree of the same
        // name behind.
        fs::remove_all(root);
        pack = root / "download" / "Night Drive" / "Presets";
        library = root / "library";
        fs::create_directories(pack);
        fs::create_directories(library);
    }
    // remove_all deletes a symbolic link itself and not its target, so the links made by a test
    // are no danger to the folders they point at.
    void TearDown() override { fs::remove_all(root); }

    fs::path root;
    fs::path pack;
    fs::path library;
};

TEST_F(PackFiles, EntriesInTheWayAreKeptAndTheirCopyFails)
{
    struct Case
    {
        const char* what;
        bool packHasFile; // else the pack has a folder "Bass" with a preset in it
        bool libraryHasFile;
    };
    const Case cases[] = {
        {"a pack file meets a user folder", true, false},
        {"a pack folder meets a user file", false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // "Bass" changes between file and folder from one case to the next. Without emptying both
        // trees, create_directories would meet the file "Bass" of the first case and throw in the
        // second.
        fs::remove_all(pack);
        fs::remove_all(library);
        if (c.packHasFile)
            Write(pack / "Bass", "pack file");
        else
            Write(pack / "Bass" / "Deep.qvp", "pack preset");
        if (c.libraryHasFile)
            Write(library / "Bass", "user file");
        else
            Write(library / "Bass" / "Mine.qvp", "user preset");
        Write(pack / "Lead.qvp", "lead");

        // False means that at least one entry was not copied, not that the copy stopped:
        // "Lead.qvp" still arrives. Replacing is switched on here, and even so a file does not
        // take the place of a folder, nor a folder that of a file.
        EXPECT_FALSE(SoundStoreController::CopyFolderContents(pack, library, true));
        if (c.libraryHasFile)
            EXPECT_EQ(Read(library / "Bass"), "user file");
        else
            EXPECT_EQ(Read(library / "Bass" / "Mine.qvp"), "user preset");
        // The other entries are copied all the same.
        EXPECT_EQ(Read(library / "Lead.qvp"), "lead");
    }
}

TEST_F(PackFiles, FoldersMergePresetsAreReplacedSamplesKept)
{
    Write(pack / "Quirvel V" / "Pad.qvp", "new pad");
    // "Sub" exists in the pack alone, so the copy has to create it inside a folder that the
    // library already has.
    Write(pack / "Quirvel V" / "Sub" / "Deep.qvp", "deep");
    Write(library / "Quirvel V" / "Pad.qvp", "old pad");
    Write(library / "Quirvel V" / "Mine.qvp", "user preset");
    EXPECT_TRUE(SoundStoreController::CopyFolderContents(pack, library, true));
    EXPECT_EQ(Read(library / "Quirvel V" / "Pad.qvp"), "new pad");
    EXPECT_EQ(Read(library / "Quirvel V" / "Mine.qvp"), "user preset");
    EXPECT_EQ(Read(library / "Quirvel V" / "Sub" / "Deep.qvp"), "deep");

    const fs::path samples = root / "download" / "Night Drive" / "Samples";
    Write(samples / "loop.wav", "pack sample");
    Write(library / "Samples" / "loop.wav", "user sample");
    // With false as the last argument an existing file keeps its text. Keeping it is no failure,
    // so the result is still true.
    EXPECT_TRUE(SoundStoreController::CopyFolderContents(samples, library / "Samples", false));
    EXPECT_EQ(Read(library / "Samples" / "loop.wav"), "user sample");
}

TEST_F(PackFiles, LinksAreNeverFollowed)
{
    const fs::path elsewhere = root / "elsewhere";
    Write(elsewhere / "secret.txt", "secret");

    // A link inside the pack is not copied, nor what it points at.
    fs::create_directory_symlink(elsewhere, pack / "Escape");
    Write(pack / "Lead.qvp", "lead");
    EXPECT_FALSE(SoundStoreController::CopyFolderContents(pack, library, true));
    // symlink_status looks at the entry itself. A plain exists() follows links and would miss one
    // whose target is gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(library / "Escape")));
    EXPECT_EQ(Read(library / "Lead.qvp"), "lead");

    // A link at the target is not written through.
    fs::remove(pack / "Escape");
    // The pack now has a real folder where the library has a link of the same name. Merging
    // through that link would put "Pad.qvp" into "elsewhere".
    Write(pack / "Quirvel V" / "Pad.qvp", "pad");
    fs::create_directory_symlink(elsewhere, library / "Quirvel V");
    EXPECT_FALSE(SoundStoreController::CopyFolderContents(pack, library, true));
    EXPECT_FALSE(fs::exists(elsewhere / "Pad.qvp"));
    EXPECT_TRUE(fs::is_symlink(library / "Quirvel V"));
    EXPECT_EQ(Read(elsewhere / "secret.txt"), "secret");
}

TEST_F(PackFiles, MissingSourcesAndFolders)
{
    EXPECT_FALSE(SoundStoreController::CopyFolderContents(root / "absent", library, true));
    Write(root / "a-file", "x");
    // A source that exists but is a file is refused like one that is absent.
    EXPECT_FALSE(SoundStoreController::CopyFolderContents(root / "a-file", library, true));
    // A folder that is already gone counts as removed, so the call can be repeated.
    EXPECT_TRUE(SoundStoreController::RemoveFolder(root / "absent"));
    Write(pack / "Quirvel V" / "Pad.qvp", "pad");
    EXPECT_TRUE(SoundStoreController::RemoveFolder(pack));
    EXPECT_FALSE(fs::exists(pack));
}

} // namespace
} // namespace Korvane::JuceKorvaneLib
