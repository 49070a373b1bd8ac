#include "staff/Records.h"
#include <cstddef>

#include "staff/Facets.h"

// The records are shared by several tasks: their sizes are part of what
// the tasks rely on (fixed-size, passed by pointer).
static_assert(sizeof(keytrig_data_t) == 6, "keytrig_data_t layout");
static_assert(sizeof(note_extra_t) == 3, "note_extra_t layout");
static_assert(sizeof(aft_data_t) == 4, "aft_data_t layout");
static_assert(offsetof(note_trig_t, extraNotes) == 4, "note_trig_t layout");
static_assert(offsetof(note_trig_t, ignore) == 52, "note_trig_t layout");
static_assert(offsetof(note_trig_t, extraCount) == 53, "note_trig_t layout");
static_assert(offsetof(note_trig_t, aux) == 54, "note_trig_t layout");
static_assert(offsetof(note_trig_t, pressureKey) == 56, "note_trig_t layout");
