#pragma once
// EngineCache: the engine-cache settings of the actions file (how many ready
// engine instances the controller may keep in total and per engine
// processor, and how a preset change moves between them).
// FilePathIndexer: small stable indices for at most 16 normalized paths.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "wrapperlib/actions/ActionReading.h"
#include "wrapperlib/actions/IParamAction.h"

namespace Korvane::WrapperLib {

class EngineCache : public IParamAction
{
public:
    struct Limits
    {
        uint32_t minCount = 0;
        uint32_t maxCount = 4;
    };
    enum TransitionKind : int32_t
    {
        kNone = 0,
        kSwitchAtFirstNote = 1,
        kPlayBoth = 2,
        kAuto = 3,
    };

    EngineCache(IActionController* controller, std::unordered_map<int32_t, Limits> limits, uint32_t maxCount);

    static std::unique_ptr<EngineCache> Create(const XmlNode* node, IActionController* controller,
                                               ActionReading::SShared& context);

    const std::unordered_map<int32_t, Limits>& GetInstrumentLimits() const noexcept { return mInstrumentLimits; }
    uint32_t GetMaxCount() const noexcept { return mMaxCount; }
    int32_t GetTransitionKind() const noexcept { return mTransitionKind; }
    bool GetWaitForAsyncLoad() const noexcept { return mWaitForAsyncLoad; }

protected:
    const char* GetActionName() const override { return "EngineCache"; }
    void OnParamChanged(uint32_t, const ParamValue&, int32_t) override {}

private:
    std::unordered_map<int32_t, Limits> mInstrumentLimits;
    uint32_t mMaxCount;
    int32_t mTransitionKind = kNone;
    bool mWaitForAsyncLoad = false;
};

class FilePathIndexer
{
public:
    static constexpr int32_t kCapacity = 16;
    static constexpr std::size_t kMaxInputBytes = 258;
    static constexpr std::size_t kMaxKeyBytes = 260;

    FilePathIndexer() : mPaths(kCapacity) {}
    virtual ~FilePathIndexer() = default;

    // The index of a UTF-8 path, entering it into a free slot when it is new.
    // False with -1 for a path that is too long (as given or once
    // normalized) or when the table is full; false with the index unchanged
    // when no slot is free.
    bool GetIndex(const std::string& path, int32_t& index);
    // Lexically normal form with forward slashes.
    static std::string NormalizedKey(const std::string& path);

    int32_t GetCount() const noexcept { return mCount; }

    int32_t mCount = 0;
    int32_t mCapacity = kCapacity;
    std::vector<std::string> mPaths;
};

} // namespace Korvane::WrapperLib
