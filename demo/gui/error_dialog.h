#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QTextEdit;

// Modal report of a failed job call: "Error: <text>", then the end of the
// job's standard output and standard error files (read_output_tail: at most
// the last 256 KiB, with an "[earlier output omitted]" line in front of a
// longer file). Everything is plain text. A section whose file is empty is
// hidden; a file that cannot be opened shows "Cannot open file <name>".
// The dialog is sized to show the outputs' lines whole within the screen,
// and each output starts at its end. Makes no library call. GUI thread.
class error_dialog_t : public QDialog
{
  Q_OBJECT

public:
  error_dialog_t (const QString &error_text, const QString &std_out_path, const QString &std_err_path,
                  QWidget *parent = nullptr);

  // For tests: the error label and the two sections' captions and texts.
  QLabel *error_label = nullptr;
  QLabel *std_out_caption = nullptr;
  QTextEdit *std_out_text = nullptr;
  QLabel *std_err_caption = nullptr;
  QTextEdit *std_err_text = nullptr;
};
