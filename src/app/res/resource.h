// The program's own resource and command ids. Everything else the resources
// name is one of the platform's standard ids (stdids.h).
#pragma once

#define IDD_ABOUTBOX                100
#define IDP_OLE_INIT_FAILED         100
#define IDR_MAINFRAME               128
#define IDR_DOCTYPE                 129
#define ID_EDIT_INSERT_RANDOM       32772
