/*
 * Parses the edited text and swaps the matching element in the GUI file, with the message doubling
 * as state: once it is set, the later steps are skipped and saved stays false.
 */
#include "jucekorvanelib/debug/GuiFileSave.h"

#include "basictools/Log.h"
#include "basictools/XmlTools.h"

namespace Korvane::JuceKorvaneLib::Debug {

SaveResult SaveElementIntoGuiFile(const std::string& path, const std::string& editedText)
{
    SaveResult result;
    std::unique_ptr<XmlDocument> edited;
    try
    {
        if (!editedText.empty())
            edited = ParseXmlString(editedText, true);
    }
    catch (const std::exception& e)
    {
        result.message = e.what();
    }
    // Empty text is never parsed and ends here with a null document. This test also guarantees the
    // replacement below a non-null root element.
    if (result.message.empty() && (edited == nullptr || edited->mRoot == nullptr ||
                                   edited->mRoot->type() != rapidxml::node_element))
        result.message = "Nothing to save: the text holds no element";
    if (result.message.empty() && !ReplaceXmlElementInFile(path, edited->mRoot))
        result.message = "Not saved into " + path + ": no element of that title, or the file cannot be written";
    result.saved = result.message.empty();
    if (!result.saved)
        CLog::Log("gui", kLogError, "Widget editor: ", result.message);
    return result;
}

} // namespace Korvane::JuceKorvaneLib::Debug
