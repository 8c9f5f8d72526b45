#include "drawcli.h"

#include "cstring.h"
#include "dc.h"
#include "korvalithdoc.h"
#include "korvalithview.h"
#include "renderfile.h"
#include "win32.h"

#include <charconv>
#include <limits>
#include <memory>
#include <ostream>
#include <vector>

namespace {
// The random insertion draws its keys from 0 to 999.
constexpr int kDistinctRandomKeys = 1000;
} // namespace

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

bool ParseDrawOptions(const std::vector<std::string>& args, DrawOptions& options, std::string& strError,
                      bool bOthersMayBeSwitches)
{
    options = DrawOptions{};
    bool bInsertSeen = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool bNumber = arg == "--seed" || arg == "--insert";
        if (bNumber || arg == "--render") {
            if (i + 1 >= args.size()) {
                strError = arg + (bNumber ? ": 숫자가 빠졌습니다." : ": 파일 이름이 빠졌습니다.");
                return false;
            }
            const std::string& value = args[++i];
            if ((arg == "--seed" && options.bSeed) || (arg == "--insert" && bInsertSeen) ||
                (arg == "--render" && options.bRender)) {
                strError = arg + ": 두 번 이상 주어졌습니다.";
                return false;
            }
            unsigned long long nValue = 0;
            if (arg == "--seed") {
                if (!ParseNumber(value, std::numeric_limits<DWORD>::max(), nValue)) {
                    strError = "--seed: \"" + value + "\"은(는) 0부터 4294967295까지의 숫자가 아닙니다.";
                    return false;
                }
                options.bSeed = true;
                options.dwSeed = static_cast<DWORD>(nValue);
            } else if (arg == "--insert") {
                if (!ParseNumber(value, static_cast<unsigned long long>(std::numeric_limits<int>::max()), nValue)) {
                    strError = "--insert: \"" + value + "\"은(는) 0부터 2147483647까지의 횟수가 아닙니다.";
                    return false;
                }
                bInsertSeen = true;
                options.nInsert = static_cast<long long>(nValue);
            } else {
                if (value.empty()) {
                    strError = "--render: 파일 이름이 비어 있습니다.";
                    return false;
                }
                if (AfxPictureFormatFromPath(CString::FromSystem(value)) == AfxPictureFormat::Unknown) {
                    strError = "--render: \"" + CString::FromSystem(value).ToDisplay().ToUtf8() + "\"은(는) 그림 파일의 확장자(.png, .svg, .pdf)로 끝나지 않습니다.";
                    return false;
                }
                options.bRender = true;
                options.strRenderPath = value;
            }
        } else if (arg == "--dump") {
            options.bDump = true;
        } else if (arg.size() > 1 && arg[0] == '-' && !bOthersMayBeSwitches) {
            strError = "알 수 없는 옵션입니다: " + arg;
            return false;
        } else {
            options.others.push_back(arg);
        }
    }
    return true;
}

bool TreeCanStillChange(CKorvalithDoc* pDoc)
{
    using Node = CBPTreeNode<int, CString, 4>;
    using Index = CBPTreeIndex<int, CString, 4>;
    using Leaf = CBPTreeLeaf<int, CString, 4>;
    Node* pNode = pDoc->m_tree.GetRoot();
    while (pNode && !pNode->IsLeaf())
        pNode = static_cast<Index*>(pNode)->m_pChild[0];
    int nKeys = 0;
    for (auto* pLeaf = static_cast<Leaf*>(pNode); pLeaf; pLeaf = pLeaf->GetNext())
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
    DrawOptions options;
    std::string strError;
    if (!ParseDrawOptions(args, options, strError)) {
        err << "korvalith: " << strError << "\n";
        return kDrawBadArguments;
    }
    if (!options.ExitsWithoutWindow())
        return kDrawStartWindow;
    if (!options.others.empty()) {
        err << "korvalith: \"" << options.others.front() << "\"은(는) --render나 --dump와 함께 쓸 수 없습니다.\n";
        return kDrawBadArguments;
    }

    // The same start-up as with a window: the document, then its view.
    if (options.bSeed)
        AfxFixTickCount(options.dwSeed);
    std::unique_ptr<CObject> pDocObject(RUNTIME_CLASS(CKorvalithDoc)->CreateObject());
    if (options.bSeed)
        AfxResetTickCount();
    auto* pDoc = static_cast<CKorvalithDoc*>(pDocObject.get());
    std::unique_ptr<CObject> pViewObject(RUNTIME_CLASS(CKorvalithView)->CreateObject());
    auto* pView = static_cast<CKorvalithView*>(pViewObject.get());
    pDoc->AddView(pView);
    pDoc->OnNewDocument();
    pView->OnInitialUpdate();
    RunDrawInserts(pDoc, options.nInsert);

    if (options.bDump)
        out << DumpTree(pDoc);

    int nExit = 0;
    if (options.bRender) {
        // A first pass without output sets the scrollable size, which covers the whole drawing.
        {
            CDC measure;
            pView->OnPrepareDC(&measure);
            pView->OnDraw(&measure);
        }
        CString strMessage;
        const BOOL bOk = AfxRenderPicture(
            CString::FromSystem(options.strRenderPath), pView->GetTotalSize(),
            [pView](CDC& dc) {
                pView->OnPrepareDC(&dc);
                pView->OnDraw(&dc);
            },
            strMessage);
        if (!bOk) {
            err << "korvalith: " << strMessage.ToUtf8() << "\n";
            nExit = kDrawBadArguments;
        }
    }
    pDoc->RemoveView(pView);
    return nExit;
}
