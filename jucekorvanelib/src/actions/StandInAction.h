#pragma once
// The builder's stand-in action, under the name the actions use for it.
#include "DeclarativeUI/StandInAction.h"
