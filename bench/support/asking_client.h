#pragma once

// What another program asks a stand-in job while a benchmark measures it:
// nothing, its state 500 times a second (the questions of 1,000 programs'
// open waits, bench_open_waits), or a table of 5 parameters of every well
// twice a second (80 KB each way on 2,000 wells), through its own manager
// and object of the job, on a thread of its own. Header only; throws
// std::runtime_error from its thread (the program ends) when a question
// fails.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Orvapi.h"
#include "bench/support/api_check.h"
#include "bench/support/stand_in_job.h"

namespace bench_support
{

enum class questions_t
{
  none,
  state,
  table,
};

// "none", "state" or "table"; throws for any other name.
inline questions_t questions_named (const std::string &name)
{
  if (name == "none")
    return questions_t::none;
  if (name == "state")
    return questions_t::state;
  if (name == "table")
    return questions_t::table;
  throw std::runtime_error ("questions are none, state or table, not " + name);
}

inline const char *questions_text (questions_t questions)
{
  switch (questions)
    {
    case questions_t::state:
      return "its state 500 times a second";
    case questions_t::table:
      return "a table of 5 parameters of every well twice a second";
    default:
      return "nothing";
    }
}

// Asks from construction to destruction; `wells` is the model's count.
class asking_client_t
{
public:
  asking_client_t (stand_in_job_t &set_up, questions_t questions, int wells)
  {
    if (questions == questions_t::none)
      return;
    Orvapi_job_t *job = set_up.job_of (*set_up.another_manager ());
    thread = std::thread ([this, job, questions, wells] { ask (*job, questions, wells); });
  }
  asking_client_t (const asking_client_t &) = delete;
  asking_client_t &operator= (const asking_client_t &) = delete;
  ~asking_client_t ()
  {
    stopping = true;
    if (thread.joinable ())
      thread.join ();
  }

  int64_t asked () const { return questions_asked; }

private:
  void ask (Orvapi_job_t &job, questions_t questions, int wells)
  {
    const auto every = std::chrono::microseconds (questions == questions_t::state ? 2000 : 500000);
    std::vector<int> ids (size_t (wells), 0);
    for (int i = 0; i < wells; ++i)
      ids[size_t (i)] = i;
    const std::vector<Orvapi_well_parameter_t> params (5, ORVN_API_WELL_PARAMETER__BHP);
    std::vector<double> values (ids.size () * params.size ());
    auto next = std::chrono::steady_clock::now ();
    while (!stopping)
      {
        if (questions == questions_t::state)
          {
            Orvapi_job_state_t state = ORVN_STATE_INVALID;
            check (job.state (&state), "a state question");
          }
        else
          check (job.get_well_data_requester ()->get_well_params (ids.data (), wells, params.data (),
                                                                  int (params.size ()), values.data ()),
                 "a table");
        ++questions_asked;
        next = std::max (next + every, std::chrono::steady_clock::now ());
        std::this_thread::sleep_until (next);
      }
  }

  std::atomic<bool> stopping {false};
  std::atomic<int64_t> questions_asked {0};
  std::thread thread;
};

} // namespace bench_support
