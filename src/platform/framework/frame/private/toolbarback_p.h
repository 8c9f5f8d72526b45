// Private to the platform: the background of a main window's tool bar.
#pragma once

class QPainter;
class QStyleOptionToolBar;
class QWidget;

// Paints the background of a main window's top tool bar as the Fusion style
// does, its lines filled as one-pixel rectangles. Qt's raster engine splits a
// line drawn with a translucent pen into single pixels and hands every 255 of
// them to its thread pool: the bar's two lines started that pool's threads on
// the window's first paint and made the bar cost more than the rest of the
// window. A rectangle is filled a row at a time on the painting thread, with
// the same blend, so the pixels are the same. Returns false, painting
// nothing, for another style or another kind of bar.
bool AfxPaintToolBarBackground(QPainter* pPainter, const QStyleOptionToolBar& option, const QWidget* pWidget);
