#include "gui/window_fit.h"

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QListView>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTextDocument>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace
{
// Room left around a window for its frame and title bar.
constexpr int frame_allowance_width = 16;
constexpr int frame_allowance_height = 48;
constexpr int area_slack = 4;

QScreen *screen_of (const QWidget *window)
{
  if (window->parentWidget () != nullptr)
    return window->parentWidget ()->window ()->screen ();
  if (window->isVisible ())
    return window->screen ();
  return QGuiApplication::primaryScreen ();
}

QSize table_size (const QTableView *table)
{
  const QHeaderView *columns = table->horizontalHeader ();
  const QHeaderView *rows = table->verticalHeader ();
  int width = columns->length ();
  int height = rows->length ();
  if (!rows->isHidden ())
    width += rows->sizeHint ().width ();
  if (!columns->isHidden ())
    height += columns->sizeHint ().height ();
  return {width, height};
}

QSize list_size (const QListView *list)
{
  const QAbstractItemModel *model = list->model ();
  int width = 0, height = 0;
  if (model != nullptr)
    {
      width = list->sizeHintForColumn (list->modelColumn ());
      for (int row = 0; row < model->rowCount (list->rootIndex ()); ++row)
        height += list->sizeHintForRow (row) + 2 * list->spacing ();
    }
  return {width, height};
}

QSize text_size (const QTextEdit *edit)
{
  // Plain text lines in the edit's font, with the document's margins.
  const QFontMetrics metrics (edit->document ()->defaultFont ());
  const QStringList lines = edit->toPlainText ().split ('\n');
  const int margins = 2 * static_cast<int> (std::ceil (edit->document ()->documentMargin ()));
  int width = 0;
  for (const QString &line : lines)
    width = std::max (width, metrics.horizontalAdvance (line));
  if (edit->lineWrapMode () != QTextEdit::NoWrap)
    width = std::min (width, edit->viewport ()->width () - margins);
  // The edit's own layout wants a little more than the bare lines (the
  // cursor, rounding): two characters across, half a line down.
  return {width + margins + 2 * metrics.averageCharWidth (),
          static_cast<int> (lines.size ()) * metrics.lineSpacing () + margins + metrics.lineSpacing () / 2};
}
} // namespace

QRect usable_screen_area (const QWidget *window)
{
  QScreen *screen = screen_of (window);
  if (screen == nullptr)
    return QRect (0, 0, 800, 600);
  const QRect available = screen->availableGeometry ();
  // The offscreen and minimal platforms draw no window frames.
  const QString platform = QGuiApplication::platformName ();
  if (platform == "offscreen" || platform == "minimal")
    return available;
  return available.adjusted (0, 0, -frame_allowance_width, -frame_allowance_height);
}

QSize content_size (const QAbstractScrollArea *area)
{
  QSize inside;
  if (const auto *table = qobject_cast<const QTableView *> (area))
    inside = table_size (table);
  else if (const auto *list = qobject_cast<const QListView *> (area))
    inside = list_size (list);
  else if (const auto *edit = qobject_cast<const QTextEdit *> (area))
    inside = text_size (edit);
  else
    inside = area->viewport ()->sizeHint ();
  const int frame = 2 * area->frameWidth ();
  return inside + QSize (frame, frame);
}

void fit_window_to_content (QWidget *window, const QList<QAbstractScrollArea *> &areas, QSizeF area_share,
                            area_growth_t growth)
{
  const QRect usable = usable_screen_area (window);
  const QSize area_bound (static_cast<int> (usable.width () * area_share.width ()),
                          static_cast<int> (usable.height () * area_share.height ()));
  // Each area is held at its wanted size while the window's size is taken.
  QList<QSize> kept_minimum, kept_maximum, fixed;
  for (QAbstractScrollArea *area : areas)
    {
      kept_minimum.append (area->minimumSize ());
      kept_maximum.append (area->maximumSize ());
      // A dimension cut by the bound gets a scroll bar, which takes room
      // from the other one.
      const QSize content = content_size (area);
      // Headers of a shown view may come out a few pixels larger than
      // their size hints.
      QSize wanted = content + QSize (area_slack, area_slack);
      if (content.height () > area_bound.height ())
        wanted.rwidth () += area->verticalScrollBar ()->sizeHint ().width ();
      if (content.width () > area_bound.width ())
        wanted.rheight () += area->horizontalScrollBar ()->sizeHint ().height ();
      fixed.append (wanted.boundedTo (area_bound).expandedTo (area->minimumSize ()));
      area->setFixedSize (fixed.back ());
    }
  QSize wanted = window->sizeHint ().expandedTo (window->minimumSizeHint ());
  if (QLayout *layout = window->layout (); layout != nullptr)
    {
      layout->activate ();
      wanted = window->sizeHint ().expandedTo (window->minimumSizeHint ());
      // Wrapping labels take the height they need at that width.
      if (layout->hasHeightForWidth ())
        wanted.setHeight (std::max (wanted.height (), layout->totalHeightForWidth (wanted.width ())));
    }
  for (int i = 0; i < areas.size (); ++i)
    {
      areas[i]->setMinimumSize (kept_minimum[i]);
      areas[i]->setMaximumSize (kept_maximum[i]);
      const bool whole = fixed[i].height () < area_bound.height ();
      if (growth == area_growth_t::content_height && whole)
        areas[i]->setFixedHeight (fixed[i].height ());
      // Containers without a layout (splitters) of a hidden window do not
      // hear of it by themselves.
      for (QWidget *up = areas[i]; up != nullptr && up != window; up = up->parentWidget ())
        up->updateGeometry ();
    }
  if (window->layout () != nullptr)
    {
      // The window's own minimum, set from the areas' above, comes down.
      window->layout ()->invalidate ();
      window->layout ()->activate ();
    }
  window->resize (wanted.boundedTo (usable.size ()));
  keep_window_on_screen (window);
}

void keep_window_on_screen (QWidget *window)
{
  const QRect usable = usable_screen_area (window);
  if (window->width () > usable.width () || window->height () > usable.height ())
    window->resize (window->size ().boundedTo (usable.size ()));
  if (window->isWindow () && window->testAttribute (Qt::WA_Moved))
    {
      const QPoint inside (
        std::clamp (window->x (), usable.left (), std::max (usable.left (), usable.right () - window->width ())),
        std::clamp (window->y (), usable.top (), std::max (usable.top (), usable.bottom () - window->height ())));
      window->move (inside);
    }
}
