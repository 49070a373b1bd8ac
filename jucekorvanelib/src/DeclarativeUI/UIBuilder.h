#pragma once
// What the root view needs of the UI builder: the error text of the last
// build, the resolution scale, the back pointer to the base view, the
// resources link and the authoring modes. The builder itself (reading the GUI
// descriptions) derives from this class.
#include <optional>
#include <string>

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

class BaseView;

class UIBuilder
{
public:
    virtual ~UIBuilder() = default;

    // Empty after a successful build.
    virtual const std::string& GetErrorText() const { return mErrorText; }
    void SetErrorText(const std::string& text) { mErrorText = text; }
    // Applies the current resolution's scale to the root component again.
    virtual void ApplyResolutionScale() {}
    virtual void SetBaseView(BaseView* view) { mBaseView = view; }
    BaseView* GetBaseView() const { return mBaseView; }
    // The link stored under "ResourcesUrl" by the preset manager, when any.
    virtual std::optional<std::string> GetResourcesUrl() const { return std::nullopt; }
    // True when the authoring mode of that name is on ("debug", ...).
    virtual bool IsModeEnabled(const std::string& mode) const { (void)mode; return false; }

    // The error text of the last build (the controller adds its own checks).
    std::string mErrorText;

protected:
    BaseView* mBaseView = nullptr;
};

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
