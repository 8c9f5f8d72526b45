// The bars where the program is a Wayland client: the compositor places every
// window and the keyboard's locks cannot be read, so the toolbar moves between
// the frame's edges without floating and the lock indicators are left out.
// The Wayland cases are disabled in the ordinary (offscreen) runs;
// tests/package/wayland_ctrl_i.sh runs them on Qt's wayland platform under
// weston.
#include "bars_fixture.h"

#include "wayland_p.h"
#include "wnd_p.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

class WaylandBarsTest : public BarsTest {
protected:
    void SetUp() override
    {
        BarsTest::SetUp();
        if (HasFatalFailure())
            return;
        m_pMain->resize(400, 300);
        m_pMain->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pMain));
    }
    QLabel* Pane(int nIndex) const
    {
        return AfxWidgetOf(&m_pFrame->m_statusBar)->findChild<QLabel*>(QStringLiteral("AfxPane%1").arg(nIndex));
    }
};

} // namespace

TEST_F(WaylandBarsTest, DISABLED_UnderWaylandTheToolBarGoesToAnyEdgeButDoesNotFloat)
{
    ASSERT_TRUE(AfxIsWaylandClient()) << QGuiApplication::platformName().toStdString();
    EXPECT_FALSE(m_pToolBar->isFloatable());
    EXPECT_TRUE(m_pToolBar->isMovable());
    EXPECT_EQ(Qt::AllToolBarAreas, m_pToolBar->allowedAreas());
    const struct {
        UINT nDockBar;
        Qt::ToolBarArea area;
    } cases[] = {{AFX_IDW_DOCKBAR_LEFT, Qt::LeftToolBarArea},
                 {AFX_IDW_DOCKBAR_BOTTOM, Qt::BottomToolBarArea},
                 {AFX_IDW_DOCKBAR_RIGHT, Qt::RightToolBarArea},
                 {AFX_IDW_DOCKBAR_TOP, Qt::TopToolBarArea}};
    for (const auto& c : cases) {
        m_pFrame->m_toolBar.DockInto(m_pFrame, c.nDockBar);
        EXPECT_EQ(c.area, m_pMain->toolBarArea(m_pToolBar)) << c.nDockBar;
        EXPECT_FALSE(m_pToolBar->isFloatable()) << c.nDockBar;
        EXPECT_FALSE(m_pToolBar->isWindow()) << c.nDockBar;
    }
}

TEST_F(WaylandBarsTest, DISABLED_UnderWaylandTheLockIndicatorsAreLeftOutAndTheMessagePaneShows)
{
    ASSERT_TRUE(AfxIsWaylandClient()) << QGuiApplication::platformName().toStdString();
    for (int nRound = 0; nRound < 2; ++nRound) {
        for (int i = 1; i < 4; ++i) {
            ASSERT_NE(nullptr, Pane(i)) << i;
            EXPECT_FALSE(Pane(i)->isVisible()) << i;
        }
        ASSERT_NE(nullptr, Pane(0));
        EXPECT_TRUE(Pane(0)->isVisible());
        EXPECT_EQ(QString::fromUtf8("준비"), Pane(0)->text());
        m_pFrame->m_statusBar.OnUpdateCmdUI(m_pFrame, TRUE); // an idle pass keeps them out
    }
}

// Elsewhere the bars stay as they were: a floatable toolbar and all four panes.
TEST_F(WaylandBarsTest, OffscreenTheToolBarMayFloatAndTheLockIndicatorsShow)
{
    if (QGuiApplication::platformName() != QStringLiteral("offscreen"))
        GTEST_SKIP() << "only meaningful on the offscreen platform";
    EXPECT_FALSE(AfxIsWaylandClient());
    EXPECT_TRUE(m_pToolBar->isFloatable());
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(nullptr, Pane(i)) << i;
        EXPECT_TRUE(Pane(i)->isVisible()) << i;
    }
}
