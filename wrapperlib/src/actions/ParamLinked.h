#pragma once
// Keeps a group of parameters at the same normalized value: a change of one
// member is copied to the others, mirrored (1 - value) across a "reverse"
// flag. An optional link parameter switches the linking on and off; in
// unidirectional mode only masters drive the others; while a preset loads,
// only masters propagate.
#include <cstdint>
#include <memory>
#include <vector>

#include "wrapperlib/actions/ActionReading.h"
#include "wrapperlib/actions/IParamAction.h"

namespace Korvane::WrapperLib {

class ParamLinked : public IParamAction
{
public:
    struct LinkedParam
    {
        uint32_t id = 0;
        bool reverse = false;
        bool master = false;
    };

    ParamLinked(IActionController* controller, int64_t linkParamId, std::vector<LinkedParam> members,
                bool unidirectional);

    // None for an element marked "vintrix".
    static std::unique_ptr<ParamLinked> Create(const XmlNode* node, IActionController* controller,
                                               ActionReading::SShared& context);

    bool IsLinkActive() const noexcept { return mLinkActive; }
    // Hears the link parameter, then each member, with its current value (a
    // preset load set them while the group kept quiet).
    void Refresh();
    const std::vector<LinkedParam>& GetMembers() const noexcept { return mLinkedParams; }

protected:
    const char* GetActionName() const override { return "ParamLinked"; }
    void OnParamChanged(uint32_t id, const ParamValue& value, int32_t source) override;

private:
    int64_t mLinkParamId;
    std::vector<LinkedParam> mLinkedParams;
    bool mLinkActive;
    int64_t mBusyId = -1;
    bool mUnidirectional;
};

} // namespace Korvane::WrapperLib
