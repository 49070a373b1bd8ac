#include "localization/RuntimeTextTranslation.h"

namespace Korvane {

RuntimeTextTranslation::RuntimeTextTranslation()
{
    if (mDictionary.mFolder.empty())
        mDictionary.FindDictionaryFolderPath();
    if (!mDictionary.mFolder.empty() && mDictionary.mFolder.back() != '\\')
        mDictionary.mFolder += '\\';
    mDictionary.SetLanguage("en");
}

std::string RuntimeTextTranslation::Translate(std::string_view text) const
{
    if (text.size() >= 4 && text.substr(0, 3) == "Tr{" && text.back() == '}')
        return TranslateText(text.substr(3, text.size() - 4));
    return std::string(text);
}

std::string RuntimeTextTranslation::TranslateText(std::string_view inner) const
{
    std::vector<std::string_view> fields;
    bool wellFormed = true;
    const std::string key = DynamicFields::Extract(inner, fields, wellFormed);
    const auto it = mDictionary.mEntries.find(key);
    if (it != mDictionary.mEntries.end() && !it->second.empty())
        return fields.empty() ? it->second : DynamicFields::Replace(it->second, fields);
    // Untranslated: show the text with its field values in place (braces
    // removed), as a translation would; a malformed text stays as written.
    if (fields.empty() || !wellFormed)
        return std::string(inner);
    return DynamicFields::Replace(key, fields);
}

}  // namespace Korvane
