/*
 * Parses a port from an environment value. An empty value gives the fallback silently. One to five
 * decimal digits no greater than 65535 are taken as the port. Anything else gives the fallback
 * plus a message quoting an escaped, truncated copy of the value.
 */
#include "core/port_setting.h"

#include <algorithm>

namespace
{

constexpr int largest_port = 65535;
constexpr int shown_bytes = 40;

QString shown_value (const QByteArray &value)
{
  QString text = "'";
  for (int i = 0; i < value.size () && i < shown_bytes; ++i)
    {
      const auto byte = static_cast<unsigned char> (value[i]);
      // Control bytes, bytes from 0x7F up, backslash and quote are written as \xHH so the quoted
      // text stays on one line and cannot be misread; a tab shows as \x09.
      if (byte < 0x20 || byte >= 0x7F || byte == '\\' || byte == '\'')
        text += QString::asprintf ("\\x%02X", byte);
      else
        text += QChar (byte);
    }
  return text + (value.size () > shown_bytes ? "'..." : "'");
}

bool is_port (const QByteArray &value)
{
  // The five-digit limit keeps toInt within range and the digit test rejects signs and spaces. For
  // example, 65536 passes the digit test but fails the range check, while 080 is taken as 80.
  const bool digits = value.size () <= 5 && std::all_of (value.begin (), value.end (), [] (char c) {
                        return c >= '0' && c <= '9';
                      });
  return digits && value.toInt () <= largest_port;
}

} // namespace

port_setting_t port_setting_from (const char *variable, const QByteArray &value, int fallback)
{
  if (value.isEmpty ())
    return port_setting_t {fallback, {}};
  if (is_port (value))
    return port_setting_t {value.toInt (), {}};
  return port_setting_t {fallback, QString ("%1=%2 is not a port from 0 to %3; %4 is used instead")
                                     .arg (variable, shown_value (value))
                                     .arg (largest_port)
                                     .arg (fallback)};
}
