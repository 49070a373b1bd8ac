/*
 * Splits template texts into a component and its styles, loads a folder tree of them into one flat
 * list, and works out what one catalog page shows of that list. Load puts the folder entries first
 * and the templates after them, category by category, with the counts in the same order.
 * ComputeCatalogPage relies on that order: it adds up the counts before a category to find where
 * its entries begin.
 */
#include "jucekorvanelib/debug/WidgetTemplateStore.h"

#include <algorithm>
#include <filesystem>

#include "basictools/Resources.h"
#include "basictools/XmlTools.h"

namespace Korvane::JuceKorvaneLib::Debug {

namespace fs = std::filesystem;

// Each cut keeps the ">" and drops the comma: "<a/>,<b/>,<c/>" gives the component "<a/>" and the
// styles "<b/>" and "<c/>". Text without ">," is all component.
TemplateTexts SplitTemplateText(const std::string& text)
{
    TemplateTexts out;
    std::size_t cut = text.find(">,");
    if (cut == std::string::npos)
    {
        out.component = text;
        return out;
    }
    out.component = text.substr(0, cut + 1);
    while (cut != std::string::npos)
    {
        const std::size_t begin = text.find('<', cut + 2);
        if (begin == std::string::npos)
            break;
        const std::size_t next = text.find(">,", begin);
        out.styles.push_back(next == std::string::npos ? text.substr(begin) : text.substr(begin, next + 1 - begin));
        cut = next;
    }
    return out;
}

TemplateTexts SplitTemplateFile(const std::string& path)
{
    return SplitTemplateText(ReadFileToString(path));
}

std::string WidgetTemplateStore::DefaultRoot()
{
    return Resources::GetInstance().GetResourcesFolder() + "gui_xml/widgetEditorTemplatesGenerated/";
}

void WidgetTemplateStore::Load(const std::string& root)
{
    mEntries.clear();
    // Slot 0 is held for the folder count, known only after the loop, so that category k's count
    // lands in slot k.
    mCounts.assign(1, 0);
    std::vector<WidgetTemplate> folders;
    std::vector<WidgetTemplate> templates;
    for (const fs::directory_entry& folder : fs::directory_iterator(fs::path(root)))
    {
        if (!folder.is_directory())
            continue;
        std::vector<std::string> names;
        for (const fs::directory_entry& file : fs::directory_iterator(folder.path()))
        {
            const std::string name = file.path().filename().string();
            const std::size_t dot = name.rfind('.');
            if (file.is_regular_file() && dot != std::string::npos && name.substr(dot + 1) == "xml")
                names.push_back(name);
        }
        // Directory iteration has no set order; sorting fixes which template comes first and so
        // stands for its folder.
        std::sort(names.begin(), names.end());
        std::vector<WidgetTemplate> own;
        // Folders without a usable template add no entry, so they use up no category number.
        const auto category = static_cast<unsigned>(folders.size() + 1);
        for (const std::string& name : names)
        {
            WidgetTemplate entry;
            entry.texts = SplitTemplateFile((folder.path() / name).string());
            if (entry.texts.component.empty())
                continue;
            entry.category = category;
            entry.name = name.size() >= 4 ? name.substr(0, name.size() - 4) : name;
            own.push_back(std::move(entry));
        }
        if (own.empty())
            continue;
        WidgetTemplate folderEntry;
        folderEntry.name = folder.path().filename().string();
        folderEntry.texts = own.front().texts;
        folderEntry.categoryOpened = category;
        folders.push_back(std::move(folderEntry));
        mCounts.push_back(static_cast<unsigned>(own.size()));
        for (WidgetTemplate& entry : own)
            templates.push_back(std::move(entry));
    }
    mCounts[0] = static_cast<unsigned>(folders.size());
    mEntries = std::move(folders);
    for (WidgetTemplate& entry : templates)
        mEntries.push_back(std::move(entry));
}

CatalogPage ComputeCatalogPage(const std::vector<unsigned>& counts, unsigned category, unsigned page,
                               int containerWidth)
{
    CatalogPage out;
    out.itemCount = category < counts.size() ? counts[category] : 0;
    const unsigned n = out.itemCount;
    out.pageCount = (n + kTemplatesPerPage - 1) / kTemplatesPerPage;
    out.tileSize = n == 0 ? 0 : containerWidth / static_cast<int>(std::min(kCatalogColumns, n)) - kCatalogSpacing;
    out.lastPage = out.pageCount == page + 1;
    std::size_t before = 0;
    for (unsigned k = 0; k < category && k < counts.size(); ++k)
        before += counts[k];
    // With counts {2, 10, 3}, category 1, page 1 and width 800, there are 2 pages, tiles of 800 /
    // 4 - 20 = 180, and the entries from 2 + 8 = 10 up to, but not including, 12.
    out.firstIndex = before + kTemplatesPerPage * static_cast<std::size_t>(page);
    out.endIndex = out.lastPage ? before + n : out.firstIndex + kTemplatesPerPage;
    out.showPrevious = page != 0;
    out.showNext = !out.lastPage;
    out.showBack = category != 0;
    return out;
}

} // namespace Korvane::JuceKorvaneLib::Debug
