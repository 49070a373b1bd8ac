#pragma once
// One of the seven built-in colour tags, kept as <library>/Shared/Tags/
// <tag>.json with the presets it marks, mirrored in the tag rows of the
// preset database. Short-lived like a playlist file: constructed (file read,
// record completed, tag row ensured), changed, saved, dropped.
#include <array>
#include <map>
#include <string>

#include "jucekorvanelib/Json/JsonFile.h"

namespace Korvane::JuceKorvaneLib {

class TagFile : public JsonFile<JsonData::Tag>
{
public:
    // The fixed set of tags, in menu order.
    static const std::array<JsonData::Tag, 7>& BuiltInTags();

    // Throws CException "Tag <name> not defined." for a name that is no
    // built-in tag.
    TagFile(const std::string& name, IRecordFileHost& host);

    bool Save(bool updateDatabase) override;
    bool UpdateDatabase() override;
    // Drops the presets whose file is gone and answers path -> preset key
    // (empty for a preset the database does not know).
    std::map<std::string, std::string> CheckPresets();
    void AddPreset(const std::string& fullPath);
    void RemovePreset(const std::string& fullPath);
    void ReplacePresetPath(const std::string& oldFullPath, const std::string& newFullPath);
    void SetDisplayName(const std::string& displayName);

    const std::string& GetKeyId() const { return mKeyId; }

private:
    void Init();
    int64_t Key() const;

    std::string mKeyId;
    std::string mLibraryText;
};

// Brings every built-in tag's rows in step with its file, Gray first and Red
// last: the links of the presets the file lists are written again, and a
// missing file is made from the tag's own data (with its folder). Then every
// tag row that is no built-in tag is removed.
void SyncBuiltInTagFiles(IRecordFileHost& host);

}  // namespace Korvane::JuceKorvaneLib
