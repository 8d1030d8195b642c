/*
 * Shows modal message boxes with one Ok button and plain-text content. Each runs through
 * exec_modal, so the window above it counts as used until the box is closed. The error variant
 * formats the library's error description.
 */
#include "gui/message_boxes.h"

#include <QMessageBox>

#include "core/api_text.h"
#include "gui/window_use.h"

namespace
{
void show_box (QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text)
{
  QMessageBox box (icon, title, text, QMessageBox::Ok, parent);
  box.setTextFormat (Qt::PlainText);
  exec_modal (box);
}
} // namespace

void show_warning_box (QWidget *parent, const QString &title, const QString &text)
{
  show_box (parent, QMessageBox::Warning, title, text);
}

void show_information_box (QWidget *parent, const QString &title, const QString &text)
{
  show_box (parent, QMessageBox::Information, title, text);
}

void show_error_description_box (QWidget *parent, const Orvapi_error_t &error)
{
  show_warning_box (parent, "Error", QString ("Error: %1").arg (description_of (error)));
}
