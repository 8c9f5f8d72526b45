// The tool bar's background, painted with its lines as rectangles, is the
// Fusion style's own pixel for pixel, for every place of the bar in its
// line; other bars are left to the style.
#include "toolbarback_p.h"

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionToolBar>
#include <QToolBar>
#include <gtest/gtest.h>

#include <memory>

namespace {
// Sets up a main window with one tool bar at its top, both in the Fusion style, and gives the
// tests a matching style option and a coloured canvas. One test paints the same option twice, by
// the style and by AfxPaintToolBarBackground, and compares the images; the other passes bars the
// function must refuse and checks that the canvas is untouched.
class ToolBarBackground : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pStyle.reset(QStyleFactory::create(QStringLiteral("Fusion")));
        ASSERT_TRUE(m_pStyle);
        m_window.setStyle(m_pStyle.get());
        m_pBar = new QToolBar(&m_window);
        m_pBar->setStyle(m_pStyle.get());
        m_window.addToolBar(Qt::TopToolBarArea, m_pBar);
    }
    QStyleOptionToolBar Option(QStyleOptionToolBar::ToolBarPosition line) const
    {
        QStyleOptionToolBar option;
        option.initFrom(m_pBar);
        // Set after initFrom, which fills in the widget's own rectangle and state and would
        // overwrite these values.
        option.rect = QRect(0, 0, 803, 31);
        option.state |= QStyle::State_Horizontal;
        option.toolBarArea = Qt::TopToolBarArea;
        option.positionOfLine = line;
        option.positionWithinLine = QStyleOptionToolBar::OnlyOne;
        return option;
    }
    static QImage Blank()
    {
        QImage image(803, 31, QImage::Format_ARGB32_Premultiplied);
        // A strong colour that shows through wherever a painter leaves a pixel out or blends it
        // differently.
        image.fill(QColor(10, 120, 200));
        return image;
    }

    // Declared before the window so that it is destroyed after it: setStyle does not take
    // ownership, and the window and bar use the style until they are gone.
    std::unique_ptr<QStyle> m_pStyle;
    QMainWindow m_window;
    QToolBar* m_pBar = nullptr;
};
} // namespace

TEST_F(ToolBarBackground, IsTheStylesOwnForEveryPlaceInTheLine)
{
    for (const auto line : {QStyleOptionToolBar::Beginning, QStyleOptionToolBar::Middle, QStyleOptionToolBar::End,
                            QStyleOptionToolBar::OnlyOne}) {
        SCOPED_TRACE(static_cast<int>(line));
        const QStyleOptionToolBar option = Option(line);
        QImage want = Blank();
        {
            // The inner block ends the painter before the image is compared.
            QPainter painter(&want);
            m_pStyle->drawControl(QStyle::CE_ToolBar, &option, &painter, m_pBar);
        }
        QImage got = Blank();
        {
            QPainter painter(&got);
            ASSERT_TRUE(AfxPaintToolBarBackground(&painter, option, m_pBar));
        }
        EXPECT_EQ(got, want);
    }
}

TEST_F(ToolBarBackground, OtherBarsAreLeftToTheStyle)
{
    QImage image = Blank();
    // The copy keeps the unpainted pixels, because QImage separates the two when the first is
    // painted on.
    const QImage blank = image;
    QPainter painter(&image);
    QStyleOptionToolBar left = Option(QStyleOptionToolBar::OnlyOne);
    left.toolBarArea = Qt::LeftToolBarArea;
    left.state &= ~QStyle::State_Horizontal;
    EXPECT_FALSE(AfxPaintToolBarBackground(&painter, left, m_pBar));
    QStyleOptionToolBar bottom = Option(QStyleOptionToolBar::OnlyOne);
    bottom.toolBarArea = Qt::BottomToolBarArea;
    EXPECT_FALSE(AfxPaintToolBarBackground(&painter, bottom, m_pBar));
    std::unique_ptr<QStyle> windows(QStyleFactory::create(QStringLiteral("Windows")));
    // The factory returns null for a style it does not have, and then this case is passed over.
    if (windows) {
        m_pBar->setStyle(windows.get());
        EXPECT_FALSE(AfxPaintToolBarBackground(&painter, Option(QStyleOptionToolBar::OnlyOne), m_pBar));
        // The bar outlives this local style, so it must get the fixture's style back before the
        // test ends.
        m_pBar->setStyle(m_pStyle.get());
    }
    QToolBar loose; // not in a main window
    EXPECT_FALSE(AfxPaintToolBarBackground(&painter, Option(QStyleOptionToolBar::OnlyOne), &loose));
    // Painting has to be finished before the image is compared with its blank copy.
    painter.end();
    EXPECT_EQ(image, blank);
}
