// Counts the paint events a widget receives, seen through an event filter;
// the event itself goes on to the widget.
#pragma once

#include <QObject>

class PaintCounter : public QObject {
public:
    PaintCounter() = default;
    // Starts watching pWatched at once.
    explicit PaintCounter(QObject* pWatched) { pWatched->installEventFilter(this); }

    int m_nPaints = 0;

protected:
    bool eventFilter(QObject* pObject, QEvent* e) override;
};
