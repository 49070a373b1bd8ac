#pragma once
// The editor widget that shows which parameter one mapping of a macro or a
// hardware control drives, and lets the user pick another target from a
// popup menu, clear the mapping or start map-assign mode. With a negative
// mapping index on a macro it opens the macro panel on that macro instead.
// The mapping manager keeps the selectors of each mappable parameter and
// sets their text and signals; the selector never emits its signals itself.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "wrapperlib/Macros/ParamMappingMgr.h"

namespace Korvane::WrapperLib {

class IEditorRootView;

// What the GUI element gives the selector.
struct ParamSelectorSettings
{
    std::string mParamName;
    bool mShowPopup = true;
    int32_t mMappingIndex = -1;
    int32_t mIndirection = 0;
    bool mShowPrefix = false;
    // Transparent white: no arrow.
    uint32_t mArrowColour = 0x00FFFFFF;
    // The editor's root view (the GUI's root component).
    IEditorRootView* mRootView = nullptr;
};

class ParamSelector : public JuceKorvaneLib::DeclarativeUI::SmartComponent
{
public:
    // Shows a built menu at the anchor and hands the chosen item id (0:
    // dismissed) to `done`. The default shows the toolkit's menu
    // asynchronously with the anchor's look-and-feel; tests answer it.
    using MenuRunner =
        std::function<void(juce::PopupMenu& menu, juce::Component* anchor, std::function<void(int)> done)>;
    static MenuRunner DefaultMenuRunner();

    // Reads the "param-selector" element; the builder's root must be the
    // editor's root view.
    static ParamSelector* Create(const XmlNode* node, const std::string& title, ParamMappingMgr& manager,
                                 JuceKorvaneLib::DeclarativeUI::SShared& shared);

    ParamSelector(const std::string& title, ParamMappingMgr& manager, const ParamSelectorSettings& settings);
    ~ParamSelector() override;
    ParamSelector(const ParamSelector&) = delete;
    ParamSelector& operator=(const ParamSelector&) = delete;

    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenBounds() override;
    void PaintDebugBounds(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;

    // Clears the mapping and shows "-".
    void Reset();

    const ParamSelectorSettings& GetSettings() const { return mSettings; }
    bool IsParamDefined() const { return mParamDefined; }
    void SetParamDefined(bool defined) { mParamDefined = defined; }
    bool IsClickable() const { return mClickable; }
    const juce::Path& GetArrowPath() const { return mArrowPath; }
    void SetMenuRunner(MenuRunner runner) { mMenuRunner = std::move(runner); }

    // Emitted by the mapping manager (see the GUI description's connections).
    boost::signals2::signal<void(int)> mSetParamDefinedSignal;
    boost::signals2::signal<void(int)> mSetAssociatedMacroDefinedSignal;
    boost::signals2::signal<void(int)> mSetNbDiscretizationStepsSignal;
    boost::signals2::signal<void(int)> mSetBipolarSignal;
    boost::signals2::signal<void(int)> mEnableClickSignal;

private:
    // The menu's answer for the candidates offered and the text shown when
    // the menu opened.
    void OnMenuResult(int id, const std::vector<DefaultTargetItem>& candidates, const std::string& copiedText);
    bool IsDisabledHere() const;

    ParamMappingMgr& mManager;
    ParamSelectorSettings mSettings;
    bool mParamDefined = true;
    bool mClickable = true;
    juce::Path mArrowPath;
    MenuRunner mMenuRunner;
};

} // namespace Korvane::WrapperLib
