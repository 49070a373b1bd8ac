// The one unit that carries the precompiled test framework headers; every
// test program reuses its precompiled header. It has no tests of its own.
#include <gtest/gtest.h>
