/*
 * Puts the edit, combo box and progress bar calls of the Windows API onto Qt widgets. Each method
 * finds the widget attached to its CWnd and casts it to the Qt class it needs; with no widget, or
 * one of another kind, it changes no widget and answers CB_ERR, zero or an empty string. The
 * widgets hold the state, so nothing is cached here.
 */
#include "controls.h"

#include "qtstring_p.h"
#include "stdids.h"
#include "wnd_p.h"

#include <QComboBox>
#include <algorithm>
#include <QLineEdit>
#include <QProgressBar>

IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)

void CEdit::SetSel(int nStart, int nEnd)
{
    if (auto* w = qobject_cast<QLineEdit*>(AfxWidgetOf(this))) {
        const int nLength = static_cast<int>(w->text().size());
        // A negative end means the end of the text, and a start past the end gives an empty
        // selection: with five characters, (0, -1) selects all five and (3, 2) becomes start 2,
        // length 0.
        const int nTo = nEnd < 0 ? nLength : std::min(nEnd, nLength);
        const int nFrom = std::clamp(nStart, 0, nTo);
        w->setSelection(nFrom, nTo - nFrom);
    }
}

namespace {
QComboBox* ComboOf(const CWnd* pWnd) { return qobject_cast<QComboBox*>(AfxWidgetOf(pWnd)); }
QProgressBar* ProgressOf(const CWnd* pWnd) { return qobject_cast<QProgressBar*>(AfxWidgetOf(pWnd)); }
} // namespace

int CComboBox::AddString(LPCWSTR lpszString)
{
    QComboBox* w = ComboOf(this);
    if (!w || !lpszString)
        return CB_ERR;
    // Adding keeps what the field shows: the first entry of an empty
    // editable box would otherwise become its text.
    const QString strText = w->currentText();
    const int nCurrent = w->currentIndex();
    w->addItem(AfxToQString(lpszString));
    if (w->isEditable()) {
        // The index goes first: choosing an entry overwrites the edit text, which is then put
        // back.
        w->setCurrentIndex(nCurrent);
        w->setEditText(strText);
    }
    return static_cast<int>(w->count() - 1);
}

int CComboBox::GetCount() const
{
    const QComboBox* w = ComboOf(this);
    return w ? static_cast<int>(w->count()) : CB_ERR;
}

int CComboBox::GetCurSel() const
{
    const QComboBox* w = ComboOf(this);
    if (!w || w->currentIndex() < 0)
        return CB_ERR;
    // An editable box whose text was typed has no entry chosen.
    if (w->isEditable() && w->currentText() != w->itemText(w->currentIndex()))
        return CB_ERR;
    return static_cast<int>(w->currentIndex());
}

int CComboBox::SetCurSel(int nSelect)
{
    QComboBox* w = ComboOf(this);
    if (!w || nSelect < -1 || nSelect >= w->count())
        return CB_ERR;
    // An index of -1 clears the choice and still answers CB_ERR, as a bad index does.
    w->setCurrentIndex(nSelect);
    if (nSelect < 0 && w->isEditable())
        w->setEditText(QString());
    return nSelect < 0 ? CB_ERR : nSelect;
}

void CComboBox::GetLBText(int nIndex, CString& rString) const
{
    const QComboBox* w = ComboOf(this);
    rString = w && nIndex >= 0 && nIndex < w->count() ? AfxFromQString(w->itemText(nIndex)) : CString();
}

void CProgressCtrl::SetRange32(int nLower, int nUpper)
{
    if (QProgressBar* w = ProgressOf(this))
        w->setRange(nLower, std::max(nLower, nUpper));
}

int CProgressCtrl::SetPos(int nPos)
{
    QProgressBar* w = ProgressOf(this);
    if (!w)
        return 0;
    const int nPrevious = w->value();
    // QProgressBar ignores a value outside its range, hence the clamp: 150 in a range of 0 to 100
    // shows 100.
    w->setValue(std::clamp(nPos, w->minimum(), w->maximum()));
    return nPrevious;
}

int CProgressCtrl::GetPos() const
{
    const QProgressBar* w = ProgressOf(this);
    return w ? w->value() : 0;
}
