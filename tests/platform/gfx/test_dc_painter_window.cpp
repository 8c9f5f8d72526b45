// The Qt painter backend inside a real window: a view is a child widget that
// Qt paints into its window's backing store at the child's offset. Texts the
// backend keeps must land where QPainter::drawText puts them there too, on
// the first paint and on later ones, not shifted by the child's position,
// and so must the opaque texts it copies from images of them.
#include "dc.h"
#include "fontmap.h"
#include "qtpainterdc_p.h"
#include "toolkitfontmap.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <string>
#include <vector>

namespace {

const std::vector<std::u16string> kTexts = {u"368", u"Mercedez-Benz", u"Renault Samsung", u"한글 값"};

// A child that paints its rows of text through the backend or through
// QPainter::drawText, as the two ways of drawing the same thing, with an
// opaque or a transparent background.
class TextRows : public QWidget {
public:
    TextRows(QWidget* pParent, bool bThroughBackend) : QWidget(pParent), m_bThroughBackend(bThroughBackend) {}
    int m_nPaints = 0;
    int m_nBkMode = OPAQUE;

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++m_nPaints;
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        if (m_bThroughBackend)
            PaintThroughBackend(painter);
        else
            PaintWithDrawText(painter);
    }

private:
    void PaintThroughBackend(QPainter& painter) const
    {
        CQtPainterBackend backend(&painter);
        CDC dc(&backend);
        CFont font;
        font.CreatePointFont(100, u"굴림체");
        CFont* pOld = dc.SelectObject(&font);
        dc.SetBkMode(m_nBkMode);
        dc.SetBkColor(RGB(255, 255, 0));
        dc.SetTextColor(RGB(0, 0, 0));
        int y = 4;
        for (const auto& s : kTexts) {
            dc.TextOut(6, y, CString(s));
            y += 17;
        }
        dc.SelectObject(pOld);
        dc.AttachBackend(nullptr);
    }

    void PaintWithDrawText(QPainter& painter) const
    {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        QFont qfont(QStringLiteral("굴림체"));
        qfont.setPixelSize(13);
        painter.setFont(qfont);
        painter.setPen(Qt::black);
        painter.setBackground(QColor(255, 255, 0));
        painter.setBackgroundMode(m_nBkMode == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
        const int nAscent = QFontMetrics(qfont, painter.device()).ascent();
        int y = 4;
        for (const auto& s : kTexts) {
            painter.drawText(QPoint(6, y + nAscent), QString::fromStdU16String(s));
            y += 17;
        }
    }

    bool m_bThroughBackend;
};

// What the window shows of a child: its part of the window's backing store,
// the pixels that reach the screen.
QImage Shown(QWidget& window, const QWidget& child)
{
    const QPixmap shot = window.screen()->grabWindow(window.winId());
    return shot.toImage().copy(child.geometry()).convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST(PainterBackendInWindow, ChildAtAnOffsetShowsItsTextsWhereDrawTextDoes)
{
    AfxInstallFontSubstitutes();
    QWidget window;
    window.resize(560, 260);
    // Placed as a view sits under a menu bar and a toolbar.
    TextRows expected(&window, false);
    expected.setGeometry(1, 49, 200, 90);
    TextRows backend(&window, true);
    backend.setGeometry(301, 49, 200, 90);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(20);
    ASSERT_GT(backend.m_nPaints, 0);

    for (int nBkMode : {OPAQUE, TRANSPARENT}) {
        expected.m_nBkMode = backend.m_nBkMode = nBkMode;
        expected.repaint();
        backend.repaint();
        QTest::qWait(20);
        const QImage reference = Shown(window, expected);
        ASSERT_FALSE(reference.isNull());
        EXPECT_EQ(Shown(window, backend), reference) << "mode " << nBkMode;
        // A later paint finds the layouts kept.
        backend.repaint();
        QTest::qWait(20);
        EXPECT_EQ(Shown(window, backend), reference) << "later paint, mode " << nBkMode;
        // Opaque texts were copied from their images, moved by the child's offset.
        if (nBkMode == OPAQUE) {
            EXPECT_GT(AfxKeptTextImageBytes(), 0);
        }
    }
}
