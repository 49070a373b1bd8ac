// Resolutions (the editor's sizes) and predefined styles.
#include <algorithm>
#include <cmath>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/DeclarativeUI/ViewComp.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/graphics/ALookAndFeel.h"
#include "jucekorvanelib/graphics/KorvaneImageManager.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

namespace {

// The leading decimal digits of the name without its last character ("90%"
// gives 90); std::stoi's errors when there are none or too many.
int Percentage(const std::string& name)
{
    // Since the last character is dropped without being looked at, "100" gives 10. An empty name
    // reaches std::stoi as it is and throws, so callers have to catch.
    return std::stoi(name.empty() ? name : name.substr(0, name.size() - 1));
}

// Evaluates a width or height, which may be an expression over the numeric constants. The result
// is cut towards zero, so 799.9 becomes 799.
int32_t EvaluateSide(const char* side, const XmlNode* node, const SShared& shared)
{
    const XmlAttribute* a = node->first_attribute(side);
    if (a == nullptr)
        throw CException(std::string("Attribute (") + side + ") required not defined", kUIBuilderSource, __LINE__);
    const double v = std::trunc(ArithmeticExpression::Evaluate(AttributeText(a), shared.mNumericConstants));
    // Written as a negated range test so that NaN fails too, since every comparison with it is
    // false. The cast below is defined just for values that fit.
    if (!(v >= -2147483648.0 && v <= 2147483647.0))
        throw CException(std::string("attribute ") + side + " out of range", kUIBuilderSource, __LINE__);
    return static_cast<int32_t>(v);
}

}  // namespace

// ------------------------------------------------------------------ resolutions

bool UIBuilder::BuildResolutionsNode(const XmlNode* node)
{
    // The two lists run in parallel: the row at an index in mResolutions has its image path at the
    // same index in mResolutionPaths. They must be cleared and filled together.
    mShared.mResolutions.clear();
    mResolutionPaths.clear();
    if (node == nullptr)
        return true;
    for (const XmlNode* child : ElementChildren(node)) {
        // The element hands over to BuildXmlFileNode and ends the loop, so siblings that follow it
        // are not read here.
        if (NodeNameOf(child) == "xmlfile") {
            BuildXmlFileNode(child);
            break;
        }
        const XmlAttribute* nameA = child->first_attribute("name");
        if (nameA == nullptr)
            throw CException("Attribute (name) required not defined", kUIBuilderSource, __LINE__);
        ResolutionRecord record;
        record.name = AttributeText(nameA);
        const XmlAttribute* pathA = child->first_attribute("path");
        record.width = EvaluateSide("w", child, mShared);
        record.height = EvaluateSide("h", child, mShared);
        // A name without leading digits is accepted here with percentage 0. UpdateRootCompSize is
        // stricter and gives up on such a name with an error in the log.
        try {
            record.percentage = static_cast<float>(Percentage(record.name));
        } catch (const std::exception&) {
            record.percentage = 0.0f;
        }
        mShared.mResolutions.push_back(record);
        // Without a "path" attribute the resolution's name doubles as the image path.
        mResolutionPaths.push_back(pathA != nullptr ? AttributeText(pathA) : record.name);
    }

    // -1 stands for no size parameter, in which case neither the starting image size nor the
    // comparison below applies.
    if (mShared.mSizeParamId != -1) {
        if (mSizeParamController == nullptr)
            mSizeParamController = CreateParameterController(mShared.mSizeParamId, nullptr, nullptr);
        // The last row serves as the starting image set; UpdateRootCompSize also uses that row as
        // its reference.
        if (!mResolutionPaths.empty())
            KorvaneImageManager::GetInstance().SetSize(mResolutionPaths.back());
        if (mSizeParamController != nullptr) {
            // The parameter's items must match the rows in number and order. SetResolution turns a
            // row index into a parameter value and FitResolutionToArea turns it back, so a
            // mismatch would select the wrong size.
            const std::vector<std::string>& items = mSizeParamController->GetItemList();
            if (items.size() != mShared.mResolutions.size())
                throw CException("The resolutions node doesn't match the size parameter: The number of resolutions "
                                 "is not the same.",
                                 kUIBuilderSource, __LINE__);
            for (std::size_t i = 0; i < items.size(); ++i)
                if (items[i] != mShared.mResolutions[i].name)
                    throw CException("The resolutions node doesn't match the size parameter: Got \"" + items[i] +
                                         "\" in param, \"" + mShared.mResolutions[i].name +
                                         "\" in resolution node.",
                                     kUIBuilderSource, __LINE__);
        }
    }
    return true;
}

// Applies the current resolution to the root component: scale first, then size. The scale is
// relative to the last row, so "75%" in a table ending with "150%" gives 0.5.
void UIBuilder::UpdateRootCompSize()
{
    const auto& table = mShared.mResolutions;
    auto it = std::find_if(table.begin(), table.end(),
                           [&](const ResolutionRecord& r) { return r.name == mShared.mCurrentResolution; });
    // An unknown resolution or a missing root component leaves scale and size as they were.
    if (it == table.end() || mRootComponent == nullptr)
        return;
    int p = 0;
    int l = 0;
    try {
        p = Percentage(it->name);
        l = Percentage(table.back().name);
    } catch (const std::exception&) {
        CLog::LogWithLocation(__FILE__, __LINE__, __func__, "gui", kLogError, "Resolution ",
                              mShared.mCurrentResolution, " Invalid name, should be of type 90% ");
        return;
    }
    // A last row of "0%" would divide by zero, so the scale falls back to 1.
    mShared.mResolutionScale = l != 0 ? static_cast<float>(p) / static_cast<float>(l) : 1.0f;
    // The new scale is in the render context before SetComponentSize below, so work set off by the
    // size change already finds it.
    if (RootRenderContext* context = mRootComponent->GetRenderContext())
        context->mUIScale = mShared.mResolutionScale;
    mRootComponent->SetComponentSize(it->width, it->height);
    // The editor's default (menu) font follows the main editor's size.
    if (mShared.mSlotIndex == 0 && ALookAndFeel::Exists())
        ALookAndFeel::GetInstance().ScalePopupMenuFont(mShared.mResolutionScale);
}

// Keeps the resizer together with its component, which SetResolution tests before calling the
// resizer. A resizer that is not a juce::Component is dropped silently.
void UIBuilder::AddWindowResizer(IWindowResizer* resizer)
{
    if (auto* component = dynamic_cast<juce::Component*>(resizer))
        mWindowResizers.emplace_back(resizer, component);
}

void UIBuilder::SetResolution(const std::string& name)
{
    // Setting the parameter, resizing or notifying a resizer may lead back here. Such a nested
    // call returns at once, and its name is dropped, not queued.
    if (mSettingResolution)
        return;
    mSettingResolution = true;
    // The view component takes the intermediate sizes without passing them
    // to its base view; the base view follows once the change is done.
    auto* view = dynamic_cast<ViewComp*>(mRootComponent);
    if (view != nullptr)
        view->SetResolutionChanging(true);
    // Stored before the lookup, because SelectImageResolution and UpdateRootCompSize find their
    // row through it. An unknown name is kept as well.
    mShared.mCurrentResolution = name;
    const auto& table = mShared.mResolutions;
    auto it = std::find_if(table.begin(), table.end(), [&](const ResolutionRecord& r) { return r.name == name; });
    if (it == table.end()) {
        // An empty name is tolerated without a log entry. Unknown and empty names both fall back
        // to the size of the last row, leaving parameter, images and resizers alone.
        if (!name.empty())
            CLog::LogWithLocation(__FILE__, __LINE__, __func__, "gui", kLogError, "Resolution ", name,
                                  " not found in UIBuilder");
        if (!table.empty() && mRootComponent != nullptr)
            mRootComponent->SetComponentSize(table.back().width, table.back().height);
    } else {
        // The size parameter is written from slot zero alone; editors of further slots change
        // their size without touching it.
        if (mShared.mSizeParamId != -1 && mShared.mSlotIndex == 0) {
            if (mSizeParamController == nullptr)
                mSizeParamController = CreateParameterController(mShared.mSizeParamId, nullptr, nullptr);
            if (mSizeParamController != nullptr) {
                const int n = mSizeParamController->GetNbValues();
                // Maps the row index to the range 0 to 1: the third of five values gives 2 / 4 =
                // 0.5. With a single value there is nothing to divide by, so 0 is used.
                const float target =
                    n > 1 ? static_cast<float>(it - table.begin()) / static_cast<float>(n - 1) : 0.0f;
                // Skips the write when the parameter already has the value, for instance when the
                // change of resolution came from the parameter itself.
                if (mSizeParamController->GetValue() != target)
                    mSizeParamController->SetValueFromGui(target, true);
            }
        }
        // The images are chosen first, so that the size change below runs with the new set. The
        // returned ratio is not needed here.
        SelectImageResolution();
        UpdateRootCompSize();
        // A resizer may change the size again: the list is walked on a copy.
        const auto resizers = mWindowResizers;
        for (const auto& [resizer, component] : resizers)
            if (resizer != nullptr && component != nullptr)
                resizer->OnResolutionChanged();
    }
    // The view is released while mSettingResolution is still true, so a SetResolution that this
    // may set off is ignored.
    if (view != nullptr)
        view->SetResolutionChanging(false);
    mSettingResolution = false;
}

// Picks the image set that has enough pixels for the current resolution on the display showing the
// root component. It returns 0 when it has set the images or could not choose. With
// mSelectImagesForDisplay off it sets nothing and returns the ratio it arrived at.
float UIBuilder::SelectImageResolution()
{
    const auto& table = mShared.mResolutions;
    auto it = std::find_if(table.begin(), table.end(),
                           [&](const ResolutionRecord& r) { return r.name == mShared.mCurrentResolution; });
    if (it == table.end() || mRootComponent == nullptr)
        return 0.0f;
    int p = 0;
    try {
        p = Percentage(it->name);
    } catch (const std::exception&) {
        return 0.0f;
    }
    const auto* display =
        juce::Desktop::getInstance().getDisplays().getDisplayForPoint(mRootComponent->getScreenPosition());
    // No display is found when the component's position lies on none, and the images then stay as
    // they are.
    if (display == nullptr)
        return 0.0f;
    const float s = static_cast<float>(display->scale);
    float q = 0.0f;
    for (std::size_t i = 0; i < table.size(); ++i) {
        int percentage = 0;
        try {
            percentage = Percentage(table[i].name);
        } catch (const std::exception&) {
            continue;
        }
        // The row's percentage is divided by the display scale. With rows 50%, 100% and 200% on a
        // display of scale 2 this gives 25, 50 and 100, so a current resolution of 100% takes the
        // images of the 200% row.
        q = static_cast<float>(percentage) / s;
        // The first row that is large enough wins, which gives the smallest suitable images as
        // long as the table is in ascending order.
        if (static_cast<float>(p) <= q) {
            if (!mSelectImagesForDisplay)
                return q;
            KorvaneImageManager::GetInstance().SetSize(mResolutionPaths[i]);
            return 0.0f;
        }
    }
    // No row was large enough, so q is that of the last readable row, and the last image set is
    // used as the nearest available.
    if (!mSelectImagesForDisplay)
        return q;
    KorvaneImageManager::GetInstance().SetSize(mResolutionPaths.back());
    return 0.0f;
}

bool UIBuilder::SelectNextResolution()
{
    const auto& table = mShared.mResolutions;
    auto it = std::find_if(table.begin(), table.end(),
                           [&](const ResolutionRecord& r) { return r.name == mShared.mCurrentResolution; });
    // There is no wrapping round: the last row, like an unknown current resolution, returns false
    // and changes nothing.
    if (it == table.end() || it + 1 == table.end())
        return false;
    SetResolution((it + 1)->name);
    return true;
}

bool UIBuilder::SelectPreviousResolution()
{
    const auto& table = mShared.mResolutions;
    auto it = std::find_if(table.begin(), table.end(),
                           [&](const ResolutionRecord& r) { return r.name == mShared.mCurrentResolution; });
    // An empty table also ends here, since begin equals end. For an unknown current name in a
    // filled table the step back from end arrives at the last row.
    if (it == table.begin())
        return false;
    SetResolution((it - 1)->name);
    return true;
}

void UIBuilder::FitResolutionToArea(int width, int height, float scale)
{
    const auto& table = mShared.mResolutions;
    // With no rows there is no candidate, and front() below would not be allowed.
    if (table.empty())
        return;
    if (mShared.mSizeParamId != -1) {
        if (mSizeParamController == nullptr)
            mSizeParamController = CreateParameterController(mShared.mSizeParamId, nullptr, nullptr);
        if (mSizeParamController != nullptr) {
            const int n = mSizeParamController->GetNbValues();
            // The reverse of the mapping in SetResolution: a value of 0.5 with five values gives
            // index 2. Rounding absorbs the small errors of the float value, which plain
            // truncation could turn into the row before.
            const int index =
                n > 1 ? static_cast<int>(std::lround(mSizeParamController->GetValue() * static_cast<float>(n - 1)))
                      : 0;
            // The size held by the parameter takes precedence if it fits. The comparison is
            // strict, so a row exactly as wide as the area does not count as fitting.
            if (index >= 0 && index < static_cast<int>(table.size()) && table[index].width < width &&
                table[index].height < height) {
                SetResolution(table[index].name);
                return;
            }
        }
    }
    // Starts from the first row so that there is a result even when nothing fits. After that the
    // last fitting row in table order wins: of 400x300, 800x600 and 1200x900, an area of 1000x700
    // at scale 1 gets 800x600.
    std::string candidate = table.front().name;
    for (const ResolutionRecord& r : table)
        if (static_cast<float>(r.width) < static_cast<float>(width) * scale && r.height < height)
            candidate = r.name;
    SetResolution(candidate);
}

// ------------------------------------------------------------------ styles

bool UIBuilder::BuildPredefinedStylesNode(const XmlNode* node)
{
    // A file without this section is valid, so null counts as success.
    if (node == nullptr)
        return true;
    for (const XmlNode* child : ElementChildren(node)) {
        const std::string name = NodeNameOf(child);
        if (name == "predefined-style") {
            BuildPredefinedStyle(child);
        } else if (name == "predef-xml-file") {
            BuildPredefXmlFileNode(child);
        } else if (name == "for") {
            std::vector<ForLoopVariable> vars = ParseForLoop(child, mShared);
            while (StepLoop(vars, mShared, true)) {
                // Each turn of the loop gets its own copy of the body with the current constants
                // filled in. The copies are kept in mStyleTrees because mStyles stores bare
                // pointers to nodes inside them.
                mStyleTrees.push_back(std::make_unique<XmlDoc>());
                XmlNode* copy = CopyNodeWithConstants(*mStyleTrees.back(), "for", nullptr, child,
                                                      mShared.mStringConstants, mShared.mUseConstantReferences);
                // Recursing over the copy lets loops, conditions and arrays be nested inside one
                // another.
                BuildPredefinedStylesNode(copy);
            }
        } else if (name == "if") {
            const XmlAttribute* constant = child->first_attribute("constant");
            if (constant == nullptr)
                throw CException("if: Attribute (constant) required not defined", kUIBuilderSource, __LINE__);
            const std::string text = mShared.ResolveText(AttributeText(constant), mShared.mStringConstants);
            // The value is truncated before it is tested, so 0.7 counts as 0 and skips the
            // children.
            const double value = std::trunc(ArithmeticExpression::Evaluate(text, mShared.mNumericConstants));
            // A value of 1 builds the children in either case. A value of 3 does so when
            // "positive_or_negative" is present, whatever its text, and throws without it.
            if ((child->first_attribute("positive_or_negative") != nullptr && value > 0) || value == 1)
                BuildPredefinedStylesNode(child);
            else if (value != 0)
                throw CException("<if>: constant must evaluate to 0 or 1.", kUIBuilderSource, __LINE__);
        } else if (name == "array") {
            BuildPredefinedStylesArray(child);
        } else {
            throw CException("predefined-styles    - Node not existing    " + name, kUIBuilderSource, __LINE__);
        }
    }
    return true;
}

void UIBuilder::BuildPredefinedStylesArray(const XmlNode* node)
{
    for (const AliasMapEntry& entry : ReplaceNodeGetListOfAliasMap(node, mShared)) {
        // The aliases have to be applied before the copy is made, because the copy takes its
        // replacements from the string constants.
        ApplyAliasMap(mShared, entry.aliases, mShared.mUseConstantReferences);
        const XmlNode* styles = entry.node->first_node("predefined-styles");
        if (styles == nullptr)
            throw CException("Node (predefined-styles) required not defined ", kUIBuilderSource, __LINE__);
        mStyleTrees.push_back(std::make_unique<XmlDoc>());
        XmlNode* copy = CopyNodeWithConstants(*mStyleTrees.back(), "predefined-styles", nullptr, styles,
                                              mShared.mStringConstants, mShared.mUseConstantReferences);
        BuildPredefinedStylesNode(copy);
    }
}

// Enters a style in mStyles under its name. A title such as "small:base" makes a new node from the
// style "base" with this element's attributes and children laid over it.
void UIBuilder::BuildPredefinedStyle(const XmlNode* node)
{
    const XmlAttribute* titleA = node->first_attribute("title");
    if (titleA == nullptr)
        throw CException("Attribute (title) required not defined", kUIBuilderSource, __LINE__);
    const std::string title = mShared.ResolveText(AttributeText(titleA), mShared.mStringConstants);
    const auto colon = title.find(':');
    // Without a colon, find gives npos and substr returns the whole title as the name.
    const std::string name = title.substr(0, colon);
    const XmlNode* style = node;
    if (colon != std::string::npos) {
        const std::string base = title.substr(colon + 1);
        // The base must already be registered, so a style has to come after the one it inherits
        // from.
        auto it = mShared.mStyles.find(base);
        if (it == mShared.mStyles.end())
            throw CException("Style    " + base + " not found in predefined styles so " + name + " can't inherits from",
                             kUIBuilderSource, __LINE__);
        // The merged style lives in a document of its own, held by mStyleNodes, so the base node
        // stays unchanged for the other styles and elements that use it.
        mStyleNodes.push_back(std::make_unique<XmlDoc>());
        XmlDoc& doc = *mStyleNodes.back();
        XmlNode* merged = DeepCopyNode(doc, it->second);
        doc.append_node(merged);
        for (const XmlAttribute* a = node->first_attribute(); a != nullptr; a = a->next_attribute()) {
            const std::string attrName(a->name(), a->name_size());
            // The element's own value replaces the inherited one. The old attribute is removed
            // first so that the name does not occur twice.
            if (XmlAttribute* old = merged->first_attribute(attrName.c_str()))
                merged->remove_attribute(old);
            // Name and value are allocated in doc because the attribute refers to its text without
            // owning it; the temporary strings would be gone after this statement.
            merged->append_attribute(doc.allocate_attribute(doc.allocate_string(attrName.c_str()),
                                                            doc.allocate_string(AttributeText(a).c_str())));
        }
        // Child elements are added behind the inherited ones and do not replace those of the same
        // name.
        for (const XmlNode* c : ElementChildren(node))
            merged->append_node(DeepCopyNode(doc, c));
        // The copied title would still carry the raw text such as "small:base". The name under
        // which the style is found is the key in mStyles.
        if (XmlAttribute* t = merged->first_attribute("title"))
            merged->remove_attribute(t);
        style = merged;
    }
    // A second style of the same name is an error and leaves the first in place. A style without a
    // base is stored as a pointer to the element itself, so its document must live as long as the
    // entry.
    if (!mShared.mStyles.emplace(name, style).second)
        throw CException("Style    " + name + " already found    in predefined styles", kUIBuilderSource, __LINE__);
}

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
