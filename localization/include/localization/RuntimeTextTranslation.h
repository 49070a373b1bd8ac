#pragma once
// Run-time translation of GUI texts written as "Tr{...}". Texts may carry
// dynamic fields ("Tr{Loading {name}...}"): they are cut out and numbered
// before the lookup ("Loading {1}...") and put back into the translation.
// Dictionaries are XLIFF files "<language>-generated.xliff" in the
// "localization" folder next to the resources.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "basictools/Singleton.h"

namespace Korvane {

namespace DynamicFields {
// Key of a translatable text: each {field} replaced by its 1-based number.
// The field texts are appended to `fields`. A malformed text (a "{" without
// "}", or a "{" inside a field) is logged and gives the whole text as key.
std::string Extract(std::string_view text, std::vector<std::string_view>& fields);
// As above; `ok` tells whether every field was well formed.
std::string Extract(std::string_view text, std::vector<std::string_view>& fields, bool& ok);
// Puts field N in place of each {N} of a translation.
std::string Replace(std::string_view translation, const std::vector<std::string_view>& fields);
}  // namespace DynamicFields

class Dictionary {
public:
    // Loads that language's dictionary and makes it current.
    bool SetLanguage(const std::string& language);
    std::string GetDictionaryFilePath(const std::string& language) const;
    // mFolder = <resources folder up to "resources">\localization
    void FindDictionaryFolderPath();
    bool FillDictionary(const std::string& path);

    std::string mLanguage;
    std::string mFolder;
    std::unordered_map<std::string, std::string> mEntries;
};

class RuntimeTextTranslation : public CSingleton<RuntimeTextTranslation> {
public:
    // Finds the dictionary folder and loads "en".
    RuntimeTextTranslation();
    ~RuntimeTextTranslation() override = default;

    // "Tr{inner}" -> TranslateText(inner); any other text unchanged.
    std::string Translate(std::string_view text) const;
    std::string TranslateText(std::string_view inner) const;

    Dictionary& GetDictionary() { return mDictionary; }
    const Dictionary& GetDictionary() const { return mDictionary; }

private:
    Dictionary mDictionary;
};

}  // namespace Korvane
