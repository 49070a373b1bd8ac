// The actions' widget interfaces are the widget libraries' own classes
// (see SelectorWidgets.h): nothing is defined here.
#include "jucekorvanelib/actions/SelectorWidgets.h"
