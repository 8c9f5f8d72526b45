/*
 * Lets screen readers see windows that draw their own parts, and the items of drop-down menus,
 * through Qt's accessibility classes. AccessibleFactory picks the interface for an object: a
 * CAccessibleWnd for a widget whose CWnd has accessibility enabled, a CAccessibleMenuItem for a
 * menu action, null to leave the object to Qt. A CAccessibleWnd makes one CAccessiblePart per part
 * ID on demand, and both ask the CWnd's hooks afresh when queried. Events travel the other way:
 * AfxNotifyAccessibleEvent checks that someone listens, finds the interface and passes the event
 * to Send.
 */
#include "wndaccessible_p.h"

#include "oleacc.h"
#include "qtstring_p.h"
#include "wnd.h"
#include "wnd_p.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// While set, it receives the events in place of the toolkit, and Listening() is true even with no
// reader running.
std::function<void(QAccessibleEvent*)> g_eventHook;

// Whether anyone hears the events: a reader through the toolkit, or a test.
bool Listening() { return g_eventHook || QAccessible::isActive(); }

// A RECT's right and bottom lie one past the edge, so the differences are the size: {10, 10, 60,
// 30} becomes 50 by 20 at (10, 10).
QRect ToQRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// The gate for window accessibility: null for a null widget, one without a CWnd, and one whose
// CWnd has accessibility off.
CWnd* AccessibleWndOf(const QWidget* w)
{
    CWnd* pWnd = AfxWndOf(w);
    return pWnd && pWnd->IsActiveAccessibilityEnabled() ? pWnd : nullptr;
}

// One part that a window draws, read through the window's hooks each time
// it is asked, so that it never tells what the window no longer shows.
class CAccessiblePart : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    CAccessiblePart(QWidget* w, long idChild) : m_widget(w), m_idChild(idChild) {}

    long ChildId() const { return m_idChild; }
    const QWidget* Widget() const { return m_widget; }

    bool isValid() const override
    {
        // A part turns invalid once the count drops below its ID, part 5 of 4 for example, and
        // valid again if the count grows back.
        const CWnd* pWnd = Wnd();
        return pWnd && m_idChild <= pWnd->get_accChildCount();
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_widget ? m_widget->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return m_widget ? QAccessible::queryAccessibleInterface(m_widget.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        const CWnd* pWnd = Wnd();
        if (!pWnd)
            return QString();
        switch (t) {
        case QAccessible::Name:
            return AfxToQString(pWnd->get_accName(m_idChild));
        case QAccessible::Description:
            return AfxToQString(pWnd->get_accDescription(m_idChild));
        default:
            return QString();
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        const CWnd* pWnd = Wnd();
        RECT r{};
        return pWnd && pWnd->accLocation(&r, m_idChild) ? ToQRect(r) : QRect();
    }
    QAccessible::Role role() const override
    {
        const CWnd* pWnd = Wnd();
        // The hook's ROLE_SYSTEM number is cast as it is, which works because Qt's standard roles
        // share these numbers.
        return pWnd ? static_cast<QAccessible::Role>(pWnd->get_accRole(m_idChild)) : QAccessible::NoRole;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        const CWnd* pWnd = Wnd();
        if (!pWnd || !isValid()) {
            s.invalid = true;
            return s;
        }
        if (!m_widget->isVisible()) {
            s.invisible = true;
            return s;
        }
        s.focusable = true;
        // Both are needed: the widget has the keyboard, and the window names this part as its
        // current one.
        if (m_widget->hasFocus() && pWnd->get_accFocus() == m_idChild)
            s.focused = true;
        // A part scrolled out of the window is there, only not on the screen.
        RECT window{};
        // Both rectangles are in screen coordinates. A window spanning y 100 to 300 and a part at
        // 320 to 340 do not meet, so the part is offscreen.
        if (pWnd->accLocation(&window, CHILDID_SELF) && !ToQRect(window).intersects(rect()))
            s.offscreen = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {setFocusAction()}; }
    void doAction(const QString& strAction) override
    {
        if (strAction == setFocusAction())
            if (CWnd* pWnd = Wnd())
                pWnd->accSelect(SELFLAG_TAKEFOCUS, m_idChild);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    CWnd* Wnd() const { return m_widget ? AccessibleWndOf(m_widget) : nullptr; }

    // Guarded, since a reader may still ask after the widget is gone; Wnd() then gives null and
    // the queries return empty answers.
    QPointer<QWidget> m_widget;
    long m_idChild;
};

// A window with active accessibility: its name, role and parts come from
// its CWnd's hooks; the rest (state, relations, the window) is the widget's.
class CAccessibleWnd : public QAccessibleWidget {
public:
    explicit CAccessibleWnd(QWidget* w) : QAccessibleWidget(w, QAccessible::Client) {}
    ~CAccessibleWnd() override
    {
        // Registering handed the parts to Qt's cache, which frees them by ID; without this they
        // would outlive their window there.
        for (QAccessible::Id id : m_parts)
            QAccessible::deleteAccessibleInterface(id);
    }

    // False as soon as the CWnd is detached, even while the widget still exists.
    bool isValid() const override { return QAccessibleWidget::isValid() && Wnd(); }
    QAccessible::Role role() const override
    {
        const CWnd* pWnd = Wnd();
        return pWnd ? static_cast<QAccessible::Role>(pWnd->get_accRole(CHILDID_SELF)) : QAccessible::Client;
    }
    QString text(QAccessible::Text t) const override
    {
        const CWnd* pWnd = Wnd();
        QString str;
        if (pWnd && t == QAccessible::Name)
            str = AfxToQString(pWnd->get_accName(CHILDID_SELF));
        else if (pWnd && t == QAccessible::Description)
            str = AfxToQString(pWnd->get_accDescription(CHILDID_SELF));
        // Empty hooks and the other kinds of text fall back to the widget's own answer.
        return str.isEmpty() ? QAccessibleWidget::text(t) : str;
    }
    int childCount() const override
    {
        const CWnd* pWnd = Wnd();
        if (!pWnd)
            return 0;
        // The first count asked for fixes the baseline that AnnounceChanges compares with; until
        // then readers know of no parts that could have changed.
        if (!m_bTold)
            Remember(Read());
        return static_cast<int>(pWnd->get_accChildCount());
    }
    QAccessibleInterface* child(int nIndex) const override
    {
        if (nIndex < 0 || nIndex >= childCount())
            return nullptr;
        // Qt counts children from 0 and parts count from 1: index 0 is part 1, and indexOfChild
        // takes the 1 off again.
        return Part(nIndex + 1);
    }
    int indexOfChild(const QAccessibleInterface* pChild) const override
    {
        // The cast gives null for an interface of another kind, and the widget test refuses a part
        // of another window.
        const auto* pPart = dynamic_cast<const CAccessiblePart*>(pChild);
        if (!pPart || pPart->Widget() != widget() || pPart->ChildId() > childCount())
            return -1;
        return static_cast<int>(pPart->ChildId() - 1);
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const CWnd* pWnd = Wnd();
        if (!pWnd)
            return nullptr;
        const long idChild = pWnd->accHitTest(x, y);
        // A hit on CHILDID_SELF, which is 0, gives null: the point belongs to the window itself.
        return idChild >= 1 && idChild <= childCount() ? Part(idChild) : nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        const CWnd* pWnd = Wnd();
        if (!pWnd || !widget()->hasFocus())
            return nullptr;
        const long idFocus = pWnd->get_accFocus();
        if (idFocus == CHILDID_SELF || idFocus > pWnd->get_accChildCount())
            return nullptr;
        return Part(idFocus);
    }

    // The interface of part idChild (1 and up), made once and kept while the window lives.
    QAccessibleInterface* Part(long idChild) const
    {
        // Fills the gaps too, so that m_parts[i] is part i + 1: asking for part 3 when one exists
        // makes 2 and 3. idChild must be 1 or more, as 0 would index before the start. Parts
        // beyond a shrunken count stay here and are merely invalid.
        while (static_cast<long>(m_parts.size()) < idChild) {
            auto* pPart = new CAccessiblePart(widget(), static_cast<long>(m_parts.size()) + 1);
            m_parts.push_back(QAccessible::registerAccessibleInterface(pPart));
        }
        return QAccessible::accessibleInterface(m_parts[static_cast<size_t>(idChild - 1)]);
    }

    // Compares the parts with what readers were last told: a part that came
    // is announced as created, one that reads otherwise by its new name or
    // description. The toolkit's own "children changed" (ObjectReorder) is
    // not sent: Qt 6.4 puts it on the accessibility bus with a signature
    // that readers drop, one signal for every part.
    void AnnounceChanges()
    {
        if (!Wnd())
            return;
        // Read before Remember sets m_bTold. The new readings are stored before anything is sent,
        // so a reader that asks back during an event meets the new state.
        const bool bTold = m_bTold;
        const std::vector<Reading> old = std::move(m_told);
        const std::vector<Reading> now = Read();
        Remember(now);
        // Without an earlier baseline nothing is sent; this call has just set one.
        if (bTold) {
            // Parts are matched by position, not identity: when A, B becomes X, A, B, parts 1 and
            // 2 report a new name and part 3 is created. A shorter list sends nothing for the
            // missing parts; their end is told through EVENT_OBJECT_DESTROY.
            const size_t nCommon = std::min(old.size(), now.size());
            for (size_t i = 0; i < nCommon; ++i) {
                if (old[i].strName != now[i].strName)
                    Send(Part(static_cast<long>(i) + 1), QAccessible::NameChanged);
                if (old[i].strDescription != now[i].strDescription)
                    Send(Part(static_cast<long>(i) + 1), QAccessible::DescriptionChanged);
            }
            for (size_t i = nCommon; i < now.size(); ++i)
                Send(Part(static_cast<long>(i) + 1), QAccessible::ObjectCreated);
        }
    }

    static void Send(QAccessibleInterface* pIface, QAccessible::Event event)
    {
        QAccessibleEvent ev(pIface, event);
        if (g_eventHook)
            g_eventHook(&ev);
        else
            QAccessible::updateAccessibility(&ev);
    }

    // Part idChild was told destroyed: from now on it is another object
    // (readers that know objects by who they are meet a new one there).
    void Renew(long idChild) const
    {
        if (idChild < 1 || idChild > static_cast<long>(m_parts.size()))
            return;
        // A reference, so the new ID replaces the old in the same slot and the order of m_parts
        // holds.
        QAccessible::Id& id = m_parts[static_cast<size_t>(idChild - 1)];
        QAccessible::deleteAccessibleInterface(id);
        id = QAccessible::registerAccessibleInterface(new CAccessiblePart(widget(), idChild));
    }

private:
    struct Reading {
        CString strName;
        CString strDescription;
    };

    CWnd* Wnd() const { return AccessibleWndOf(widget()); }
    std::vector<Reading> Read() const
    {
        std::vector<Reading> parts;
        if (const CWnd* pWnd = Wnd()) {
            const long nCount = pWnd->get_accChildCount();
            parts.reserve(static_cast<size_t>(nCount));
            for (long i = 1; i <= nCount; ++i)
                parts.push_back({pWnd->get_accName(i), pWnd->get_accDescription(i)});
        }
        return parts;
    }
    void Remember(std::vector<Reading> parts) const
    {
        m_told = std::move(parts);
        m_bTold = true;
    }

    mutable std::vector<QAccessible::Id> m_parts;
    // What readers were last told of the parts, from the first time they asked.
    mutable std::vector<Reading> m_told;
    // Sets a baseline of zero parts apart from none taken yet.
    mutable bool m_bTold = false;
};

// The text of a menu item up to its tab, without the mnemonic's '&'.
QString MenuItemName(const QString& strText)
{
    // "&Open" followed by a tab and "Ctrl+O" reads as Open, and "Save && Exit" as Save & Exit. A
    // lone '&' at the very end is kept.
    const qsizetype nTab = strText.indexOf(u'\t');
    const QString strLabel = nTab < 0 ? strText : strText.left(nTab);
    QString str;
    str.reserve(strLabel.size());
    for (qsizetype i = 0; i < strLabel.size(); ++i) {
        if (strLabel[i] == u'&' && i + 1 < strLabel.size())
            ++i; // "&&" stands for one '&'; '&x' underlines x
        str += strLabel[i];
    }
    return str;
}

// The drop-down menu that shows pAction: the one open now when it is in
// several, else the first it was added to; null for none.
QMenu* MenuOfAction(const QAction* pAction)
{
    QMenu* pFirst = nullptr;
    // Toolbars and other owners of the action are skipped. An open menu ends the search at once,
    // whatever its place in the list.
    for (QObject* pOwner : pAction->associatedObjects()) {
        auto* pMenu = qobject_cast<QMenu*>(pOwner);
        if (!pMenu)
            continue;
        if (pMenu->isVisible())
            return pMenu;
        if (!pFirst)
            pFirst = pMenu;
    }
    return pFirst;
}

// An item of a drop-down menu. Its text carries the shortcut after a tab,
// which the menu shows at the right; a reader gets the label as the name
// and the shortcut as the accelerator. It belongs to the menu that shows it.
class CAccessibleMenuItem : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit CAccessibleMenuItem(QAction* pAction) : m_action(pAction) {}

    bool isValid() const override { return Menu() != nullptr; }
    QObject* object() const override { return m_action; }
    QWindow* window() const override
    {
        QMenu* pMenu = Menu();
        return pMenu ? pMenu->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override
    {
        QMenu* pMenu = Menu();
        return pMenu ? QAccessible::queryAccessibleInterface(pMenu) : nullptr;
    }
    QAccessibleInterface* child(int nIndex) const override
    {
        return nIndex == 0 && m_action && m_action->menu() ? QAccessible::queryAccessibleInterface(m_action->menu())
                                                            : nullptr;
    }
    int childCount() const override { return m_action && m_action->menu() ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface* pChild) const override
    {
        return pChild && m_action && m_action->menu() && pChild->object() == m_action->menu() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        QAccessibleInterface* pChild = child(0);
        return pChild && pChild->rect().contains(x, y) ? pChild : nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        if (!m_action)
            return QString();
        const QString strText = m_action->text();
        switch (t) {
        case QAccessible::Name:
            return MenuItemName(strText);
        case QAccessible::Accelerator: {
            // Text after the tab wins over the action's own shortcut, because it is what the menu
            // displays. Without a tab the shortcut is written in the platform's style, and an
            // action with no shortcut gives an empty string.
            const qsizetype nTab = strText.indexOf(u'\t');
            if (nTab >= 0)
                return strText.mid(nTab + 1);
            return m_action->shortcut().toString(QKeySequence::NativeText);
        }
        default:
            return QString();
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        QMenu* pMenu = Menu();
        if (!pMenu)
            return QRect();
        // actionGeometry is relative to the menu, while readers expect screen coordinates.
        return pMenu->actionGeometry(m_action).translated(pMenu->mapToGlobal(QPoint(0, 0)));
    }
    QAccessible::Role role() const override
    {
        return m_action && m_action->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        QMenu* pMenu = Menu();
        if (!pMenu) {
            s.invalid = true;
            return s;
        }
        // m_action needs no test from here on: a null action has no menu and has returned above.
        if (!pMenu->isVisible() || !m_action->isVisible())
            s.invisible = true;
        if (pMenu->activeAction() == m_action)
            s.focused = true;
        if (m_action->isSeparator() || !m_action->isEnabled())
            s.disabled = true;
        s.checkable = m_action->isCheckable();
        s.checked = m_action->isChecked();
        s.hasPopup = m_action->menu() != nullptr;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        if (!m_action || m_action->isSeparator())
            return {};
        return {m_action->menu() ? showMenuAction() : pressAction()};
    }
    void doAction(const QString& strAction) override
    {
        QMenu* pMenu = Menu();
        if (!pMenu || !m_action->isEnabled())
            return;
        if (strAction == pressAction())
            m_action->trigger();
        else if (strAction == showMenuAction())
            pMenu->setActiveAction(m_action);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QMenu* Menu() const { return m_action ? MenuOfAction(m_action) : nullptr; }

    QPointer<QAction> m_action;
};

// Null makes Qt go on to its other factories, so widgets without an enabled CWnd keep their
// standard interface.
QAccessibleInterface* AccessibleFactory(const QString& strClass, QObject* pObject)
{
    (void)strClass;
    if (!pObject)
        return nullptr;
    if (pObject->isWidgetType()) {
        auto* w = static_cast<QWidget*>(pObject);
        return AccessibleWndOf(w) ? new CAccessibleWnd(w) : nullptr;
    }
    // The items of drop-down menus only: a menu bar's item (a menu's title,
    // which Qt may also keep in the bar's overflow menu) is the toolkit's,
    // placed on the bar and read with its Alt key.
    if (auto* pAction = qobject_cast<QAction*>(pObject)) {
        const QObjectList owners = pAction->associatedObjects();
        // One menu bar among the owners is enough to leave the action to Qt, even if a drop-down
        // menu holds it too.
        const bool bOnMenuBar = std::any_of(owners.begin(), owners.end(),
                                            [](const QObject* pOwner) { return qobject_cast<const QMenuBar*>(pOwner); });
        if (!bOnMenuBar && MenuOfAction(pAction))
            return new CAccessibleMenuItem(pAction);
    }
    return nullptr;
}

CAccessibleWnd* AccessibleOf(QWidget* w)
{
    // The cast gives null when Qt has cached an interface of its own for w, made before the CWnd
    // was attached.
    return AccessibleWndOf(w) ? dynamic_cast<CAccessibleWnd*>(QAccessible::queryAccessibleInterface(w)) : nullptr;
}

// Tells readers, once the focus has settled on w (the toolkit announces the
// widget itself after its focus-in), of the part the window is on.
void AnnounceFocusedPart(QWidget* w, long idChild)
{
    CAccessibleWnd* pIface = AccessibleOf(w);
    const CWnd* pWnd = AccessibleWndOf(w);
    // The focus may have moved or the parts changed since the focus-in, so this is tested again.
    // CHILDID_SELF needs no event, as the toolkit announces the widget.
    if (!pIface || !pWnd || !w->hasFocus() || idChild == CHILDID_SELF || idChild > pWnd->get_accChildCount())
        return;
    CAccessibleWnd::Send(pIface->Part(idChild), QAccessible::Focus);
}
} // namespace

void AfxInstallAccessibleFactory()
{
    // The static runs its initializer once, so attaching many windows installs one factory.
    static const bool bInstalled = [] {
        QAccessible::installFactory(AccessibleFactory);
        return true;
    }();
    (void)bInstalled;
}

void AfxAttachAccessible(QWidget* w)
{
    QAccessibleInterface* pIface = QAccessible::queryAccessibleInterface(w);
    // Qt caches one interface per object, so a generic one made before the CWnd was attached would
    // stay. It is deleted, and the second query goes through the factory again, which needs the
    // CWnd's property already set on w.
    if (pIface && !dynamic_cast<CAccessibleWnd*>(pIface)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(pIface));
        QAccessible::queryAccessibleInterface(w);
    }
}

void AfxSetAccessibleEventHookForTesting(std::function<void(QAccessibleEvent*)> hook)
{
    g_eventHook = std::move(hook);
}

void AfxNotifyAccessibleEvent(QWidget* w, DWORD event, LONG idChild)
{
    // Tested first, so that no interfaces are built while nobody listens.
    if (!Listening())
        return;
    CAccessibleWnd* pIface = AccessibleOf(w);
    if (!pIface)
        return;
    const CWnd* pWnd = AccessibleWndOf(w);
    QAccessibleInterface* pTarget = pIface;
    if (idChild != CHILDID_SELF) {
        // Checked against the current count, so a part's destruction must be notified while the
        // window still counts it.
        if (idChild < 0 || idChild > pWnd->get_accChildCount())
            return;
        pTarget = pIface->Part(idChild);
    }
    switch (event) {
    case EVENT_OBJECT_REORDER:
        pIface->AnnounceChanges();
        break;
    case EVENT_OBJECT_FOCUS:
        // A window may change its current part while another has the keyboard; readers are not
        // told of that.
        if (w->hasFocus())
            CAccessibleWnd::Send(pTarget, QAccessible::Focus);
        break;
    case EVENT_OBJECT_NAMECHANGE:
        CAccessibleWnd::Send(pTarget, QAccessible::NameChanged);
        break;
    case EVENT_OBJECT_LOCATIONCHANGE:
        CAccessibleWnd::Send(pTarget, QAccessible::LocationChanged);
        break;
    case EVENT_OBJECT_CREATE:
        CAccessibleWnd::Send(pTarget, QAccessible::ObjectCreated);
        break;
    case EVENT_OBJECT_DESTROY:
        // Sent before Renew, which deletes the interface that the event refers to. For the window
        // itself Renew does nothing.
        CAccessibleWnd::Send(pTarget, QAccessible::ObjectDestroyed);
        pIface->Renew(idChild);
        break;
    default:
        break;
    }
}

bool AfxAccessibilityHeard()
{
    return Listening();
}

void AfxAccessibleScrolled(QWidget* w, const QRect& rcShown)
{
    CWnd* pWnd = AccessibleWndOf(w);
    if (!pWnd || !w->hasFocus() || !Listening())
        return;
    auto rectOf = [pWnd](long idChild) {
        RECT r{};
        // A part without a location gives a null QRect, which neither lies in nor meets another,
        // so the search below passes it over.
        return pWnd->accLocation(&r, idChild) ? ToQRect(r) : QRect();
    };
    const long nCount = pWnd->get_accChildCount();
    const long idFocus = pWnd->get_accFocus();
    // A focused part that still shows, if only partly, keeps the focus.
    if (idFocus == CHILDID_SELF || idFocus > nCount || rectOf(idFocus).intersects(rcShown))
        return;
    // The first part in reading order that shows whole, else the first that shows at all.
    long idPartly = 0;
    // With y 0 to 100 shown, part 3 at -10 to 20 is noted in idPartly, but part 4 at 20 to 50
    // shows whole and takes the focus. A single part taller than the view is reached through
    // idPartly.
    for (long idChild = 1; idChild <= nCount; ++idChild) {
        const QRect rc = rectOf(idChild);
        if (rcShown.contains(rc)) {
            pWnd->accSelect(SELFLAG_TAKEFOCUS, idChild);
            return;
        }
        if (!idPartly && rc.intersects(rcShown))
            idPartly = idChild;
    }
    if (idPartly)
        pWnd->accSelect(SELFLAG_TAKEFOCUS, idPartly);
}

void AfxAccessibleFocusIn(QWidget* w)
{
    if (!AccessibleWndOf(w) || !Listening())
        return;
    QPointer<QWidget> guard(w);
    // Waits for the event loop, so that the part is announced after the widget's own focus event.
    // The current part is asked for when the timer runs, not now, as the window may still move it.
    QTimer::singleShot(0, w, [guard] {
        if (guard)
            if (const CWnd* pWnd = AccessibleWndOf(guard))
                AnnounceFocusedPart(guard, pWnd->get_accFocus());
    });
}
