/*
 * Shows modal message boxes and returns the ID of the chosen button. Both AfxMessageBox overloads
 * end in one record, which goes to the hook if one is set, else to standard error while a
 * CMessageBoxesToStderr exists, else to ShowBox. ShowBox keeps its box on the g_openBoxes stack
 * while it runs, which is how AfxEndMessageBox finds the innermost box and presses a button in it.
 */
#include "msgbox.h"

#include "appstate.h"
#include "diag.h"
#include "dialog_p.h"
#include "qtstring_p.h"
#include "resources.h"
#include "texts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <cstdio>
#include <string>

#include <utility>
#include <vector>

namespace {
AfxMessageBoxHook g_hook;
// The innermost redirection of boxes to standard error, or null.
CMessageBoxesToStderr* g_pToStderr = nullptr;
// The box showing now (the innermost one when boxes nest).
std::vector<QPointer<QMessageBox>> g_openBoxes;

struct ButtonDef {
    int nID;
    const char16_t* pszText;
};

// The order matters: ShowBox makes the first button the default. Only the type bits count, so
// MB_YESNO | MB_ICONQUESTION (0x24) is masked to 4 here, while IconOf picks out the 0x20.
std::vector<ButtonDef> ButtonsOf(UINT nType)
{
    switch (nType & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{IDOK, AfxGetText(AfxText::Ok)}, {IDCANCEL, AfxGetText(AfxText::Cancel)}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, AfxGetText(AfxText::Abort)}, {IDRETRY, AfxGetText(AfxText::Retry)}, {IDIGNORE, AfxGetText(AfxText::Ignore)}};
    case MB_YESNOCANCEL:
        return {{IDYES, AfxGetText(AfxText::Yes)}, {IDNO, AfxGetText(AfxText::No)}, {IDCANCEL, AfxGetText(AfxText::Cancel)}};
    case MB_YESNO:
        return {{IDYES, AfxGetText(AfxText::Yes)}, {IDNO, AfxGetText(AfxText::No)}};
    case MB_RETRYCANCEL:
        return {{IDRETRY, AfxGetText(AfxText::Retry)}, {IDCANCEL, AfxGetText(AfxText::Cancel)}};
    default:
        return {{IDOK, AfxGetText(AfxText::Ok)}};
    }
}

QMessageBox::ButtonRole RoleOf(int nID)
{
    switch (nID) {
    case IDOK:
    case IDRETRY:
        return QMessageBox::AcceptRole;
    case IDYES:
        return QMessageBox::YesRole;
    case IDNO:
        // Not NoRole: Qt would make a lone "no" the Escape button, and Escape
        // does nothing in a yes/no box.
        return QMessageBox::ActionRole;
    case IDCANCEL:
    case IDABORT:
        return QMessageBox::RejectRole;
    default:
        return QMessageBox::ActionRole;
    }
}

QMessageBox::Icon IconOf(UINT nType)
{
    switch (nType & MB_ICONMASK) {
    case MB_ICONHAND:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONASTERISK:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// The application's name; before there is an application object, its title string.
CString AppCaption()
{
    if (LPCWSTR pszAppName = AfxGetAppName(); pszAppName && *pszAppName)
        return CString(pszAppName);
    std::u16string strName;
    if (AfxLoadString(AFX_IDS_APP_TITLE, &strName) && !strName.empty())
        return CString(std::u16string_view(strName));
    // The last resort; Qt gives the application name here when no display name was set.
    const QString name = QGuiApplication::applicationDisplayName();
    return AfxFromQString(name);
}

// The answer of a box that nobody saw: the one that changes least.
int UnansweredResult(UINT nType)
{
    switch (nType & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL:
        return IDCANCEL;
    case MB_YESNO:
        return IDNO;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    default:
        return IDOK;
    }
}

void WriteToStderr(const CString& strPrefix, const CString& strText)
{
    std::string line = strPrefix.ToUtf8();
    if (!line.empty())
        line += ": ";
    // Line breaks become spaces so that each box takes one line: prefix "app" and text "a\nb" give
    // "app: a b". Going byte by byte is enough, since no byte of a multibyte UTF-8 character
    // equals a line feed.
    for (char c : strText.ToUtf8())
        line += c == '\n' ? ' ' : c;
    line += '\n';
    // Nothing else can be told when standard error fails.
    (void)!std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

int ShowBox(const AfxMessageBoxRecord& record)
{
    QMessageBox box(AfxGetDialogOwner(nullptr));
    box.setObjectName(QStringLiteral("AfxMessageBox"));
    box.setWindowTitle(AfxToQString(record.strCaption));
    box.setText(AfxToQString(record.strText));
    box.setIcon(IconOf(record.nType));
    // Without this Qt guesses the format, and a text that looks like markup would be shown as rich
    // text.
    box.setTextFormat(Qt::PlainText);

    const std::vector<ButtonDef> defs = ButtonsOf(record.nType);
    std::vector<std::pair<QAbstractButton*, int>> buttons;
    // 0 means that no button stands for Escape.
    int nEscapeID = 0;
    for (const ButtonDef& def : defs) {
        QPushButton* pButton = box.addButton(AfxToQString(def.pszText), RoleOf(def.nID));
        pButton->setProperty("afxButtonID", def.nID);
        buttons.emplace_back(pButton, def.nID);
        if (def.nID == IDCANCEL)
            nEscapeID = IDCANCEL;
    }
    // A lone OK button also answers Escape and the close box.
    if (defs.size() == 1)
        nEscapeID = defs.front().nID;
    box.setDefaultButton(qobject_cast<QPushButton*>(buttons.front().first));
    // Without a cancel button (yes/no), Escape and the close box do nothing.
    for (const auto& [pButton, nID] : buttons) {
        if (nID == nEscapeID)
            box.setEscapeButton(pButton);
    }

    // Boxes nest when a handler opens another one during exec(), so entries are added and removed
    // as on a stack.
    g_openBoxes.emplace_back(&box);
    int nResult = 0;
    do {
        box.exec();
        for (const auto& [pButton, nID] : buttons) {
            if (box.clickedButton() == pButton)
                nResult = nID;
        }
        // The box ended without a click. With a cancel button that counts as IDCANCEL; a yes/no
        // box has no such answer, so the result stays 0 and the box is shown again.
        if (nResult == 0)
            nResult = nEscapeID;
    } while (nResult == 0);
    g_openBoxes.pop_back();
    return nResult;
}
} // namespace

int AfxMessageBox(LPCWSTR lpszText, UINT nType, UINT nIDHelp)
{
    AfxMessageBoxRecord record;
    record.strText = lpszText ? lpszText : u"";
    record.strCaption = AppCaption();
    record.nType = nType;
    record.nIDHelp = nIDHelp;
    // The hook comes first, even inside a CMessageBoxesToStderr scope, and its return value is the
    // answer.
    if (g_hook)
        return g_hook(record);
    if (g_pToStderr) {
        WriteToStderr(g_pToStderr->Prefix(), record.strText);
        return UnansweredResult(nType);
    }
    return ShowBox(record);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp)
{
    std::u16string strPrompt;
    // A missing string is only traced; the box still appears, with an empty text.
    if (!AfxLoadString(nIDPrompt, &strPrompt)) {
        TRACE("AfxMessageBox: no string %u\n", nIDPrompt);
    }
    const CString text{std::u16string_view(strPrompt)};
    // A help ID of -1 means "same as the prompt": prompt 101 then gets help ID 101.
    return AfxMessageBox(text.GetString(), nType, nIDHelp == static_cast<UINT>(-1) ? nIDPrompt : nIDHelp);
}

// Returns the previous hook so that the caller can put it back; an empty hook brings the boxes
// back.
AfxMessageBoxHook AfxSetMessageBoxHook(AfxMessageBoxHook hook)
{
    return std::exchange(g_hook, std::move(hook));
}

// Redirections nest: with A and then B, B remembers A, and destroying B makes A current again.
// They must therefore be destroyed in reverse order, which the destructor asserts.
CMessageBoxesToStderr::CMessageBoxesToStderr(const CString& strPrefix)
    : m_strPrefix(strPrefix), m_pOuter(std::exchange(g_pToStderr, this))
{
}

CMessageBoxesToStderr::~CMessageBoxesToStderr()
{
    ASSERT(g_pToStderr == this);
    g_pToStderr = m_pOuter;
}

// Answers the innermost box as if the user had clicked. Returns FALSE when no box is open or when
// that box lacks the button, such as IDCANCEL in a yes/no box; outer boxes are not tried.
BOOL AfxEndMessageBox(int nResult)
{
    while (!g_openBoxes.empty() && !g_openBoxes.back())
        g_openBoxes.pop_back();
    if (g_openBoxes.empty())
        return FALSE;
    QMessageBox* pBox = g_openBoxes.back();
    for (QAbstractButton* pButton : pBox->buttons()) {
        if (pButton->property("afxButtonID").toInt() == nResult) {
            // The click ends exec() in ShowBox, which then maps the clicked button back to its ID.
            pButton->click();
            return TRUE;
        }
    }
    return FALSE;
}
