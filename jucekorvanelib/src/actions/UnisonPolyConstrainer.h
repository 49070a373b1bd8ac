#pragma once
// The "unisonpolyconstrainer" action: while unison is on, the polyphony may
// not exceed the largest polyphony divided by the number of unison voices.
// It lowers the polyphony parameter when needed, remembers the value it
// replaced, restores it when unison goes off, and tells a menu which
// polyphony entries to disable ("DisableItem").
#include <cstdint>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/actions/ActionUtils.h"

namespace Korvane::JuceKorvaneLib {

class IPresetManager;

class UnisonPolyConstrainer : public ISmartComponentListener, public DeclarativeUI::IViewControlled, public Signals
{
public:
    static ISmartComponentListener* Create(const XmlNode* node, const std::string& title, SShared& shared);

    // ids: poly mode, unison voices, polyphony, unison switch. polyList is
    // sorted ascending and not empty.
    UnisonPolyConstrainer(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                          const std::vector<int>& ids, bool invertPolyMode, std::vector<int32_t> polyList,
                          IPresetManager* presetManager);
    ~UnisonPolyConstrainer() override = default;

    void UpdateViewFromModel(int paramId) override;
    void ApplyConstraint(bool force);

    int32_t GetCurrentPoly() const { return mCurrentPoly; }
    int32_t GetSavedPoly() const { return mSavedPoly; }
    const std::vector<int32_t>& GetPolyList() const { return mPolyList; }
    const std::vector<int32_t>& GetUnisonList() const { return mUnisonList; }

    // (index of the polyphony entry, 1 disabled / 0 enabled)
    boost::signals2::signal<void(int, int)> mDisableItem;

private:
    int ParamAt(std::size_t role) const { return role < mParamIds.size() ? mParamIds[role] : -1; }
    bool IsLoading() const;
    void WritePolyIndex(std::size_t index);

    IPresetManager* mPresetManager = nullptr;
    std::vector<int> mParamIds;
    bool mPolyMode = false;
    bool mInvertPolyMode = false;
    bool mUnisonActive = true;
    int32_t mUnisonVoices = 1;
    int32_t mCurrentPoly = 1;
    int32_t mSavedPoly = 1;
    bool mRestoreBlocked = true;
    std::vector<int32_t> mPolyList;
    std::vector<int32_t> mUnisonList;
};

}  // namespace Korvane::JuceKorvaneLib
