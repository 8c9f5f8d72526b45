/*
 * Runs dialogs described by resource templates as Qt windows. DoModal and CreateModeless load the
 * template, have the builder make the window and its child widgets, with a CWnd for each control
 * in m_controls, and call OnInitDialog before they show the window. Button clicks, Escape and the
 * close box come back as WM_COMMAND messages; those for IDOK and IDCANCEL reach OnOK and OnCancel,
 * which lead to EndDialog. The dialog and its window point at each other, so the window has to
 * forget the dialog before the dialog goes.
 */
#include "dialog.h"

#include "controls.h"

#include "dialog_p.h"
#include "icoicon_p.h"
#include "diag.h"
#include "qtstring_p.h"
#include "resources.h"
#include "translations.h"
#include "appstate.h"
#include "wnd_p.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_WM_DESTROY()
    ON_COMMAND(IDOK, &CDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

QWidget* AfxGetDialogOwner(CWnd* pParentWnd)
{
    // An owner is a top-level window, so a child control given as parent stands for the window it
    // sits in. With neither a parent nor a main window the active window serves, which may be
    // null.
    if (QWidget* pParent = AfxWidgetOf(pParentWnd))
        return pParent->window();
    if (QWidget* pMain = AfxWidgetOf(AfxGetMainWnd()))
        return pMain->window();
    return QApplication::activeWindow();
}

namespace {

// A control's text without the mnemonic marks: "&&" is a literal "&".
QString WithoutPrefix(const std::u16string& s)
{
    QString out;
    for (size_t i = 0; i < s.size(); ++i) {
        // The mark is skipped and the character after it is copied unseen, so "&Save && Exit"
        // gives "Save & Exit". A lone "&" at the very end stays.
        if (s[i] == u'&' && i + 1 < s.size())
            ++i;
        out += QChar(s[i]);
    }
    return out;
}

const std::u16string kProgressClass = u"" PROGRESS_CLASS;

// The CWnd of a control, of the class its template names (controls.h).
std::unique_ptr<CWnd> MakeControlWnd(const AFX_DIALOG_ITEM& item)
{
    // This choice has to agree with the widget MakeControl creates: the methods of these classes
    // cast the widget and do nothing when it is of another kind.
    switch (item.eClass) {
    case AfxControlClass::Edit:
        return std::make_unique<CEdit>();
    case AfxControlClass::ComboBox:
        return std::make_unique<CComboBox>();
    default:
        if (item.strClass == kProgressClass)
            return std::make_unique<CProgressCtrl>();
        return std::make_unique<CWnd>();
    }
}

// The dialog's window: Escape and the close box go to the dialog's IDCANCEL
// command, which decides whether it ends. The keys a dialog does not use
// itself (Escape, Enter, Tab and the moves between controls) go to its
// OnKeyDown when it has one.
class CDialogWidget : public QDialog {
public:
    CDialogWidget(CDialog* pDialog, QWidget* pOwner) : QDialog(pOwner), m_pDialog(pDialog) {}
    // QDialog comes here for Escape and for the close box. The window stays open unless the
    // IDCANCEL handler ends the dialog; EndDialog uses done(), which does not lead back here. Once
    // the dialog is forgotten, Qt's own closing applies.
    void reject() override
    {
        if (m_pDialog)
            m_pDialog->SendMessage(WM_COMMAND, IDCANCEL, 0);
        else
            QDialog::reject();
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        const int key = e->key();
        const bool bDialogKey = key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter ||
                                key == Qt::Key_Tab || key == Qt::Key_Backtab;
        // Without a WM_KEYDOWN entry in the message map, or for a key with no virtual key code,
        // the key takes Qt's usual way below.
        if (!bDialogKey && m_pDialog && m_pDialog->FindMessageEntry(WM_KEYDOWN, 0, 0))
            if (const WORD vk = AfxVirtualKeyOfQtKey(key)) {
                // The last argument tells the handler a first press (1) from an automatic repeat
                // (2).
                m_pDialog->SendMessage(WM_KEYDOWN, vk, e->isAutoRepeat() ? 2 : 1);
                e->accept();
                return;
            }
        QDialog::keyPressEvent(e);
    }
    void ForgetDialog() { m_pDialog = nullptr; }

private:
    CDialog* m_pDialog;
};

} // namespace

// Builds the dialog's widgets from its template.
class CDialogBuilder {
public:
    static QFont FontOf(const AFX_DIALOG_TEMPLATE& dlg)
    {
        QFont font = QApplication::font();
        if (dlg.dwStyle & DS_SETFONT) {
            // The template's Windows face is drawn with the user-interface font.
            font.setFamilies({AfxToQString(AfxGetUiFontFace())});
            // A size of zero keeps the application font's size, and a weight below FW_BOLD keeps
            // its weight.
            if (dlg.wPointSize > 0)
                font.setPointSize(dlg.wPointSize);
            if (dlg.wWeight >= FW_BOLD)
                font.setBold(true);
            font.setItalic(dlg.bItalic != 0);
        }
        return font;
    }

    // The average character width and the height of the font, in pixels.
    static CSize BaseUnitsOf(const QFont& font)
    {
        const QFontMetrics metrics(font);
        const int cx = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        // The string has 52 letters, so cx / 26 is twice the average width, and adding one before
        // halving rounds up: 390 pixels give 15, then 8 for an average of 7.5.
        return CSize((cx / 26 + 1) / 2, metrics.height());
    }

    // Dialog units to pixels, rounded to the nearest: a horizontal unit is a
    // quarter of the average character width, a vertical one an eighth of the height.
    static int Scale(int nUnits, int nBase, int nDivisor) { return (nUnits * nBase + nDivisor / 2) / nDivisor; }
    // Both edges are scaled and the size is their difference, so controls that touch in the
    // template touch on screen. With a base width of 7, x = 3 and cx = 3 run from pixel 5 to 11,
    // where a neighbour at x = 6 starts; scaling the width alone would give 5 and leave a gap.
    static QRect ToPixels(const CSize& units, int x, int y, int cx, int cy)
    {
        const int l = Scale(x, units.cx, 4);
        const int t = Scale(y, units.cy, 8);
        return QRect(l, t, Scale(x + cx, units.cx, 4) - l, Scale(y + cy, units.cy, 8) - t);
    }

    // Creates the widget as a child of pWindow, which owns it; position, font, focus and
    // visibility are set by Build. Button texts keep their "&", which Qt reads as the mnemonic
    // mark itself.
    static QWidget* MakeControl(CDialog* pDialog, QDialog* pWindow, const AFX_DIALOG_ITEM& item)
    {
        const DWORD dwStyle = item.dwStyle;
        const QString text = item.text.bOrdinal ? QString() : AfxToQString(item.text.strName);
        switch (item.eClass) {
        case AfxControlClass::Static: {
            auto* pLabel = new QLabel(pWindow);
            const DWORD dwType = dwStyle & SS_TYPEMASK;
            if (dwType == SS_ICON) {
                const WORD nIconID = item.text.bOrdinal ? item.text.wOrdinal : 0;
                pLabel->setPixmap(AfxIconPixmapOfResource(nIconID, 32));
                pLabel->setObjectName(QStringLiteral("AfxIcon%1").arg(nIconID));
                return pLabel;
            }
            // Plain text keeps Qt from reading a text that looks like markup as rich text.
            pLabel->setTextFormat(Qt::PlainText);
            pLabel->setText((dwStyle & SS_NOPREFIX) ? text : WithoutPrefix(item.text.strName));
            pLabel->setWordWrap(true);
            pLabel->setAlignment((dwType == SS_CENTER ? Qt::AlignHCenter : dwType == SS_RIGHT ? Qt::AlignRight
                                                                                               : Qt::AlignLeft) |
                                 Qt::AlignTop);
            return pLabel;
        }
        case AfxControlClass::Button: {
            const DWORD dwType = dwStyle & BS_TYPEMASK;
            QAbstractButton* pButton = nullptr;
            if (dwType == BS_GROUPBOX) {
                auto* pGroup = new QGroupBox(text, pWindow);
                // The box goes behind its siblings; otherwise it would cover controls created
                // before it and take their clicks.
                pGroup->lower();
                return pGroup;
            }
            if (dwType == BS_CHECKBOX || dwType == BS_AUTOCHECKBOX)
                pButton = new QCheckBox(text, pWindow);
            else if (dwType == BS_RADIOBUTTON || dwType == BS_AUTORADIOBUTTON)
                pButton = new QRadioButton(text, pWindow);
            else {
                auto* pPush = new QPushButton(text, pWindow);
                // Enter presses the push button that has the focus, and the default button when no
                // push button has it.
                pPush->setAutoDefault(true);
                pPush->setDefault(dwType == BS_DEFPUSHBUTTON);
                pButton = pPush;
            }
            const UINT nID = static_cast<UINT>(item.nID);
            // clicked, unlike toggled, is not sent when code changes a check mark. The dialog is
            // captured as a raw pointer that ForgetDialog does not clear, so it must be alive
            // whenever a button can be clicked.
            QObject::connect(pButton, &QAbstractButton::clicked, pWindow,
                             [pDialog, nID]() { pDialog->SendMessage(WM_COMMAND, nID, 0); });
            return pButton;
        }
        case AfxControlClass::Edit: {
            auto* pEdit = new QLineEdit(text, pWindow);
            pEdit->setReadOnly((dwStyle & ES_READONLY) != 0);
            return pEdit;
        }
        case AfxControlClass::ComboBox: {
            auto* pCombo = new QComboBox(pWindow);
            // A typed text stays the user's: Enter does not add it to the list.
            pCombo->setEditable((dwStyle & CBS_TYPEMASK) != CBS_DROPDOWNLIST);
            pCombo->setInsertPolicy(QComboBox::NoInsert);
            if (dwStyle & CBS_SORT)
                pCombo->model()->sort(0);
            return pCombo;
        }
        default:
            if (item.strClass == kProgressClass) {
                auto* pBar = new QProgressBar(pWindow);
                pBar->setRange(0, 100);
                // A new QProgressBar stands at -1; starting at zero makes the first SetPos return
                // 0.
                pBar->setValue(0);
                return pBar;
            }
            // An unknown class still gets an empty widget, so GetDlgItem finds the control by its
            // ID.
            return new QWidget(pWindow);
        }
    }

    // A text labels the control after it, as a reader expects, when that
    // control has no text of its own to be named by (an edit box, a list);
    // buttons and group boxes carry their own.
    static void BindLabel(QWidget* w, const AFX_DIALOG_ITEM& item, QLabel** ppPending, QStringList* pTexts)
    {
        auto* pLabel = qobject_cast<QLabel*>(w);
        if (item.eClass == AfxControlClass::Static) {
            if (!pLabel || pLabel->text().isEmpty())
                return; // an icon
            // A text followed by another text labels nothing and joins the description. For
            // "Note", "Name:" and an edit box in that order, "Note" goes to pTexts and "Name:"
            // becomes the label of the edit box.
            if (*ppPending)
                pTexts->append((*ppPending)->text());
            *ppPending = pLabel;
            return;
        }
        if (*ppPending) {
            if (item.eClass == AfxControlClass::Button)
                pTexts->append((*ppPending)->text());
            else
                (*ppPending)->setBuddy(w);
        }
        *ppPending = nullptr;
    }

    static CDialogWidget* Build(CDialog* pDialog, const AFX_DIALOG_TEMPLATE& dlg)
    {
        auto* pWindow = new CDialogWidget(pDialog, AfxGetDialogOwner(pDialog->m_pParentWnd));
        pWindow->setObjectName(QStringLiteral("AfxDialog%1").arg(pDialog->m_nIDTemplate));
        // CustomizeWindowHint turns off the default title bar parts, so the template's styles
        // alone decide on the caption and the close box.
        Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint;
        if (dlg.dwStyle & WS_CAPTION)
            flags |= Qt::WindowTitleHint;
        if (dlg.dwStyle & WS_SYSMENU)
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        pWindow->setWindowFlags(flags);
        pWindow->setWindowTitle(AfxToQString(dlg.strCaption));

        const QFont font = FontOf(dlg);
        pWindow->setFont(font);
        // Stored before the first control is placed: the loop below scales with it, and so does
        // MapDialogRect later.
        pDialog->m_sizeBaseUnits = BaseUnitsOf(font);
        const QRect client = ToPixels(pDialog->m_sizeBaseUnits, 0, 0, dlg.cx, dlg.cy);
        pWindow->setFixedSize(client.size());

        QWidget* pFirstTab = nullptr;
        QWidget* pPrevTab = nullptr;
        QLabel* pPendingLabel = nullptr;
        QStringList texts; // what no control takes as its label
        for (const AFX_DIALOG_ITEM& item : dlg.items) {
            QWidget* w = MakeControl(pDialog, pWindow, item);
            BindLabel(w, item, &pPendingLabel, &texts);
            // The font comes before the geometry, because the height a combo box asks for depends
            // on it.
            w->setFont(font);
            const QRect rect = ToPixels(pDialog->m_sizeBaseUnits, item.x, item.y, item.cx, item.cy);
            if (item.eClass == AfxControlClass::Static && (item.dwStyle & SS_TYPEMASK) == SS_ICON)
                w->setGeometry(QRect(rect.topLeft(), QSize(32, 32))); // an icon control takes the icon's size
            else if (item.eClass == AfxControlClass::ComboBox && (item.dwStyle & CBS_TYPEMASK) != CBS_SIMPLE)
                // A template gives a dropping combo box the height of its open
                // list; closed, it is one line high.
                w->setGeometry(QRect(rect.topLeft(), QSize(rect.width(), w->sizeHint().height())));
            else
                w->setGeometry(rect);
            w->setProperty("afxCtrlID", item.nID);
            // The window itself is still hidden, so a visible control appears with it, while one
            // hidden here stays hidden when the window is shown.
            w->setVisible((item.dwStyle & WS_VISIBLE) != 0);
            w->setEnabled((item.dwStyle & WS_DISABLED) == 0);
            // The tab order follows the template, and the first tab stop gets the initial focus.
            // Without the style a control takes no focus, except an edit box, which keeps Qt's own
            // policy so that its text can still be selected.
            if (item.dwStyle & WS_TABSTOP) {
                w->setFocusPolicy(Qt::StrongFocus);
                if (pPrevTab)
                    QWidget::setTabOrder(pPrevTab, w);
                else
                    pFirstTab = w;
                pPrevTab = w;
            } else if (item.eClass != AfxControlClass::Edit) {
                w->setFocusPolicy(Qt::NoFocus);
            }
            std::unique_ptr<CWnd> pCtrl = MakeControlWnd(item);
            // The two have different owners: the CWnd belongs to m_controls and the widget to the
            // window, so clearing m_controls does not by itself free the widget through ownership.
            AfxAttachWidget(pCtrl.get(), w);
            pCtrl->SetDlgCtrlID(item.nID);
            pDialog->m_controls.push_back(std::move(pCtrl));
        }
        // A text with no control after it is still pending when the loop ends.
        if (pPendingLabel)
            texts.append(pPendingLabel->text());
        // A reader reads the texts that label nothing as what the dialog says.
        pWindow->setAccessibleDescription(texts.join(u'\n'));
        if (pFirstTab)
            pFirstTab->setFocus();
        return pWindow;
    }
};

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDHelp(nIDTemplate), m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd)
{
}

CDialog::~CDialog()
{
    // The control objects go first, while their widgets still exist. A modeless window is then
    // deleted here, after it has forgotten the dialog and been detached, so that its end does not
    // call back into a dialog being destroyed.
    m_controls.clear();
    if (m_bModeless)
        if (QWidget* w = AfxWidgetOf(this)) {
            if (auto* pDialog = dynamic_cast<CDialogWidget*>(w))
                pDialog->ForgetDialog();
            AfxDetachWidget(this);
            delete w;
            return;
        }
    if (auto* w = dynamic_cast<CDialogWidget*>(AfxWidgetOf(this)))
        w->ForgetDialog();
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    return CreateModeless(nIDTemplate, pParentWnd, false);
}

BOOL CDialog::CreateWindowModal(UINT nIDTemplate, CWnd* pParentWnd)
{
    return CreateModeless(nIDTemplate, pParentWnd, true);
}

BOOL CDialog::CreateModeless(UINT nIDTemplate, CWnd* pParentWnd, bool bBlockOwner)
{
    // One object has at most one window at a time; it can be created again after the old one is
    // destroyed.
    if (m_bRunning || AfxWidgetOf(this))
        return FALSE;
    m_nIDTemplate = nIDTemplate;
    // A help ID already set is kept, and a null parent likewise keeps the one from the
    // constructor.
    if (!m_nIDHelp)
        m_nIDHelp = nIDTemplate;
    if (pParentWnd)
        m_pParentWnd = pParentWnd;
    AFX_DIALOG_TEMPLATE dlg;
    if (!AfxLoadDialogTemplate(m_nIDTemplate, &dlg)) {
        TRACE("CDialog: no dialog template %u\n", m_nIDTemplate);
        return FALSE;
    }
    CDialogWidget* pWindow = CDialogBuilder::Build(this, dlg);
    AfxAttachWidget(this, pWindow);
    // Set before OnInitDialog, so that an EndDialog called from there takes the modeless path.
    m_bModeless = true;
    // Modality has to be set before the window is shown. It blocks the application's other
    // windows, yet the call returns at once, unlike DoModal.
    if (bBlockOwner)
        pWindow->setWindowModality(Qt::ApplicationModal);
    OnInitDialog();
    // OnInitDialog may have destroyed the window, so pWindow is used only if it is still the
    // attached one.
    if (AfxWidgetOf(this) == pWindow && (dlg.dwStyle & WS_VISIBLE))
        pWindow->show();
    return AfxWidgetOf(this) != nullptr;
}

INT_PTR CDialog::DoModal()
{
    if (m_bRunning || AfxWidgetOf(this))
        return -1;
    AFX_DIALOG_TEMPLATE dlg;
    if (!AfxLoadDialogTemplate(m_nIDTemplate, &dlg)) {
        TRACE("CDialog: no dialog template %u\n", m_nIDTemplate);
        return -1;
    }
    CDialogWidget* pWindow = CDialogBuilder::Build(this, dlg);
    AfxAttachWidget(this, pWindow);
    // Set before OnInitDialog, so that EndDialog can clear it there and exec() is skipped.
    m_bRunning = true;

    // FALSE from OnInitDialog only means that it placed the focus itself.
    OnInitDialog();
    // OnInitDialog may already have ended the dialog.
    const int nResult = m_bRunning ? pWindow->exec() : pWindow->result();
    m_bRunning = false;

    m_controls.clear();
    // The result has been read by now, since the window does not outlast DestroyWindow. It forgets
    // the dialog first, so that closing it sends no further IDCANCEL.
    pWindow->ForgetDialog();
    DestroyWindow();
    return nResult;
}

void CDialog::EndDialog(int nResult)
{
    if (m_bModeless) {
        // A modeless dialog ends with its window: hidden now, destroyed once
        // the event that ended it (a click of one of its buttons) is over.
        (void)nResult;
        if (QWidget* w = AfxWidgetOf(this)) {
            w->hide();
            // The window is the timer's context: if it is deleted first, as the destructor does,
            // the call is dropped and the dialog pointer is not used.
            QTimer::singleShot(0, w, [this] { DestroyWindow(); });
        }
        return;
    }
    auto* w = qobject_cast<QDialog*>(AfxWidgetOf(this));
    if (!w)
        return;
    // Before the window is shown, done() is skipped and only the result is stored: EndDialog(IDOK)
    // inside OnInitDialog clears m_bRunning, and DoModal returns IDOK without showing anything. On
    // a visible window, done() hides it and makes exec() return.
    w->setResult(nResult);
    if (w->isVisible())
        w->done(nResult);
    m_bRunning = w->isVisible();
}

BOOL CDialog::OnInitDialog()
{
    // Fills the controls from the members. An override that leaves out this base call has to do so
    // itself, or the controls keep the template's texts.
    UpdateData(FALSE);
    return TRUE;
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    // TRUE reads the controls into the members, FALSE writes the members to the controls.
    // DoDataExchange reports a failure through m_bFailed, which is looked at once it has returned.
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return dx.m_bFailed ? FALSE : TRUE;
}

void CDialog::DoDataExchange(CDataExchange* pDX)
{
    (void)pDX;
}

void CDialog::OnOK()
{
    // A failed exchange leaves the dialog open for the user to correct the input.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    // Nothing is read from the controls, so the members keep their values.
    EndDialog(IDCANCEL);
}

CWnd* CDialog::GetDlgItem(int nID) const
{
    // With duplicate IDs the first in template order is found. The list is emptied when the dialog
    // ends, so after DoModal the answer is null and results have to come from the members.
    for (const auto& pCtrl : m_controls) {
        if (pCtrl->GetDlgCtrlID() == nID)
            return pCtrl.get();
    }
    return nullptr;
}

void CDialog::MapDialogRect(LPRECT lpRect) const
{
    if (!lpRect)
        return;
    const QRect rect = CDialogBuilder::ToPixels(m_sizeBaseUnits, lpRect->left, lpRect->top,
                                                lpRect->right - lpRect->left, lpRect->bottom - lpRect->top);
    lpRect->left = rect.left();
    lpRect->top = rect.top();
    // QRect::right() is one less than left plus width, while a RECT's right edge lies just
    // outside: left 10 and width 20 give 30, not 29.
    lpRect->right = rect.left() + rect.width();
    lpRect->bottom = rect.top() + rect.height();
}

void CDialog::OnDestroy()
{
    // The controls' windows go with the dialog's.
    m_controls.clear();
    if (auto* w = dynamic_cast<CDialogWidget*>(AfxWidgetOf(this)))
        if (m_bModeless)
            w->ForgetDialog();
    CWnd::OnDestroy();
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    // The exchange must belong to a CDialog, as the cast is not checked. If the control is not
    // found, value stays as it was.
    CWnd* pCtrl = static_cast<CDialog*>(pDX->m_pDlgWnd)->GetDlgItem(nIDC);
    if (!pCtrl)
        return;
    if (pDX->m_bSaveAndValidate)
        pCtrl->GetWindowText(value);
    else
        pCtrl->SetWindowText(value);
}
