/*
 * Hands argv[0] and the remaining arguments to run_stand_in, whose result is the exit code.
 */
#include <string>
#include <vector>

#include "stand_in/stand_in_program.h"

int main (int argc, char **argv)
{
  std::vector<std::string> arguments (argv + 1, argv + argc);
  return run_stand_in (argc > 0 ? argv[0] : "Orvane", arguments);
}
