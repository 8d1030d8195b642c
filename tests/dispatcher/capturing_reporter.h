#pragma once

#include <string>
#include <vector>

#include "foundation/reporter.h"

// Keeps every message it is given; with accept_nothing set it declines all.
class capturing_reporter : public simple_reporter
{
public:
  bool accepts (int type, int verbosity, const report_tag_set &tags, const char *format) override
  {
    return !accept_nothing && simple_reporter::accepts (type, verbosity, tags, format);
  }

  std::vector<report_message_t> messages;
  bool accept_nothing = false;

protected:
  void write_message (const report_message_t &message) override { messages.push_back (message); }
};
