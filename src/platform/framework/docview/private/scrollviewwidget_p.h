// The widget of a CScrollView: a scroll area whose viewport paints the view
// through OnPrepareDC and OnDraw with a screen context.
#pragma once

#include <QAbstractScrollArea>

class CScrollView;

class CScrollViewWidget : public QAbstractScrollArea {
public:
    CScrollViewWidget(QWidget* parent, CScrollView* pView);

    // Scroll bars from the view's sizes: shown only when the total size
    // exceeds the viewport; page and line steps from the view.
    void UpdateBars();
    QPoint ScrollPosition() const;

protected:
    bool event(QEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    // Home and End go to the top and the bottom (to the left and right edges
    // of a drawing that only scrolls sideways); with Ctrl, to the top-left
    // and bottom-right corners. Page Up and Page Down move by the window (up
    // and down, or sideways as Home and End), the arrows by the view's key
    // line. Other keys, and these with modifiers, are the scroll area's.
    void keyPressEvent(QKeyEvent* e) override;
    // With zoom keys enabled, Ctrl and the wheel zoom in and out.
    void wheelEvent(QWheelEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // Ctrl+Plus (or Ctrl+=), Ctrl+Minus and Ctrl+0 of a view with zoom keys;
    // true when the key was one.
    bool ZoomKey(QKeyEvent* e);

    CScrollView* m_pView;
    int m_nWheelZoom = 0; // wheel turns not yet a whole step
};
