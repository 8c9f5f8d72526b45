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
    // and bottom-right corners. Other keys are the scroll area's.
    void keyPressEvent(QKeyEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    CScrollView* m_pView;
};
