// Resources: the program's menus, keys, toolbars, pictures, dialogs, strings,
// version block and manifest, stored in the binary formats of a compiled
// resource file (.res) and found by type, id and language.
//
// A resource module is the bytes of one compiled resource file, usually
// embedded in the program by the resource compiler and registered by a static
// object before main runs. Every resource id here is numeric.
//
// The Load* functions find a resource in the registered modules and parse it;
// the Parse* functions parse bytes that the caller already holds. All of them
// return FALSE, leaving the output empty, when the resource is missing or its
// bytes are malformed; nothing here throws on bad data.
#pragma once

#include "cstring.h"
#include "stdids.h"
#include "wintypes.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// ---- Modules and lookup ----------------------------------------------------------

// Registers the bytes of a compiled resource file. The bytes are not copied and
// must outlive the registration. Returns FALSE (and registers nothing) when they
// are not a well-formed resource file. Modules registered later are searched first.
BOOL AfxRegisterResourceModule(const void* pData, std::size_t nSize);
void AfxUnregisterResourceModule(const void* pData);

// Registers a module for the lifetime of a static object (used by the embedded data).
class CResourceModuleRegistration {
public:
    CResourceModuleRegistration(const void* pData, std::size_t nSize);
    ~CResourceModuleRegistration();
    CResourceModuleRegistration(const CResourceModuleRegistration&) = delete;
    CResourceModuleRegistration& operator=(const CResourceModuleRegistration&) = delete;

private:
    const void* m_pData;
};

// One resource: where its bytes are, and what it is.
struct AFX_RESOURCE {
    WORD wType = 0;      // RT_MENU, RT_STRING, RT_TOOLBAR ...
    WORD wID = 0;        // for RT_STRING: the bundle number, (string id / 16) + 1
    WORD wLanguage = 0;  // e.g. 0x0412
    const BYTE* pData = nullptr;
    std::size_t cbData = 0;
};

// The language that lookups prefer when none is asked for; 0x0412 unless changed.
WORD AfxGetResourceLanguage();
void AfxSetResourceLanguage(WORD wLanguage);

// Finds a resource. Language order: exactly wLanguage (0 = AfxGetResourceLanguage()),
// then the same primary language, then neutral, then any language.
BOOL AfxFindResource(WORD wType, WORD wID, AFX_RESOURCE* pResource, WORD wLanguage = 0);

// Every resource of every registered module, in module order and then stored order.
std::vector<AFX_RESOURCE> AfxEnumResources();
// The same for one module's bytes (FALSE when malformed).
BOOL AfxEnumResourceModule(const void* pData, std::size_t nSize, std::vector<AFX_RESOURCE>* pResources);

// ---- Strings ----------------------------------------------------------------------

// Loads string nID (UTF-16). FALSE when there is no such string; an existing empty
// string gives TRUE and an empty result.
BOOL AfxLoadString(UINT nID, std::u16string* pString, WORD wLanguage = 0);
// The string's code units in place, without a terminating zero, or null when missing.
LPCWSTR AfxFindString(UINT nID, std::size_t* pnLength, WORD wLanguage = 0);
// The program's texts are its string table: string nID into rString, FALSE
// (and empty) when missing.
BOOL AfxLoadString(CString& rString, UINT nID);
// String nIDS with "%1" (and "%2") replaced by the texts given.
void AfxFormatString1(CString& rString, UINT nIDS, LPCWSTR lpsz1);
void AfxFormatString2(CString& rString, UINT nIDS, LPCWSTR lpsz1, LPCWSTR lpsz2);
// The same as values, for texts put together in one expression.
CString AfxLoadText(UINT nID);
CString AfxFormatText(UINT nIDS, const CString& str1, const CString& str2 = CString());

// ---- Menus (standard template, version 0) -----------------------------------------

struct AFX_MENU_ITEM {
    std::u16string strText;   // "&" marks the mnemonic, "\t" separates the key name
    UINT nID = 0;             // 0 for popups and separators
    UINT nFlags = 0;          // MF_GRAYED, MF_CHECKED, MF_POPUP ... (MF_END removed)
    std::vector<AFX_MENU_ITEM> children;  // the items of a popup

    bool IsPopup() const { return (nFlags & MF_POPUP) != 0; }
    bool IsSeparator() const { return !IsPopup() && nID == 0 && strText.empty(); }
};

// The items of the menu bar (each normally a popup).
BOOL AfxParseMenuTemplate(const void* pData, std::size_t nSize, std::vector<AFX_MENU_ITEM>* pItems);
BOOL AfxLoadMenuTemplate(UINT nID, std::vector<AFX_MENU_ITEM>* pItems, WORD wLanguage = 0);

// ---- Accelerators -----------------------------------------------------------------

struct ACCEL {
    BYTE fVirt = 0;  // FVIRTKEY, FNOINVERT, FSHIFT, FCONTROL, FALT
    WORD key = 0;    // a VK_ code (or 'A'..'Z', '0'..'9') with FVIRTKEY, else a character
    WORD cmd = 0;
};

BOOL AfxParseAcceleratorTable(const void* pData, std::size_t nSize, std::vector<ACCEL>* pEntries);
BOOL AfxLoadAcceleratorTable(UINT nID, std::vector<ACCEL>* pEntries, WORD wLanguage = 0);

// ---- Toolbars (RT_TOOLBAR) ----------------------------------------------------------

struct AFX_TOOLBAR_TEMPLATE {
    WORD wVersion = 0;        // 1
    WORD wWidth = 0;          // button image size in pixels
    WORD wHeight = 0;
    std::vector<UINT> items;  // command id of each entry; ID_SEPARATOR (0) for a separator
};

BOOL AfxParseToolBarTemplate(const void* pData, std::size_t nSize, AFX_TOOLBAR_TEMPLATE* pToolBar);
BOOL AfxLoadToolBarTemplate(UINT nID, AFX_TOOLBAR_TEMPLATE* pToolBar, WORD wLanguage = 0);

// ---- Pictures --------------------------------------------------------------------

// RT_BITMAP nID as the bytes of a complete .bmp file (a file header put before the
// stored header, palette and bits), ready for an image reader.
BOOL AfxLoadBitmapFile(UINT nID, std::vector<BYTE>* pFile, WORD wLanguage = 0);
BOOL AfxMakeBitmapFile(const void* pDib, std::size_t nSize, std::vector<BYTE>* pFile);

// One image of an icon group, as the group lists it.
struct AFX_ICON_IMAGE {
    BYTE bWidth = 0;       // 0 means 256
    BYTE bHeight = 0;
    BYTE bColorCount = 0;  // 0 when 8 or more bits per pixel
    WORD wPlanes = 0;
    WORD wBitCount = 0;
    DWORD dwBytesInRes = 0;
    WORD nID = 0;          // the RT_ICON resource holding the image
};

BOOL AfxLoadIconGroup(UINT nID, std::vector<AFX_ICON_IMAGE>* pImages, WORD wLanguage = 0);
// RT_GROUP_ICON nID with its RT_ICON images as the bytes of a complete .ico file.
BOOL AfxLoadIconFile(UINT nID, std::vector<BYTE>* pFile, WORD wLanguage = 0);

// ---- Dialogs (DIALOG and DIALOGEX templates) ----------------------------------------

// The predefined control classes, by the ordinal a template names them with.
enum class AfxControlClass : WORD {
    Custom = 0,  // named by strClass
    Button = 0x0080,
    Edit = 0x0081,
    Static = 0x0082,
    ListBox = 0x0083,
    ScrollBar = 0x0084,
    ComboBox = 0x0085,
};

// A name or an ordinal, as templates store menus, classes and control texts.
struct AFX_NAME_OR_ORDINAL {
    bool bOrdinal = false;
    WORD wOrdinal = 0;
    std::u16string strName;

    bool IsEmpty() const { return !bOrdinal && strName.empty(); }
};

struct AFX_DIALOG_ITEM {
    DWORD dwHelpID = 0;
    DWORD dwExStyle = 0;
    DWORD dwStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    int nID = 0;                          // IDC_STATIC is -1
    AfxControlClass eClass = AfxControlClass::Custom;
    std::u16string strClass;              // when eClass is Custom
    AFX_NAME_OR_ORDINAL text;             // a text, or the ordinal of a picture (SS_ICON)
    std::vector<BYTE> creationData;
};

struct AFX_DIALOG_TEMPLATE {
    bool bExtended = false;  // DIALOGEX
    DWORD dwHelpID = 0;
    DWORD dwExStyle = 0;
    DWORD dwStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    AFX_NAME_OR_ORDINAL menu;
    AFX_NAME_OR_ORDINAL windowClass;
    std::u16string strCaption;
    // Present when dwStyle has DS_SETFONT.
    WORD wPointSize = 0;
    WORD wWeight = 0;
    BYTE bItalic = 0;
    BYTE bCharSet = 0;
    std::u16string strFaceName;
    std::vector<AFX_DIALOG_ITEM> items;
};

BOOL AfxParseDialogTemplate(const void* pData, std::size_t nSize, AFX_DIALOG_TEMPLATE* pDialog);
BOOL AfxLoadDialogTemplate(UINT nID, AFX_DIALOG_TEMPLATE* pDialog, WORD wLanguage = 0);

// ---- Version block (RT_VERSION) -------------------------------------------------------

struct VS_FIXEDFILEINFO {
    DWORD dwSignature = 0;  // VS_FFI_SIGNATURE
    DWORD dwStrucVersion = 0;
    DWORD dwFileVersionMS = 0;
    DWORD dwFileVersionLS = 0;
    DWORD dwProductVersionMS = 0;
    DWORD dwProductVersionLS = 0;
    DWORD dwFileFlagsMask = 0;
    DWORD dwFileFlags = 0;
    DWORD dwFileOS = 0;
    DWORD dwFileType = 0;
    DWORD dwFileSubtype = 0;
    DWORD dwFileDateMS = 0;
    DWORD dwFileDateLS = 0;
};

struct AFX_VERSION_STRING_TABLE {
    std::u16string strKey;  // language and code page in hex, e.g. "041203b5"
    std::vector<std::pair<std::u16string, std::u16string>> values;  // in stored order

    // The value of a key, or null when the table has none.
    const std::u16string* Find(const std::u16string& strName) const;
};

struct AFX_VERSION_INFO {
    VS_FIXEDFILEINFO fixed;
    std::vector<AFX_VERSION_STRING_TABLE> stringTables;
    std::vector<DWORD> translations;  // low word language, high word code page
};

BOOL AfxParseVersionInfo(const void* pData, std::size_t nSize, AFX_VERSION_INFO* pInfo);
BOOL AfxLoadVersionInfo(AFX_VERSION_INFO* pInfo, UINT nID = VS_VERSION_INFO, WORD wLanguage = 0);
// The version block's first string table, the one every value is read from;
// FALSE (and an empty table) when the program has none.
BOOL AfxLoadVersionStrings(AFX_VERSION_STRING_TABLE* pTable);
// One value of that table ("FileDescription"); empty when there is none.
std::u16string AfxGetVersionString(const char16_t* pszName);

// ---- Manifest (RT_MANIFEST) ---------------------------------------------------------

BOOL AfxLoadManifest(std::vector<BYTE>* pBytes, UINT nID = CREATEPROCESS_MANIFEST_RESOURCE_ID);
