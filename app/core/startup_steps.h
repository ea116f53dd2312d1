#pragma once

#include <QtGlobal>

// The steps of the start-up, recorded for the program's first-frame report
// (SADORIK_FIRST_FRAME, see host/first_frame.h). Off unless that variable is
// set: then a step costs one test of a flag read once.
//
// Each step is kept once, the first time it ends, as its begin and end on the
// monotonic clock (nanoseconds), in the application object's dynamic property
// "sadorikStartupSteps", where the host reads them when it reports.
namespace startup_steps {

// True when the program was asked to report its first frame.
bool enabled();

// Now on the monotonic clock, in nanoseconds (CLOCK_MONOTONIC on Linux).
qint64 now();

// Records `name` from `begin` to now, unless a step of that name is already kept.
void finish(const char* name, qint64 begin);

} // namespace startup_steps
