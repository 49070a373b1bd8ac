#pragma once
// The "view_linked" and "view_linked_controlled" actions: while the link is
// on, a change of one listed parameter is carried over to the others: all
// take the same value ("notified"), or the list stays in order, each at least
// as high as the ones before it ("increasing" on normalized values,
// "discrete-increasing" on discrete indexes). Switching the link on first
// brings the parameters together by an affinity (lowest, highest, defaults);
// switching it off can reset chosen parameters. The controlled variant
// follows a control parameter: linked while it is above 0.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/actions/ActionUtils.h"

namespace Korvane::JuceKorvaneLib {

class IPresetManager;
class IUndoSystem;

class ViewLinked : public ISmartComponentListener,
                   public DeclarativeUI::IViewControlled,
                   public Slots,
                   public Signals
{
public:
    enum SynchronousMode : int32_t { kNotified = 0, kIncreasing = 1, kDiscreteIncreasing = 2 };
    enum LinkAffinity : int32_t { kMin = 0, kMax = 1, kReset = 2, kNone = 3 };

    // Creates "view_linked" or "view_linked_controlled" from its element,
    // both through CreateVL.
    static ISmartComponentListener* Create(const XmlNode* node, const std::string& title, SShared& shared);
    static ISmartComponentListener* CreateControlled(const XmlNode* node, const std::string& title, SShared& shared);
    // Builds the action over params (for the controlled variant the linked
    // parameters followed by the control parameter, whose id is set by the
    // caller), then reads the element's options.
    static std::unique_ptr<ViewLinked> CreateVL(const XmlNode* node, const std::string& title,
                                                IPresetManager* presetManager, SShared& shared,
                                                const std::vector<int32_t>& params, bool controlled);
    static SynchronousMode GetSynchronousModeFromXml(const XmlNode* node);

    // boundIds: the parameters the view binds, all linked to begin with.
    ViewLinked(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
               const std::vector<int32_t>& boundIds, SynchronousMode mode, IPresetManager* presetManager);

    void UpdateViewFromModel(int paramId) override;
    void SetLinked(bool on);

    bool IsLinked() const { return mLinked; }
    int32_t GetMode() const { return mMode; }
    int32_t GetAffinity() const { return mAffinity; }
    const std::vector<int32_t>& GetParamIds() const { return mParamIds; }
    const std::vector<uint8_t>& GetResetOnUnlink() const { return mResetOnUnlink; }
    bool IsIgnoring() const { return mIgnoreCondition && mIgnoreNow; }

protected:
    // Reads the attributes after construction (affinity, resets, ignore
    // condition) and checks the discrete mode's parameters.
    void ReadOptions(const XmlNode* node, const std::string& title, SShared& shared);
    void Propagate(int paramId);

    bool mUpdating = false;
    std::vector<int32_t> mParamIds;
    int32_t mAffinity = kNone;
    std::vector<uint8_t> mResetOnUnlink;
    IPresetManager* mPresetManager;
    int32_t mMode;
    bool mLinked = true;
    bool mIgnoreCondition = false;
    bool mIgnoreNow = false;
    int32_t mIgnoreIdx = 0;
    boost::signals2::signal<void(int)> mIsLinkedAlready;
};

class ViewLinkedControlled : public ViewLinked
{
public:
    // Made by ViewLinked::CreateVL over the linked parameters and the control
    // parameter; the control id is set and taken out of the linked list
    // afterwards.
    ViewLinkedControlled(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                         const std::vector<int32_t>& boundIds, SynchronousMode mode, IPresetManager* presetManager,
                         IUndoSystem* undoSystem);

    void UpdateViewFromModel(int paramId) override;
    int32_t GetControlParamId() const { return mControlParamId; }

private:
    friend class ViewLinked;
    int32_t mControlParamId = 0;
    IUndoSystem* mUndoSystem;
};

}  // namespace Korvane::JuceKorvaneLib
