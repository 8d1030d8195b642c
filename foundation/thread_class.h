#pragma once

#include <cstdint>
#include <string>

// The library's named thread. A derived class supplies run (); start makes
// an OS thread that
//   - names itself after `name` (for a debugger or process viewer),
//   - sets its floating-point mode (flush-to-zero and denormals-are-zero
//     always; the four fault traps unmasked when fp_exceptions is set),
//   - lowers its own priority (nice +2 above its creator, best effort),
//   - runs run () under the fatal-exception filter: a hardware fault in the
//     body is reported and ends the process,
// and keeps what run () returned as the exit code.
//
// Lifetime: a started thread must be joined before the object is destroyed;
// the destructor neither waits for the thread nor detaches it. The derived
// object must stay alive until join returns.
//
// Thread safety: start and join are called by the owning thread only, one at
// a time; run () runs on the new thread.
class thread_class
{
public:
  thread_class (const char *name, bool fp_exceptions);
  thread_class (const thread_class &) = delete;
  thread_class &operator= (const thread_class &) = delete;
  virtual ~thread_class ();

  // 0 on success; -1 when the thread was already started or the OS refuses
  // to create it.
  int32_t start ();
  // Waits without time-out for the thread to end. 0 on success; -1 when it
  // was never started, was already joined, or the wait fails. When
  // exit_code is given it receives what run () returned.
  int32_t join (int32_t *exit_code);

  bool is_started () const { return started; }
  bool is_joined () const { return joined; }
  const std::string &thread_name () const { return name; }

protected:
  // The thread body.
  virtual int32_t run () = 0;

private:
  // The OS handle (pthread_t), valid while started and not joined.
  unsigned long handle = 0;
  std::string name;
  int32_t exit_code = 0;
  bool fp_exceptions;
  bool started = false;
  bool joined = false;

  static void *entry (void *self);
};
