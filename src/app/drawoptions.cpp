#include "drawoptions.h"

#include "dc.h"
#include "filesys.h"
#include "resource.h"
#include "resources.h"
#include "texts.h"
#include "treeshape.h"
#include "win32.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <new>
#include <ostream>
#include <string_view>
#include <unistd.h>

namespace {

bool ParseNumber(const std::string& text, unsigned long long nMax, unsigned long long& nValue)
{
    if (text.empty() || text[0] == '-' || text[0] == '+')
        return false;
    const char* pEnd = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), pEnd, nValue);
    return ec == std::errc() && p == pEnd && nValue <= nMax;
}

} // namespace

const char16_t kKorvalithAppName[] = u"Korvalith";

void TellDrawNoMemory(const CKorvalithCommandLineInfo& info, std::ostream& err)
{
    // The memory the run held is free again by now, but the message may
    // still not fit: then the reason alone is told.
    try {
        if (info.m_bRender) {
            err << AfxGetCommandName().ToUtf8() << ": " << AfxPictureNotWrittenText(info.m_strRenderPath, ENOMEM).ToUtf8()
                << "\n";
            return;
        }
    } catch (const std::bad_alloc&) {
    }
    err << "korvalith: " << AfxNoMemoryTextUtf8() << '\n';
}

CCommandLineInfo::OptionKind CKorvalithCommandLineInfo::FindOption(const CString& strName) const
{
    if (strName == u"-seed" || strName == u"-insert" || strName == u"-render" || strName == u"-keys" ||
        strName == u"-delete" || strName == u"-find" || strName == u"-order" || strName == u"-layout")
        return OptionWithValue;
    if (strName == u"-dump" || strName == u"-steps")
        return OptionFlag;
    return NoOption;
}

void CKorvalithCommandLineInfo::OnOption(const CString& strOption, const CString& strValue)
{
    const std::string option = strOption.ToUtf8();
    const std::string value = strValue.ToUtf8();
    // --insert, --keys and --find may come again: each applies where it stands.
    if ((strOption == u"--seed" && m_bSeed) || (strOption == u"--render" && m_bRender) ||
        (strOption == u"--order" && m_bOrder) || (strOption == u"--layout" && m_bLayout)) {
        SetError(AfxFormatText(IDS_OPTION_TWICE, strOption));
        return;
    }
    unsigned long long nValue = 0;
    if (strOption == u"--seed") {
        if (!ParseNumber(value, std::numeric_limits<DWORD>::max(), nValue)) {
            SetError(AfxFormatText(IDS_BAD_SEED, strValue));
            return;
        }
        m_bSeed = TRUE;
        m_dwSeed = static_cast<DWORD>(nValue);
    } else if (strOption == u"--insert") {
        if (!ParseNumber(value, static_cast<unsigned long long>(std::numeric_limits<int>::max()), nValue)) {
            SetError(AfxFormatText(IDS_BAD_INSERT_COUNT, strValue));
            return;
        }
        m_bInsert = TRUE;
        m_nInsert += static_cast<long long>(nValue);
        CTreeAction action;
        action.nCount = static_cast<long long>(nValue);
        m_actions.push_back(action);
    } else if (strOption == u"--keys" || strOption == u"--delete") {
        // A list is checked now; a file or standard input is read when the
        // tree is made (the command that hands the line on reads nothing).
        const bool bDelete = strOption == u"--delete";
        if (value != "-" && (value.empty() || value[0] != '@')) {
            std::vector<CKeyToken> tokens;
            CString strError;
            if (!ReadKeysOption(strValue, tokens, strError, bDelete)) {
                SetError(strError);
                return;
            }
        }
        CTreeAction action;
        action.nKind = bDelete ? CTreeAction::Delete : CTreeAction::Keys;
        action.strKeys = strValue;
        m_actions.push_back(action);
    } else if (strOption == u"--find") {
        std::vector<CKeyToken> tokens;
        CKeyListError error;
        if (!ParseKeyList(strValue, false, tokens, error) || tokens.size() != 1 || tokens[0].GetCount() != 1) {
            SetError(AfxFormatText(IDS_BAD_FIND_KEY, strValue.ToDisplay()));
            return;
        }
        CTreeAction action;
        action.nKind = CTreeAction::Find;
        action.nKey = tokens[0].nFirst;
        m_actions.push_back(action);
    } else if (strOption == u"--order") {
        if (!ParseNumber(value, kMaxTreeOrder, nValue) || nValue < kMinTreeOrder) {
            SetError(AfxFormatText(IDS_BAD_ORDER, strValue));
            return;
        }
        m_bOrder = TRUE;
        m_nOrder = static_cast<int>(nValue);
    } else if (strOption == u"--layout") {
        if (value != "tree" && value != "columns") {
            SetError(AfxFormatText(IDS_BAD_LAYOUT, strValue.ToDisplay()));
            return;
        }
        m_bLayout = TRUE;
        m_bShapeLayout = value == "tree";
    } else if (strOption == u"--steps") {
        m_bSteps = TRUE;
    } else if (strOption == u"--render") {
        if (value.empty()) {
            SetError(AfxLoadText(IDS_RENDER_NO_NAME));
            return;
        }
        if (AfxPictureFormatFromPath(strValue) == AfxPictureFormat::Unknown) {
            SetError(CString(u"--render: ") +
                     AfxFormatFileMessage(AfxFileMessage::NotPictureName, strValue, AfxPictureExtensions()));
            return;
        }
        m_bRender = TRUE;
        m_strRenderPath = strValue;
    } else if (strOption == u"--dump") {
        m_bDump = TRUE;
    }
}

void CKorvalithCommandLineInfo::CheckComplete()
{
    CCommandLineInfo::CheckComplete();
    if (!m_strError.IsEmpty())
        return;
    // What only the terminal's drawing does; the window's tree is order 4.
    const bool bFind = std::any_of(m_actions.begin(), m_actions.end(),
                                   [](const CTreeAction& action) { return action.nKind == CTreeAction::Find; });
    if (!DrawsWithoutWindow() && (m_bSteps || m_bOrder || bFind)) {
        SetError(AfxFormatText(IDS_DRAWING_OPTION_ONLY, CString(m_bSteps ? u"--steps" : m_bOrder ? u"--order" : u"--find")));
        return;
    }
    if (m_bLayout && !m_bRender) {
        SetError(AfxLoadText(IDS_LAYOUT_WITHOUT_RENDER));
        return;
    }
    if (m_bSteps && m_bRender && !IsStepPattern(m_strRenderPath)) {
        SetError(AfxFormatText(IDS_STEPS_NO_PATTERN, m_strRenderPath.ToDisplay()));
        return;
    }
    if (!DrawsWithoutWindow() || m_nShellCommand == FileNothing)
        return;
    if (!m_strFileName.IsEmpty() || m_nShellCommand != FileNew) {
        const CString strOther = m_strFileName.IsEmpty() ? m_strPrinterName : m_strFileName;
        SetError(AfxFormatText(IDS_NOT_WITH_DRAWING, strOther));
        return;
    }
    m_nShellCommand = FileNothing;
}

CString CKorvalithCommandLineInfo::GetOptionsUsage() const
{
    return AfxFormatText(IDS_DRAW_OPTIONS_USAGE, AfxPictureExtensions());
}

CString CKorvalithCommandLineInfo::GetUsageNotes() const
{
    return AfxLoadText(IDS_DRAW_OPTIONS_NOTES);
}

CKorvalithCommandLineInfo ParseKorvalithCommandLine(const std::vector<std::string>& args)
{
    std::vector<CString> wide;
    for (const std::string& arg : args)
        wide.push_back(CString::FromSystem(arg)); // a file name keeps its bytes
    CKorvalithCommandLineInfo info;
    AfxParseCommandArgs(wide, info);
    return info;
}

CSeedClock::CSeedClock(const CKorvalithCommandLineInfo& info) : m_bHeld(info.m_bSeed && info.m_strError.IsEmpty())
{
    if (m_bHeld)
        AfxFixTickCount(info.m_dwSeed);
}

CSeedClock::~CSeedClock()
{
    Release();
}

void CSeedClock::Release()
{
    if (m_bHeld)
        AfxResetTickCount();
    m_bHeld = false;
}

namespace {

// A token longer than this (a value beyond reason, or bytes that are no
// list) ends the reading.
constexpr std::size_t kMaxTokenBytes = std::size_t(1) << 20;

CString HexByte(unsigned char ch)
{
    static const char kDigits[] = "0123456789ABCDEF";
    const char16_t text[2] = {static_cast<char16_t>(kDigits[ch >> 4]), static_cast<char16_t>(kDigits[ch & 15])};
    return CString(std::u16string_view(text, 2));
}

CString Number(unsigned long long n)
{
    return CString::FromUtf8(std::to_string(n));
}

// Checks the bytes of a list as they come: text in UTF-8, its only control
// characters the white space, a byte order mark allowed at the start.
class CListBytesCheck {
public:
    // False at the first byte that cannot belong to a list, with strReason.
    bool Check(const char* p, std::size_t n, CString& strReason)
    {
        for (std::size_t i = 0; i < n; ++i, ++m_nOffset) {
            const auto ch = static_cast<unsigned char>(p[i]);
            if (m_nNeed > 0) {
                if (ch < m_chLow || ch > m_chHigh)
                    return NotUtf8(m_nStart, m_chStart, strReason); // the character's first byte
                m_chLow = 0x80;
                m_chHigh = 0xBF;
                --m_nNeed;
                continue;
            }
            if (ch < 0x80) {
                if ((ch < 0x20 && ch != '\t' && ch != '\n' && ch != '\v' && ch != '\f' && ch != '\r') || ch == 0x7F) {
                    strReason = AfxFormatText(IDS_KEYS_BAD_BYTE, Number(m_nOffset + 1), HexByte(ch));
                    return false;
                }
                continue;
            }
            // The second byte's range rules out overlong forms, surrogates
            // and code points beyond U+10FFFF.
            m_chLow = 0x80;
            m_chHigh = 0xBF;
            m_nStart = m_nOffset;
            m_chStart = ch;
            if (ch >= 0xC2 && ch <= 0xDF) {
                m_nNeed = 1;
            } else if (ch >= 0xE0 && ch <= 0xEF) {
                m_nNeed = 2;
                m_chLow = ch == 0xE0 ? 0xA0 : 0x80;
                m_chHigh = ch == 0xED ? 0x9F : 0xBF;
            } else if (ch >= 0xF0 && ch <= 0xF4) {
                m_nNeed = 3;
                m_chLow = ch == 0xF0 ? 0x90 : 0x80;
                m_chHigh = ch == 0xF4 ? 0x8F : 0xBF;
            } else {
                return NotUtf8(m_nOffset, ch, strReason);
            }
        }
        return true;
    }
    // At the end: false when the last character was cut short.
    bool Finish(CString& strReason)
    {
        if (m_nNeed == 0)
            return true;
        return NotUtf8(m_nStart, m_chStart, strReason); // cut off by the end
    }

private:
    static bool NotUtf8(unsigned long long nOffset, unsigned char ch, CString& strReason)
    {
        strReason = AfxFormatText(IDS_KEYS_NOT_UTF8, Number(nOffset + 1), HexByte(ch));
        return false;
    }

    unsigned long long m_nOffset = 0;
    unsigned long long m_nStart = 0; // the character being read
    unsigned char m_chStart = 0;
    int m_nNeed = 0;
    unsigned char m_chLow = 0x80;
    unsigned char m_chHigh = 0xBF;
};

// Reads a list from fd, parsing it as it comes so that no more than a token
// of it is held beside the tokens, and stopping at the first byte that
// cannot belong to a list, at a token beyond kMaxTokenBytes and once its
// keys no longer fit in memory. False with nErrno when reading failed, else
// with strReason (without the file's name), or with error at a token at fault.
bool ReadKeyListFrom(int fd, bool bDelete, std::vector<CKeyToken>& tokens, int& nErrno, CString& strReason,
                     CKeyListError& error)
{
    CListBytesCheck check;
    std::string pending;                 // the bytes after the last separator
    unsigned long long nPendingFrom = 0; // their place in the file
    unsigned long long nRead = 0;
    long long nKeys = 0;
    bool bAny = false;
    char buf[65536];
    const auto Parse = [&](std::size_t nBytes) {
        const std::size_t nBefore = tokens.size();
        if (!ParseKeyList(CString::FromUtf8(std::string_view(pending.data(), nBytes)), !bDelete, tokens, error, true))
            return false;
        for (std::size_t i = nBefore; i < tokens.size(); ++i)
            nKeys += tokens[i].GetCount();
        bAny = bAny || tokens.size() > nBefore;
        pending.erase(0, nBytes);
        nPendingFrom += nBytes;
        return true;
    };
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            nErrno = errno;
            return false;
        }
        if (n == 0)
            break;
        std::size_t nSkip = 0;
        if (nRead == 0 && n >= 3 && std::string_view(buf, 3) == "\xEF\xBB\xBF")
            nSkip = 3; // a byte order mark
        if (!check.Check(buf, static_cast<std::size_t>(n), strReason))
            return false;
        if (nRead == 0)
            nPendingFrom = nSkip;
        nRead += static_cast<unsigned long long>(n);
        pending.append(buf + nSkip, static_cast<std::size_t>(n) - nSkip);
        // Up to the last white space, or the last comma of keys without
        // values (a value runs on over commas): the rest may go on in the
        // next piece.
        std::size_t nCut = pending.find_last_of(" \t\n\v\f\r");
        if (nCut == std::string::npos && pending.find('=') == std::string::npos)
            nCut = pending.find_last_of(',');
        if (nCut != std::string::npos && !Parse(nCut + 1))
            return false;
        if (pending.size() > kMaxTokenBytes) {
            strReason = AfxFormatText(IDS_KEYS_TOKEN_TOO_LONG, Number(nPendingFrom + 1), FormatByteSize(kMaxTokenBytes));
            return false;
        }
        // The tokens held, at the vector's next growth, beside the keys' batch.
        if (!CheckBatchFits(nKeys, bDelete, strReason, 2 * tokens.capacity() * sizeof(CKeyToken)))
            return false;
    }
    if (!check.Finish(strReason))
        return false;
    if (!Parse(pending.size()))
        return false;
    if (!bAny) {
        error.nFault = CKeyListFault::Empty;
        return false;
    }
    return true;
}

bool IsStdinList(const CString& strKeys)
{
    return strKeys.View() == u"-";
}

bool IsFileList(const CString& strKeys)
{
    return !strKeys.IsEmpty() && strKeys.View()[0] == u'@';
}

// Where a list came from as a message names it: the file in quotes, or
// standard input.
CString ShownListSource(const CString& strKeys)
{
    if (IsStdinList(strKeys))
        return AfxLoadText(IDS_STANDARD_INPUT);
    return CString(u"\"") + CString(strKeys.View().substr(1)).ToDisplay() + u"\"";
}

} // namespace

CString KeysOptionPrefix(const CString& strKeys, bool bDelete)
{
    const CString strOption(bDelete ? u"--delete: " : u"--keys: ");
    if (!IsStdinList(strKeys) && !IsFileList(strKeys))
        return strOption;
    return strOption + ShownListSource(strKeys) + u": ";
}

bool ReadKeysOption(const CString& strKeys, std::vector<CKeyToken>& tokens, CString& strError, bool bDelete)
{
    const CString strOption(bDelete ? u"--delete: " : u"--keys: ");
    const std::u16string_view keys = strKeys.View();
    const bool bStdin = IsStdinList(strKeys);
    const bool bFile = IsFileList(strKeys);
    CKeyListError error;
    if (!bStdin && !bFile) {
        if (ParseKeyList(strKeys, !bDelete, tokens, error))
            return true;
        strError = strOption + FormatKeyListError(error);
        return false;
    }
    const CString strPath = bStdin ? CString(u"-") : CString(keys.substr(1));
    const CString strShown = ShownListSource(strKeys);
    int fd = 0;
    if (bFile) {
        fd = ::open(strPath.ToSystem().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            strError = strOption + AfxFormatText(IDS_KEYS_NOT_READ, strShown, AfxErrnoText(errno));
            return false;
        }
    }
    CString strReason;
    int nErrno = 0;
    bool bRead = false;
    try {
        bRead = ReadKeyListFrom(fd, bDelete, tokens, nErrno, strReason, error);
    } catch (const std::bad_alloc&) {
        tokens = std::vector<CKeyToken>(); // what was read goes
        nErrno = ENOMEM;
    }
    if (bFile && ::close(fd) != 0 && bRead && errno != EINTR) {
        bRead = false;
        nErrno = errno;
    }
    if (bRead)
        return true;
    if (nErrno != 0)
        strError = strOption + AfxFormatText(IDS_KEYS_NOT_READ, strShown, AfxErrnoText(nErrno));
    else if (error.nFault != CKeyListFault::None)
        strError = KeysOptionPrefix(strKeys, bDelete) + FormatKeyListError(error);
    else
        strError = KeysOptionPrefix(strKeys, bDelete) + strReason;
    return false;
}

bool IsStepPattern(const CString& strPattern)
{
    const std::u16string_view pattern = strPattern.View();
    int nConversions = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != u'%')
            continue;
        if (++i < pattern.size() && pattern[i] == u'%')
            continue;
        // %d, or %0Nd with N from 1 to 9.
        if (i + 1 < pattern.size() && pattern[i] == u'0' && pattern[i + 1] >= u'1' && pattern[i + 1] <= u'9')
            i += 2;
        if (i >= pattern.size() || pattern[i] != u'd')
            return false;
        ++nConversions;
    }
    return nConversions == 1;
}

CString StepFileName(const CString& strPattern, long long nStep)
{
    const std::u16string_view pattern = strPattern.View();
    CString strName;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != u'%') {
            strName += pattern[i];
            continue;
        }
        ++i;
        if (i < pattern.size() && pattern[i] == u'%') {
            strName += u'%';
            continue;
        }
        int nWidth = 0;
        if (i + 1 < pattern.size() && pattern[i] == u'0') {
            nWidth = pattern[i + 1] - u'0';
            i += 2;
        }
        std::string number = std::to_string(nStep);
        if (static_cast<int>(number.size()) < nWidth)
            number.insert(0, static_cast<std::size_t>(nWidth) - number.size(), '0');
        strName += CString::FromUtf8(number);
    }
    return strName;
}

template <int Order>
CSize CTreeDrawingSourceT<Order>::MeasureDrawing(Tree& tree, const CTreeHighlight* pHighlight)
{
    (void)pHighlight; // a highlight fills behind what is drawn, in the same size
    m_placements.reset();
    m_placements.emplace(tree);
    m_pPlacedTree = &tree;
    return m_placements->GetSize();
}

template <int Order>
void CTreeDrawingSourceT<Order>::Draw(CDC& dc, Tree& tree, const CTreeHighlight* pHighlight)
{
    if (!m_placements || m_pPlacedTree != &tree)
        MeasureDrawing(tree, pHighlight);
    DrawTreeT<Order>(&dc, *m_placements, pHighlight);
}

template <int Order>
void CTreeOnlyDrawingT<Order>::CreateTree()
{
    m_pTree = std::make_unique<Tree>();
    SeedRandomKeys();
    m_history.Insert(*m_pTree, DrawRandomKey(), g_FirstValue);
}

template <int Order>
void CTreeOnlyDrawingT<Order>::InsertRandom()
{
    const int nKey = DrawRandomKey();
    const int nValue = DrawRandomValueIndex();
    m_history.Insert(*m_pTree, nKey, g_SampleValues[nValue]);
}

namespace {

// A dump that did not reach its reader (a full disk, a closed device) is a
// failure, not a tree printed.
bool FlushDump(std::ostream& out, std::ostream& err)
{
    out.flush();
    if (out)
        return true;
    err << AfxGetCommandName().ToUtf8() << ": "
        << AfxFormatFileMessage(AfxFileMessage::OutputFailed, AfxErrnoText(errno ? errno : EIO)).ToUtf8() << "\n";
    return false;
}

bool RenderOne(AfxPictureRenderer render, const CString& strPath, CSize size, const std::function<void(CDC&)>& draw,
               std::ostream& err)
{
    CString strMessage;
    if (render(strPath, size, draw, strMessage))
        return true;
    err << AfxGetCommandName().ToUtf8() << ": " << strMessage.ToUtf8() << "\n";
    return false;
}

// One picture of tree: in the shape when --layout tree asks for it, placed
// once for the picture; else as the source draws it (the view's drawing,
// for the document's tree).
template <int Order>
bool RenderTree(const CKorvalithCommandLineInfo& options, CTreeDrawingSourceT<Order>& source, AfxPictureRenderer render,
                const CString& strPath, CBPTree<int, CString, Order>& tree, const CTreeHighlight* pHighlight,
                std::ostream& err)
{
    if (options.m_bShapeLayout) {
        const CTreeShape<Order> shape = PlaceTreeShape<Order>(tree);
        return RenderOne(render, strPath, shape.size, [&](CDC& dc) { DrawTreeShape<Order>(&dc, shape, pHighlight); },
                         err);
    }
    const CSize size = source.MeasureDrawing(tree, pHighlight);
    return RenderOne(render, strPath, size, [&](CDC& dc) { source.Draw(dc, tree, pHighlight); }, err);
}

using CTreeAction = CKorvalithCommandLineInfo::CTreeAction;

// Runs a batch of --keys or --delete; memory running out on the way (the
// tree is as it was after the last key done) is told as one line, naming the
// list and how far it went.
template <int Order>
bool RunBatchTold(CKeyBatchT<Order>& batch, CBPTree<int, CString, Order>& tree, CTreeHistoryT<Order>& history,
                  const CString& strKeys, std::ostream& err)
{
    try {
        batch.RunAll(tree, history);
        return true;
    } catch (const std::bad_alloc&) {
    }
    // The message needs little; if even that fails, the caller's handler
    // tells the reason alone.
    history.ReleaseStepTree();
    err << AfxGetCommandName().ToUtf8() << ": "
        << (KeysOptionPrefix(strKeys, batch.IsDeleting()) +
            AfxFormatText(batch.IsDeleting() ? IDS_DELETE_NO_MEMORY : IDS_INSERT_NO_MEMORY,
                          CString::FromUtf8(std::to_string(batch.GetDone()))))
               .ToUtf8()
        << "\n";
    return false;
}

template <int Order>
int RunAtOrder(const CKorvalithCommandLineInfo& options, CTreeDrawingSourceT<Order>& source,
               AfxPictureRenderer render, std::ostream& out, std::ostream& err)
{
    // Every list first: a fault in one, or lists beyond what memory holds,
    // are told before anything is done.
    std::vector<std::vector<CKeyToken>> lists;
    unsigned long long nBatchBytes = 0; // of the lists before
    for (const CTreeAction& action : options.m_actions) {
        if (action.nKind != CTreeAction::Keys && action.nKind != CTreeAction::Delete)
            continue;
        const bool bDelete = action.nKind == CTreeAction::Delete;
        lists.emplace_back();
        CString strError;
        bool bFits = ReadKeysOption(action.strKeys, lists.back(), strError, bDelete);
        if (bFits) {
            const long long nKeys = CountKeyTokens(lists.back());
            bFits = CheckBatchFits(nKeys, bDelete, strError, nBatchBytes);
            if (!bFits)
                strError = KeysOptionPrefix(action.strKeys, bDelete) + strError;
            nBatchBytes += EstimateBatchBytes(nKeys, bDelete);
        }
        if (!bFits) {
            err << AfxGetCommandName().ToUtf8() << ": " << strError.ToUtf8() << "\n";
            return kDrawBadArguments;
        }
    }

    // The same start-up as with a window: the tree is made while the clock
    // is held at --seed, then the edits run in their order, the inserts as
    // the menu command would.
    {
        const CSeedClock seed(options);
        source.CreateTree();
    }
    auto& tree = source.GetTree();
    auto& history = source.GetHistory();
    std::string finds;          // what --dump prints of the finds
    bool bFind = false;
    int nLastFind = 0;
    std::size_t nList = 0;
    for (const CTreeAction& action : options.m_actions) {
        if (action.nKind == CTreeAction::Insert) {
            RunRandomInserts<Order>(tree, action.nCount, [&source] { source.InsertRandom(); });
        } else if (action.nKind == CTreeAction::Keys || action.nKind == CTreeAction::Delete) {
            const bool bDelete = action.nKind == CTreeAction::Delete;
            CKeyBatchT<Order> batch = bDelete ? CKeyBatchT<Order>::Deleting(std::move(lists[nList++]))
                                              : CKeyBatchT<Order>(std::move(lists[nList++]), CValueChoice());
            if (!RunBatchTold(batch, tree, history, action.strKeys, err))
                return kDrawBadArguments;
        } else {
            const CTreeFindResult result = FindKeyT<Order>(tree, action.nKey);
            finds += result.DumpPath() + FormatFindResult(action.nKey, result).ToUtf8() + "\n";
            bFind = true;
            nLastFind = action.nKey;
        }
    }

    errno = 0;
    const long long nSteps = history.GetCount();
    if (options.m_bDump) {
        if (options.m_bSteps) {
            for (long long k = 1; k <= nSteps; ++k)
                out << FormatStepCaption(k, nSteps, history.GetStep(k)).ToUtf8() << "\n"
                    << DumpTreeT<Order>(history.TreeAfter(k));
            history.ReleaseStepTree();
        }
        if (bFind)
            out << finds;
        else if (!options.m_bSteps)
            out << DumpTreeT<Order>(tree);
        if (!FlushDump(out, err))
            return kDrawBadArguments;
    }

    if (options.m_bRender && options.m_bSteps) {
        for (long long k = 1; k <= nSteps; ++k) {
            const CTreeHighlight highlight = history.StepHighlight(k);
            auto& at = history.TreeAfter(k);
            if (!RenderTree<Order>(options, source, render, StepFileName(options.m_strRenderPath, k), at, &highlight,
                                   err))
                return kDrawBadArguments;
        }
        history.ReleaseStepTree();
    } else if (options.m_bRender) {
        // The picture covers the whole drawing, the last find's path marked.
        CTreeHighlight highlight;
        if (bFind)
            highlight = FindKeyT<Order>(tree, nLastFind).MakeHighlight();
        const CTreeHighlight* pHighlight = bFind ? &highlight : nullptr;
        if (!RenderTree<Order>(options, source, render, options.m_strRenderPath, tree, pHighlight, err))
            return kDrawBadArguments;
    }
    return 0;
}

template <int Order>
int RunAlone(const CKorvalithCommandLineInfo& options, AfxPictureRenderer render, std::ostream& out,
             std::ostream& err)
{
    CTreeOnlyDrawingT<Order> source;
    return RunAtOrder<Order>(options, source, render, out, err);
}

template <int... Orders>
int RunAtAnyOrder(std::integer_sequence<int, Orders...>, const CKorvalithCommandLineInfo& options,
                  AfxPictureRenderer render, std::ostream& out, std::ostream& err)
{
    int nExit = kDrawBadArguments;
    ((options.m_nOrder == Orders ? (nExit = RunAlone<Orders>(options, render, out, err), true) : false) || ...);
    return nExit;
}

} // namespace

int RunTreeDrawing(const CKorvalithCommandLineInfo& options, CTreeDrawingSource& source, AfxPictureRenderer render,
                   std::ostream& out, std::ostream& err)
{
    if (!options.DrawsWithoutWindow())
        return kDrawStartWindow;
    if (options.m_nOrder == 4)
        return RunAtOrder<4>(options, source, render, out, err);
    return RunAtAnyOrder(std::integer_sequence<int, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16>(), options, render,
                         out, err);
}

#define KORVALITH_DRAWING_SOURCE(Order)                                                                 \
    template class CTreeDrawingSourceT<Order>;                                                          \
    template class CTreeOnlyDrawingT<Order>;
KORVALITH_DRAWING_SOURCE(3)
KORVALITH_DRAWING_SOURCE(4)
KORVALITH_DRAWING_SOURCE(5)
KORVALITH_DRAWING_SOURCE(6)
KORVALITH_DRAWING_SOURCE(7)
KORVALITH_DRAWING_SOURCE(8)
KORVALITH_DRAWING_SOURCE(9)
KORVALITH_DRAWING_SOURCE(10)
KORVALITH_DRAWING_SOURCE(11)
KORVALITH_DRAWING_SOURCE(12)
KORVALITH_DRAWING_SOURCE(13)
KORVALITH_DRAWING_SOURCE(14)
KORVALITH_DRAWING_SOURCE(15)
KORVALITH_DRAWING_SOURCE(16)
#undef KORVALITH_DRAWING_SOURCE
