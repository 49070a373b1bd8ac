#pragma once
// The reader of an instrument's actions file: root and syntax version,
// constants (with "xmlfile" includes), the actions (with "xmlfile_actions"
// includes) and the factory that creates each action from its element name.
// A slot derives from it and answers the hooks through which it takes part.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "wrapperlib/actions/ParamActionLists.h"
#include "basictools/XmlTools.h"

namespace Korvane::WrapperLib {

class EngineCache;
class PolyLimiter;

class ActionFileParsingHelper
{
public:
    using SShared = JuceKorvaneLib::DeclarativeUI::SShared;

    virtual ~ActionFileParsingHelper() = default;

    // Reads the file into the lists (cleared first). True on success;
    // failures throw CException and keep the actions created before them.
    bool ParseActionFile(const std::string& path, SShared& context, ParamActionLists& lists);
    // The slot's reading: nothing (false, lists untouched) when the path is
    // empty or no file exists there; else ParseActionFile.
    bool ParseActionFileIfExists(const std::string& path, SShared& context, ParamActionLists& lists);
    // Reads the first "constants" child of `node`; false when an unknown
    // element stopped it.
    bool ParseActionConstants(const XmlNode* node, SShared& context, const std::string& folder);
    void ParseActionsNode(const XmlNode* node, SShared& context, const std::string& folder,
                          ParamActionLists& lists);

    // Makes the samples manager of the element that waits in the lists
    // (see ParamActionLists::pendingSamplesManager) once the controller can
    // hold it; the element no longer waits. True when the manager was made
    // (stored, hook 3 run); a failure is logged, not thrown.
    bool CreatePendingSamplesManager(SShared& context, ParamActionLists& lists);

protected:
    // Hook 1: takes the engine-cache settings (a slot without use for them destroys them).
    virtual void SetEngineCache(std::unique_ptr<EngineCache> cache) = 0;
    // Hook 2: takes the poly limiter and the slot id it read.
    virtual void SetPolyLimiter(std::unique_ptr<PolyLimiter> limiter, uint32_t slotId) = 0;
    // Hook 3: a "samplesmanager" element was read and its manager stored in
    // the lists; the slot may hand it to its controller.
    virtual void OnSamplesManagerCreated() = 0;
    // Hook 4: the instrument id of the slot, handed to the samples manager.
    virtual int32_t GetInstrumentId() = 0;
    // Hook 5: the controller every created action keeps.
    virtual IActionController* GetController() = 0;
    // Hook 6: the product's own action for an element the factory does not know.
    virtual std::unique_ptr<IParamAction> CreateSpecificAction(const XmlNode* node, SShared& context) = 0;

private:
    void CreateAction(const XmlNode* node, IActionController* controller, SShared& context,
                      const std::string& folder, ParamActionLists& lists);
    // Enters a file into the chain of files being read; throws when the
    // chain reaches it again.
    void EnterFile(const std::string& path);

    std::vector<std::string> mFileChain;
};

} // namespace Korvane::WrapperLib
