#include "drawoptions.h"

#include "dc.h"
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
const char kDrawNoMemory[] = "korvalith: 메모리가 부족합니다.\n";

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
    err << kDrawNoMemory;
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
        SetError(CString::FromUtf8(option + ": 두 번 이상 주어졌습니다."));
        return;
    }
    unsigned long long nValue = 0;
    if (strOption == u"--seed") {
        if (!ParseNumber(value, std::numeric_limits<DWORD>::max(), nValue)) {
            SetError(CString::FromUtf8("--seed: \"" + value + "\"은(는) 0부터 4294967295까지의 숫자가 아닙니다."));
            return;
        }
        m_bSeed = TRUE;
        m_dwSeed = static_cast<DWORD>(nValue);
    } else if (strOption == u"--insert") {
        if (!ParseNumber(value, static_cast<unsigned long long>(std::numeric_limits<int>::max()), nValue)) {
            SetError(CString::FromUtf8("--insert: \"" + value + "\"은(는) 0부터 2147483647까지의 횟수가 아닙니다."));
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
            SetError(CString::FromUtf8("--find: \"" + strValue.ToDisplay().ToUtf8() +
                                       "\"은(는) -2147483648부터 2147483647까지의 키 하나가 아닙니다."));
            return;
        }
        CTreeAction action;
        action.nKind = CTreeAction::Find;
        action.nKey = tokens[0].nFirst;
        m_actions.push_back(action);
    } else if (strOption == u"--order") {
        if (!ParseNumber(value, kMaxTreeOrder, nValue) || nValue < kMinTreeOrder) {
            SetError(CString::FromUtf8("--order: \"" + value + "\"은(는) 3부터 16까지의 차수가 아닙니다."));
            return;
        }
        m_bOrder = TRUE;
        m_nOrder = static_cast<int>(nValue);
    } else if (strOption == u"--layout") {
        if (value != "tree" && value != "columns") {
            SetError(CString::FromUtf8("--layout: \"" + strValue.ToDisplay().ToUtf8() +
                                       "\"은(는) 그림의 배치(tree 또는 columns)가 아닙니다."));
            return;
        }
        m_bLayout = TRUE;
        m_bShapeLayout = value == "tree";
    } else if (strOption == u"--steps") {
        m_bSteps = TRUE;
    } else if (strOption == u"--render") {
        if (value.empty()) {
            SetError(CString(u"--render: 파일 이름이 비어 있습니다."));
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
        SetError(CString::FromUtf8(std::string(m_bSteps ? "--steps" : m_bOrder ? "--order" : "--find") +
                                   "은(는) --render나 --dump와 함께 씁니다."));
        return;
    }
    if (m_bLayout && !m_bRender) {
        SetError(CString(u"--layout은(는) --render와 함께 씁니다."));
        return;
    }
    if (m_bSteps && m_bRender && !IsStepPattern(m_strRenderPath)) {
        SetError(CString::FromUtf8("--render: \"" + m_strRenderPath.ToDisplay().ToUtf8() +
                                   "\"에는 --steps의 단계 번호가 들어갈 %d나 %03d가 하나 있어야 합니다."));
        return;
    }
    if (!DrawsWithoutWindow() || m_nShellCommand == FileNothing)
        return;
    if (!m_strFileName.IsEmpty() || m_nShellCommand != FileNew) {
        const CString strOther = m_strFileName.IsEmpty() ? m_strPrinterName : m_strFileName;
        SetError(CString(u"\"") + strOther + u"\"은(는) --render나 --dump와 함께 쓸 수 없습니다.");
        return;
    }
    m_nShellCommand = FileNothing;
}

CString CKorvalithCommandLineInfo::GetOptionsUsage() const
{
    return CString(u"  --seed N              난수 생성기를 N으로 초기화합니다.\n"
                   u"  --insert N            시작한 뒤 난수 삽입을 N번 실행합니다.\n"
                   u"  --keys 목록           키를 넣습니다: 5,15,25 또는 1-100, -50--40, 키=값;\n"
                   u"                        @파일은 파일에서, -는 표준 입력에서 목록을 읽습니다.\n"
                   u"  --delete 목록         키를 지웁니다(--keys와 같은 목록, 키=값 없이).\n"
                   u"  --find 키             키를 찾습니다: --dump는 루트부터 리프까지 거친 노드를,\n"
                   u"                        --render는 그 길을 강조해 그립니다.\n"
                   u"  --steps               시작부터의 삽입과 삭제 단계마다: --dump는 그 뒤의 트리를 출력하고,\n"
                   u"                        --render 패턴은 단계마다 그림 하나를 씁니다(패턴에 %d나 %03d).\n"
                   u"  --order N             --render와 --dump의 트리 차수(3부터 16까지, 기본 4)\n"
                   u"  --render 파일         트리 전체를 파일(") +
           AfxPictureExtensions() +
           CString(u")로 그리고 끝냅니다.\n"
                   u"  --layout tree         --render의 그림을 트리 모양으로: 레벨마다 한 줄, 부모 아래\n"
                   u"                        자식, 자식으로 가는 선, 리프 사이의 화살표(기본 columns);\n"
                   u"                        창에서는 그림의 바로 가기 메뉴의 \"트리 모양으로 보기\"\n"
                   u"  --dump                트리를 단계마다 한 줄씩 출력하고 끝냅니다.\n"
                   u"--insert, --keys, --delete, --find는 첫 키 다음에 주어진 차례대로 적용됩니다. 보기:\n"
                   u"  korvalith --seed 1 --keys 5,15,25,35,45 --steps --render 단계-%02d.svg\n");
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
    const CString strShown = bStdin ? CString(u"표준 입력") : CString(u"\"") + strPath.ToDisplay() + u"\"";
    int fd = 0;
    if (bFile) {
        fd = ::open(strPath.ToSystem().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            strError = strOption + strShown + u"을(를) 읽을 수 없습니다. " + AfxErrnoText(errno);
            return false;
        }
    }
    std::string bytes;
    char buffer[65536];
    int nErrno = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            nErrno = errno;
            break;
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    if (bFile && ::close(fd) != 0 && nErrno == 0 && errno != EINTR)
        nErrno = errno;
    if (nErrno != 0) {
        strError = strOption + strShown + u"을(를) 읽을 수 없습니다. " + AfxErrnoText(nErrno);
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
