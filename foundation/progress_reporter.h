#pragma once

#include "foundation/reporter.h"

// Progress sinks, the progress-reporting reporters and the do-nothing
// adapters, with the library's global instances. The globals live from first
// use to unload; the dummy ones hold no state, so any thread may use them.

class progress_reporter_interface
{
public:
  // progress: the fraction of the work done.
  virtual void on_progress (double progress) = 0;
  virtual ~progress_reporter_interface () = default;
};

// A simple_reporter that is its own progress sink.
class progress_reporter : public simple_reporter, public progress_reporter_interface
{
public:
  progress_reporter ();
};

// Accepts every message and writes nothing.
class dummy_progress_reporter : public progress_reporter
{
public:
  void on_progress (double) override {}

protected:
  void write_message (const report_message_t &) override {}
};

// Accepts nothing.
class message_reporter_dummy_adapter : public message_reporter_interface
{
public:
  void report (const report_message_t &) override {}
  bool accepts (int, int, const report_tag_set &, const char *) override { return false; }
};

class progress_reporter_dummy_adapter : public progress_reporter_interface
{
public:
  void on_progress (double) override {}
};

class file_structure_reporter_interface
{
public:
  virtual ~file_structure_reporter_interface () = default;
};

class file_structure_reporter_dummy_adapter : public file_structure_reporter_interface
{
};

// The reporter the client API and the project storage are given: counting
// off, discards everything.
dummy_progress_reporter &global_dummy_progress_reporter ();
// The progress sink of every simple_reporter.
progress_reporter_dummy_adapter &global_progress_reporter_dummy_adapter ();
message_reporter_dummy_adapter &global_message_reporter_dummy_adapter ();
file_structure_reporter_dummy_adapter &global_file_structure_reporter_dummy_adapter ();
