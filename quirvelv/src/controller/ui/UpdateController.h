#pragma once
// The firmware update controller as the editor sees it lives with the
// firmware update.
#include "fwupdate/UpdateController.h"
