#pragma once

#include <QByteArray>
#include <QString>

#include "Orvapi.h"

// Texts cross the library boundary as UTF-8 bytes, both ways. Texts that
// come from a peer or a file are data: widgets show them as plain text.

inline QString text_of (const Orvapi_string &text)
{
  return QString::fromUtf8 (text.c_str ());
}

inline QString text_of (const char *text)
{
  return QString::fromUtf8 (text != nullptr ? text : "");
}

// The error's own text, or the library's catalogue text of its code.
inline QString description_of (const Orvapi_error_t &error)
{
  return text_of (error.description ());
}

inline QByteArray utf8_of (const QString &text)
{
  return text.toUtf8 ();
}
