#pragma once

// Scheduling priority of the calling thread: larger means more urgent. On
// this platform it is the thread's nice value negated, so a thread that
// lowered itself to nice +2 has priority -2.
//
// current_thread_priority asks the system once per thread and keeps the
// answer (waits ask for it every time they sleep); a change made through
// lower_current_thread_priority keeps it in step. A change made to the
// thread by other means (another thread's setpriority) is not seen. Each
// thread has its own value: thread-safe.
int current_thread_priority ();

// Lowers the calling thread's priority by `steps` nice steps, to nice 19 at
// most. False, with the priority as it was, when the system refuses.
bool lower_current_thread_priority (int steps);
