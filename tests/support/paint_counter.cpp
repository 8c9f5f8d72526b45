/*
 * Counts paint events before their target handles them; the base filter's false lets delivery
 * continue.
 */
#include "paint_counter.h"

#include <QEvent>

bool PaintCounter::eventFilter(QObject* pObject, QEvent* e)
{
    if (e->type() == QEvent::Paint)
        ++m_nPaints;
    return QObject::eventFilter(pObject, e);
}
