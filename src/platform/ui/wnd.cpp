/*
 * Ties an MFC-style window object to a Qt widget and carries events, messages and commands between
 * them. Create builds the widget and attaches it; from then on the CWnd finds its widget through
 * m_hWnd, the widget finds its CWnd through a dynamic property, and a CWndLink child reports the
 * widget's end. AfxForwardEvent turns Qt events into messages, which run through SendMessage,
 * WindowProc and OnWndMsg to a message map entry or to DefWindowProc. DestroyWindow detaches the
 * two before it deletes the widget, and PostNcDestroy comes last because it may delete the CWnd.
 */
#include "wnd.h"
#include "qtstring_p.h"
#include "texts.h"
#include "wnd_p.h"

#include "diag.h"
#include "oleacc.h"
#include "wndaccessible_p.h"
#include "msgbox.h"
#include "stdids.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <QWidget>

#include <new>

// Lives as a child object of the widget: when Qt destroys the widget (its
// parent going away), the link's destructor tells the CWnd that its window
// is gone. The CWnd's own destruction detaches the link first.
class CWndLink : public QObject {
public:
    CWndLink(CWnd* pWnd, QWidget* w) : QObject(w), m_pWnd(pWnd), m_widget(w) {}
    ~CWndLink() override
    {
        // PostNcDestroy may delete the CWnd, so its fields are cleared first: ~CWnd then finds no
        // widget and does not delete a second time the one already being destroyed. After
        // AfxDetachWidget m_pWnd is null and nothing is reported.
        if (CWnd* pWnd = m_pWnd) {
            m_pWnd = nullptr;
            pWnd->m_pLink = nullptr;
            pWnd->m_hWnd = nullptr;
            pWnd->PostNcDestroy();
        }
    }
    CWnd* m_pWnd;
    QPointer<QWidget> m_widget;
};

namespace {
const char* const kWndProperty = "afxWnd";
RECT g_paintRect = {0, 0, 0, 0};

// A plain widget whose events go to its CWnd.
class CWndWidget : public QWidget {
public:
    explicit CWndWidget(QWidget* parent) : QWidget(parent) {}

protected:
    // A true from AfxForwardEvent ends the event here: the || then skips QWidget::event, which
    // matters after a close that has deleted this widget.
    bool event(QEvent* e) override { return AfxForwardEvent(this, e) || QWidget::event(e); }
};
} // namespace

QWidget* AfxWidgetOf(const CWnd* pWnd)
{
    return pWnd && pWnd->m_hWnd ? AfxWidgetOfHandle(pWnd->m_hWnd) : nullptr;
}

CWnd* AfxWndOf(const QWidget* w)
{
    if (!w)
        return nullptr;
    return static_cast<CWnd*>(w->property(kWndProperty).value<void*>());
}

void AfxAttachWidgetHandle(CWnd* pWnd, HWND hWnd)
{
    QWidget* w = AfxWidgetOfHandle(hWnd);
    pWnd->m_pLink = new CWndLink(pWnd, w);
    pWnd->m_hWnd = hWnd;
    // Set before the accessible interface is asked for, because the factory in wndaccessible.cpp
    // looks up the CWnd through this property.
    w->setProperty(kWndProperty, QVariant::fromValue<void*>(pWnd));
    AfxInstallAccessibleFactory();
    if (pWnd->IsActiveAccessibilityEnabled())
        AfxAttachAccessible(w);
}

void AfxAttachWidget(CWnd* pWnd, QWidget* w)
{
    ASSERT(pWnd && w && !pWnd->m_hWnd);
    AfxAttachWidgetHandle(pWnd, AfxHandleOf(w));
}

// Takes the widget away from its CWnd without telling it (the CWnd is
// going, or destroys the widget itself).
void AfxDetachWidget(CWnd* pWnd)
{
    if (CWndLink* pLink = pWnd->m_pLink) {
        // With m_pWnd null the link stays behind as a silent child of the widget; with the
        // property cleared, later events find no CWnd.
        pLink->m_pWnd = nullptr;
        if (pLink->m_widget)
            pLink->m_widget->setProperty(kWndProperty, QVariant());
    }
    pWnd->m_pLink = nullptr;
    pWnd->m_hWnd = nullptr;
}

RECT AfxCurrentPaintRect() { return g_paintRect; }

namespace {
// The virtual keys that are neither letters, digits nor function keys.
struct KeyPair {
    WORD vk;
    int nQtKey;
};
constexpr KeyPair kKeys[] = {
    {VK_BACK, Qt::Key_Backspace}, {VK_TAB, Qt::Key_Tab},     {VK_RETURN, Qt::Key_Return},
    {VK_ESCAPE, Qt::Key_Escape},  {VK_SPACE, Qt::Key_Space}, {VK_PRIOR, Qt::Key_PageUp},
    {VK_NEXT, Qt::Key_PageDown},  {VK_END, Qt::Key_End},     {VK_HOME, Qt::Key_Home},
    {VK_LEFT, Qt::Key_Left},      {VK_UP, Qt::Key_Up},       {VK_RIGHT, Qt::Key_Right},
    {VK_DOWN, Qt::Key_Down},      {VK_INSERT, Qt::Key_Insert}, {VK_DELETE, Qt::Key_Delete},
};
} // namespace

// Returns 0 for a key without a counterpart. Function keys map by offset: VK_F1 + 4 becomes
// Qt::Key_F1 + 4, which is F5.
int AfxQtKeyOfVirtualKey(WORD vk)
{
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        return vk; // Qt's letter and digit keys are their ASCII codes
    if (vk >= VK_F1 && vk <= VK_F1 + 23)
        return Qt::Key_F1 + (vk - VK_F1);
    for (const KeyPair& pair : kKeys)
        if (pair.vk == vk)
            return pair.nQtKey;
    return 0;
}

WORD AfxVirtualKeyOfQtKey(int nQtKey)
{
    if ((nQtKey >= 'A' && nQtKey <= 'Z') || (nQtKey >= '0' && nQtKey <= '9'))
        return static_cast<WORD>(nQtKey);
    if (nQtKey >= Qt::Key_F1 && nQtKey <= Qt::Key_F24)
        return static_cast<WORD>(VK_F1 + (nQtKey - Qt::Key_F1));
    // The keypad's Enter has its own Qt code but shares VK_RETURN, so converting back gives
    // Qt::Key_Return.
    if (nQtKey == Qt::Key_Enter)
        return VK_RETURN;
    for (const KeyPair& pair : kKeys)
        if (pair.nQtKey == nQtKey)
            return pair.vk;
    return 0;
}

namespace {
void SendContextMenu(CWnd* pWnd, QPoint pt)
{
    // Packs y into the high word and x into the low one. The casts through WORD cut a negative
    // coordinate to 16 bits, so x cannot spill into y: (-1, -1) gives 0xFFFF in both.
    const auto nPoint = (static_cast<UINT>(static_cast<WORD>(pt.y())) << 16) | static_cast<WORD>(pt.x());
    pWnd->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(pWnd), static_cast<LPARAM>(nPoint));
}
} // namespace

// True means the event is used up and the widget's own handling must not run; false lets the
// widget go on with it, as for a widget without a CWnd.
bool AfxForwardEvent(QWidget* w, QEvent* e)
{
    CWnd* pWnd = AfxWndOf(w);
    if (!pWnd)
        return false;
    switch (e->type()) {
    case QEvent::Resize: {
        const QSize size = static_cast<QResizeEvent*>(e)->size();
        // Height goes in the high word and width in the low: 800 by 600 gives 0x02580320.
        pWnd->SendMessage(WM_SIZE, 0,
                          static_cast<LPARAM>((static_cast<UINT>(size.height()) << 16) |
                                              (static_cast<UINT>(size.width()) & 0xFFFF)));
        return false; // the widget still lays itself out
    }
    case QEvent::Close:
        // The window decides: OnClose destroys it (or does not).
        e->ignore();
        // The event is ignored beforehand, as Qt hides a widget whose close event is accepted. The
        // handler may delete both w and pWnd, so neither is used after this call.
        pWnd->SendMessage(WM_CLOSE);
        return true;
    case QEvent::FocusIn:
        AfxAccessibleFocusIn(w);
        return false;
    case QEvent::ContextMenu: {
        // The right button gives the point; the Menu key the point (-1, -1),
        // for the window to choose where its menu shows.
        if (!pWnd->FindMessageEntry(WM_CONTEXTMENU, 0, 0))
            return false;
        auto* pEvent = static_cast<QContextMenuEvent*>(e);
        const bool bKey = pEvent->reason() == QContextMenuEvent::Keyboard;
        SendContextMenu(pWnd, bKey ? QPoint(-1, -1) : pEvent->globalPos());
        pEvent->accept();
        return true;
    }
    case QEvent::KeyPress: {
        // Shift+F10 asks for the context menu as the Menu key does.
        auto* pEvent = static_cast<QKeyEvent*>(e);
        // Shift must be the sole modifier apart from the keypad flag, so Ctrl+Shift+F10 is left to
        // the widget.
        if (pEvent->key() != Qt::Key_F10 || (pEvent->modifiers() & ~Qt::KeypadModifier) != Qt::ShiftModifier ||
            !pWnd->FindMessageEntry(WM_CONTEXTMENU, 0, 0))
            return false;
        SendContextMenu(pWnd, QPoint(-1, -1));
        pEvent->accept();
        return true;
    }
    case QEvent::Paint: {
        // Kept and put back so that a paint nested in the handler, such as a child's repaint,
        // leaves the outer rectangle in place.
        const RECT saved = g_paintRect;
        const QRect r = static_cast<QPaintEvent*>(e)->rect();
        // QRect's right() and bottom() are the last pixels inside, while a RECT ends one past
        // them: x 10 with width 50 has right() 59 and becomes 60.
        g_paintRect = {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
        pWnd->SendMessage(WM_PAINT);
        g_paintRect = saved;
        return true;
    }
    default:
        return false;
    }
}

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::~CWnd()
{
    // Detaching first keeps the link from calling PostNcDestroy on an object that is already in
    // its destructor.
    if (QWidget* w = AfxWidgetOf(this)) {
        AfxDetachWidget(this);
        delete w;
    }
}

// Create calls this before a widget exists: FALSE stops the creation, and changes made to cs here
// reach the geometry, the title and the visibility.
BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    (void)cs;
    return TRUE;
}

HWND CWnd::CreateHandle(CREATESTRUCT& cs, CWnd* pParentWnd)
{
    auto* w = new CWndWidget(AfxWidgetOf(pParentWnd));
    // An empty size leaves Qt's own geometry, position included. CW_USEDEFAULT becomes 0 for
    // either coordinate.
    if (cs.cx > 0 && cs.cy > 0)
        w->setGeometry(cs.x == CW_USEDEFAULT ? 0 : cs.x, cs.y == CW_USEDEFAULT ? 0 : cs.y, cs.cx, cs.cy);
    return AfxHandleOf(w);
}

// Returns FALSE when PreCreateWindow refuses, no handle comes back or WM_CREATE yields -1. The
// parent and m_nID are taken from the arguments, not from cs.
BOOL CWnd::Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, CCreateContext* pContext)
{
    ASSERT(!m_hWnd);
    CREATESTRUCT cs;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = static_cast<LONG>(dwStyle);
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = rect.right - rect.left;
    cs.cy = rect.bottom - rect.top;
    cs.hwndParent = pParentWnd ? pParentWnd->m_hWnd : nullptr;
    cs.hMenu = reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID));
    cs.lpCreateParams = pContext;
    if (!PreCreateWindow(cs))
        return FALSE;
    HWND hWnd = CreateHandle(cs, pParentWnd);
    if (!hWnd)
        return FALSE;
    // Attached before the title and WM_CREATE, since SetWindowText and a handler that makes child
    // windows both reach the widget through m_hWnd.
    AfxAttachWidgetHandle(this, hWnd);
    m_nID = nID;
    if (cs.lpszName)
        SetWindowText(cs.lpszName);
    if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        // This may delete the CWnd through PostNcDestroy, so no member is read afterwards.
        DestroyWindow();
        return FALSE;
    }
    // Shown last, so that what the WM_CREATE handler built is there at the first show. cs.style
    // counts, not dwStyle, so a style changed on the way takes effect.
    if (cs.style & static_cast<LONG>(WS_VISIBLE))
        ShowWindow(SW_SHOW);
    return TRUE;
}

namespace {
// A handler of WM_DESTROY may take down windows of the tree itself, so the
// walk holds guarded pointers and skips what is gone.
void SendDestroyToTree(QWidget* w)
{
    QPointer<QWidget> guard(w);
    if (CWnd* pWnd = AfxWndOf(w))
        pWnd->SendMessage(WM_DESTROY);
    if (!guard)
        return;
    // A copy, because handlers may change w->children() during the walk. Widgets without a CWnd
    // are entered too, so windows below a plain container are told as well.
    QList<QPointer<QWidget>> children;
    for (QObject* child : w->children())
        if (child->isWidgetType())
            children.append(static_cast<QWidget*>(child));
    for (const QPointer<QWidget>& child : children)
        if (child)
            SendDestroyToTree(child);
}
} // namespace

BOOL CWnd::DestroyWindow()
{
    QWidget* w = AfxWidgetOf(this);
    if (!w)
        return FALSE;
    QPointer<QWidget> guard(w);
    SendDestroyToTree(w);
    // guard is tested first: if a handler destroyed the window, PostNcDestroy may have deleted
    // this CWnd, and reading m_hWnd would then touch freed memory.
    if (!guard || AfxWidgetOf(this) != w)
        return TRUE; // destroyed meanwhile by one of the handlers
    // Child windows learn of their end through their links; this one is
    // told here, after its widget is gone.
    AfxDetachWidget(this);
    delete w;
    PostNcDestroy();
    return TRUE;
}

// Reached from DestroyWindow and from the link's destructor. A self-deleting window sets the flag
// behind m_pbGone before it goes, so code further up the stack can learn of it without reading the
// object. Other windows keep their CWnd, now without a handle.
void CWnd::PostNcDestroy()
{
    if (m_bAutoDelete) {
        if (m_pbGone)
            *m_pbGone = true;
        delete this;
    }
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT lResult = 0;
    if (!OnWndMsg(message, wParam, lParam, &lResult))
        lResult = DefWindowProc(message, wParam, lParam);
    return lResult;
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    QWidget* w = AfxWidgetOf(this);
    if (!w)
        return FALSE;
    QPointer<QWidget> guard(w);
    // With w as the timer's context the message is dropped if the widget dies first. The CWnd is
    // looked up when the timer fires, and pointers in wParam or lParam must still be valid then.
    QTimer::singleShot(0, w, [guard, message, wParam, lParam] {
        if (guard)
            if (CWnd* pWnd = AfxWndOf(guard))
                pWnd->SendMessage(message, wParam, lParam);
    });
    return TRUE;
}

// Every message from the window system and every command passes here. A
// handler that runs out of memory ends its own message, not the program: the
// user is told once and the window goes on; a window whose creation ran out
// of memory is not created.
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        return WindowProc(message, wParam, lParam);
    } catch (const std::bad_alloc&) {
        try {
            AfxMessageBox(AfxNoMemoryText(), MB_OK | MB_ICONSTOP);
        } catch (const std::bad_alloc&) {
            // Not even the message fits; the window still goes on.
        }
        return message == WM_CREATE ? -1 : 0;
    }
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // Commands go by their ID through OnCommand, not by the message number. A handled one gives 1;
    // an unhandled one leaves *pResult alone and falls to DefWindowProc.
    if (message == WM_COMMAND) {
        if (OnCommand(wParam, lParam)) {
            *pResult = 1;
            return TRUE;
        }
        return FALSE;
    }
    const AFX_MSGMAP_ENTRY* pEntry = FindMessageEntry(message, 0, 0);
    if (!pEntry)
        return FALSE;
    AFX_MSGCALL call;
    call.wParam = wParam;
    call.lParam = lParam;
    DispatchEntry(*pEntry, call);
    *pResult = call.lResult;
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    const UINT nID = LOWORD(wParam);
    return OnCmdMsg(nID, CN_COMMAND, nullptr, nullptr);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    (void)lParam;
    switch (message) {
    case WM_CREATE:
        return 0;
    case WM_CLOSE:
        DestroyWindow();
        return 0;
    default:
        return 0;
    }
}

int CWnd::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    (void)lpCreateStruct;
    return 0;
}

void CWnd::OnDestroy() {}

void CWnd::OnClose() { DestroyWindow(); }

// Returns whether the window was visible before, which is false for a child of a hidden parent.
// Commands other than SW_HIDE come down to show().
BOOL CWnd::ShowWindow(int nCmdShow)
{
    QWidget* w = AfxWidgetOf(this);
    if (!w)
        return FALSE;
    const BOOL bWasVisible = w->isVisible();
    if (nCmdShow == SW_HIDE)
        w->hide();
    else
        w->show();
    return bWasVisible;
}

namespace {
// What paints a window: a scroll area's viewport, or the widget itself.
QWidget* PaintedWidget(QWidget* w)
{
    if (auto* pArea = qobject_cast<QAbstractScrollArea*>(w))
        return pArea->viewport();
    return w;
}
} // namespace

// repaint() paints before it returns, unlike update() in Invalidate, which queues a paint and lets
// several merge.
void CWnd::UpdateWindow()
{
    if (QWidget* w = AfxWidgetOf(this))
        PaintedWidget(w)->repaint();
}

void CWnd::Invalidate(BOOL bErase)
{
    (void)bErase;
    if (QWidget* w = AfxWidgetOf(this))
        PaintedWidget(w)->update();
}

// The client area is what the window paints: a scroll area's viewport,
// without its bars.
void CWnd::GetClientRect(LPRECT lpRect) const
{
    const QWidget* w = AfxWidgetOf(this);
    if (w)
        w = PaintedWidget(const_cast<QWidget*>(w));
    *lpRect = {0, 0, w ? w->width() : 0, w ? w->height() : 0};
}

// A control's text is what it shows (a field's text, a label's, a
// button's); a window's is its title.
void CWnd::SetWindowText(LPCWSTR lpszString)
{
    QWidget* w = AfxWidgetOf(this);
    if (!w)
        return;
    const QString str = AfxToQString(lpszString);
    // The order of the tests decides: an editable combo box takes free text, a fixed one selects
    // the matching item. If there is none, findText returns -1 and the selection is cleared.
    if (auto* pEdit = qobject_cast<QLineEdit*>(w))
        pEdit->setText(str);
    else if (auto* pCombo = qobject_cast<QComboBox*>(w); pCombo && pCombo->isEditable())
        pCombo->setEditText(str);
    else if (pCombo)
        pCombo->setCurrentIndex(pCombo->findText(str));
    else if (auto* pLabel = qobject_cast<QLabel*>(w))
        pLabel->setText(str);
    else if (auto* pButton = qobject_cast<QAbstractButton*>(w))
        pButton->setText(str);
    else
        w->setWindowTitle(str);
}

void CWnd::GetWindowText(CString& rString) const
{
    const QWidget* w = AfxWidgetOf(this);
    QString str;
    if (!w)
        str = QString();
    else if (auto* pEdit = qobject_cast<const QLineEdit*>(w))
        str = pEdit->text();
    else if (auto* pCombo = qobject_cast<const QComboBox*>(w))
        str = pCombo->currentText();
    else if (auto* pLabel = qobject_cast<const QLabel*>(w))
        str = pLabel->text();
    else if (auto* pButton = qobject_cast<const QAbstractButton*>(w))
        str = pButton->text();
    else
        str = w->windowTitle();
    rString = AfxFromQString(str);
}

void AfxPumpMessages()
{
    // Handles what is pending and returns without waiting for more. Handlers run inside this call,
    // so a window the caller holds may be gone after it.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

BOOL CWnd::IsWindowVisible() const
{
    const QWidget* w = AfxWidgetOf(this);
    return w && w->isVisible();
}

BOOL CWnd::IsWindowEnabled() const
{
    const QWidget* w = AfxWidgetOf(this);
    return w && w->isEnabled();
}

void CWnd::SetFocus()
{
    if (QWidget* w = AfxWidgetOf(this))
        w->setFocus();
}

CFrameWnd* CWnd::GetParentFrame() const
{
    // Starts at the parent, so a frame does not get itself; null when no frame lies above.
    for (CWnd* p = GetParent(); p; p = p->GetParent())
        if (CFrameWnd* pFrame = p->AsFrameWnd())
            return pFrame;
    return nullptr;
}

CWnd* CWnd::GetParent() const
{
    const QWidget* w = AfxWidgetOf(this);
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (CWnd* pWnd = AfxWndOf(p))
            return pWnd;
    return nullptr;
}

CWnd* CWnd::GetDescendantWindow(int nID) const
{
    const QWidget* w = AfxWidgetOf(this);
    if (!w)
        return nullptr;
    // Searches the whole subtree, not just direct children, and leaves out this window. With
    // duplicate IDs the first one Qt lists wins.
    for (QWidget* child : w->findChildren<QWidget*>())
        if (CWnd* pWnd = AfxWndOf(child); pWnd && pWnd->GetDlgCtrlID() == nID)
            return pWnd;
    return nullptr;
}

void CWnd::ClientToScreen(LPRECT lpRect) const
{
    const QWidget* w = AfxWidgetOf(this);
    if (!w)
        return;
    // Offsets from the same widget that GetClientRect measures. With its corner at (100, 50) on
    // the screen, {0, 0, 20, 10} becomes {100, 50, 120, 60}.
    const QPoint pt = PaintedWidget(const_cast<QWidget*>(w))->mapToGlobal(QPoint(0, 0));
    lpRect->left += pt.x();
    lpRect->right += pt.x();
    lpRect->top += pt.y();
    lpRect->bottom += pt.y();
}

long CWnd::get_accChildCount() const { return 0; }

CString CWnd::get_accName(long idChild) const
{
    CString str;
    if (idChild == CHILDID_SELF)
        GetWindowText(str);
    return str;
}

CString CWnd::get_accDescription(long idChild) const
{
    (void)idChild;
    return CString();
}

long CWnd::get_accRole(long idChild) const
{
    (void)idChild;
    return ROLE_SYSTEM_CLIENT;
}

BOOL CWnd::accLocation(LPRECT lpRect, long idChild) const
{
    const QWidget* w = AfxWidgetOf(this);
    if (!w || idChild != CHILDID_SELF)
        return FALSE;
    // The whole widget in screen coordinates, a scroll area's bars included, with exclusive right
    // and bottom edges. Parts were refused above and have no location here.
    const QPoint pt = w->mapToGlobal(QPoint(0, 0));
    *lpRect = {pt.x(), pt.y(), pt.x() + w->width(), pt.y() + w->height()};
    return TRUE;
}

long CWnd::accHitTest(long xLeft, long yTop) const
{
    const long nCount = get_accChildCount();
    // Part IDs start at 1. The first part that contains the point wins where parts overlap;
    // without a hit the answer is CHILDID_SELF.
    for (long idChild = 1; idChild <= nCount; ++idChild) {
        CRect rc;
        if (accLocation(&rc, idChild) && rc.PtInRect(CPoint(xLeft, yTop)))
            return idChild;
    }
    return CHILDID_SELF;
}

long CWnd::get_accFocus() const { return CHILDID_SELF; }

BOOL CWnd::accSelect(long flagsSelect, long idChild)
{
    (void)flagsSelect;
    (void)idChild;
    return FALSE;
}

BOOL CWnd::IsAccessibilityHeard()
{
    return AfxAccessibilityHeard() ? TRUE : FALSE;
}

void CWnd::NotifyWinEvent(DWORD event, LONG idObjectType, LONG idObject)
{
    if (idObjectType == OBJID_CLIENT)
        if (QWidget* w = AfxWidgetOf(this))
            AfxNotifyAccessibleEvent(w, event, idObject);
}
