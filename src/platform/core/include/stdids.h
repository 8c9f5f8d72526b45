// The platform's standard identifiers and constants: command ids, string ids,
// window ids, window/bar/control styles, menu and accelerator flags, virtual
// key codes, message-box values and resource types.
//
// Plain #define lines with literal values (or | of names defined above them),
// so that the resource compiler can read this header as well as C++ can.
#pragma once

// ---- Language ids ----------------------------------------------------------
#define LANG_NEUTRAL                0x00
#define LANG_ENGLISH                0x09
#define LANG_KOREAN                 0x12
#define SUBLANG_NEUTRAL             0x00
#define SUBLANG_DEFAULT             0x01
// A sublanguage number says nothing without its primary language: US English and Korean both use
// 1, as does SUBLANG_DEFAULT. Compare whole language ids, not sublanguages alone.
#define SUBLANG_ENGLISH_US          0x01
#define SUBLANG_KOREAN              0x01
// The sublanguage sits above the low ten bits, which hold the primary language. Korean gives (0x01
// << 10) | 0x12 = 0x400 | 0x12 = 0x0412. Neither argument is masked, so p must stay within 0x3ff
// or it runs into the sublanguage.
#define MAKELANGID(p, s)            (((s) << 10) | (p))
#define PRIMARYLANGID(lgid)         ((lgid) & 0x3ff)
// Undoes the shift in MAKELANGID: 0x0412 >> 10 is 1, and PRIMARYLANGID takes the 0x12 left below.
// The six-bit mask drops whatever a wider value carries above bit 15.
#define SUBLANGID(lgid)             (((lgid) >> 10) & 0x3f)
// Written out as a literal, so it has to be kept equal to MAKELANGID(LANG_KOREAN, SUBLANG_KOREAN)
// by hand; the same holds for English, 0x400 | 0x09 = 0x0409.
#define LANGID_KOREAN               0x0412
#define LANGID_ENGLISH_US           0x0409

// ---- Resource types ----------------------------------------------------------
#define RT_CURSOR                   1
#define RT_BITMAP                   2
#define RT_ICON                     3
#define RT_MENU                     4
#define RT_DIALOG                   5
#define RT_STRING                   6
#define RT_FONTDIR                  7
#define RT_FONT                     8
#define RT_ACCELERATOR              9
#define RT_RCDATA                   10
#define RT_MESSAGETABLE             11
// A group type is the type of its single images plus 11: cursor 1 gives 12, icon 3 gives 14. The
// group is the directory that lists the sizes, while the images themselves are stored under
// RT_CURSOR or RT_ICON.
#define RT_GROUP_CURSOR             12
#define RT_GROUP_ICON               14
#define RT_VERSION                  16
#define RT_DLGINCLUDE               17
#define RT_PLUGPLAY                 19
#define RT_VXD                      20
#define RT_ANICURSOR                21
#define RT_ANIICON                  22
#define RT_HTML                     23
#define RT_MANIFEST                 24
// The framework's own type rather than one of the system's, numbered well clear of the run that
// ends at 24.
#define RT_TOOLBAR                  241
// This and VS_VERSION_INFO are resource names, not types. Both can be 1 because a resource is
// found by type and name together, here RT_MANIFEST and RT_VERSION.
#define CREATEPROCESS_MANIFEST_RESOURCE_ID 1
#define VS_VERSION_INFO             1

// ---- Dialog results and message boxes ---------------------------------------
#define IDOK                        1
#define IDCANCEL                    2
#define IDABORT                     3
#define IDRETRY                     4
#define IDIGNORE                    5
#define IDYES                       6
#define IDNO                        7
#define IDCLOSE                     8
#define IDHELP                      9
// For controls that no code addresses, so many in one dialog may share it. The brackets keep the
// minus sign bound to the 1 inside a larger expression. Stored in 16 bits, it reads back as
// 0xFFFF.
#define IDC_STATIC                  (-1)

#define MB_OK                       0x00000000
// The button sets are numbers in the low four bits, not separate flags: MB_YESNOCANCEL (3) has the
// bits of both 1 and 2. Take the value under MB_TYPEMASK and compare it for equality. MB_OK is
// zero, so a test with & cannot find it.
#define MB_OKCANCEL                 0x00000001
#define MB_ABORTRETRYIGNORE         0x00000002
#define MB_YESNOCANCEL              0x00000003
#define MB_YESNO                    0x00000004
#define MB_RETRYCANCEL              0x00000005
#define MB_ICONHAND                 0x00000010
#define MB_ICONQUESTION             0x00000020
// Holds the bits of both MB_ICONHAND and MB_ICONQUESTION, so icons too are compared whole, under
// MB_ICONMASK. MB_YESNO | MB_ICONEXCLAMATION is 0x34: the type mask yields 4, the icon mask 0x30.
#define MB_ICONEXCLAMATION          0x00000030
#define MB_ICONASTERISK             0x00000040
// The next four names are aliases with the same values, so a switch cannot have a case for both an
// alias and its original.
#define MB_ICONERROR                MB_ICONHAND
#define MB_ICONSTOP                 MB_ICONHAND
#define MB_ICONWARNING              MB_ICONEXCLAMATION
#define MB_ICONINFORMATION          MB_ICONASTERISK
#define MB_TYPEMASK                 0x0000000F
#define MB_ICONMASK                 0x000000F0

// ---- Framework strings -------------------------------------------------------
#define AFX_IDS_APP_TITLE           57344
#define AFX_IDS_IDLEMESSAGE         57345
#define AFX_IDS_HELPMODEMESSAGE     57346
#define AFX_IDS_PREVIEW_CLOSE       61445

// Prompts for the system-menu commands: AFX_IDS_SCFIRST + (SC_xxx - SC_SIZE) / 16.
#define AFX_IDS_SCFIRST             61184
#define AFX_IDS_SCSIZE              61184
#define AFX_IDS_SCMOVE              61185
#define AFX_IDS_SCMINIMIZE          61186
#define AFX_IDS_SCMAXIMIZE          61187
#define AFX_IDS_SCNEXTWINDOW        61188
#define AFX_IDS_SCPREVWINDOW        61189
#define AFX_IDS_SCCLOSE             61190
// The jump from 61190 follows the jump in the commands: (0xF120 - 0xF000) / 16 = 18, and 61184 +
// 18 = 61202. A new prompt's id has to come from its command in the same way, not from the next
// free number.
#define AFX_IDS_SCRESTORE           61202
#define AFX_IDS_SCTASKLIST          61203

// System-menu commands.
#define SC_SIZE                     0xF000
// The commands step by 16 and leave the low four bits clear. Windows uses those bits itself in a
// system-command message, so a received value is masked with 0xFFF0 before it is compared.
#define SC_MOVE                     0xF010
#define SC_MINIMIZE                 0xF020
#define SC_MAXIMIZE                 0xF030
#define SC_NEXTWINDOW               0xF040
#define SC_PREVWINDOW               0xF050
#define SC_CLOSE                    0xF060
#define SC_RESTORE                  0xF120
#define SC_TASKLIST                 0xF130

// ---- Standard commands ---------------------------------------------------------
#define ID_SEPARATOR                0

#define ID_FILE_NEW                 57600
#define ID_FILE_OPEN                57601
#define ID_FILE_CLOSE               57602
#define ID_FILE_SAVE                57603
#define ID_FILE_SAVE_AS             57604
#define ID_FILE_PAGE_SETUP          57605
#define ID_FILE_PRINT_SETUP         57606
#define ID_FILE_PRINT               57607
#define ID_FILE_PRINT_DIRECT        57608
#define ID_FILE_PRINT_PREVIEW       57609

// The recent-file commands are one unbroken run, so an entry's index is its id minus this one:
// ID_FILE_MRU_FILE5 gives 57620 - 57616 = 4. Ranges and index arithmetic depend on the run having
// no gaps.
#define ID_FILE_MRU_FIRST           57616
#define ID_FILE_MRU_FILE1           57616
#define ID_FILE_MRU_FILE2           57617
#define ID_FILE_MRU_FILE3           57618
#define ID_FILE_MRU_FILE4           57619
#define ID_FILE_MRU_FILE5           57620
#define ID_FILE_MRU_FILE6           57621
#define ID_FILE_MRU_FILE7           57622
#define ID_FILE_MRU_FILE8           57623
#define ID_FILE_MRU_FILE9           57624
#define ID_FILE_MRU_FILE10          57625
#define ID_FILE_MRU_FILE11          57626
#define ID_FILE_MRU_FILE12          57627
#define ID_FILE_MRU_FILE13          57628
#define ID_FILE_MRU_FILE14          57629
#define ID_FILE_MRU_FILE15          57630
#define ID_FILE_MRU_FILE16          57631
// Inclusive, and the same id as the sixteenth entry. The list cannot grow past it in place, since
// 57632 is already ID_EDIT_CLEAR.
#define ID_FILE_MRU_LAST            57631

#define ID_EDIT_CLEAR               57632
#define ID_EDIT_CLEAR_ALL           57633
#define ID_EDIT_COPY                57634
#define ID_EDIT_CUT                 57635
#define ID_EDIT_FIND                57636
#define ID_EDIT_PASTE               57637
#define ID_EDIT_PASTE_LINK          57638
#define ID_EDIT_PASTE_SPECIAL       57639
#define ID_EDIT_REPEAT              57640
#define ID_EDIT_REPLACE             57641
#define ID_EDIT_SELECT_ALL          57642
#define ID_EDIT_UNDO                57643
#define ID_EDIT_REDO                57644

#define ID_WINDOW_NEW               57648
#define ID_WINDOW_ARRANGE           57649
#define ID_WINDOW_CASCADE           57650
#define ID_WINDOW_TILE_HORZ         57651
#define ID_WINDOW_TILE_VERT         57652
#define ID_WINDOW_SPLIT             57653

#define ID_APP_ABOUT                57664
#define ID_APP_EXIT                 57665

#define ID_NEXT_PANE                57680
#define ID_PREV_PANE                57681

#define ID_INDICATOR_EXT            59136
#define ID_INDICATOR_CAPS           59137
#define ID_INDICATOR_NUM            59138
#define ID_INDICATOR_SCRL           59139
#define ID_INDICATOR_OVR            59140
#define ID_INDICATOR_REC            59141

// Equal to AFX_IDW_TOOLBAR, as the next is to AFX_IDW_STATUS_BAR, so one number serves as both
// command and bar id. Only the literals tie the pairs together: change both sides or neither.
#define ID_VIEW_TOOLBAR             59392
#define ID_VIEW_STATUS_BAR          59393

// ---- Standard window ids (a bar's id equals its View command) ----------------
#define AFX_IDW_TOOLBAR             59392
#define AFX_IDW_STATUS_BAR          59393
// The order here is top, left, right, bottom, but the CBRS_ALIGN_ bits run left, top, right,
// bottom. A dock bar's id therefore needs a lookup from the alignment and cannot be had by
// counting bits.
#define AFX_IDW_DOCKBAR_TOP         59419
#define AFX_IDW_DOCKBAR_LEFT        59420
#define AFX_IDW_DOCKBAR_RIGHT       59421
#define AFX_IDW_DOCKBAR_BOTTOM      59422
#define AFX_IDW_DOCKBAR_FLOAT       59423
// First and last are both included, which gives 256 pane ids, 0xE900 to 0xE9FF.
#define AFX_IDW_PANE_FIRST          59648
#define AFX_IDW_PANE_LAST           59903

// ---- Window styles ---------------------------------------------------------------
#define WS_OVERLAPPED               0x00000000
// Uses the top bit, so the literal is unsigned in C++ and the style belongs in an unsigned 32-bit
// value. WS_OVERLAPPED is zero: it is the absence of this bit and WS_CHILD, not something to test
// with &.
#define WS_POPUP                    0x80000000
#define WS_CHILD                    0x40000000
#define WS_MINIMIZE                 0x20000000
#define WS_VISIBLE                  0x10000000
#define WS_DISABLED                 0x08000000
#define WS_CLIPSIBLINGS             0x04000000
#define WS_CLIPCHILDREN             0x02000000
#define WS_MAXIMIZE                 0x01000000
// Two bits, WS_BORDER | WS_DLGFRAME. A window with only a border also gives a nonzero result under
// &, so a caption is present only if (style & WS_CAPTION) == WS_CAPTION.
#define WS_CAPTION                  0x00C00000
#define WS_BORDER                   0x00800000
#define WS_DLGFRAME                 0x00400000
#define WS_VSCROLL                  0x00200000
#define WS_HSCROLL                  0x00100000
#define WS_SYSMENU                  0x00080000
#define WS_THICKFRAME               0x00040000
#define WS_GROUP                    0x00020000
#define WS_TABSTOP                  0x00010000
// Shares its bit with WS_GROUP, and WS_MAXIMIZEBOX shares one with WS_TABSTOP. The meaning depends
// on the window: boxes on a frame with a caption, grouping and tab order on a control in a dialog.
#define WS_MINIMIZEBOX              0x00020000
#define WS_MAXIMIZEBOX              0x00010000
#define WS_OVERLAPPEDWINDOW         (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)

// Extended styles are a word of their own and must not be combined with the WS_ values, although
// both are plain bit masks.
#define WS_EX_DLGMODALFRAME         0x00000001
#define WS_EX_TOPMOST               0x00000008
#define WS_EX_TOOLWINDOW            0x00000080
#define WS_EX_WINDOWEDGE            0x00000100
#define WS_EX_CLIENTEDGE            0x00000200

// Dialog styles.
#define DS_ABSALIGN                 0x0001
// Dialog and control styles use the low 16 bits, below the lowest WS_ bit (0x00010000), so they
// can share a word with the window styles. What a low bit means depends on the window's class:
// 0x0002 is DS_SYSMODAL, SS_RIGHT, BS_CHECKBOX or CBS_DROPDOWN.
#define DS_SYSMODAL                 0x0002
#define DS_3DLOOK                   0x0004
#define DS_FIXEDSYS                 0x0008
#define DS_NOFAILCREATE             0x0010
#define DS_LOCALEDIT                0x0020
#define DS_SETFONT                  0x0040
#define DS_MODALFRAME               0x0080
#define DS_NOIDLEMSG                0x0100
#define DS_SETFOREGROUND            0x0200
#define DS_CONTROL                  0x0400
#define DS_CENTER                   0x0800
#define DS_CENTERMOUSE              0x1000
#define DS_CONTEXTHELP              0x2000
// 0x48. DS_SETFONT alone also gives a nonzero result under &, so test for both bits.
#define DS_SHELLFONT                (DS_SETFONT | DS_FIXEDSYS)

// Static control styles.
#define SS_LEFT                     0x0000
#define SS_CENTER                   0x0001
#define SS_RIGHT                    0x0002
#define SS_ICON                     0x0003
#define SS_BLACKRECT                0x0004
#define SS_BITMAP                   0x000E
// The static types are numbers in the low five bits, with flags above them. SS_BITMAP |
// SS_CENTERIMAGE is 0x020E, and the mask brings back 0x0E. SS_ICON (3) would otherwise pass for
// both SS_CENTER and SS_RIGHT.
#define SS_TYPEMASK                 0x001F
#define SS_NOPREFIX                 0x0080
#define SS_CENTERIMAGE              0x0200

// Button styles.
#define BS_PUSHBUTTON               0x0000
#define BS_DEFPUSHBUTTON            0x0001
#define BS_CHECKBOX                 0x0002
#define BS_AUTOCHECKBOX             0x0003
#define BS_RADIOBUTTON              0x0004
#define BS_GROUPBOX                 0x0007
#define BS_AUTORADIOBUTTON          0x0009
// Button kinds are numbers as well: BS_AUTOCHECKBOX (3), BS_GROUPBOX (7) and BS_AUTORADIOBUTTON
// (9) all contain the bit of BS_DEFPUSHBUTTON. Mask first, then compare for equality.
#define BS_TYPEMASK                 0x000F

// Edit styles.
#define ES_LEFT                     0x0000
#define ES_MULTILINE                0x0004
#define ES_AUTOHSCROLL              0x0080
#define ES_READONLY                 0x0800

// Combo box styles: a list only, an edit field with its list below, or
// with its list dropping down.
#define CBS_SIMPLE                  0x0001
#define CBS_DROPDOWN                0x0002
#define CBS_DROPDOWNLIST            0x0003
// Equal to CBS_DROPDOWNLIST, which has the bits of both other kinds, so a plain & with
// CBS_DROPDOWN also accepts a list without an edit field.
#define CBS_TYPEMASK                0x0003
#define CBS_AUTOHSCROLL             0x0040
#define CBS_SORT                    0x0100
// A result, not a style: it stands where an item index is returned, and must be negative because 0
// is the first item.
#define CB_ERR                      (-1)

// The progress bar's window class (CONTROL "", id, PROGRESS_CLASS, ...).
#define PROGRESS_CLASS              "msctls_progress32"
#define PBS_SMOOTH                  0x01

// Toolbar control styles and button kinds.
#define TBSTYLE_BUTTON              0x0000
#define TBSTYLE_SEP                 0x0001
// From here on the values style the whole toolbar; the two above are kinds of a single button.
#define TBSTYLE_TOOLTIPS            0x0100
#define TBSTYLE_WRAPABLE            0x0200
#define TBSTYLE_FLAT                0x0800
#define TBSTYLE_LIST                0x1000
#define TBSTYLE_TRANSPARENT         0x8000

// Control-bar styles.
#define CBRS_NOALIGN                0x00000000
#define CBRS_FLOATING               0x00000001
#define CBRS_SIZE_FIXED             0x00000002
#define CBRS_SIZE_DYNAMIC           0x00000004
#define CBRS_HIDE_INPLACE           0x00000008
#define CBRS_TOOLTIPS               0x00000010
#define CBRS_FLYBY                  0x00000020
#define CBRS_FLOAT_MULTI            0x00000040
#define CBRS_BORDER_3D              0x00000080
// Borders and alignments list the sides in the same order, four bits apart: CBRS_BORDER_LEFT << 4
// is CBRS_ALIGN_LEFT. Keep both groups in step.
#define CBRS_BORDER_LEFT            0x00000100
#define CBRS_BORDER_TOP             0x00000200
#define CBRS_BORDER_RIGHT           0x00000400
#define CBRS_BORDER_BOTTOM          0x00000800
#define CBRS_BORDER_ANY             0x00000F00
#define CBRS_ALIGN_LEFT             0x00001000
#define CBRS_ALIGN_TOP              0x00002000
#define CBRS_ALIGN_RIGHT            0x00004000
#define CBRS_ALIGN_BOTTOM           0x00008000
#define CBRS_ALIGN_ANY              0x0000F000
// The same bit as WS_DLGFRAME, so in a word that mixes bar and window styles the two cannot be
// told apart.
#define CBRS_GRIPPER                0x00400000
// The mask of the bar styles: the low 16 bits and the gripper.
#define CBRS_ALL                    0x0040FFFF
// A bar docked at a side has its border on the opposite edge, facing the frame's contents. The
// left one is 0x1000 | 0x0400 = 0x1400; the three below follow the same rule.
#define CBRS_LEFT                   (CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT)
#define CBRS_TOP                    (CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM)
#define CBRS_RIGHT                  (CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT)
#define CBRS_BOTTOM                 (CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP)
// Named for how the bar lies, not for where it can move: top and bottom bars run horizontally.
// Being two bits (0xA000), it is tested for a nonzero &, not for equality.
#define CBRS_ORIENT_HORZ            (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)
#define CBRS_ORIENT_VERT            (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)
#define CBRS_ORIENT_ANY             (CBRS_ORIENT_HORZ | CBRS_ORIENT_VERT)

// Status-bar pane styles.
#define SBPS_NORMAL                 0x00000000
// Pane styles are a separate set whose values overlap others: 0x0100 is CBRS_BORDER_LEFT in a
// bar's style. Keep them in the pane's own style word.
#define SBPS_NOBORDERS              0x00000100
#define SBPS_POPOUT                 0x00000200
#define SBPS_OWNERDRAW              0x00001000
#define SBPS_DISABLED               0x04000000
#define SBPS_STRETCH                0x08000000

// ---- Menu flags ----------------------------------------------------------------------
#define MF_STRING                   0x0000
// MF_ENABLED, MF_UNCHECKED and MF_BYCOMMAND are zero like MF_STRING: each means that the opposing
// bits are absent. An item is enabled when flags & (MF_GRAYED | MF_DISABLED) is zero.
#define MF_ENABLED                  0x0000
#define MF_UNCHECKED                0x0000
#define MF_BYCOMMAND                0x0000
#define MF_GRAYED                   0x0001
#define MF_DISABLED                 0x0002
#define MF_BITMAP                   0x0004
#define MF_CHECKED                  0x0008
#define MF_POPUP                    0x0010
#define MF_MENUBARBREAK             0x0020
#define MF_MENUBREAK                0x0040
// Marks the last item of a menu level in a resource template; it is not a state of the item.
#define MF_END                      0x0080
#define MF_OWNERDRAW                0x0100
#define MF_BYPOSITION               0x0400
#define MF_SEPARATOR                0x0800
#define MF_HELP                     0x4000

// ---- Accelerator flags -------------------------------------------------------------
#define FVIRTKEY                    0x01
#define FNOINVERT                   0x02
// Modifiers combine with the key type: Ctrl+Shift with a virtual key is 0x01 | 0x04 | 0x08 = 0x0D.
#define FSHIFT                      0x04
#define FCONTROL                    0x08
#define FALT                        0x10
// Marks the last entry of an accelerator table and shares the byte with the modifiers. A final
// Ctrl entry reads 0x89, so clear this bit before comparing flags.
#define ACCEL_END                   0x80

// ---- Virtual key codes ('0'..'9' and 'A'..'Z' are their ASCII codes) -------------
#define VK_BACK                     0x08
#define VK_TAB                      0x09
#define VK_CLEAR                    0x0C
#define VK_RETURN                   0x0D
#define VK_SHIFT                    0x10
#define VK_CONTROL                  0x11
// The Alt key.
#define VK_MENU                     0x12
#define VK_PAUSE                    0x13
#define VK_CAPITAL                  0x14
#define VK_ESCAPE                   0x1B
#define VK_SPACE                    0x20
// Page Up, and VK_NEXT is Page Down.
#define VK_PRIOR                    0x21
#define VK_NEXT                     0x22
#define VK_END                      0x23
#define VK_HOME                     0x24
#define VK_LEFT                     0x25
#define VK_UP                       0x26
#define VK_RIGHT                    0x27
#define VK_DOWN                     0x28
#define VK_SNAPSHOT                 0x2C
#define VK_INSERT                   0x2D
// Key codes are not characters: 0x2E is '.' in ASCII, and the arrow keys 0x25 to 0x28 are '%' to
// '('.
#define VK_DELETE                   0x2E
#define VK_HELP                     0x2F
// The keypad digits are consecutive, so digit n is 0x60 + n. Lower-case letters fall in the same
// range ('a' is 0x61, keypad 1), which is why a letter key needs its upper-case code.
#define VK_NUMPAD0                  0x60
#define VK_NUMPAD9                  0x69
#define VK_MULTIPLY                 0x6A
#define VK_ADD                      0x6B
#define VK_SUBTRACT                 0x6D
#define VK_DECIMAL                  0x6E
#define VK_DIVIDE                   0x6F
// The function keys are consecutive too: Fn is 0x6F + n, so F10 is 0x79.
#define VK_F1                       0x70
#define VK_F2                       0x71
#define VK_F3                       0x72
#define VK_F4                       0x73
#define VK_F5                       0x74
#define VK_F6                       0x75
#define VK_F7                       0x76
#define VK_F8                       0x77
#define VK_F9                       0x78
#define VK_F10                      0x79
#define VK_F11                      0x7A
#define VK_F12                      0x7B
#define VK_NUMLOCK                  0x90
#define VK_SCROLL                   0x91

// ---- Version block -------------------------------------------------------------------
#define VS_FFI_SIGNATURE            0xFEEF04BD
#define VS_FFI_STRUCVERSION         0x00010000
// The six VS_FF_ flags below or-ed together. A new flag has to be added here as well, since the
// mask tells which flag bits are valid.
#define VS_FFI_FILEFLAGSMASK        0x0000003F
#define VS_FF_DEBUG                 0x00000001
#define VS_FF_PRERELEASE            0x00000002
#define VS_FF_PATCHED               0x00000004
#define VS_FF_PRIVATEBUILD          0x00000008
#define VS_FF_INFOINFERRED          0x00000010
#define VS_FF_SPECIALBUILD          0x00000020
#define VOS_UNKNOWN                 0x00000000
#define VOS__WINDOWS32              0x00000004
// The system in the high word (0x0004) and VOS__WINDOWS32 in the low word.
#define VOS_NT_WINDOWS32            0x00040004
#define VFT_UNKNOWN                 0x00000000
#define VFT_APP                     0x00000001
#define VFT_DLL                     0x00000002
#define VFT2_UNKNOWN                0x00000000

// ---- Fonts -------------------------------------------------------------------------------
#define ANSI_CHARSET                0
// Not zero: a character set field left at 0 asks for ANSI_CHARSET, not for the default.
#define DEFAULT_CHARSET             1
#define HANGUL_CHARSET              129
#define FW_DONTCARE                 0
// Weights are points on a scale, not flags, so they may be compared by size; FW_DONTCARE stands
// outside it and leaves the choice open.
#define FW_NORMAL                   400
#define FW_BOLD                     700
