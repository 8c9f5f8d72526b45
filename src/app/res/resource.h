// The program's own resource and command ids. Everything else the resources
// name is one of the platform's standard ids (stdids.h).
#pragma once

#define IDD_ABOUTBOX                100
#define IDP_OLE_INIT_FAILED         100
#define IDR_MAINFRAME               128
#define IDR_DOCTYPE                 129
#define ID_EDIT_INSERT_RANDOM       32772

// The view's context menu, its commands and their dialogs.
#define IDR_VIEW_CONTEXT            130
#define IDD_INSERT_KEYS             131
#define IDD_FIND_KEY                132
#define IDD_INSERT_PROGRESS         133
#define IDD_STEPS                   134
#define IDD_DELETE_KEYS             135

#define ID_TREE_INSERT_KEYS         32773
#define ID_TREE_FIND_KEY            32774
#define ID_TREE_STEPS               32775
#define ID_VIEW_ZOOM_IN             32776
#define ID_VIEW_ZOOM_OUT            32777
#define ID_VIEW_ZOOM_RESET          32778
#define ID_TREE_CLEAR_HIGHLIGHT     32779
#define ID_TREE_DELETE_KEYS         32780
#define ID_VIEW_TREE_SHAPE          32781

#define IDC_KEYS                    1000
#define IDC_VALUE                   1001
#define IDC_FIND_KEY                1002
#define IDC_PROGRESS                1003
#define IDC_PROGRESS_TEXT           1004
#define IDC_STEP_TEXT               1005

// The texts of those commands (the view's, the dialogs', a reader's).
#define IDS_VALUE_RANDOM            200
#define IDS_FIND_NOT_ONE_KEY        201
#define IDS_INSERT_PROGRESS         202
#define IDS_INSERT_CANCELLED        203
#define IDS_ACC_MARK_PATH           204
#define IDS_ACC_MARK_SPLIT          205
#define IDS_ACC_MARK_NEW_ROOT       206
#define IDS_ACC_ENTRY_FOUND         207
#define IDS_ACC_ENTRY_PLACE         208
#define IDS_STEPS_LIVE              209
#define IDS_DELETE_PROGRESS         210
#define IDS_DELETE_CANCELLED        211
#define IDS_DELETE_PROGRESS_TITLE   212
#define IDS_ACC_MARK_BORROWED       213
#define IDS_ACC_MARK_LENT           214
#define IDS_ACC_MARK_MERGED         215
#define IDS_ACC_MARK_ROOT_SHRANK    216

// The drawing's texts: the command line's drawing options, the key lists,
// the steps, a find, a batch and what a reader hears of the tree.
#define IDS_OPTION_TWICE            300
#define IDS_BAD_SEED                301
#define IDS_BAD_INSERT_COUNT        302
#define IDS_BAD_FIND_KEY            303
#define IDS_BAD_ORDER               304
#define IDS_BAD_LAYOUT              305
#define IDS_RENDER_NO_NAME          306
#define IDS_DRAWING_OPTION_ONLY     307
#define IDS_LAYOUT_WITHOUT_RENDER   308
#define IDS_STEPS_NO_PATTERN        309
#define IDS_NOT_WITH_DRAWING        310
#define IDS_DRAW_OPTIONS_USAGE      311
#define IDS_STANDARD_INPUT          312
#define IDS_KEYS_NOT_READ           313
#define IDS_DRAWING_FAILED          314
#define IDS_KEYS_NONE               315
#define IDS_KEYS_NOT_KEY            316
#define IDS_KEYS_OUT_OF_RANGE       317
#define IDS_KEYS_REVERSED           318
#define IDS_KEYS_VALUE_NOT_ALLOWED  319
#define IDS_STEP_INSERT             320
#define IDS_STEP_DELETE             321
#define IDS_STEP_TIMES              322
#define IDS_STEP_ABSENT             323
#define IDS_STEP_BORROW             324
#define IDS_STEP_MERGE              325
#define IDS_STEP_ROOT_SHRANK        326
#define IDS_STEP_PRESENT            327
#define IDS_STEP_SPLITS             328
#define IDS_STEP_NEW_ROOT           329
#define IDS_FIND_FOUND              330
#define IDS_FIND_ABSENT             331
#define IDS_KEYS_DELETED            332
#define IDS_KEYS_INSERTED           333
#define IDS_NODE_LEVEL              334
#define IDS_NODE_NTH_OF             335
#define IDS_NODE_PARENT             336
#define IDS_NODE_ROOT               337
#define IDS_NODE_CHILDREN           338
#define IDS_ACC_TREE                339
#define IDS_ACC_LEAF                340
#define IDS_ACC_INDEX               341
#define IDS_ACC_TREE_SIZE           342
#define IDS_REGISTRY_KEY            343
#define IDS_TOOLBAR_NOT_CREATED     344
#define IDS_STATUSBAR_NOT_CREATED   345
// The key lists' limits: the memory a batch takes, the bytes of a list file.
#define IDS_KEYS_TOO_MANY           346
#define IDS_MEMORY_NEEDED           347
#define IDS_INSERT_NO_MEMORY        348
#define IDS_DELETE_NO_MEMORY        349
#define IDS_KEYS_BAD_BYTE           350
#define IDS_KEYS_NOT_UTF8           351
#define IDS_KEYS_TOKEN_TOO_LONG     352
// What --help says of the drawing options as a whole, after the list.
#define IDS_DRAW_OPTIONS_NOTES      353
