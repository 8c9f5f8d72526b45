/*
 * Draws a frame's status bar as a Qt status bar with one label per pane. The bar keeps each pane's
 * ID, text and on/off state in m_panes, and the widget keeps a parallel list of labels under the
 * same indexes. Create makes the widget and must succeed before SetIndicators can fill both lists.
 * From then on a change of text or state is stored in m_panes first, and ShowPane copies it to the
 * label. OnUpdateCmdUI refreshes the indicators through the frame's update handlers, falling back
 * on the keyboard for the lock keys.
 */
#include "statusbar.h"

#include "diag.h"
#include "frame.h"
#include "lockkeys_p.h"
#include "qtstring_p.h"
#include "resources.h"
#include "texts.h"
#include "wayland_p.h"
#include "wnd_p.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

#include <vector>

IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

BEGIN_MESSAGE_MAP(CStatusBar, CControlBar)
END_MESSAGE_MAP()

namespace {

// The bar's widget: one sunken label per pane. Every pane is a permanent
// widget, so that Qt's own temporary messages never cover them; pane 0 takes
// the free width.
class CStatusBarWidget : public QStatusBar {
public:
    explicit CStatusBarWidget(QWidget* pParent) : QStatusBar(pParent) {}

    // Replaces all the labels, so a pointer got from Label() earlier dangles afterwards. Deleting
    // a label also takes it out of the status bar, and the new ones are children of the bar, which
    // owns them. The caller has to give m_panes the same count.
    void SetPaneCount(int nCount)
    {
        for (QLabel* pLabel : m_labels)
            delete pLabel;
        m_labels.clear();
        for (int i = 0; i < nCount; ++i) {
            auto* pLabel = new QLabel(this);
            pLabel->setObjectName(QStringLiteral("AfxPane%1").arg(i));
            pLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            pLabel->setTextFormat(Qt::PlainText);
            pLabel->setContentsMargins(2, 0, 2, 0);
            m_labels.push_back(pLabel);
            addPermanentWidget(pLabel, i == 0 ? 1 : 0);
        }
    }
    QLabel* Label(int nIndex) const
    {
        return nIndex >= 0 && nIndex < static_cast<int>(m_labels.size()) ? m_labels[static_cast<size_t>(nIndex)]
                                                                         : nullptr;
    }

private:
    std::vector<QLabel*> m_labels;
};

// Null until Create has attached the widget, so callers test the result.
CStatusBarWidget* WidgetOf(const CStatusBar* pBar)
{
    return dynamic_cast<CStatusBarWidget*>(AfxWidgetOf(pBar));
}

// Writes *pKey only when it returns true; callers must test the result before they read the key.
bool LockOfIndicator(UINT nID, AfxLockKey* pKey)
{
    switch (nID) {
    case ID_INDICATOR_CAPS:
        *pKey = AfxLockKey::Caps;
        return true;
    case ID_INDICATOR_NUM:
        *pKey = AfxLockKey::Num;
        return true;
    case ID_INDICATOR_SCRL:
        *pKey = AfxLockKey::Scroll;
        return true;
    default:
        return false;
    }
}

// Applies an update handler's state to one indicator pane.
class CStatusCmdUI : public CCmdUI {
public:
    // The pane's index travels in m_nIndex, and both overrides use it to find the pane. Indicators
    // that share an ID are therefore still updated separately.
    CStatusCmdUI(CStatusBar* pBar, UINT nID, int nIndex) : CCmdUI(nID), m_pBar(pBar)
    {
        m_nIndex = static_cast<UINT>(nIndex);
    }
    void Enable(BOOL bOn) override
    {
        CCmdUI::Enable(bOn);
        m_pBar->EnablePane(static_cast<int>(m_nIndex), bOn);
    }
    void SetText(LPCWSTR lpszText) override
    {
        CCmdUI::SetText(lpszText);
        m_pBar->SetPaneText(static_cast<int>(m_nIndex), lpszText);
    }

private:
    CStatusBar* m_pBar;
};
} // namespace

CStatusBar::~CStatusBar() = default;

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    if (AfxBarStepFails(AfxBarFailure::StatusBarCreate) || AfxWidgetOf(this))
        return FALSE;
    QWidget* pParent = AfxWidgetOf(pParentWnd);
    if (!pParent)
        return FALSE;

    // Only the CBRS_ALL bits are kept, so visibility is taken from the dwStyle argument further
    // down.
    m_dwStyle = dwStyle & CBRS_ALL;
    auto* w = new CStatusBarWidget(pParent);
    w->setObjectName(QStringLiteral("AfxStatusBar%1").arg(nID));
    w->setContextMenuPolicy(Qt::PreventContextMenu); // as the toolbar: no menu of Qt's own
    AfxAttachWidget(this, w);
    SetDlgCtrlID(static_cast<int>(nID));
    // The main window takes ownership of the widget and discards the status bar it had before.
    // Under any other parent the widget stays an ordinary child.
    if (auto* pMain = qobject_cast<QMainWindow*>(pParent))
        pMain->setStatusBar(w);
    w->setVisible((dwStyle & WS_VISIBLE) != 0);
    RegisterWithFrame(pParentWnd);
    return TRUE;
}

// Bad arguments or a missing widget leave the present panes as they were. A count of 0 is valid,
// even with a null array, and removes every pane. An indicator without a string keeps its place
// with an empty text, and the rest are still set up, but the result is FALSE.
BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount)
{
    CStatusBarWidget* w = WidgetOf(this);
    if (!w || nIDCount < 0 || (nIDCount > 0 && !lpIDArray) || AfxBarStepFails(AfxBarFailure::StatusBarIndicators))
        return FALSE;

    BOOL bResult = TRUE;
    m_panes.assign(static_cast<size_t>(nIDCount), Pane());
    w->SetPaneCount(nIDCount);
    for (int i = 0; i < nIDCount; ++i) {
        Pane& pane = m_panes[static_cast<size_t>(i)];
        pane.nID = lpIDArray[i];
        QLabel* pLabel = w->Label(i);
        if (pane.nID == ID_SEPARATOR) {
            // Only a separator in pane 0 starts with the idle message; later separators start
            // blank. A missing idle message does not affect the result.
            if (i == 0) {
                std::u16string strIdle;
                if (AfxLoadString(AFX_IDS_IDLEMESSAGE, &strIdle))
                    pane.strText = CString(std::u16string_view(strIdle));
            }
        } else {
            std::u16string strText;
            if (!AfxLoadString(pane.nID, &strText)) {
                TRACE("CStatusBar: no string for indicator %u\n", pane.nID);
                bResult = FALSE;
            }
            pane.strText = CString(std::u16string_view(strText));
            // Wide enough for the text whether it shows or not.
            const QFontMetrics metrics(pLabel->font());
            const QMargins margins = pLabel->contentsMargins();
            // For a text 30 pixels wide and a one-pixel frame this gives 30 + 2 + 2 + 2 + 8 = 44.
            // SetPaneText does not measure again, so a longer text set later gets no more room.
            pLabel->setFixedWidth(metrics.horizontalAdvance(AfxToQString(pane.strText)) + margins.left() +
                                  margins.right() + 2 * pLabel->frameWidth() + 8);
            AfxLockKey key;
            if (LockOfIndicator(pane.nID, &key)) {
                pane.bEnabled = AfxIsLockKeyOn(key);
                // Under Wayland the locks cannot be read: no pane, rather than
                // one that reads off whatever the keyboard says.
                if (AfxIsWaylandClient())
                    pLabel->hide();
            }
        }
        ShowPane(i);
    }
    return bResult;
}

UINT CStatusBar::GetItemID(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[static_cast<size_t>(nIndex)].nID : 0;
}

// Returns the first match, so ID_SEPARATOR finds the first separator; -1 when there is none.
int CStatusBar::CommandToIndex(UINT nIDFind) const
{
    for (int i = 0; i < GetCount(); ++i) {
        if (m_panes[static_cast<size_t>(i)].nID == nIDFind)
            return i;
    }
    return -1;
}

// A null text counts as empty, and an unchanged text succeeds without touching the label. A
// disabled pane stores the new text but stays blank until it is enabled.
BOOL CStatusBar::SetPaneText(int nIndex, LPCWSTR lpszNewText, BOOL bUpdate)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return FALSE;
    Pane& pane = m_panes[static_cast<size_t>(nIndex)];
    const CString strNew(lpszNewText ? lpszNewText : u"");
    if (pane.strText == strNew)
        return TRUE;
    pane.strText = strNew;
    ShowPane(nIndex);
    if (bUpdate) {
        // setText merely schedules a paint; repaint shows the text at once, even if the caller
        // does not return to the event loop for a while.
        if (QLabel* pLabel = WidgetOf(this) ? WidgetOf(this)->Label(nIndex) : nullptr)
            pLabel->repaint();
    }
    return TRUE;
}

CString CStatusBar::GetPaneText(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[static_cast<size_t>(nIndex)].strText : CString();
}

void CStatusBar::GetPaneText(int nIndex, CString& rString) const
{
    rString = GetPaneText(nIndex);
}

CString CStatusBar::GetPaneDisplayText(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetCount() || !m_panes[static_cast<size_t>(nIndex)].bEnabled)
        return CString();
    return m_panes[static_cast<size_t>(nIndex)].strText;
}

int CStatusBar::GetPaneWidth(int nIndex) const
{
    const CStatusBarWidget* w = WidgetOf(this);
    const QLabel* pLabel = w ? w->Label(nIndex) : nullptr;
    return pLabel ? pLabel->width() : 0;
}

void CStatusBar::EnablePane(int nIndex, BOOL bEnable)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    Pane& pane = m_panes[static_cast<size_t>(nIndex)];
    // Comparing with FALSE first makes every nonzero BOOL count as on: 2 on an enabled pane is no
    // change.
    if (pane.bEnabled == (bEnable != FALSE))
        return;
    pane.bEnabled = bEnable != FALSE;
    ShowPane(nIndex);
}

// Needs m_panes and the labels to be equally long, since the label lookup is the only range check
// before m_panes is indexed.
void CStatusBar::ShowPane(int nIndex)
{
    CStatusBarWidget* w = WidgetOf(this);
    QLabel* pLabel = w ? w->Label(nIndex) : nullptr;
    if (!pLabel)
        return;
    pLabel->setText(AfxToQString(GetPaneDisplayText(nIndex)));
    // A reader hears an indicator by its name and state even while it shows
    // nothing; the message pane by what it says.
    const Pane& pane = m_panes[static_cast<size_t>(nIndex)];
    if (pane.nID == ID_SEPARATOR)
        pLabel->setAccessibleName(AfxToQString(pane.strText));
    else
        pLabel->setAccessibleName(AfxToQString(pane.strText + u" " + AfxGetText(pane.bEnabled ? AfxText::On : AfxText::Off)));
}

void CStatusBar::DockInto(CFrameWnd* pFrame, UINT nDockBarID)
{
    (void)nDockBarID;
    auto* pMain = qobject_cast<QMainWindow*>(AfxWidgetOf(pFrame));
    CStatusBarWidget* w = WidgetOf(this);
    // statusBar() creates an empty bar when the main window has none, so the comparison also holds
    // then and this widget replaces the empty one.
    if (pMain && w && pMain->statusBar() != w)
        pMain->setStatusBar(w);
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    (void)bDisableIfNoHndler; // indicators without a handler stay as they are
    for (int i = 0; i < GetCount(); ++i) {
        const UINT nID = m_panes[static_cast<size_t>(i)].nID;
        if (nID == ID_SEPARATOR)
            continue;
        CStatusCmdUI state(this, nID, i);
        // A handler has the first say, even for a lock indicator; the keyboard state is used only
        // when nothing handled the ID. Without a target the lock panes still follow the keyboard.
        const BOOL bHandled = pTarget ? state.DoUpdate(pTarget, FALSE) : FALSE;
        AfxLockKey key;
        if (!bHandled && LockOfIndicator(nID, &key))
            EnablePane(i, AfxIsLockKeyOn(key));
    }
}
