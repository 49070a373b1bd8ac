#include "platform/NksMetadataPlugin.h"

namespace nks {
DEF_CLASS_IID(INKSMetadataPlugin)
} // namespace nks
