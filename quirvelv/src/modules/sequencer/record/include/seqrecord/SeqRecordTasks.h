// All tasks of the sequencer's step path and recording.
#pragma once

#include "seqrecord/AutomTasks.h"
#include "seqrecord/RealTimeRecorder.h"
#include "seqrecord/SeqCursorTasks.h"
#include "seqrecord/SeqDataFiller.h"
#include "seqrecord/StepNotes.h"
#include "seqrecord/StepRecorder.h"
