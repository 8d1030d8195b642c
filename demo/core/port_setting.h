#pragma once

#include <QByteArray>
#include <QString>

// A port from an environment setting of the demo: a whole number from 0
// to 65535 in decimal digits only. Unset or empty gives the fallback; any
// other value gives the fallback too, with a text naming the variable, the
// value read (quoted, control and non-ASCII bytes escaped, cut after 40
// bytes) and the port used instead. Pure function, any thread.
struct port_setting_t
{
  int port = 0;
  // Empty unless the value was set and not taken.
  QString problem;
};

port_setting_t port_setting_from (const char *variable, const QByteArray &value, int fallback);
