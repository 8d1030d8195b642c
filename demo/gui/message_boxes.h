#pragma once

#include <QString>

#include "Orvapi.h"

class QWidget;

// The program's modal message boxes: one Ok button, text shown as plain text
// (texts from a peer, a file or the library are never read as rich text).
// Each returns when the user has closed the box, and holds a use of the
// window above the box meanwhile (exec_modal). GUI thread.
void show_warning_box (QWidget *parent, const QString &title, const QString &text);
void show_information_box (QWidget *parent, const QString &title, const QString &text);
// Warning titled "Error" with "Error: <description>".
void show_error_description_box (QWidget *parent, const Orvapi_error_t &error);
