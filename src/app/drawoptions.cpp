#include "drawoptions.h"

#include "dc.h"
#include "texts.h"
#include "win32.h"

#include <cerrno>
#include <charconv>
#include <limits>
#include <ostream>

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

void CTreeOnlyDrawing::CreateTree()
{
    m_pTree = std::make_unique<CKorvalithTree>();
    StartTree(*m_pTree);
}

void CTreeOnlyDrawing::InsertRandom()
{
    InsertRandomKey(*m_pTree);
}

CKorvalithTree& CTreeOnlyDrawing::GetTree()
{
    return *m_pTree;
}

CSize CTreeOnlyDrawing::MeasureDrawing()
{
    CDC measure;
    return DrawTree(&measure, *m_pTree);
}

void CTreeOnlyDrawing::Draw(CDC& dc)
{
    DrawTree(&dc, *m_pTree);
}

int RunTreeDrawing(const CKorvalithCommandLineInfo& options, CTreeDrawingSource& source, AfxPictureRenderer render,
                   std::ostream& out, std::ostream& err)
{
    if (!options.DrawsWithoutWindow())
        return kDrawStartWindow;

    // The same start-up as with a window: the tree is made while the clock
    // is held at --seed, then the inserts run as the menu command would.
    if (options.m_bSeed)
        AfxFixTickCount(options.m_dwSeed);
    source.CreateTree();
    if (options.m_bSeed)
        AfxResetTickCount();
    // Until the tree can no longer change: an insert adds one key at most, so
    // after counting n keys the next 1000 - n inserts need no count.
    int nBeforeCount = 0;
    for (long long i = 0; i < options.m_nInsert; ++i, --nBeforeCount) {
        if (nBeforeCount == 0) {
            nBeforeCount = kDistinctRandomKeys - CountTreeKeys(source.GetTree());
            if (nBeforeCount <= 0)
                break;
        }
        source.InsertRandom();
    }

    if (options.m_bDump) {
        // A dump that did not reach its reader (a full disk, a closed
        // device) is a failure, not a tree printed.
        errno = 0;
        out << DumpTree(source.GetTree());
        out.flush();
        if (!out) {
            err << AfxGetCommandName().ToUtf8() << ": "
                << AfxFormatFileMessage(AfxFileMessage::OutputFailed, AfxErrnoText(errno ? errno : EIO)).ToUtf8()
                << "\n";
            return kDrawBadArguments;
        }
    }

    if (options.m_bRender) {
        // The picture covers the whole drawing.
        const CSize size = source.MeasureDrawing();
        CString strMessage;
        if (!render(options.m_strRenderPath, size, [&source](CDC& dc) { source.Draw(dc); }, strMessage)) {
            err << AfxGetCommandName().ToUtf8() << ": " << strMessage.ToUtf8() << "\n";
            return kDrawBadArguments;
        }
    }
    return 0;
}
