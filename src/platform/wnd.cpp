/*
 * Gives CWnd its runtime class and defaults that allow creation and ignore repaint requests.
 */
#include "wnd.h"

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    (void)cs;
    return TRUE;
}

void CWnd::Invalidate(BOOL bErase)
{
    (void)bErase;
}
