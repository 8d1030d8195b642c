#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// The setting of additional simulator arguments as the arguments a job is
// launched with: split at runs of white space, leading and trailing white
// space dropped, no empty argument; each one UTF-8. An empty or blank
// setting gives none. Pure function, any thread.
std::vector<QByteArray> split_additional_params (const QString &setting);
