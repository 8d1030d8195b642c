// The demo's port settings (ORVAPI_DEMO_LOCAL_PORT): a value that is set
// and no port gives the fallback and a text naming it.
#include <gtest/gtest.h>

#include "core/port_setting.h"

// Only plain decimal text from 0 to 65535 is taken. An empty value gives the fallback with no
// problem text. Any other rejected value gives the fallback and a message quoting the value as it
// came, with a newline written as \x0A.
TEST (port_setting, takes_decimal_ports_only_and_names_any_other_value)
{
  const char *const variable = "ORVAPI_DEMO_LOCAL_PORT";
  // One row per value: the raw bytes, the port expected back, and the exact problem text, which is
  // empty when the value is accepted.
  const struct
  {
    QByteArray value;
    int port;
    const char *problem;
  } cases[] = {
    {"", 5557, ""},
    {"0", 0, ""},
    {"5600", 5600, ""},
    {"65535", 65535, ""},
    {"65536", 5557, "ORVAPI_DEMO_LOCAL_PORT='65536' is not a port from 0 to 65535; 5557 is used instead"},
    {"99999999999", 5557, "ORVAPI_DEMO_LOCAL_PORT='99999999999' is not a port from 0 to 65535; 5557 is used instead"},
    {"-1", 5557, "ORVAPI_DEMO_LOCAL_PORT='-1' is not a port from 0 to 65535; 5557 is used instead"},
    {"abc", 5557, "ORVAPI_DEMO_LOCAL_PORT='abc' is not a port from 0 to 65535; 5557 is used instead"},
    {"0x15", 5557, "ORVAPI_DEMO_LOCAL_PORT='0x15' is not a port from 0 to 65535; 5557 is used instead"},
    {" 5600", 5557, "ORVAPI_DEMO_LOCAL_PORT=' 5600' is not a port from 0 to 65535; 5557 is used instead"},
    {"56\n", 5557, "ORVAPI_DEMO_LOCAL_PORT='56\\x0A' is not a port from 0 to 65535; 5557 is used instead"},
  };
  for (const auto &c : cases)
    {
      // Attaches the raw value to any failure below, so the failing row can be told from the
      // output.
      SCOPED_TRACE (c.value.toStdString ());
      // 5557 is the fallback passed in, so it is both the port expected for every rejected value
      // and the number each message names.
      const port_setting_t setting = port_setting_from (variable, c.value, 5557);
      EXPECT_EQ (setting.port, c.port);
      // An accepted value must leave problem empty, so any text left there fails here.
      EXPECT_EQ (setting.problem.toStdString (), c.problem);
    }
}
