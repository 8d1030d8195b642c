#pragma once

// Scheduling priority of the calling thread: larger means more urgent. On
// this platform it is the thread's nice value negated, so a thread that
// lowered itself to nice +2 has priority -2. Thread-safe.
int current_thread_priority ();
