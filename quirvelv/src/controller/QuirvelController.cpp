#include "QuirvelController.h"
