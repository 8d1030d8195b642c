#pragma once

class QPixmap;

// Registers the program's compiled-in images (":/logo_400x140a.png",
// ":/run.png", each with an "@2x" twice the size for high-DPI screens). The
// resources live in a static library, so the program and the tests call
// this once before the first widget that shows them; calling it again does
// nothing harmful. GUI thread.
void init_demo_resources ();

// Turns on Qt's high-DPI scaling (windows scaled by the screen's DPI, not
// rounded: 144 dpi is 1.5; QT_SCALE_FACTOR scales further) and high-DPI
// pixmaps (icons drawn from the "@2x" images). Call before the application
// object is made.
void enable_high_dpi_scaling ();

// The logo as a pixmap for the screens at hand: 400 x 140 in device-
// independent pixels, drawn at the device's resolution. GUI thread.
QPixmap logo_pixmap ();
