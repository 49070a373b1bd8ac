#pragma once
// The "linkedcompparamdispatcher" action: a family of numbered parameters
// follows one of them, the master. Other components name the master and the
// linked members through a status slot and report the master's moves through
// a slot; linked members take the master's value, move by the same amount or
// keep their own distance to it, set directly or handed to a signal.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/actions/ActionUtils.h"

namespace Korvane::JuceKorvaneLib {

class LinkedComponentParamDispatcher : public ISmartComponentListener,
                                       public DeclarativeUI::IViewControlled,
                                       public Signals,
                                       public Slots
{
public:
    static constexpr int32_t kNoMaster = INT32_MIN;

    struct Options
    {
        bool signalMode = false;
        bool absoluteLink = false;
        bool keepDiff = false;
    };

    static ISmartComponentListener* Create(const XmlNode* node, const std::string& title, SShared& shared);

    LinkedComponentParamDispatcher(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                                   const std::vector<int32_t>& family, Options options);

    void UpdateViewFromModel(int paramId) override;

    // 0 unlink, 1 link, 3 make master; other statuses and indexes outside
    // the family change nothing.
    void SetMemberStatus(int index, int status);
    void OnMasterChanged(int paramId, float value);

    int32_t GetMasterParamId() const { return mMasterParamId; }
    float GetLastMasterValue() const { return mLastMasterValue; }
    const std::unordered_map<int32_t, float>& GetParamDiffs() const { return mParamDiffs; }
    std::size_t GetFamilySize() const { return mFamily.size(); }

private:
    float ValueOf(int32_t paramId);

    std::vector<int32_t> mFamily;
    int32_t mMasterParamId = kNoMaster;
    std::unordered_map<int32_t, float> mParamDiffs;
    bool mKeepDiff;
    float mLastMasterValue = -1.0f;
    int32_t mSignalMode;
    bool mAbsoluteLink;
    boost::signals2::signal<void(int, float)> mUpdateParam;
};

}  // namespace Korvane::JuceKorvaneLib
