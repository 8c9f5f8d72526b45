// Dialogs with the controls a form needs (a field, a combo box that takes a
// typed text, a progress bar), modal and modeless, and pop-up menus of the
// resources tracked for a window: built from templates of the tests' own.
#include "controls.h"
#include "dialog.h"
#include "menu.h"
#include "menu_p.h"
#include "messages.h"
#include "rc_compile.h"
#include "resources.h"
#include "wnd_p.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <vector>

namespace {

// These values must match the bare numbers in kScript, which is compiled at run time and can't see
// the constants.
constexpr UINT IDD_FORM = 60;
constexpr UINT IDD_STEPPER = 61;
constexpr UINT IDR_POPUP = 62;
constexpr int IDC_KEYS = 1001;
constexpr int IDC_VALUE = 1002;
constexpr int IDC_PROGRESS = 1003;
constexpr UINT ID_FIRST = 40001;
constexpr UINT ID_SECOND = 40002;
constexpr UINT ID_THIRD = 40003;

// Template 60 lacks WS_VISIBLE and stays hidden until DoModal or show() brings it up, while 61 has
// it and appears on Create. Each LTEXT stands directly before the control it names, and the
// "&Value:" label is later looked up from the combo box.
const QByteArray kScript =
    "#include \"stdids.h\"\n"
    "60 DIALOGEX 0, 0, 200, 90\n"
    "STYLE DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU\n"
    "CAPTION \"Form\"\n"
    "FONT 9, \"MS Shell Dlg\", 0, 0, 0x1\n"
    "BEGIN\n"
    "    LTEXT \"&Keys:\", IDC_STATIC, 5, 5, 40, 8\n"
    "    EDITTEXT 1001, 50, 5, 100, 12, ES_AUTOHSCROLL\n"
    "    LTEXT \"&Value:\", IDC_STATIC, 5, 25, 40, 8\n"
    "    COMBOBOX 1002, 50, 25, 100, 80, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL\n"
    "    CONTROL \"\", 1003, PROGRESS_CLASS, PBS_SMOOTH, 5, 45, 190, 10\n"
    "    DEFPUSHBUTTON \"OK\", IDOK, 90, 70, 50, 14\n"
    "    PUSHBUTTON \"Cancel\", IDCANCEL, 145, 70, 50, 14\n"
    "END\n"
    "61 DIALOGEX 0, 0, 120, 30\n"
    "STYLE DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE\n"
    "CAPTION \"Stepper\"\n"
    "FONT 9, \"MS Shell Dlg\", 0, 0, 0x1\n"
    "BEGIN\n"
    "    LTEXT \"step\", 1001, 5, 5, 110, 8\n"
    "END\n"
    "62 MENU\n"
    "BEGIN\n"
    "    POPUP \"context\"\n"
    "    BEGIN\n"
    "        MENUITEM \"&First...\", 40001\n"
    "        MENUITEM SEPARATOR\n"
    "        MENUITEM \"&Second\", 40002\n"
    "        MENUITEM \"&Third\", 40003, GRAYED\n"
    "    END\n"
    "END\n";

class DialogControls : public ::testing::Test {
protected:
    // A fatal failure here makes the test framework skip the test body, so no test runs without
    // its templates.
    void SetUp() override
    {
        m_compiled = Compile(kScript);
        ASSERT_EQ(m_compiled.nExit, 0) << m_compiled.strErrors.toStdString();
        ASSERT_TRUE(AfxRegisterResourceModule(m_compiled.res.constData(), static_cast<std::size_t>(m_compiled.res.size())));
    }
    // The module is identified by the address of its bytes, so m_compiled must not be changed or
    // reassigned between SetUp and TearDown.
    void TearDown() override { AfxUnregisterResourceModule(m_compiled.res.constData()); }

    CCompileResult m_compiled;
};

// A form that fills its controls and takes them back through DDX_Text.
class CFormDlg : public CDialog {
public:
    CFormDlg() : CDialog(IDD_FORM) {}
    BOOL OnInitDialog() override
    {
        auto* pCombo = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(IDC_VALUE));
        EXPECT_NE(pCombo, nullptr);
        if (pCombo) {
            // The entries go in before the base call, which runs the loading exchange as in MFC,
            // so "beta" is set on a combo box that already has its list.
            pCombo->AddString(u"alpha");
            pCombo->AddString(u"beta");
        }
        return CDialog::OnInitDialog();
    }
    void DoDataExchange(CDataExchange* pDX) override
    {
        // DDX_Text copies in the direction given by m_bSaveAndValidate. The check below has to
        // follow it, because on a save m_strKeys holds the typed text only after this call. An
        // empty field is refused on saving, not on loading.
        DDX_Text(pDX, IDC_KEYS, m_strKeys);
        DDX_Text(pDX, IDC_VALUE, m_strValue);
        if (pDX->m_bSaveAndValidate && m_strKeys.IsEmpty())
            pDX->Fail();
    }
    CString m_strKeys = u"5 15";
    CString m_strValue = u"beta";
};

} // namespace

TEST_F(DialogControls, FieldsAndATypedComboTextGoThroughTheDataExchange)
{
    struct Case {
        const char16_t* pszTyped; // into the combo box's field; null: choose entry 0
        const char16_t* pszValue;
    };
    // Neither result equals the initial "beta", so an exchange that copied nothing back would
    // fail. "my own" is not in the list either, so it can only come from the edit field.
    const Case cases[] = {{u"my own", u"my own"}, {nullptr, u"alpha"}};
    for (const Case& c : cases) {
        CFormDlg dlg;
        QString strLabelOfCombo;
        bool bComboEditable = false;
        int nEntries = 0;
        QString strShownAtStart;
        // The lambda runs inside DoModal, while this iteration's locals are still alive. It stores
        // what it sees in them, and the checks follow once the dialog has closed.
        QTimer::singleShot(0, [&] {
            auto* w = qobject_cast<QDialog*>(AfxWidgetOf(&dlg));
            ASSERT_NE(w, nullptr);
            auto* pCombo = w->findChild<QComboBox*>();
            ASSERT_NE(pCombo, nullptr);
            bComboEditable = pCombo->isEditable();
            nEntries = pCombo->count();
            strShownAtStart = pCombo->currentText();
            // The relation leads from the combo box to the label that describes it. The accessible
            // name drops the mnemonic mark, so "&Value:" reads "Value:".
            for (const auto& relation : QAccessible::queryAccessibleInterface(pCombo)->relations(QAccessible::Label))
                strLabelOfCombo = relation.first->text(QAccessible::Name);
            if (c.pszTyped)
                pCombo->setEditText(QString::fromUtf16(c.pszTyped));
            else
                pCombo->setCurrentIndex(0);
            // Enter in the field presses the default button.
            QTest::keyClick(w->findChild<QLineEdit*>(), Qt::Key_Return);
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_TRUE(bComboEditable);
        EXPECT_EQ(nEntries, 2);
        EXPECT_EQ(strShownAtStart, QStringLiteral("beta"));
        EXPECT_EQ(strLabelOfCombo, QStringLiteral("Value:"));
        // The untouched field must come back as it was loaded, which covers both directions of the
        // exchange.
        EXPECT_EQ(dlg.m_strKeys, u"5 15");
        EXPECT_EQ(dlg.m_strValue, c.pszValue);
    }
}

TEST_F(DialogControls, AFailedExchangeKeepsTheDialogOpenAndEscapeCancels)
{
    CFormDlg dlg;
    bool bStillOpen = false;
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<QDialog*>(AfxWidgetOf(&dlg));
        ASSERT_NE(w, nullptr);
        auto* pEdit = w->findChild<QLineEdit*>();
        pEdit->clear();
        QTest::keyClick(pEdit, Qt::Key_Return);
        // Read between the two keys: Enter asks for a save, which fails on the empty field, and
        // only then does Escape close the dialog.
        bStillOpen = w->isVisible();
        QTest::keyClick(pEdit, Qt::Key_Escape);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(bStillOpen);
}

namespace {
// A modeless window with keys of its own and a progress bar's dialog.
class CStepperDlg : public CDialog {
public:
    // Not a virtual function: the message map entry ON_WM_KEYDOWN leads here.
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
    {
        (void)nRepCnt;
        (void)nFlags;
        m_keys.push_back(nChar);
    }
    // Only a flag is set. The object lives on the test's stack, so it must not delete itself when
    // its window goes.
    void PostNcDestroy() override { m_bGone = true; }
    std::vector<UINT> m_keys;
    bool m_bGone = false;
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CStepperDlg, CDialog)
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()
} // namespace

TEST_F(DialogControls, AModelessDialogTakesItsKeysAndEscapeDestroysItsWindow)
{
    CStepperDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_STEPPER));
    EXPECT_TRUE(dlg.IsModeless());
    auto* w = qobject_cast<QDialog*>(AfxWidgetOf(&dlg));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());           // the template has WS_VISIBLE
    EXPECT_FALSE(w->isModal());            // the rest of the program stays usable
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    // In this template 1001 is the static text, though the form uses the same number for its edit
    // field.
    CWnd* pLabel = dlg.GetDlgItem(1001);
    ASSERT_NE(pLabel, nullptr);
    pLabel->SetWindowText(u"step 2");
    EXPECT_EQ(w->findChild<QLabel*>()->text(), QStringLiteral("step 2"));
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End})
        QTest::keyClick(w, key);
    // Compared before Escape is sent, so the list holds just the four navigation keys, in the
    // order pressed.
    EXPECT_EQ(dlg.m_keys, (std::vector<UINT>{VK_LEFT, VK_RIGHT, VK_HOME, VK_END}));
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    // The window is hidden at once, but its destruction may need further events, so the wait
    // processes them until PostNcDestroy has run.
    EXPECT_TRUE(QTest::qWaitFor([&dlg] { return dlg.m_bGone; }));
    EXPECT_EQ(AfxWidgetOf(&dlg), nullptr);
}

TEST_F(DialogControls, AWindowModalDialogShowsProgressWhileTheCallerWorks)
{
    QWidget owner;
    owner.show();
    CDialog dlg;
    // Returns without running a loop of its own, so the caller goes on working while the dialog
    // blocks its input. The template isn't visible by itself, hence the show() below.
    ASSERT_TRUE(dlg.CreateWindowModal(IDD_FORM));
    auto* w = qobject_cast<QDialog*>(AfxWidgetOf(&dlg));
    ASSERT_NE(w, nullptr);
    w->show();
    EXPECT_TRUE(w->isModal());
    auto* pProgress = DYNAMIC_DOWNCAST(CProgressCtrl, dlg.GetDlgItem(IDC_PROGRESS));
    ASSERT_NE(pProgress, nullptr);
    pProgress->SetRange32(0, 1000);
    for (int i = 0; i <= 1000; i += 250) {
        pProgress->SetPos(i);
        // With no modal loop running, pending events such as repaints are handled only when the
        // caller pumps them.
        AfxPumpMessages();
    }
    EXPECT_EQ(pProgress->GetPos(), 1000);
    EXPECT_EQ(w->findChild<QProgressBar*>()->value(), 1000);
    // SetPos returns the previous position, here 1000 from the last step of the loop. That 5000
    // was cut to the upper limit is shown by the GetPos that follows.
    EXPECT_EQ(pProgress->SetPos(5000), 1000); // kept within the range
    EXPECT_EQ(pProgress->GetPos(), 1000);
    dlg.DestroyWindow();
    EXPECT_EQ(AfxWidgetOf(&dlg), nullptr);
}

namespace {
// The owner of a tracked menu: what it is told, and the one item it disables.
class CMenuOwner : public CWnd {
public:
    void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
    {
        (void)nIndex;
        (void)bSysMenu;
        ++m_nInits;
        for (int i = 0; i < pPopupMenu->GetMenuItemCount(); ++i) {
            const UINT nID = pPopupMenu->GetMenuItemID(i);
            // A separator has the id 0 and an item that opens a submenu has -1; neither carries a
            // command to update.
            if (nID == 0 || nID == static_cast<UINT>(-1))
                continue;
            CMenuItemCmdUI state(pPopupMenu, static_cast<UINT>(i), nID);
            // Every command but ID_SECOND is enabled, also ID_THIRD, which the template grays. The
            // owner's answer therefore overrides the resource, and the test expects true, false,
            // true.
            state.Enable(nID != ID_SECOND);
        }
    }
    void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu)
    {
        // A closing menu is announced by the flags 0xFFFF with a null menu handle. It is stored as
        // 0xFFFF to mark the end among the item ids.
        m_selected.push_back(nFlags == 0xFFFF && !hSysMenu ? 0xFFFFu : nItemID);
    }
    void OnFirst() { ++m_nFirst; }
    int m_nInits = 0;
    int m_nFirst = 0;
    std::vector<UINT> m_selected;
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CMenuOwner, CWnd)
    ON_WM_INITMENUPOPUP()
    ON_WM_MENUSELECT()
    ON_COMMAND(ID_FIRST, &CMenuOwner::OnFirst)
END_MESSAGE_MAP()
} // namespace

TEST_F(DialogControls, APopupMenuIsUpdatedByItsOwnerReadAndChosenByItsMnemonic)
{
    CMenuOwner owner;
    ASSERT_TRUE(owner.Create(nullptr, u"owner", WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDR_POPUP));
    CMenu* pPopup = menu.GetSubMenu(0);
    ASSERT_NE(pPopup, nullptr);
    // The separator counts as an item, so the three commands sit at positions 0, 2 and 3.
    EXPECT_EQ(pPopup->GetMenuItemCount(), 4);
    EXPECT_EQ(pPopup->GetMenuItemID(1), 0u);
    EXPECT_EQ(pPopup->GetMenuString(ID_FIRST, MF_BYCOMMAND), u"&First...");
    // Still grayed here, as loaded; the owner is asked only when the menu is tracked.
    EXPECT_EQ(pPopup->GetMenuState(ID_THIRD, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));

    QStringList names;
    QList<bool> enabled;
    // TrackPopupMenu blocks until the menu closes, so the inspection and the key press are queued
    // before it.
    QTimer::singleShot(0, [&] {
        auto* pShown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(pShown, nullptr);
        for (QAction* pAction : pShown->actions()) {
            if (pAction->isSeparator())
                continue;
            QAccessibleInterface* pItem = QAccessible::queryAccessibleInterface(pAction);
            names << (pItem ? pItem->text(QAccessible::Name) : QString());
            enabled << pAction->isEnabled();
        }
        // Making the first item active causes the selection message that the owner should record
        // first.
        pShown->setActiveAction(pShown->actions().at(0));
        QTest::keyClick(pShown, Qt::Key_F); // the mnemonic of "&First..."
    });
    EXPECT_TRUE(pPopup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, 10, 10, &owner));
    EXPECT_EQ(owner.m_nInits, 1);
    EXPECT_EQ(owner.m_nFirst, 1); // WM_COMMAND once the menu was gone
    EXPECT_EQ(names, (QStringList{"First...", "Second", "Third"}));
    EXPECT_EQ(enabled, (QList<bool>{true, false, true}));
    ASSERT_FALSE(owner.m_selected.empty());
    // Only the first and last records are compared, which leaves open how many selections are
    // reported in between.
    EXPECT_EQ(owner.m_selected.front(), ID_FIRST);
    EXPECT_EQ(owner.m_selected.back(), 0xFFFFu); // the menu closed

    // Closed without a choice; TPM_RETURNCMD gives the id without a command.
    QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape); });
    EXPECT_FALSE(pPopup->TrackPopupMenu(TPM_LEFTALIGN, 10, 10, &owner));
    QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_F); });
    // With TPM_RETURNCMD the result is the chosen id, 40001, and not just a yes or no. The
    // handler's count therefore stays at the 1 left by the first tracking.
    EXPECT_EQ(pPopup->TrackPopupMenu(TPM_RETURNCMD, 10, 10, &owner), static_cast<BOOL>(ID_FIRST));
    EXPECT_EQ(owner.m_nFirst, 1);
    owner.DestroyWindow();
}

TEST(VirtualKeys, TurnIntoQtKeysAndBack)
{
    // Letters and digits have virtual key codes equal to their ASCII codes, so character literals
    // can stand beside the VK_ names.
    const WORD keys[] = {'A', 'Z', '0', '9', VK_F1, VK_F10, VK_LEFT, VK_HOME, VK_END, VK_ESCAPE, VK_DELETE};
    for (WORD vk : keys) {
        SCOPED_TRACE(vk);
        const int nQtKey = AfxQtKeyOfVirtualKey(vk);
        EXPECT_NE(nQtKey, 0);
        EXPECT_EQ(AfxVirtualKeyOfQtKey(nQtKey), vk);
    }
    // Qt tells the keypad's Enter from Return, but both mean VK_RETURN, so this key can't be
    // checked by a round trip as above.
    EXPECT_EQ(AfxVirtualKeyOfQtKey(Qt::Key_Enter), VK_RETURN);
    // 0 is the answer for a key that the mapping doesn't cover.
    EXPECT_EQ(AfxVirtualKeyOfQtKey(Qt::Key_Menu), 0);
}
