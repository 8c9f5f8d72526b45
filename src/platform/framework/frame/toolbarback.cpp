/*
 * Paints the background of a horizontal tool bar docked at the top of a main window under the
 * Fusion style: a vertical gradient from slightly lightened window colour to the plain one, with
 * edge lines on top of it. In other cases it paints nothing and returns false, so the caller knows
 * the background is still to be drawn.
 */
#include "toolbarback_p.h"

#include "appstyle_p.h"

#include <QLinearGradient>
#include <QMainWindow>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionToolBar>

bool AfxPaintToolBarBackground(QPainter* pPainter, const QStyleOptionToolBar& option, const QWidget* pWidget)
{
    if (!pWidget || AfxStyleName(pWidget->style()).compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0 ||
        !qobject_cast<const QMainWindow*>(pWidget->parentWidget()) || !(option.state & QStyle::State_Horizontal) ||
        option.toolBarArea != Qt::TopToolBarArea || pPainter->testRenderHint(QPainter::Antialiasing))
        return false;
    const QRect& rect = option.rect;
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, option.palette.window().color().lighter(104));
    gradient.setColorAt(1, option.palette.window().color());
    pPainter->fillRect(rect, gradient);

    // The style's light and dark shades.
    const QColor light(255, 255, 255, 90);
    const QColor shadow(0, 0, 0, 60);
    // Filling a rectangle one pixel high draws the line without touching the painter's pen.
    const auto row = [&](int y, const QColor& colour) { pPainter->fillRect(QRect(rect.left(), y, rect.width(), 1), colour); };
    if (option.positionOfLine == QStyleOptionToolBar::End || option.positionOfLine == QStyleOptionToolBar::OnlyOne) {
        // The last line of bars ends in a double line above the client.
        row(rect.bottom(), light);
        row(rect.bottom() - 1, shadow);
    } else {
        row(rect.bottom(), shadow);
    }
    row(rect.top(), light);
    return true;
}
