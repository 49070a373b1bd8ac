/*
 * Gives tests a real library on disk: LibraryTest opens a model on a database in a temporary
 * folder and wraps it in a host for the code under test. AddPreset writes a preset file and
 * registers it under its normalised path, and the tests then check files through the text helpers
 * and rows through a separate reader connection. That connection is opened on first use, when the
 * model already exists.
 */
#pragma once
// A preset library in a temporary folder: its database file opened by a
// real model, preset files written by the preset writer and registered in
// the database, a second connection to check the rows, and a log capture.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PresetTestSupport.h"
#include "jucekorvanelib/Json/RecordFileHost.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/PresetBrowser/Database.h"
#include "jucekorvanelib/PresetBrowser/PresetBrowserModel.h"
#include "jucekorvanelib/PresetBrowser/PresetPaths.h"

namespace JsonTest {

namespace fs = std::filesystem;
using namespace Korvane::JuceKorvaneLib;

class Log : public PresetTest::LogCapture
{
public:
    Log()
    {
        // Lowered to debug on the shared CLog instance, so that messages of every level on these
        // channels can be captured.
        for (const char* channel : {"playlists", "GUI", "init", "internal"})
            ::CLog::GetInstance().SetCategoryLevel(channel, kLogDebug);
    }
};

inline std::string ReadText(const fs::path& path)
{
    // Binary mode keeps line endings as they are, so tests can compare exact bytes. A file that
    // cannot be opened reads as empty text.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the caller goes on.
    std::ofstream(path, std::ios::binary) << text;
}

// Every entry below the folder, relative, sorted.
inline std::vector<std::string> Listing(const fs::path& folder)
{
    std::vector<std::string> out;
    std::error_code error;
    if (!fs::exists(folder, error))
        return out;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        out.push_back(entry.path().lexically_relative(folder).generic_string());
    // Directory iteration has no fixed order; sorting lets tests compare with a literal list.
    std::sort(out.begin(), out.end());
    return out;
}

class LibraryTest : public ::testing::Test
{
protected:
    LibraryTest()
        : model(std::make_unique<PresetBrowserModel>((dir / "db.db3").string(), std::vector<std::string>{"Quirvel V"})),
          host(*model)
    {
    }

    std::string Library() const { return model->GetPresetsFolder().generic_string(); }

    static PresetData MakePreset(const std::string& name, const std::string& pack = "Bank", bool factory = false)
    {
        PresetData data;
        data.mId.mName = name;
        data.mId.mPack = pack;
        data.mId.mIsFactory = factory;
        // A factory preset is also a favourite, so counts of favourites include it.
        data.mId.mIsFavorite = factory;
        data.mId.mInstrumentId = 66;
        data.mId.mInstrumentVersion = "1.0.0";
        data.mId.mSoundDesigner = "Designer";
        data.mId.mType = "Bass";
        data.mId.mSubtype = "Sub";
        data.mParameters["Cutoff"] = 0.25f;
        return data;
    }

    // A preset file in the user (or factory) bank, registered in the
    // database; answers its normalised path.
    std::string AddPreset(const std::string& name, bool factory = false, const std::string& pack = "Bank")
    {
        const PresetData data = MakePreset(name, pack, factory);
        const fs::path path = fs::path(Library()) / "Quirvel V" / (factory ? "Factory" : "User") / pack / name;
        EXPECT_TRUE(PresetData::WritePresetFile(path, data));
        const std::string normal = GetNormalizedPath(path.string(), false);
        // The returned path is the very text given to the model, so tests can use it to find the
        // row.
        model->WritePreset(data.mId, normal, 1000);
        return normal;
    }

    // A second connection on the database file.
    int Count(const std::string& sql, const std::vector<Database::Value>& values = {})
    {
        if (!reader)
            reader = std::make_unique<Database>((dir / "db.db3").string());
        return reader->ExecuteInt(sql, values);
    }
    std::string Text(const std::string& sql, const std::vector<Database::Value>& values = {})
    {
        if (!reader)
            reader = std::make_unique<Database>((dir / "db.db3").string());
        // Each row overwrites the text, so the last one wins; no row at all gives an empty string.
        std::string last;
        reader->Execute(sql, values, [&last](const Database::Row& row) {
            last = row.GetText(0);
            return true;
        });
        return last;
    }
    Database& Reader()
    {
        if (!reader)
            reader = std::make_unique<Database>((dir / "db.db3").string());
        return *reader;
    }

    // Members are destroyed in reverse order, so the order here matters: the reader and the model
    // go before the folder that holds their database file, and the host before the model it refers
    // to.
    PresetTest::TempDir dir;
    Log log;
    std::unique_ptr<PresetBrowserModel> model;
    ModelRecordFileHost host;
    std::unique_ptr<Database> reader;
};

}  // namespace JsonTest
