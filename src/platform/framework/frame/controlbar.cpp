/*
 * Ties a bar to the frame that carries it: registration stores the frame and enters the bar in its
 * list, and destruction takes the bar out again if the frame's widget still lives.
 */
#include "controlbar.h"

#include "frame.h"
#include "wnd_p.h"

#include <QPointer>
#include <QWidget>

IMPLEMENT_DYNAMIC(CControlBar, CWnd)

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
END_MESSAGE_MAP()

namespace {
AfxBarFailure g_eBarFailure = AfxBarFailure::None;
} // namespace

AfxBarFailure AfxSetBarFailureForTesting(AfxBarFailure eFailure)
{
    const AfxBarFailure eOld = g_eBarFailure;
    g_eBarFailure = eFailure;
    return eOld;
}

bool AfxBarStepFails(AfxBarFailure eStep)
{
    // None never counts as a failing step, even when it equals the current setting.
    return eStep != AfxBarFailure::None && g_eBarFailure == eStep;
}

struct CControlBar::DockSiteWatch {
    // QPointer turns null when the widget is deleted, which the raw m_pDockSite cannot do.
    QPointer<QWidget> frameWidget;
};

CControlBar::CControlBar() = default;

CControlBar::~CControlBar()
{
    // ~CFrameWnd deletes its widget before its bar list goes, so a live widget means the list can
    // still be changed.
    if (m_pDockSite && m_pDockSiteWatch && m_pDockSiteWatch->frameWidget)
        m_pDockSite->RemoveControlBar(this);
}

void CControlBar::EnableDocking(DWORD dwDockStyle)
{
    m_dwDockStyle = dwDockStyle & CBRS_ALIGN_ANY;
}

void CControlBar::DockInto(CFrameWnd* pFrame, UINT nDockBarID)
{
    (void)pFrame;
    (void)nDockBarID;
}

void CControlBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    (void)pTarget;
    (void)bDisableIfNoHndler;
}

BOOL CControlBar::IsVisible() const
{
    const QWidget* w = AfxWidgetOf(this);
    return w && !w->isHidden() ? TRUE : FALSE;
}

void CControlBar::RegisterWithFrame(CWnd* pParentWnd)
{
    CFrameWnd* pFrame = DYNAMIC_DOWNCAST(CFrameWnd, pParentWnd);
    if (!pFrame)
        return;
    m_pDockSite = pFrame;
    m_pDockSiteWatch = std::make_unique<DockSiteWatch>();
    m_pDockSiteWatch->frameWidget = AfxWidgetOf(pFrame);
    pFrame->AddControlBar(this);
}
