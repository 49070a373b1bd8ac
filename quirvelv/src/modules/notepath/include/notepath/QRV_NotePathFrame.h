// The note path under the names the engine frame uses.
#pragma once

#include "notepath/QRV_NotePath.h"

namespace Korvane::Quirvel {

using ::QRV_NotePath;
using ::aft_data_t;
using ::note_trig_t;
using SynthModel = ::QRV_NotePath::SynthModel;
using CtrlModel = ::QRV_NotePath::CtrlModel;
using param_msg_t = ::QRV_NotePath::Param;

}  // namespace Korvane::Quirvel
