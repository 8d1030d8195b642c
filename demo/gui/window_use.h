#pragma once

class QDialog;
class QWidget;

// A window that must outlive the code that uses it. Such code holds a use
// (window_use_t) for as long as it runs: the window's own slots, the modal
// dialogs and boxes run over it or over any of its children (exec_modal),
// and the slots of its modeless children. A close of the window asked
// while a use is held (may_close_now false) is held back, and done
// (close_now) when the last use ends. A nested event loop is where a close
// could otherwise come and delete the window, and with it the dialogs it
// owns, under code that still runs; once no use is held nothing of the
// window's is on the stack, so its deletion waits for the event loop.
// GUI thread.
class used_window_t
{
public:
  used_window_t () = default;
  virtual ~used_window_t () = default;
  used_window_t (const used_window_t &) = delete;
  used_window_t &operator= (const used_window_t &) = delete;

  bool is_in_use () const { return uses > 0; }

protected:
  // True when no use is held: the window may close now. Otherwise the close
  // is held back until the last use ends.
  bool may_close_now ();
  // Closes the window; called when the last use ends with a close held back.
  virtual void close_now () = 0;

private:
  friend class window_use_t;
  void hold () { ++uses; }
  void release ();

  int uses = 0;
  bool close_held = false;
};

// Holds a use of the nearest used window among a widget and its parents
// (none: holds nothing) for the life of the object.
class window_use_t
{
public:
  explicit window_use_t (QWidget *widget);
  ~window_use_t ();
  window_use_t (const window_use_t &) = delete;
  window_use_t &operator= (const window_use_t &) = delete;

private:
  used_window_t *window = nullptr;
};

// Runs a modal dialog or box (exec) while holding a use of the window above
// it; its result.
int exec_modal (QDialog &dialog);
