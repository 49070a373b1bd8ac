#pragma once
// "dynalist": a column or a grid of copies of one template widget declared
// inside the list. Each copy is a deep clone of the template named after its
// index ("0Row", "1Row", ...; the template's children likewise), wired by the
// connections declared once for all copies; the slots "Resize",
// "EmplaceBack" and "DeleteBack" change the number of copies.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "jucekorvanelib/widgets/layout/Flex.h"

namespace Korvane::JuceKorvaneLib {

struct DynaListAttributes
{
    enum Display : int32_t { kVertical = 0, kGrid = 1 };
    // The words of "display", by display number.
    static constexpr std::array<const char*, 2> kDisplayWords{"vertical", "grid"};
    struct Connection
    {
        std::string source;
        std::string signal;
        std::string destination;
        std::string slot;
    };

    Display display = kVertical;
    int32_t spacing = 0;  // "padding", unscaled pixels
    std::string templateName;
    uint64_t initialCount = 0;
    std::vector<Connection> connections;
};

class DynaList : public DeclarativeUI::Flex, public DynaListAttributes
{
public:
    DynaList(const std::string& name, const DynaListAttributes& attributes);

    static DynaList* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    void Resize(int count);
    void EmplaceBack();
    void DeleteBack();
    // Places the copies from `index` on and fits the list's height.
    void Layout(std::size_t index);

    std::size_t GetCount() const { return mElements.size(); }
    DeclarativeUI::SmartComponent* GetElement(std::size_t index) const
    {
        return index < mElements.size() ? mElements[index] : nullptr;
    }
    DeclarativeUI::SmartComponent* GetTemplate() const { return mTemplate; }

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void UpdateChildrenBounds() override;
    bool RegisterSlotImpl(const std::string& name) override;
    void onSmartComponentResized(DeclarativeUI::SmartComponent* child) override;

protected:
    // Makes the copy of a widget whose class the list does not know; none:
    // a plain component.
    virtual DeclarativeUI::SmartComponent* CloneHook(const DeclarativeUI::SmartComponent& widget,
                                                     const std::string& name);
    void Relayout() override { Layout(0); }

private:
    DeclarativeUI::SmartComponent* Clone(const DeclarativeUI::SmartComponent& widget, const std::string& prefix);
    DeclarativeUI::SmartComponent* Named(DeclarativeUI::SmartComponent* copy, const std::string& name) const;
    void RemoveLast();

    bool mInListLayout = false;
    std::vector<DeclarativeUI::SmartComponent*> mElements;
    DeclarativeUI::SmartComponent* mTemplate = nullptr;
};

}  // namespace Korvane::JuceKorvaneLib
