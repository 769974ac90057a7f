// A batch command run as a task of Server's loop. The task runs on a stack of its own: it
// works until its slice ([Batch] Slice milliseconds, 5 by default) is used up, then the next
// BAT_Yield of its record loops returns to the loop, which serves the ready connections and
// its timers and resumes the task where it stopped. At each switch the request fields of the
// server context (user, pool, file, sublibrary, current command ...) are the task's while it
// runs and the loop's requests' in between. One task at a time; outside a task BAT_Yield
// returns at once, so Console runs the same commands to their end.
#pragma once

#include <cstdint>
#include <functional>

/// The clock of the slices, in milliseconds.
using BatchSliceClock = int64_t (*)();
/// Replaces the slice clock (tests); null restores the monotonic clock.
void BAT_SetSliceClock(BatchSliceClock clock);

/// Makes body the task; it runs only in BAT_TaskResume. 0; -1 when a task exists already;
/// BAT_E_MEMORY when no stack could be had.
int BAT_TaskStart(std::function<void()> body);
/// Runs the task for one slice: 1 when it has more to do, 0 when it ended (and is gone).
int BAT_TaskResume();
/// Whether a task exists (started and not ended).
bool BAT_TaskActive();
/// Asks the task to stop: from now on BAT_Yield in it returns BAT_E_CANCELLED.
void BAT_TaskCancel();
/// Inside the task: whether it was asked to stop.
bool BAT_TaskCancelled();
/// Slices the task has run so far (0 outside a task).
long BAT_TaskSlices();
