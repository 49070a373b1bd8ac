#pragma once
// The "param_copier" action: copy and paste between blocks of parameters of
// the same layout (steps, lanes, slots of one module). Each block has a
// selector parameter that marks it for copying (or, in one mode, for
// pasting) and a destination parameter names the block where a paste
// begins. The copier keeps its own clipboard of values or byte blocks and
// pastes with notification, so pastes reach host, engine and undo like user
// edits; a multi-step paste can be one named undo transaction.
#include <cstdint>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/actions/ActionUtils.h"

namespace Korvane::JuceKorvaneLib {

class IUndoSystem;

class ParamCopier : public DeclarativeUI::IViewControlled, public ISmartComponentListener, public Signals,
                    public Slots
{
public:
    // Largest data block the copier takes.
    static constexpr int32_t kMaxDataSize = 1280;
    static constexpr std::size_t kDataBufferSize = 5120;

    struct Settings
    {
        int32_t nbSelectors = 0;
        int32_t nbParamsPerBlock = 0;
        bool isData = false;
        bool copyAsReset = false;
        bool pasteInSelected = false;
        bool notEmpty = false;
        std::string transactionName;
    };

    static ISmartComponentListener* Create(const XmlNode* node, const std::string& title, SShared& shared);

    // `ids`: the selectors, the blocks one after the other, the destination.
    ParamCopier(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                const std::vector<int>& ids, Settings settings, IUndoSystem* undo);
    ~ParamCopier() override = default;

    void UpdateViewFromModel(int) override {}

    bool CopyAtIndex(int32_t block, bool asReset, bool notify);
    void CopySelected(bool asReset);
    void PasteAt(int32_t destination, bool notify);
    void PasteToDestination();
    void PasteFirst();
    void PasteLast();

    int32_t GetNbCopied() const { return mNbCopied; }
    const std::vector<int>& GetParamIds() const { return mParamIds; }

private:
    int32_t ParamAt(int32_t block, int32_t k) const { return mParamIds[static_cast<std::size_t>(mNbSelectors + block * mNbParamsPerBlock + k)]; }
    int32_t DestinationIndex();
    bool BlockInRange(int32_t block, const char* operation) const;

    struct DataEntry
    {
        std::vector<uint8_t> buffer;
        int32_t length = 0;
    };

    bool mIsData = false;
    bool mCopyAsReset = false;
    int32_t mNbSelectors = 0;
    int32_t mNbParamsPerBlock = 0;
    std::string mTransactionName;
    bool mPasteInSelected = false;
    bool mNotEmpty = false;
    std::vector<int> mParamIds;
    std::vector<float> mValueClipboard;
    std::vector<DataEntry> mDataClipboard;
    int32_t mNbCopied = 0;
    IUndoSystem* mUndo = nullptr;
    bool mTransactionOpen = false;
    boost::signals2::signal<void(int)> mCopySignal;
    boost::signals2::signal<void(int)> mPasteSignal;
    boost::signals2::signal<void()> mCopySignalVoid;
    boost::signals2::signal<void()> mPasteSignalVoid;
};

}  // namespace Korvane::JuceKorvaneLib
