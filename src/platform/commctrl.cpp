/*
 * Initialises nothing: the result only says whether the structure is present and has the expected
 * size.
 */
#include "commctrl.h"

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce)
{
    return picce && picce->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}
