#pragma once

#include <cstdint>
#include <string>

class simple_reporter;

// Times a scope: when the scope took longer than the limit, its end warns
// through the reporter (not owned, must outlive the timer). Belongs to one
// thread.
class evaluation_timer
{
public:
  evaluation_timer (simple_reporter *reporter, std::string name, std::int64_t limit_us);
  evaluation_timer (const evaluation_timer &) = delete;
  evaluation_timer &operator= (const evaluation_timer &) = delete;
  ~evaluation_timer ();

private:
  simple_reporter *reporter;
  std::string name;
  // On the monotonic clock.
  std::int64_t start_us;
  std::int64_t limit_us;
};
