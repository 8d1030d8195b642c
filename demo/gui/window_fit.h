#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QSizeF>

class QAbstractScrollArea;
class QWidget;

// Sizing of windows to what they show, within the screen they open on.

// The part of the window's screen (its parent's, else the primary one) a
// window may take: the available geometry less room for a window frame
// (none on the offscreen and minimal platforms, which draw no frames).
QRect usable_screen_area (const QWidget *window);

// The size a scroll area needs to show all of its content without scroll
// bars: every row and column of a table view (with its headers), every
// row of a list view, the whole document of a text edit (its longest line
// when lines do not wrap). Frames included.
QSize content_size (const QAbstractScrollArea *area);

// Gives a top-level window the size its layout asks for when each of the
// given areas shows all of its content, each area bounded by `area_share`
// (fractions of the usable screen area's width and height), and the whole
// bounded by the usable screen area; then keeps the window on the screen.
// The areas keep no minimum size, so the user can make the window smaller
// again; with content_height an area whose whole content fits keeps
// exactly that height (the other areas get the rest of the room).
enum class area_growth_t
{
  free,
  content_height,
};
void fit_window_to_content (QWidget *window, const QList<QAbstractScrollArea *> &areas = {},
                            QSizeF area_share = {1.0, 1.0}, area_growth_t growth = area_growth_t::free);

// Shrinks a window that is larger than the usable screen area to fit it
// (a smaller one keeps its size) and moves it inside.
void keep_window_on_screen (QWidget *window);
