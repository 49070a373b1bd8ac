#pragma once
// The "data_dispatcher" action: ties a source parameter to other parameters.
// Block form ("data_block" children): the source is a data parameter whose
// bytes are cut into consecutive pieces, each written into its destination
// (a byte as a value over 255, four bytes as a float value, other sizes as
// data); on request the block is rebuilt from the destinations when one of
// them changes. Single form ("forward_to"): the source's value is copied to
// one destination, as a step index plus an offset for a discrete
// destination, optionally only while the destination holds a given value.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/actions/ActionUtils.h"

namespace Korvane::JuceKorvaneLib {

class DataDispatcher : public DeclarativeUI::IViewControlled, public ISmartComponentListener
{
public:
    // (destination id, size in bytes); destination -1: a skipped piece.
    using Block = std::pair<int32_t, int32_t>;

    static ISmartComponentListener* Create(const XmlNode* node, const std::string& title, SShared& shared);
    // Reads the "data_block" children into blocks and their check flags.
    static void GetDispatchDataBlocks(const XmlNode* node, SShared& shared, const std::string& title,
                                      std::vector<Block>& blocks, std::vector<uint8_t>& checkValues);

    DataDispatcher(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                   int32_t sourceId, bool hasBlocks, std::vector<Block> blocks, std::vector<uint8_t> checkValues,
                   float ifDestEquals, float destOffset);

    void UpdateViewFromModel(int paramId) override;
    // Rebuilds the source data from the destinations (block form with the
    // rebuild asked for).
    void UpdateViewWhenChildrenChange(int paramId);

    void SetBuildDataWhenChildrenChanged(bool on) { mBuildDataWhenChildrenChanged = on; }
    bool IsBuildingDataWhenChildrenChanged() const { return mBuildDataWhenChildrenChanged; }
    int32_t GetSourceId() const { return mSourceId; }
    bool HasBlocks() const { return mHasBlocks; }
    const std::vector<Block>& GetBlocks() const { return mBlocks; }
    const std::vector<uint8_t>& GetCheckValues() const { return mCheckValues; }
    float GetIfDestEquals() const { return mIfDestEquals; }
    float GetDestOffset() const { return mDestOffset; }

private:
    void DispatchBlocks();
    void ForwardSingle();
    // The controller bound to exactly that id (never the first one for -1).
    DeclarativeUI::IParameterController* ControllerOf(int32_t id);

    int32_t mSourceId = -1;
    bool mHasBlocks = false;
    std::vector<Block> mBlocks;
    std::vector<uint8_t> mCheckValues;
    float mIfDestEquals = -1.0f;
    float mDestOffset = 0.0f;
    bool mBuildDataWhenChildrenChanged = false;
    bool mBusy = false;
};

}  // namespace Korvane::JuceKorvaneLib
