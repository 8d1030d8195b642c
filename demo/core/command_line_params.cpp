/*
 * Splits the setting at runs of white space, skipping empty pieces, and returns each piece as
 * UTF-8 bytes.
 */
#include "core/command_line_params.h"

#include <QRegularExpression>
#include <QStringList>

std::vector<QByteArray> split_additional_params (const QString &setting)
{
  static const QRegularExpression white_space ("\\s+");
  std::vector<QByteArray> params;
  for (const QString &piece : setting.split (white_space, Qt::SkipEmptyParts))
    params.push_back (piece.toUtf8 ());
  return params;
}
