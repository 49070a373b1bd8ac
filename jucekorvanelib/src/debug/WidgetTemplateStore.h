#pragma once
// The widget templates of the catalog: one folder per category below
// "gui_xml/widgetEditorTemplatesGenerated", one ".xml" file per template
// (the component's XML, then ",<predefined-style .../>" per style it uses),
// and the arithmetic of the catalog's pages of eight tiles.
#include <cstddef>
#include <string>
#include <vector>

namespace Korvane::JuceKorvaneLib::Debug {

struct TemplateTexts
{
    std::string component;
    std::vector<std::string> styles;
};

// Splits a template file's text at each ">,".
TemplateTexts SplitTemplateText(const std::string& text);
// The same for a file (an unreadable file gives empty texts).
TemplateTexts SplitTemplateFile(const std::string& path);

struct WidgetTemplate
{
    // 0 for a folder entry; k for a template of the k-th category.
    unsigned category = 0;
    std::string name;
    TemplateTexts texts;
    // Folder entries: the category the folder holds.
    unsigned categoryOpened = 0;
};

class WidgetTemplateStore
{
public:
    // Reads the tree below `root` (the folder that holds the category
    // folders). Throws std::filesystem::filesystem_error when it is missing.
    void Load(const std::string& root);
    // The default root: the resources folder's templates folder.
    static std::string DefaultRoot();

    const std::vector<WidgetTemplate>& GetEntries() const { return mEntries; }
    // Count 0: folder entries; count k: templates of category k.
    const std::vector<unsigned>& GetCounts() const { return mCounts; }

private:
    std::vector<WidgetTemplate> mEntries;
    std::vector<unsigned> mCounts{0};
};

// One page of the catalog: which entries it shows and which buttons.
struct CatalogPage
{
    unsigned itemCount = 0;
    unsigned pageCount = 0;
    int tileSize = 0;
    std::size_t firstIndex = 0;
    std::size_t endIndex = 0;
    bool lastPage = false;
    bool showPrevious = false;
    bool showNext = false;
    bool showBack = false;
};

inline constexpr unsigned kCatalogColumns = 4;
inline constexpr unsigned kTemplatesPerPage = 8;
inline constexpr int kCatalogSpacing = 20;

CatalogPage ComputeCatalogPage(const std::vector<unsigned>& counts, unsigned category, unsigned page,
                               int containerWidth);

} // namespace Korvane::JuceKorvaneLib::Debug
