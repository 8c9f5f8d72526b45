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

bool ReadKeysOption(const CString& strKeys, std::vector<CKeyToken>& tokens, CString& strError, bool bDelete)
{
    const CString strOption(bDelete ? u"--delete: " : u"--keys: ");
    const std::u16string_view keys = strKeys.View();
    const bool bStdin = keys == u"-";
    const bool bFile = !keys.empty() && keys[0] == u'@';
    CKeyListError error;
    if (!bStdin && !bFile) {
        if (ParseKeyList(strKeys, !bDelete, tokens, error))
            return true;
        strError = strOption + FormatKeyListError(error);
        return false;
    }
    const CString strPath = bStdin ? CString(u"-") : CString(keys.substr(1));
    const CString strShown = bStdin ? AfxLoadText(IDS_STANDARD_INPUT) : CString(u"\"") + strPath.ToDisplay() + u"\"";
    int fd = 0;
    if (bFile) {
        fd = ::open(strPath.ToSystem().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            strError = strOption + AfxFormatText(IDS_KEYS_NOT_READ, strShown, AfxErrnoText(errno));
            return false;
        }
    }
    std::string bytes;
    int nErrno = AfxReadDescriptor(fd, bytes, bytes.max_size());
    if (bFile && ::close(fd) != 0 && nErrno == 0 && errno != EINTR)
        nErrno = errno;
    if (nErrno != 0) {
        strError = strOption + AfxFormatText(IDS_KEYS_NOT_READ, strShown, AfxErrnoText(nErrno));
        return false;
    }
    if (ParseKeyList(CString::FromUtf8(bytes), !bDelete, tokens, error))
        return true;
    strError = strOption + strShown + u": " + FormatKeyListError(error);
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

template <int Order>
int RunAtOrder(const CKorvalithCommandLineInfo& options, CTreeDrawingSourceT<Order>& source,
               AfxPictureRenderer render, std::ostream& out, std::ostream& err)
{
    // Every list first: a fault in one is told before anything is done.
    std::vector<std::vector<CKeyToken>> lists;
    for (const CTreeAction& action : options.m_actions) {
        if (action.nKind != CTreeAction::Keys && action.nKind != CTreeAction::Delete)
            continue;
        lists.emplace_back();
        CString strError;
        if (!ReadKeysOption(action.strKeys, lists.back(), strError, action.nKind == CTreeAction::Delete)) {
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
        } else if (action.nKind == CTreeAction::Keys) {
            CKeyBatchT<Order> batch(std::move(lists[nList++]), CValueChoice());
            batch.RunAll(tree, history);
        } else if (action.nKind == CTreeAction::Delete) {
            CKeyBatchT<Order> batch = CKeyBatchT<Order>::Deleting(std::move(lists[nList++]));
            batch.RunAll(tree, history);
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
