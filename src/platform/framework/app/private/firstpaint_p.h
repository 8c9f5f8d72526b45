// Private to the platform (and to the start-up benchmark's plain Qt program):
// with KORVALITH_FIRST_PAINT_EXIT set, a program prints the monotonic clock
// once its main window has finished its first paint, and exits at once.
// Start-up is timed that way from outside, the same for every program.
//
//   first-paint <nanoseconds of CLOCK_MONOTONIC>
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>

class CFirstPaintProbe : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* pObject, QEvent* e) override
    {
        if (!m_bSeen && e->type() == QEvent::Paint && pObject->isWidgetType() &&
            qobject_cast<QMainWindow*>(static_cast<QWidget*>(pObject)->window())) {
            m_bSeen = true;
            // The window and all its children paint in this one pass; the
            // queued call runs once it, and the flush, are over.
            QTimer::singleShot(0, [] {
                timespec ts{};
                clock_gettime(CLOCK_MONOTONIC, &ts);
                std::printf("first-paint %lld\n", static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return QObject::eventFilter(pObject, e);
    }

private:
    bool m_bSeen = false;
};

// Installs the probe on the application when the variable is set.
inline void AfxWatchFirstPaintIfAsked()
{
    if (!qEnvironmentVariableIsEmpty("KORVALITH_FIRST_PAINT_EXIT") && QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(new CFirstPaintProbe(QCoreApplication::instance()));
}
