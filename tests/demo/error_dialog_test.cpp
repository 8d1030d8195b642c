// The error dialog's output sections and the tail reader under them: empty,
// missing, HTML-looking and huge files, all shown as plain text.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextEdit>

#include "core/output_tail.h"
#include "gui/error_dialog.h"
#include "screenshot.h"

namespace
{
// Writes the bytes to a file in the temporary folder and returns its path. A failed open or short
// write only records a non-fatal failure, so the case table below can still be built in one
// initializer.
QString write_file (const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
  const QString path = dir.filePath (name);
  QFile file (path);
  if (!file.open (QIODevice::WriteOnly) || file.write (bytes) != bytes.size ())
    ADD_FAILURE () << "cannot write " << path.toStdString ();
  return path;
}
} // namespace

TEST (error_dialog, sections_by_file)
{
  QTemporaryDir dir;
  ASSERT_TRUE (dir.isValid ());
  const QByteArray html = "<b>not bold</b> &amp; <a href='x'>link</a>\n";
  QByteArray huge;
  // Appends numbered lines until the buffer reaches 1 MiB; each line ends in two-byte UTF-8
  // sequences, so a cut made by byte count can land inside one.
  for (int i = 0; huge.size () < 1024 * 1024; ++i)
    huge += "line " + QByteArray::number (i) + " \xc3\xa9t\xc3\xa9\n"; // two-byte characters to cut
  struct case_t
  {
    const char *name;
    QString path;
    bool visible;
    QString starts, ends;
  };
  // An empty file hides both sections, and a missing file or an empty path shows the open failure
  // line; the huge file must start with the omission line and end with its last 40 bytes.
  const case_t cases[] = {
    {"empty", write_file (dir, "empty.log", ""), false, "", ""},
    {"missing", dir.filePath ("missing.log"), true, "Cannot open file " + dir.filePath ("missing.log") + "\n", ""},
    {"no name", "", true, "Cannot open file \n", ""},
    {"html", write_file (dir, "html.log", html), true, QString::fromUtf8 (html), ""},
    {"huge", write_file (dir, "huge.log", huge), true, QString (earlier_output_omitted) + "\n",
     QString::fromUtf8 (huge.right (40))},
  };
  for (const case_t &c : cases)
    {
      SCOPED_TRACE (c.name);
      // The same path is given for standard output and standard error, so both sections are
      // checked against one case.
      error_dialog_t dialog ("<i>boom</i>", c.path, c.path);
      EXPECT_EQ (dialog.windowTitle (), "Error");
      EXPECT_EQ (dialog.error_label->text (), "Error: <i>boom</i>");
      EXPECT_EQ (dialog.error_label->textFormat (), Qt::PlainText);
      for (auto [caption, text] : {std::pair (dialog.std_out_caption, dialog.std_out_text),
                                   std::pair (dialog.std_err_caption, dialog.std_err_text)})
        {
          EXPECT_EQ (caption->isVisibleTo (&dialog), c.visible);
          EXPECT_EQ (text->isVisibleTo (&dialog), c.visible);
          const QString shown = text->toPlainText ();
          // An empty expected start means no check, since every text starts with itself.
          EXPECT_TRUE (shown.startsWith (c.starts.isEmpty () ? shown : c.starts)) << shown.left (80).toStdString ();
          EXPECT_TRUE (shown.endsWith (c.ends)) << shown.right (80).toStdString ();
          EXPECT_LE (shown.toUtf8 ().size (), output_tail_bytes + 64);
          // A cut that left half of a two-byte sequence would decode to the replacement character.
          EXPECT_FALSE (shown.contains (QChar::ReplacementCharacter));
        }
      if (c.name == std::string ("html"))
        {
          // Shown as plain text, the tags come back escaped in the HTML export; the literal tag
          // appears only if the file was parsed as markup.
          EXPECT_FALSE (dialog.std_out_text->toHtml ().contains ("<b>not bold</b>")); // escaped, not read
        }
    }
}

TEST (error_dialog, screenshot)
{
  QTemporaryDir dir;
  ASSERT_TRUE (dir.isValid ());
  const QString out = write_file (dir, "job.log", "Opening model\nStep 1 of 10\n<html> stays text\n");
  const QString err = write_file (dir, "job.err", "fatal: the tank ran dry\n");
  error_dialog_t dialog ("Connection lost", out, err);
  const QString path = save_screenshot (dialog, "error_dialog");
  ASSERT_FALSE (path.isEmpty ());
  EXPECT_FALSE (is_blank (QImage (path)));
}

TEST (output_tail, bounded_reads)
{
  QTemporaryDir dir;
  ASSERT_TRUE (dir.isValid ());
  const QString path = write_file (dir, "f", QByteArray (1000, 'a') + "tail");
  const output_tail_t whole = read_output_tail (path, 2000);
  EXPECT_TRUE (whole.opened);
  EXPECT_FALSE (whole.omitted);
  EXPECT_EQ (whole.text.size (), 1004);
  // With a limit of 10 bytes, the tail is the last ten bytes, six 'a's and "tail", after the
  // omission line.
  const output_tail_t cut = read_output_tail (path, 10);
  EXPECT_TRUE (cut.omitted);
  EXPECT_EQ (cut.text, QString (earlier_output_omitted) + "\naaaaaatail");
  // The one-argument call uses the default limit; a missing file reports opened as false.
  EXPECT_FALSE (read_output_tail (dir.filePath ("nothing")).opened);
}
