/*
 * Builds the error dialog: a word-wrapped error label, then two sections of caption and text
 * filled from the ends of the output files, then an OK button. add_section hands the widgets it
 * creates back through out-pointers, so the constructor and tests can reach them later. The window
 * is fitted to the two text edits once both hold their text. Only after that are their cursors
 * moved to the last line.
 */
#include "gui/error_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include "core/output_tail.h"
#include "gui/window_fit.h"

namespace
{
QLabel *plain_label (const QString &text, QWidget *parent)
{
  auto *label = new QLabel (parent);
  label->setTextFormat (Qt::PlainText);
  label->setText (text);
  // With the Maximum policy, a caption takes no more room than its text needs.
  label->setSizePolicy (QSizePolicy::Maximum, QSizePolicy::Maximum);
  return label;
}

void add_section (QVBoxLayout *layout, const QString &caption_text, const QString &path, QLabel **caption,
                  QTextEdit **edit, QWidget *parent)
{
  *caption = plain_label (caption_text, parent);
  layout->addWidget (*caption);
  *edit = new QTextEdit (parent);
  (*edit)->setReadOnly (true);
  (*edit)->setAcceptRichText (false);
  (*edit)->setSizePolicy (QSizePolicy::Expanding, QSizePolicy::Maximum);
  (*edit)->setLineWrapMode (QTextEdit::NoWrap);
  const output_tail_t tail = read_output_tail (path);
  bool hide = false;
  if (tail.opened)
    {
      (*edit)->setPlainText (tail.text);
      // A section is hidden only when its file opened and is empty. A file that failed to open
      // stays visible with its message.
      hide = tail.text.isEmpty ();
    }
  else
    (*edit)->setPlainText (QString ("Cannot open file %1\n").arg (path));
  layout->addWidget (*edit);
  // The widgets are created and added to the layout before any hiding, so both out-pointers are
  // always set, even for a hidden section.
  if (hide)
    {
      (*caption)->hide ();
      (*edit)->hide ();
    }
}
} // namespace

error_dialog_t::error_dialog_t (const QString &error_text, const QString &std_out_path, const QString &std_err_path,
                                QWidget *parent)
  : QDialog (parent)
{
  setWindowTitle ("Error");
  auto *layout = new QVBoxLayout (this);
  layout->setContentsMargins (3, 1, 3, 3);
  error_label = plain_label (QString ("Error: %1").arg (error_text), this);
  // A long error wraps at the dialog's width.
  error_label->setWordWrap (true);
  error_label->setSizePolicy (QSizePolicy::Preferred, QSizePolicy::Maximum);
  layout->addWidget (error_label);
  add_section (layout, "Standard Output:", std_out_path, &std_out_caption, &std_out_text, this);
  add_section (layout, "Standard Error:", std_err_path, &std_err_caption, &std_err_text, this);
  auto *buttons = new QDialogButtonBox (QDialogButtonBox::Ok, Qt::Horizontal, this);
  connect (buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget (buttons);
  // Wide enough for the outputs' lines and tall enough for their ends,
  // within the screen; each output starts at its last lines, which say
  // what went wrong.
  fit_window_to_content (this, {std_out_text, std_err_text}, {0.9, 0.35}, area_growth_t::content_height);
  // The cursor goes to the end and then to the start of that line. The last lines stay in view,
  // and the horizontal scroll comes back to column 0.
  for (QTextEdit *edit : {std_out_text, std_err_text})
    {
      edit->moveCursor (QTextCursor::End);
      edit->moveCursor (QTextCursor::StartOfLine);
    }
}
