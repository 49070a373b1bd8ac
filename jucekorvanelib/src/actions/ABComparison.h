#pragma once
// The "abcomparison" action: two complete states of the instrument's
// parameters, the current state A and a stored state B. "SwitchStates" swaps
// them (writing the parameters), "DuplicateState" copies A into B; both are
// steps of the undo history when the build has one.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/actions/ActionUtils.h"

namespace Korvane::JuceKorvaneLib {

class IUndoSystem;

class ABComparison : public DeclarativeUI::IViewControlled,
                     public ISmartComponentListener,
                     public Signals,
                     public Slots
{
public:
    static constexpr std::size_t kDataSize = 5120;
    using DataBuffer = std::array<uint8_t, kDataSize>;

    static ISmartComponentListener* Create(const XmlNode* node, const std::string& title, SShared& shared);

    // ids: the compared parameters, the "ABView" parameter last.
    ABComparison(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<int>& ids, IUndoSystem* undo);
    ~ABComparison() override;

    void UpdateViewFromModel(int paramId) override;
    void onAllGUILoaded() override;

    void SwitchStates();
    void DuplicateState();

    const std::map<int, float>& GetStateA() const { return mStateA; }
    const std::map<int, float>& GetStateB() const { return mStateB; }
    int32_t GetABViewParamId() const { return mABViewParamId; }

    // 1 before a switch, 0 after it.
    boost::signals2::signal<void(int)> mStartSwitchingStates;

private:
    // Undo and redo of "Switch A / B": switch again and flip "ABView".
    void SwitchBack();
    int32_t DataLength(int id);

    IUndoSystem* mUndo = nullptr;
    int32_t mABViewParamId = -1;
    std::map<int, float> mStateA;
    std::map<int, float> mStateB;
    std::map<int, DataBuffer> mDataA;
    std::map<int, DataBuffer> mDataB;
    std::map<int, DataBuffer> mDataScratch;
    bool mSwitching = false;
    // The undo history outlives the editor: its steps do nothing once the
    // action has ended.
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

}  // namespace Korvane::JuceKorvaneLib
