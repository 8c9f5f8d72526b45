/*
 * Keeps a list of registered compiled resource blocks, indexes each block once when it is
 * registered, and answers lookups from that index. A typed loader goes from a numeric id through
 * AfxFindResource to the stored bytes and hands them to the matching parser, in most cases by way
 * of LoadParsed. The parsers read through CResByteReader, whose failure is sticky, so they can
 * read a run of fields first, check afterwards and clear their output if anything was short.
 * Lookups share two pieces of state, the module list and the preferred language. An AFX_RESOURCE
 * points into the registered bytes, so it is good only while those bytes exist.
 */
#include "resources.h"

#include "rcformat.h"
#include "texts.h"

#include <algorithm>
#include <cstring>

namespace {

// A name or an ordinal: 0xFFFF and a number, or a zero-terminated string.
AFX_NAME_OR_ORDINAL ReadNameOrOrdinal(CResByteReader& r)
{
    AFX_NAME_OR_ORDINAL res;
    // Peeking leaves the position alone, so a string's first character is still there for String()
    // to read. The words FFFF 0080 give ordinal 0x0080; a single zero word gives an empty string
    // and uses up two bytes.
    const WORD w = r.PeekWord();
    if (r.Failed())
        return res;
    if (w == AFX_RES_ORDINAL) {
        r.Word();
        res.bOrdinal = true;
        res.wOrdinal = r.Word();
    } else {
        res.strName = r.String();
    }
    return res;
}

// One registered block and its index. pData is the module's identity when it is unregistered, and
// the entries in resources point into the same block.
struct CModule {
    const void* pData;
    std::size_t nSize;
    std::vector<AFX_RESOURCE> resources;
};

// The list is a local static so that registration objects in other source files can use it before
// main, whatever order statics are constructed in. A registration that succeeds has built the list
// before its own constructor ends, so the list is destroyed after that object and its destructor
// can still use it.
std::vector<CModule>& Modules()
{
    static std::vector<CModule> s_modules;
    return s_modules;
}

// A local static for the same reason as the module list: it is ready even for a lookup made while
// statics are being constructed.
WORD& PreferredLanguage()
{
    static WORD s_wLanguage = LANGID_KOREAN;
    return s_wLanguage;
}

template <typename T>
BOOL Clear(T* p)
{
    *p = T{};
    // Returning FALSE lets a failing function empty its output and return in one statement.
    return FALSE;
}

}  // namespace

// ---- Modules and lookup ----------------------------------------------------------

BOOL AfxEnumResourceModule(const void* pData, std::size_t nSize, std::vector<AFX_RESOURCE>* pResources)
{
    // Cleared before any check, so the output is empty on every failing path. A block of size zero
    // with a non-null pointer is accepted and simply has no entries.
    pResources->clear();
    if (pData == nullptr)
        return FALSE;
    // Each entry: DataSize, HeaderSize, type, name, DataVersion, MemoryFlags,
    // LanguageId, Version, Characteristics; data padded to 4 bytes.
    std::size_t nPos = 0;
    while (nPos < nSize) {
        // The reader covers the whole block and starts at nPos, because AlignDWord counts from the
        // start of the block rather than from the entry.
        CResByteReader r(pData, nSize, nPos);
        DWORD cbData = r.DWord();
        DWORD cbHeader = r.DWord();
        AFX_NAME_OR_ORDINAL type = ReadNameOrOrdinal(r);
        AFX_NAME_OR_ORDINAL name = ReadNameOrOrdinal(r);
        r.AlignDWord();
        r.DWord();  // data version
        r.Word();   // memory flags
        WORD wLanguage = r.Word();
        // The order of these tests matters: cbHeader must be known to fit in what is left before
        // it is subtracted, or the unsigned difference would wrap and let an oversized cbData
        // through. One bad entry rejects the whole block.
        if (r.Failed() || cbHeader < AFX_RES_HEADER_SIZE || cbHeader > nSize - nPos || cbData > nSize - nPos - cbHeader)
            return Clear(pResources);
        // The empty first entry marks a 32-bit resource file; names are not used here.
        if (type.bOrdinal && name.bOrdinal && !(cbData == 0 && type.wOrdinal == 0)) {
            AFX_RESOURCE res;
            res.wType = type.wOrdinal;
            res.wID = name.wOrdinal;
            res.wLanguage = wLanguage;
            // The data is found from the header size the entry states, not from where the reader
            // stopped, so a header longer than the fields read here still works. Nothing is
            // copied.
            res.pData = static_cast<const BYTE*>(pData) + nPos + cbHeader;
            res.cbData = cbData;
            pResources->push_back(res);
        }
        // Moves over the data and its padding: a 32-byte header with 10 bytes of data advances by
        // 32 + 12 = 44. If the last entry lacks its padding, nPos passes nSize and the loop ends
        // normally.
        nPos += cbHeader + ((cbData + 3) & ~DWORD{3});
    }
    return TRUE;
}

BOOL AfxRegisterResourceModule(const void* pData, std::size_t nSize)
{
    CModule module{pData, nSize, {}};
    // The block is indexed before the list is touched, so malformed bytes leave an earlier
    // registration of the same pointer in place.
    if (!AfxEnumResourceModule(pData, nSize, &module.resources))
        return FALSE;
    // Registering the same pointer again replaces the old record instead of adding a second one,
    // and moves the module to the front.
    AfxUnregisterResourceModule(pData);
    // The front of the list is searched first, which is what lets a later module override an
    // earlier one with an equally good language.
    Modules().insert(Modules().begin(), std::move(module));
    return TRUE;
}

// Matches by address, not by content. An address that is not registered is ignored.
void AfxUnregisterResourceModule(const void* pData)
{
    auto& modules = Modules();
    modules.erase(std::remove_if(modules.begin(), modules.end(),
                                 [pData](const CModule& m) { return m.pData == pData; }),
                  modules.end());
}

CResourceModuleRegistration::CResourceModuleRegistration(const void* pData, std::size_t nSize)
    : m_pData(pData)
{
    // The result is not kept: malformed bytes register nothing, and later lookups do not see them.
    AfxRegisterResourceModule(pData, nSize);
}

CResourceModuleRegistration::~CResourceModuleRegistration()
{
    AfxUnregisterResourceModule(m_pData);
}

WORD AfxGetResourceLanguage()
{
    return PreferredLanguage();
}

void AfxSetResourceLanguage(WORD wLanguage)
{
    PreferredLanguage() = wLanguage;
}

// Goes through all modules and keeps the best language rank, so language counts before module
// order. With 0x0412 wanted, a 0x0412 entry in an older module beats a 0x0409 entry in a newer
// one.
BOOL AfxFindResource(WORD wType, WORD wID, AFX_RESOURCE* pResource, WORD wLanguage)
{
    if (wLanguage == 0)
        wLanguage = PreferredLanguage();
    // Lower rank is better: exact language, same primary language, neutral, any.
    const AFX_RESOURCE* pBest = nullptr;
    // One worse than the worst rank, so that an entry in an unrelated language is still taken when
    // nothing better exists.
    int nBest = 4;
    for (const CModule& module : Modules()) {
        for (const AFX_RESOURCE& res : module.resources) {
            if (res.wType != wType || res.wID != wID)
                continue;
            int nRank = 3;
            if (res.wLanguage == wLanguage)
                nRank = 0;
            else if (PRIMARYLANGID(res.wLanguage) == PRIMARYLANGID(wLanguage))
                nRank = 1;
            else if (PRIMARYLANGID(res.wLanguage) == LANG_NEUTRAL)
                nRank = 2;
            // Strictly less: among equal ranks the first one met stays, which is the one from the
            // most recently registered module, and within a module the one stored first.
            if (nRank < nBest) {
                nBest = nRank;
                pBest = &res;
            }
        }
    }
    if (pBest == nullptr)
        return Clear(pResource);
    *pResource = *pBest;
    // Only the record is copied; its pData still points into the module's bytes.
    return TRUE;
}

std::vector<AFX_RESOURCE> AfxEnumResources()
{
    std::vector<AFX_RESOURCE> all;
    for (const CModule& module : Modules())
        all.insert(all.end(), module.resources.begin(), module.resources.end());
    return all;
}

// ---- Strings ----------------------------------------------------------------------

LPCWSTR AfxFindString(UINT nID, std::size_t* pnLength, WORD wLanguage)
{
    *pnLength = 0;
    // Refused before the narrowing cast below, which could otherwise turn a large id into the
    // bundle number of a different string.
    if (nID > 0xFFFF)
        return nullptr;
    AFX_RESOURCE res;
    // The upper bits choose the bundle and the low four bits the slot. String 0xE001 is in bundle
    // 0xE00 + 1 = 0xE01, slot 1.
    if (!AfxFindResource(RT_STRING, static_cast<WORD>((nID >> 4) + 1), &res, wLanguage))
        return nullptr;
    // A bundle holds 16 strings, each a length in code units and the code units.
    CResByteReader r(res.pData, res.cbData);
    // Slots have no offset table, so the earlier ones must be walked: each length word says how
    // many 2-byte units to step over. An empty slot is just its zero length word.
    for (UINT i = 0; i < (nID & 15); ++i)
        r.Skip(std::size_t{r.Word()} * 2);
    std::size_t nLength = r.Word();
    // Need checks that the whole text lies inside the resource without moving the reader, so Pos()
    // below is still the text's first byte.
    if (r.Failed() || nLength == 0 || !r.Need(nLength * 2))
        return nullptr;  // an empty slot is a missing string
    *pnLength = nLength;
    // The stored bytes are 2-byte aligned within a 4-byte aligned block.
    return reinterpret_cast<LPCWSTR>(res.pData + r.Pos());
}

BOOL AfxLoadString(UINT nID, std::u16string* pString, WORD wLanguage)
{
    std::size_t nLength = 0;
    LPCWSTR p = AfxFindString(nID, &nLength, wLanguage);
    if (p == nullptr)
        return Clear(pString);
    // nLength counts code units, so the copy takes twice as many bytes. The result is an
    // independent copy that does not depend on the module staying registered.
    pString->resize(nLength);
    std::memcpy(pString->data(), p, nLength * 2);
    return TRUE;
}

BOOL AfxLoadString(CString& rString, UINT nID)
{
    std::size_t nLength = 0;
    LPCWSTR p = AfxFindString(nID, &nLength);
    if (p == nullptr) {
        rString.Empty();
        return FALSE;
    }
    // The stored text has no terminating zero, so it must be passed with its length.
    rString = CString(std::u16string_view(p, nLength));
    return TRUE;
}

// Gives an empty text when the string is missing. Callers that must tell the difference need
// AfxLoadString.
CString AfxLoadText(UINT nID)
{
    CString str;
    AfxLoadString(str, nID);
    return str;
}

CString AfxFormatText(UINT nIDS, const CString& str1, const CString& str2)
{
    // The loaded text is a temporary that lives until the end of this full expression, which keeps
    // its View() valid during the call.
    return AfxSubstitutePlaceholders(AfxLoadText(nIDS).View(), str1, str2);
}

void AfxFormatString1(CString& rString, UINT nIDS, LPCWSTR lpsz1)
{
    AfxFormatString2(rString, nIDS, lpsz1, nullptr);
}

void AfxFormatString2(CString& rString, UINT nIDS, LPCWSTR lpsz1, LPCWSTR lpsz2)
{
    // Null texts become empty ones before the CString is built; AfxFormatString1 relies on this
    // when it passes null for the second text.
    rString = AfxFormatText(nIDS, CString(lpsz1 ? lpsz1 : u""), CString(lpsz2 ? lpsz2 : u""));
}

// ---- Menus --------------------------------------------------------------------------

namespace {

// Reads one level of a menu, up to and including the item flagged MF_END. A popup's children
// follow its text directly and are read by recursion before the next item of this level. Each
// round either consumes bytes or fails the reader, so data without an end flag still stops.
bool ParseMenuItems(CResByteReader& r, std::vector<AFX_MENU_ITEM>& items, int nDepth)
{
    // Bounds the recursion, so that badly nested data cannot exhaust the stack. The menu bar is
    // depth 0, which allows 17 levels.
    if (nDepth > 16)
        return false;
    for (;;) {
        AFX_MENU_ITEM item;
        WORD wFlags = r.Word();
        // Popups are stored without an id word. Reading one here would take the first character of
        // the text and shift everything after it.
        if (!(wFlags & MF_POPUP))
            item.nID = r.Word();
        item.strText = r.String();
        // MF_END only marks where a level ends in the stored form, so it is not passed on as an
        // item flag.
        item.nFlags = wFlags & ~static_cast<UINT>(MF_END);
        if (r.Failed())
            return false;
        if ((wFlags & MF_POPUP) && !ParseMenuItems(r, item.children, nDepth + 1))
            return false;
        items.push_back(std::move(item));
        // Tested on wFlags because the item's own flags no longer have the bit. It comes after the
        // recursion and the push, so a popup that is last in its level keeps its children.
        if (wFlags & MF_END)
            return true;
    }
}

// Ids above 0xFFFF fail here rather than being cut down: 0x10001 would otherwise find resource 1.
// In that case *pRes is not written.
BOOL FindBytes(WORD wType, UINT nID, WORD wLanguage, AFX_RESOURCE* pRes)
{
    return nID <= 0xFFFF && AfxFindResource(wType, static_cast<WORD>(nID), pRes, wLanguage);
}

// Finds resource (wType, nID) and parses it into *pOut, or clears *pOut.
template <typename T>
BOOL LoadParsed(WORD wType, UINT nID, WORD wLanguage, T* pOut, BOOL (*pfnParse)(const void*, std::size_t, T*))
{
    AFX_RESOURCE res;
    if (!FindBytes(wType, nID, wLanguage, &res))
        return Clear(pOut);
    // The parser is responsible for clearing *pOut when it fails; only the not-found case is
    // cleared here.
    return pfnParse(res.pData, res.cbData, pOut);
}

}  // namespace

BOOL AfxParseMenuTemplate(const void* pData, std::size_t nSize, std::vector<AFX_MENU_ITEM>* pItems)
{
    pItems->clear();
    CResByteReader r(pData, nSize);
    WORD wVersion = r.Word();
    WORD cbHeader = r.Word();
    if (r.Failed() || wVersion != 0)
        return FALSE;
    // cbHeader counts the bytes between these two words and the first item. A value that runs past
    // the end fails the reader, and ParseMenuItems then returns false on its first item.
    r.Skip(cbHeader);
    if (!ParseMenuItems(r, *pItems, 0))
        return Clear(pItems);
    return TRUE;
}

BOOL AfxLoadMenuTemplate(UINT nID, std::vector<AFX_MENU_ITEM>* pItems, WORD wLanguage)
{
    return LoadParsed(RT_MENU, nID, wLanguage, pItems, &AfxParseMenuTemplate);
}

// ---- Accelerators -----------------------------------------------------------------

BOOL AfxParseAcceleratorTable(const void* pData, std::size_t nSize, std::vector<ACCEL>* pEntries)
{
    pEntries->clear();
    CResByteReader r(pData, nSize);
    // There is no entry count: 8-byte entries are read until one has ACCEL_END. An empty table is
    // therefore malformed, as is one whose last entry lacks the flag.
    for (;;) {
        WORD wFlags = r.Word();
        ACCEL accel;
        accel.key = r.Word();
        accel.cmd = r.Word();
        r.Word();  // padding
        if (r.Failed())
            return Clear(pEntries);
        accel.fVirt = static_cast<BYTE>(wFlags & ~ACCEL_END);
        pEntries->push_back(accel);
        if (wFlags & ACCEL_END)
            return TRUE;
    }
}

BOOL AfxLoadAcceleratorTable(UINT nID, std::vector<ACCEL>* pEntries, WORD wLanguage)
{
    return LoadParsed(RT_ACCELERATOR, nID, wLanguage, pEntries, &AfxParseAcceleratorTable);
}

// ---- Toolbars -----------------------------------------------------------------------

BOOL AfxParseToolBarTemplate(const void* pData, std::size_t nSize, AFX_TOOLBAR_TEMPLATE* pToolBar)
{
    *pToolBar = AFX_TOOLBAR_TEMPLATE{};
    CResByteReader r(pData, nSize);
    pToolBar->wVersion = r.Word();
    pToolBar->wWidth = r.Word();
    pToolBar->wHeight = r.Word();
    WORD nCount = r.Word();
    // The failure test ends the loop at the first short read, so a large count in a short resource
    // does not add thousands of zero items. A zero already added is dropped by the Clear below.
    for (WORD i = 0; i < nCount && !r.Failed(); ++i)
        pToolBar->items.push_back(r.Word());
    if (r.Failed() || pToolBar->wVersion != 1)
        return Clear(pToolBar);
    return TRUE;
}

BOOL AfxLoadToolBarTemplate(UINT nID, AFX_TOOLBAR_TEMPLATE* pToolBar, WORD wLanguage)
{
    return LoadParsed(RT_TOOLBAR, nID, wLanguage, pToolBar, &AfxParseToolBarTemplate);
}

// ---- Pictures ------------------------------------------------------------------------

BOOL AfxMakeBitmapFile(const void* pDib, std::size_t nSize, std::vector<BYTE>* pFile)
{
    pFile->clear();
    CResByteReader r(pDib, nSize);
    // The fields are read in the order of the 40-byte header, so the Skip lengths must match the
    // fields they pass over.
    DWORD cbHeader = r.DWord();
    r.Skip(10);  // width, height, planes
    WORD wBitCount = r.Word();
    DWORD dwCompression = r.DWord();
    r.Skip(12);  // image size, resolution
    DWORD dwClrUsed = r.DWord();
    // Headers under 40 bytes are refused, because the fields read above would not be laid out that
    // way in them.
    if (r.Failed() || cbHeader < 40 || cbHeader > nSize)
        return FALSE;
    // A zero colour count means the full table for the bit depth at 8 bits or fewer, and no table
    // above that.
    DWORD nColors = dwClrUsed != 0 ? dwClrUsed : (wBitCount <= 8 ? (1u << wBitCount) : 0);
    std::size_t nMasks = (dwCompression == 3 && cbHeader == 40) ? 12 : 0;  // BI_BITFIELDS
    // Where the pixels start in the finished file. A 4-bit picture with a 40-byte header and no
    // stated colour count has 16 colours, so 14 + 40 + 0 + 64 = 118; a 24-bit one without a table
    // gives 54.
    std::size_t nOffBits = 14 + cbHeader + nMasks + std::size_t{nColors} * 4;
    // Without the 14 bytes of file header, the offset is a position in the stored data and must
    // not lie past its end.
    if (nOffBits - 14 > nSize)
        return FALSE;
    pFile->reserve(14 + nSize);
    pFile->push_back('B');
    pFile->push_back('M');
    AfxResPutDWord(*pFile, static_cast<DWORD>(14 + nSize));
    AfxResPutDWord(*pFile, 0);
    AfxResPutDWord(*pFile, static_cast<DWORD>(nOffBits));
    const BYTE* p = static_cast<const BYTE*>(pDib);
    pFile->insert(pFile->end(), p, p + nSize);
    return TRUE;
}

BOOL AfxLoadBitmapFile(UINT nID, std::vector<BYTE>* pFile, WORD wLanguage)
{
    return LoadParsed(RT_BITMAP, nID, wLanguage, pFile, &AfxMakeBitmapFile);
}

BOOL AfxLoadIconGroup(UINT nID, std::vector<AFX_ICON_IMAGE>* pImages, WORD wLanguage)
{
    pImages->clear();
    AFX_RESOURCE res;
    if (!FindBytes(RT_GROUP_ICON, nID, wLanguage, &res))
        return FALSE;
    // Header: reserved, type (1 for icons), count; then 14-byte entries.
    CResByteReader r(res.pData, res.cbData);
    r.Word();
    WORD wKind = r.Word();
    WORD nCount = r.Word();
    // Each entry is 14 bytes and ends with the id of an RT_ICON resource, where an .ico file has a
    // 4-byte offset instead.
    for (WORD i = 0; i < nCount && !r.Failed(); ++i) {
        AFX_ICON_IMAGE image;
        image.bWidth = r.Byte();
        image.bHeight = r.Byte();
        image.bColorCount = r.Byte();
        r.Byte();
        image.wPlanes = r.Word();
        image.wBitCount = r.Word();
        image.dwBytesInRes = r.DWord();
        image.nID = r.Word();
        pImages->push_back(image);
    }
    if (r.Failed() || wKind != 1)
        return Clear(pImages);
    return TRUE;
}

BOOL AfxLoadIconFile(UINT nID, std::vector<BYTE>* pFile, WORD wLanguage)
{
    pFile->clear();
    std::vector<AFX_ICON_IMAGE> images;
    if (!AfxLoadIconGroup(nID, &images, wLanguage))
        return FALSE;
    std::vector<AFX_RESOURCE> data;
    // All images are located before anything is written, so a missing one leaves pFile empty
    // rather than half built.
    for (const AFX_ICON_IMAGE& image : images) {
        AFX_RESOURCE res;
        if (!AfxFindResource(RT_ICON, image.nID, &res, wLanguage))
            return FALSE;
        data.push_back(res);
    }
    // ICONDIR, then 16-byte entries whose last field is the image's file offset.
    AfxResPutWord(*pFile, 0);
    AfxResPutWord(*pFile, 1);
    AfxResPutWord(*pFile, static_cast<WORD>(images.size()));
    // Images start right after the directory. With two images the first is at 6 + 32 = 38; if it
    // is 744 bytes long, the second is at 782.
    std::size_t nOffset = 6 + 16 * images.size();
    for (std::size_t i = 0; i < images.size(); ++i) {
        const AFX_ICON_IMAGE& image = images[i];
        pFile->push_back(image.bWidth);
        pFile->push_back(image.bHeight);
        pFile->push_back(image.bColorCount);
        pFile->push_back(0);
        AfxResPutWord(*pFile, image.wPlanes);
        AfxResPutWord(*pFile, image.wBitCount);
        // The size comes from the resource actually found, not from the group's dwBytesInRes, so
        // sizes and offsets agree with the bytes appended below. Those must be appended in the
        // same order as the entries.
        AfxResPutDWord(*pFile, static_cast<DWORD>(data[i].cbData));
        AfxResPutDWord(*pFile, static_cast<DWORD>(nOffset));
        nOffset += data[i].cbData;
    }
    for (const AFX_RESOURCE& res : data)
        pFile->insert(pFile->end(), res.pData, res.pData + res.cbData);
    return TRUE;
}

// ---- Dialogs ----------------------------------------------------------------------------

BOOL AfxParseDialogTemplate(const void* pData, std::size_t nSize, AFX_DIALOG_TEMPLATE* pDialog)
{
    *pDialog = AFX_DIALOG_TEMPLATE{};
    CResByteReader r(pData, nSize);
    AFX_DIALOG_TEMPLATE& d = *pDialog;
    WORD wVersion = r.Word();
    WORD wSignature = r.Word();
    // An extended template starts with the words 1 and 0xFFFF. In a standard one the same four
    // bytes are the style, which is why the other branch goes back to the start.
    d.bExtended = wVersion == 1 && wSignature == 0xFFFF;
    if (d.bExtended) {
        // The two forms differ in order as well as in fields: extended has help id, extended
        // style, style; standard has style, then extended style. The items below follow the same
        // pattern.
        d.dwHelpID = r.DWord();
        d.dwExStyle = r.DWord();
        d.dwStyle = r.DWord();
    } else {
        r.Seek(0);
        d.dwStyle = r.DWord();
        d.dwExStyle = r.DWord();
    }
    WORD nItems = r.Word();
    d.x = r.Short();
    d.y = r.Short();
    d.cx = r.Short();
    d.cy = r.Short();
    d.menu = ReadNameOrOrdinal(r);
    d.windowClass = ReadNameOrOrdinal(r);
    d.strCaption = r.String();
    // The font fields are present only with this style bit. Reading them without it would consume
    // the start of the first item.
    if (d.dwStyle & DS_SETFONT) {
        d.wPointSize = r.Word();
        if (d.bExtended) {
            d.wWeight = r.Word();
            d.bItalic = r.Byte();
            d.bCharSet = r.Byte();
        }
        d.strFaceName = r.String();
    }
    for (WORD i = 0; i < nItems && !r.Failed(); ++i) {
        // Items start at a multiple of 4 counted from the template's start, while the strings
        // before them can end at any even position.
        r.AlignDWord();
        AFX_DIALOG_ITEM item;
        if (d.bExtended) {
            item.dwHelpID = r.DWord();
            item.dwExStyle = r.DWord();
            item.dwStyle = r.DWord();
        } else {
            item.dwStyle = r.DWord();
            item.dwExStyle = r.DWord();
        }
        item.x = r.Short();
        item.y = r.Short();
        item.cx = r.Short();
        item.cy = r.Short();
        // A standard item stores a 16-bit id, read as signed so that 0xFFFF becomes -1, the same
        // value that an extended item's 0xFFFFFFFF gives.
        if (d.bExtended)
            item.nID = static_cast<int>(r.DWord());
        else
            item.nID = r.Short();
        AFX_NAME_OR_ORDINAL cls = ReadNameOrOrdinal(r);
        if (cls.bOrdinal)
            item.eClass = static_cast<AfxControlClass>(cls.wOrdinal);
        else
            item.strClass = cls.strName;
        item.text = ReadNameOrOrdinal(r);
        WORD cbExtra = r.Word();
        // The bytes are copied straight from the block, so Need has to confirm them first. If they
        // are not all there, the reader is marked failed and the whole template is dropped after
        // the loop.
        if (cbExtra != 0 && r.Need(cbExtra)) {
            const BYTE* p = r.Data() + r.Pos();
            item.creationData.assign(p, p + cbExtra);
            r.Skip(cbExtra);
        }
        d.items.push_back(std::move(item));
    }
    if (r.Failed())
        return Clear(pDialog);
    return TRUE;
}

BOOL AfxLoadDialogTemplate(UINT nID, AFX_DIALOG_TEMPLATE* pDialog, WORD wLanguage)
{
    return LoadParsed(RT_DIALOG, nID, wLanguage, pDialog, &AfxParseDialogTemplate);
}

// ---- Version block ------------------------------------------------------------------------

const std::u16string* AFX_VERSION_STRING_TABLE::Find(const std::u16string& strName) const
{
    // The comparison is exact, including case, and the first of several equal keys wins. The
    // pointer returned belongs to this table and lasts only as long as its values are unchanged.
    for (const auto& value : values) {
        if (value.first == strName)
            return &value.second;
    }
    return nullptr;
}

namespace {

// One node of the version tree: length, value length, type, key, value, children.
struct CVersionNode {
    // Positions are counted from the start of the version block, not from the node, so that 4-byte
    // alignment can be worked out directly on them.
    std::size_t nStart = 0;
    std::size_t nEnd = 0;  // one past the node's last byte
    WORD wValueLength = 0;
    WORD wType = 0;
    std::u16string strKey;
    std::size_t nValue = 0;  // where the value starts
};

// Reads a node's head and checks its bounds. nLimit is the end of the parent, so a child cannot
// reach outside it.
bool ReadVersionNode(const BYTE* pData, std::size_t nLimit, std::size_t nPos, CVersionNode* pNode)
{
    CResByteReader r(pData, nLimit, nPos);
    WORD wLength = r.Word();
    pNode->nStart = nPos;
    pNode->wValueLength = r.Word();
    pNode->wType = r.Word();
    pNode->strKey = r.String();
    r.AlignDWord();
    pNode->nValue = r.Pos();
    pNode->nEnd = nPos + wLength;
    // The minimum of 6 covers the three leading words and guarantees that a walk over siblings
    // moves forward. The last test catches a key that runs on past the node's own end.
    return !r.Failed() && wLength >= 6 && pNode->nEnd <= nLimit && pNode->nValue <= pNode->nEnd;
}

// The children of a node start after its value, each at a 4-byte boundary.
template <typename F>
bool ForEachVersionChild(const BYTE* pData, const CVersionNode& node, std::size_t nValueBytes, F&& f)
{
    // In the root, the key ends at byte 38 and the value starts at 40; with a 52-byte value the
    // first child is at (40 + 52 + 3) & ~3 = 92.
    std::size_t nPos = (node.nValue + nValueBytes + 3) & ~std::size_t{3};
    // Fewer than 6 bytes cannot hold a node's head, so such a remainder is ignored. A callback
    // that returns false ends the walk and makes it fail.
    while (nPos + 6 <= node.nEnd) {
        CVersionNode child;
        if (!ReadVersionNode(pData, node.nEnd, nPos, &child) || !f(child))
            return false;
        nPos = (child.nEnd + 3) & ~std::size_t{3};
    }
    return true;
}

}  // namespace

BOOL AfxParseVersionInfo(const void* pData, std::size_t nSize, AFX_VERSION_INFO* pInfo)
{
    *pInfo = AFX_VERSION_INFO{};
    const BYTE* p = static_cast<const BYTE*>(pData);
    CVersionNode root;
    if (!ReadVersionNode(p, nSize, 0, &root) || root.strKey != u"VS_VERSION_INFO")
        return FALSE;
    // The fixed part is 13 double words, 52 bytes. With a shorter value it keeps its zeros and the
    // rest of the block is still read.
    if (root.wValueLength >= 52) {
        CResByteReader r(p, root.nEnd, root.nValue);
        VS_FIXEDFILEINFO& f = pInfo->fixed;
        // The order of this list is the stored order of the fields and must not be changed.
        for (DWORD* pField : {&f.dwSignature, &f.dwStrucVersion, &f.dwFileVersionMS, &f.dwFileVersionLS,
                              &f.dwProductVersionMS, &f.dwProductVersionLS, &f.dwFileFlagsMask,
                              &f.dwFileFlags, &f.dwFileOS, &f.dwFileType, &f.dwFileSubtype,
                              &f.dwFileDateMS, &f.dwFileDateLS})
            *pField = r.DWord();
        if (r.Failed() || f.dwSignature != VS_FFI_SIGNATURE)
            return Clear(pInfo);
    }
    // The tree is walked by nested calls: blocks, then string tables, then their values. Only the
    // root passes a value length; StringFileInfo blocks and tables pass 0 because their children
    // follow the key directly.
    bool bOk = ForEachVersionChild(p, root, root.wValueLength, [&](const CVersionNode& block) {
        if (block.strKey == u"StringFileInfo") {
            return ForEachVersionChild(p, block, 0, [&](const CVersionNode& table) {
                AFX_VERSION_STRING_TABLE strings;
                strings.strKey = table.strKey;
                bool bTable = ForEachVersionChild(p, table, 0, [&](const CVersionNode& value) {
                    // Text values count their length in code units, the zero included.
                    CResByteReader r(p, value.nEnd, value.nValue);
                    // A value of length zero may have no bytes at all, not even a terminator, so
                    // reading it could fail the whole block.
                    std::u16string strValue = value.wValueLength != 0 ? r.String() : std::u16string();
                    strings.values.emplace_back(value.strKey, strValue);
                    return !r.Failed();
                });
                // Added even if the table failed; the false result then travels up through the
                // walks and clears everything.
                pInfo->stringTables.push_back(std::move(strings));
                return bTable;
            });
        }
        if (block.strKey == u"VarFileInfo") {
            return ForEachVersionChild(p, block, 0, [&](const CVersionNode& var) {
                CResByteReader r(p, var.nEnd, var.nValue);
                if (var.strKey == u"Translation") {
                    // Each translation takes 4 bytes, and a remainder of fewer than 4 is ignored.
                    // The bytes 12 04 B5 03 give 0x03B50412: language 0x0412, code page 0x03B5.
                    for (WORD i = 0; i + 4 <= var.wValueLength; i += 4)
                        pInfo->translations.push_back(r.DWord());
                }
                return !r.Failed();
            });
        }
        // Blocks with other keys are stepped over, not treated as errors.
        return true;
    });
    if (!bOk)
        return Clear(pInfo);
    return TRUE;
}

BOOL AfxLoadVersionInfo(AFX_VERSION_INFO* pInfo, UINT nID, WORD wLanguage)
{
    return LoadParsed(RT_VERSION, nID, wLanguage, pInfo, &AfxParseVersionInfo);
}

// ---- Manifest ------------------------------------------------------------------------------

BOOL AfxLoadManifest(std::vector<BYTE>* pBytes, UINT nID)
{
    AFX_RESOURCE res;
    // Asks for US English whatever the preferred language is; a manifest stored in another
    // language is still found through the fallback order of AfxFindResource.
    if (!FindBytes(RT_MANIFEST, nID, LANGID_ENGLISH_US, &res))
        return Clear(pBytes);
    pBytes->assign(res.pData, res.pData + res.cbData);
    return TRUE;
}

BOOL AfxLoadVersionStrings(AFX_VERSION_STRING_TABLE* pTable)
{
    AFX_VERSION_INFO info;
    // A block that parses but has no string table counts as a failure too, which also keeps
    // front() below from being called on an empty vector.
    if (!AfxLoadVersionInfo(&info) || info.stringTables.empty())
        return Clear(pTable);
    *pTable = std::move(info.stringTables.front());
    return TRUE;
}

std::u16string AfxGetVersionString(const char16_t* pszName)
{
    AFX_VERSION_STRING_TABLE table;
    // The result can be ignored because a failed load leaves the table empty, and Find then
    // returns null.
    AfxLoadVersionStrings(&table);
    const std::u16string* p = table.Find(pszName);
    // The string is returned by value because the table is local. Each call finds and parses the
    // version block again, so a caller that needs several values does better to load the table
    // once.
    return p ? *p : std::u16string();
}
