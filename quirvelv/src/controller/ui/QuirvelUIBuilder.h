#pragma once
// The product's editor builder: chooses the editor skin when it is created,
// registers the widget, preset and action libraries the editor is made of
// and builds the product's own components and actions, which the generic
// factories do not know, from their element names and action titles.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "jucekorvanelib/graphics/BuilderMacroNames.h"
#include "HwVstUIBuilder.h"

namespace Korvane::Quirvel {

class QuirvelController;

// The 64-bit djb2 hash of a name (bytes taken as signed 8-bit values).
constexpr uint64_t Djb2Hash(std::string_view text)
{
    uint64_t hash = 5381;
    for (char c : text)
        hash = hash * 33u + static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(c)));
    return hash;
}

class QuirvelUIBuilder : public HwVstTools::HwVstUIBuilder
{
public:
    static constexpr const char* kSkinMacro = JuceKorvaneLib::BuilderMacroNames::kSkin;
    static constexpr const char* kDefaultSkin = "qv-37";
    static constexpr const char* kSkins[] = {"Light", "Classic", "qv-37", "qv-49"};
    static constexpr const char* kSource = "controller/QuirvelUIBuilder";

    QuirvelUIBuilder(QuirvelController& controller, JuceKorvaneLib::DeclarativeUI::SmartComponent* root, int32_t slot);
    ~QuirvelUIBuilder() override;

    // Keeps a known stored skin; else stores the default one.
    void SelectSkin();

    JuceKorvaneLib::DeclarativeUI::SmartComponent* CreateCustomComponent(const XmlNode* node,
                                                                         const std::string& elementName,
                                                                         const std::string& title) override;
    using VuvivUIBuilder::CreateCustomComponent;
    JuceKorvaneLib::DeclarativeUI::ISmartComponentListener* CreateCustomAction(const XmlNode* node,
                                                                               const std::string& title) override;

    QuirvelController& GetProductController() const { return mProductController; }

private:
    // The product's own element names and action titles: its widgets, the
    // hardware preset browser's views and the product's actions.
    void RegisterProductElements();
    // Registers the action made by `create` for elements of that name (or,
    // under another name, of that title).
    template <auto create>
    void RegisterTitledAction(const char* title)
    {
        mTitledActions.Register(title, [this](const JuceKorvaneLib::DeclarativeUI::ActionRequest& r) {
            return create(r.node, r.title, GetShared());
        });
    }

    QuirvelController& mProductController;
    // The product's actions, chosen by their element's name or title.
    JuceKorvaneLib::DeclarativeUI::NameRegistry<JuceKorvaneLib::DeclarativeUI::ActionCreator> mTitledActions;
};

} // namespace Korvane::Quirvel
