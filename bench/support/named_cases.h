#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace bench_support
{

// Runs `run` on each case of `cases` (a struct with a `name`) named `only`,
// or on every case when `only` is empty; throws when no case has that name.
template <class Case, class Run>
void run_named_cases (const std::vector<Case> &cases, const std::string &only, Run run)
{
  bool ran = false;
  for (const Case &one : cases)
    if (only.empty () || only == one.name)
      {
        run (one);
        ran = true;
      }
  if (!ran)
    throw std::runtime_error ("no case is named " + only);
}

}
