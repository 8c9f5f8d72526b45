#include "drawcli.h"

#include "appmain.h"
#include "cstring.h"
#include "dc.h"
#include "korvalithdoc.h"
#include "korvalithview.h"
#include "renderfile.h"
#include "toolkitlog.h"
#include "win32.h"

#include <charconv>
#include <limits>
#include <memory>
#include <ostream>
#include <vector>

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

CCommandLineInfo::OptionKind CKorvalithCommandLineInfo::FindOption(const CString& strName) const
{
    if (strName == u"-seed" || strName == u"-insert" || strName == u"-render")
        return OptionWithValue;
    if (strName == u"-dump")
        return OptionFlag;
    return NoOption;
}

void CKorvalithCommandLineInfo::OnOption(const CString& strOption, const CString& strValue)
{
    const std::string option = strOption.ToUtf8();
    const std::string value = strValue.ToUtf8();
    if ((strOption == u"--seed" && m_bSeed) || (strOption == u"--insert" && m_bInsert) ||
        (strOption == u"--render" && m_bRender)) {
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
        m_nInsert = static_cast<long long>(nValue);
    } else if (strOption == u"--render") {
        if (value.empty()) {
            SetError(CString(u"--render: 파일 이름이 비어 있습니다."));
            return;
        }
        if (AfxPictureFormatFromPath(strValue) == AfxPictureFormat::Unknown) {
            SetError(CString::FromUtf8("--render: \"" + strValue.ToDisplay().ToUtf8() +
                                       "\"은(는) 그림 파일의 확장자(.png, .svg, .pdf)로 끝나지 않습니다."));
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
                   u"  --render 파일         트리 전체를 파일(.png, .svg, .pdf)로 그리고 끝냅니다.\n"
                   u"  --dump                트리를 단계마다 한 줄씩 출력하고 끝냅니다.\n");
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

bool TreeCanStillChange(CKorvalithDoc* pDoc)
{
    // The random insertion draws its keys from 0 to 999.
    constexpr int kDistinctRandomKeys = 1000;
    int nKeys = 0;
    for (auto* pLeaf = pDoc->m_tree.m_pFirstLeaf; pLeaf; pLeaf = pLeaf->m_pNext)
        nKeys += pLeaf->m_nCount;
    return nKeys < kDistinctRandomKeys;
}

void RunDrawInserts(CKorvalithDoc* pDoc, long long nInsert)
{
    for (long long i = 0; i < nInsert && TreeCanStillChange(pDoc); ++i)
        pDoc->OnCmdMsg(ID_EDIT_INSERT_RANDOM, CN_COMMAND, nullptr, nullptr);
}

std::string DumpTree(CKorvalithDoc* pDoc)
{
    using Node = CBPTreeNode<int, CString, 4>;
    using Index = CBPTreeIndex<int, CString, 4>;
    std::string out;
    std::vector<Node*> level{pDoc->m_tree.GetRoot()};
    while (!level.empty()) {
        std::vector<Node*> next;
        for (size_t n = 0; n < level.size(); ++n) {
            Node* pNode = level[n];
            out += n ? " [" : "[";
            for (int i = 0; i < pNode->m_nCount; ++i) {
                if (i)
                    out += ' ';
                out += std::to_string(pNode->m_Keys[i]);
            }
            out += "]";
            if (!pNode->IsLeaf()) {
                Index* pIndex = static_cast<Index*>(pNode);
                for (int i = 0; i <= pIndex->m_nCount; ++i)
                    next.push_back(pIndex->m_pChild[i]);
            }
        }
        out += "\n";
        level = std::move(next);
    }
    return out;
}

int RunDrawCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    const CKorvalithCommandLineInfo info = ParseKorvalithCommandLine(args);
    if (!info.m_strError.IsEmpty()) {
        err << AfxGetCommandName().ToUtf8() << ": " << info.m_strError.ToUtf8() << "\n";
        return kDrawBadArguments;
    }
    return RunDrawCommandLine(info, out, err);
}

int RunDrawCommandLine(const CKorvalithCommandLineInfo& options, std::ostream& out, std::ostream& err)
{
    if (!options.DrawsWithoutWindow())
        return kDrawStartWindow;
    // A picture needs fonts, and so the drawing toolkit (no window system).
    if (options.m_bRender && !AfxInitDrawingToolkit()) {
        err << AfxGetCommandName().ToUtf8() << ": 그림을 그릴 수 없습니다.\n";
        return kDrawBadArguments;
    }

    // The same start-up as with a window: the document, then its view.
    if (options.m_bSeed)
        AfxFixTickCount(options.m_dwSeed);
    std::unique_ptr<CObject> pDocObject(RUNTIME_CLASS(CKorvalithDoc)->CreateObject());
    if (options.m_bSeed)
        AfxResetTickCount();
    auto* pDoc = static_cast<CKorvalithDoc*>(pDocObject.get());
    std::unique_ptr<CObject> pViewObject(RUNTIME_CLASS(CKorvalithView)->CreateObject());
    auto* pView = static_cast<CKorvalithView*>(pViewObject.get());
    pDoc->AddView(pView);
    pDoc->OnNewDocument();
    pView->OnInitialUpdate();
    RunDrawInserts(pDoc, options.m_nInsert);

    if (options.m_bDump)
        out << DumpTree(pDoc);

    int nExit = 0;
    if (options.m_bRender) {
        // A first pass without output sets the scrollable size, which covers the whole drawing.
        {
            CDC measure;
            pView->OnPrepareDC(&measure);
            pView->OnDraw(&measure);
        }
        CString strMessage;
        const BOOL bOk = AfxRenderPicture(
            options.m_strRenderPath, pView->GetTotalSize(),
            [pView](CDC& dc) {
                pView->OnPrepareDC(&dc);
                pView->OnDraw(&dc);
            },
            strMessage);
        if (!bOk) {
            err << AfxGetCommandName().ToUtf8() << ": " << strMessage.ToUtf8() << "\n";
            nExit = kDrawBadArguments;
        }
    }
    pDoc->RemoveView(pView);
    return nExit;
}
