#pragma once
// The "positionner" action: named layouts that each give some components a
// position, as fractions of their parent's size, and a visibility. The plain
// positionner applies a layout when its slot "UseLayout" is called; the
// controlled one follows the step of a discrete parameter.
#include <cstdint>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/actions/ActionUtils.h"

namespace Korvane::JuceKorvaneLib {

class Positionner : public ISmartComponentListener, public Slots
{
public:
    struct Item
    {
        std::string name;
        SmartComponent* component = nullptr;
        float x = 0.0f;
        float y = 0.0f;
        bool visible = true;
    };
    struct Layout
    {
        std::string name;
        std::vector<Item> items;
    };

    static ISmartComponentListener* Create(const XmlNode* node, const std::string& title, SShared& shared);

    Positionner(const std::string& title, std::vector<Layout> layouts, std::vector<std::string> layoutOrder,
                SmartComponent* parent);
    ~Positionner() override = default;

    void UseLayout(int index);
    bool RegisterSlotImpl(const std::string& name) override;
    void onSmartComponentDeleted(SmartComponent* component) override;

    const std::vector<Layout>& GetLayouts() const { return mLayouts; }
    const std::vector<std::string>& GetLayoutOrder() const { return mLayoutOrder; }

protected:
    std::string mTitle;
    std::vector<Layout> mLayouts;
    std::vector<std::string> mLayoutOrder;
    SmartComponent* mParent = nullptr;
};

class PositionnerControlled : public Positionner, public DeclarativeUI::IViewControlled
{
public:
    PositionnerControlled(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                          int32_t paramId, std::vector<Layout> layouts, std::vector<std::string> layoutOrder,
                          SmartComponent* parent);

    bool RegisterSlotImpl(const std::string&) override { return false; }
    void UpdateViewFromModel(int paramId) override;
    void onAllGUILoaded() override;
    void onSmartComponentResized(SmartComponent* component) override;

private:
    int32_t mParamId = -1;
};

}  // namespace Korvane::JuceKorvaneLib
