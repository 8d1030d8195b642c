// Sanitizer settings of the demo tests, read by the sanitizer runtimes at
// start-up (the environment's *SAN_OPTIONS still override them). Qt keeps
// its offscreen platform objects for the life of the process; the one
// suppression file names the Qt function that makes them and nothing of
// ours, and matching it needs whole malloc stacks (Qt is built without frame
// pointers), hence fast_unwind_on_malloc=0. The runtimes find these hooks
// in the dynamic symbol table, so they are visible.
extern "C" __attribute__ ((visibility ("default"))) const char *__asan_default_options ()
{
  return "detect_leaks=1:abort_on_error=0:fast_unwind_on_malloc=0";
}

extern "C" __attribute__ ((visibility ("default"))) const char *__lsan_default_options ()
{
  return "suppressions=" DEMO_TEST_LEAK_SUPPRESSIONS ":print_suppressions=0";
}

extern "C" __attribute__ ((visibility ("default"))) const char *__ubsan_default_options ()
{
  return "print_stacktrace=1";
}
