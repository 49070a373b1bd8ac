#include "platform/NksPlugin.h"

namespace nks {
DEF_CLASS_IID(INKS1Plugin)
} // namespace nks
