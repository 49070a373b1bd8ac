#pragma once
// A record kept in one JSON file: read whole or not at all, written compactly
// with its keys in byte order, and replaced on disk only once the new text is
// complete (written to a temporary file beside it, then renamed over it), so
// that a failed save leaves the previous file as it was.
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "jucekorvanelib/Json/JsonRecords.h"
#include "jucekorvanelib/Json/RecordFileHost.h"

namespace Korvane::JuceKorvaneLib {

namespace JsonFileDetail {
// Reads the file into the document; false (logged) when it is missing,
// unreadable or not JSON. The document stays null when nothing was parsed.
bool ReadDocument(const std::string& path, nlohmann::json& document);
void LogInvalidFile(const std::string& path);
// Writes the text next to the path and renames it over it, creating the
// missing folders; false (logged) when any step fails, the previous file
// then unchanged and no temporary file left.
bool WriteFileAtomically(const std::string& path, const std::string& text);
void LogInvalidData(const std::string& path, const std::string& what);
}  // namespace JsonFileDetail

template <typename T>
class JsonFile
{
public:
    explicit JsonFile(IRecordFileHost& host) : mHost(&host), mModel(&host.GetModel()) {}
    virtual ~JsonFile() = default;
    JsonFile(const JsonFile&) = default;
    JsonFile& operator=(const JsonFile&) = default;

    virtual bool Save(bool updateDatabase) = 0;
    virtual bool UpdateDatabase() = 0;

    // Reads the file at the path into the document and the record. A
    // missing file changes nothing; an invalid one is logged and leaves the
    // record as it was (the document holds what was parsed). Never throws.
    static void ParseJsonFile(const std::string& path, nlohmann::json& document, T& record)
    {
        std::error_code error;
        if (!std::filesystem::exists(std::filesystem::path(path), error) || error)
            return;
        if (!JsonFileDetail::ReadDocument(path, document))
            return;
        try
        {
            T read = record;
            // A record of another library brings its own conversions,
            // found beside the record's type.
            using JsonData::FromJson;
            FromJson(document, read);
            record = std::move(read);
        }
        catch (const std::exception&)
        {
            JsonFileDetail::LogInvalidFile(path);
        }
    }

    // Writes the record to the path; false when it was not written (the
    // previous file is then kept). Never throws.
    static bool SerializeJsonFile(const std::string& path, const T& record)
    {
        std::string text;
        try
        {
            using JsonData::ToJson;
            text = ToJson(record).dump();
        }
        catch (const std::exception& e)
        {
            JsonFileDetail::LogInvalidData(path, e.what());
            return false;
        }
        return JsonFileDetail::WriteFileAtomically(path, text);
    }

    const T& GetRecord() const { return mRecord; }
    T& GetRecord() { return mRecord; }
    const std::string& GetName() const { return mName; }
    const std::string& GetPath() const { return mPath; }
    const nlohmann::json& GetDocument() const { return mDocument; }

protected:
    IRecordFileHost* mHost;
    PresetBrowserModel* mModel;
    std::string mName;
    std::string mPath;
    nlohmann::json mDocument;
    T mRecord;
};

}  // namespace Korvane::JuceKorvaneLib
