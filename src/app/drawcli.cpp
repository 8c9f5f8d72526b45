#include "drawcli.h"

#include "dc.h"
#include "korvalithdoc.h"
#include "korvalithview.h"
#include "msgbox.h"
#include "resource.h"
#include "resources.h"
#include "toolkitlog.h"
#include "toolkitrenderfile.h"
#include "win32.h"

#include <memory>
#include <new>
#include <string>
#include <ostream>
#include <vector>

namespace {

// The document and its view, made as a start makes them (by their run-time
// classes), without a window.
class CDocumentDrawing : public CTreeDrawingSource {
public:
    ~CDocumentDrawing() override
    {
        if (m_pDoc && m_pView)
            m_pDoc->RemoveView(m_pView);
    }
    void CreateTree() override
    {
        m_pDocObject.reset(RUNTIME_CLASS(CKorvalithDoc)->CreateObject());
        m_pDoc = static_cast<CKorvalithDoc*>(m_pDocObject.get());
        m_pViewObject.reset(RUNTIME_CLASS(CKorvalithView)->CreateObject());
        m_pView = static_cast<CKorvalithView*>(m_pViewObject.get());
        m_pDoc->AddView(m_pView);
        m_pDoc->OnNewDocument();
        m_pView->OnInitialUpdate();
    }
    void InsertRandom() override { m_pDoc->OnCmdMsg(ID_EDIT_INSERT_RANDOM, CN_COMMAND, nullptr, nullptr); }
    CKorvalithTree& GetTree() override { return m_pDoc->m_tree; }
    CTreeHistory& GetHistory() override { return m_pDoc->m_history; }
    // The document's tree as the view draws it; a step's tree or a
    // highlight by the drawing the view calls.
    CSize MeasureDrawing(CKorvalithTree& tree, const CTreeHighlight* pHighlight) override
    {
        if (&tree != &m_pDoc->m_tree || pHighlight)
            return CTreeDrawingSource::MeasureDrawing(tree, pHighlight);
        // The tree may have changed without the view hearing of it (a batch
        // of --keys runs on the tree itself): it is told, and places the
        // nodes anew. A first pass without output sets the scrollable size,
        // which covers the whole drawing.
        m_pDoc->UpdateAllViews(nullptr, 0, nullptr);
        CDC measure;
        m_pView->OnPrepareDC(&measure);
        m_pView->OnDraw(&measure);
        return m_pView->GetTotalSize();
    }
    void Draw(CDC& dc, CKorvalithTree& tree, const CTreeHighlight* pHighlight) override
    {
        if (&tree != &m_pDoc->m_tree || pHighlight)
            return CTreeDrawingSource::Draw(dc, tree, pHighlight);
        m_pView->OnPrepareDC(&dc);
        m_pView->OnDraw(&dc);
    }

private:
    // Destroyed view first, once it has left its document.
    std::unique_ptr<CObject> m_pDocObject;
    std::unique_ptr<CObject> m_pViewObject;
    CKorvalithDoc* m_pDoc = nullptr;
    CKorvalithView* m_pView = nullptr;
};

} // namespace

bool TreeCanStillChange(CKorvalithDoc* pDoc)
{
    return TreeCanStillChange(pDoc->m_tree);
}

void RunDrawInserts(CKorvalithDoc* pDoc, long long nInsert)
{
    RunRandomInserts<4>(pDoc->m_tree, nInsert,
                        [pDoc] { pDoc->OnCmdMsg(ID_EDIT_INSERT_RANDOM, CN_COMMAND, nullptr, nullptr); });
}

void RunStartEdits(const CKorvalithCommandLineInfo& info, CWnd* pMainWnd, CKorvalithDoc* pDoc)
{
    for (const CKorvalithCommandLineInfo::CTreeAction& action : info.m_actions) {
        if (action.nKind == CKorvalithCommandLineInfo::CTreeAction::Insert) {
            // As the menu command, through the window.
            if (pMainWnd && pDoc)
                RunRandomInserts<4>(pDoc->m_tree, action.nCount,
                                    [pMainWnd] { pMainWnd->SendMessage(WM_COMMAND, ID_EDIT_INSERT_RANDOM, 0); });
        } else if (action.nKind != CKorvalithCommandLineInfo::CTreeAction::Find && pDoc) {
            const bool bDelete = action.nKind == CKorvalithCommandLineInfo::CTreeAction::Delete;
            std::vector<CKeyToken> tokens;
            CString strError;
            if (!ReadKeysOption(action.strKeys, tokens, strError, bDelete)) {
                AfxMessageBox(strError, MB_OK | MB_ICONEXCLAMATION);
                return;
            }
            if (!CheckBatchFits(CountKeyTokens(tokens), bDelete, strError)) {
                AfxMessageBox(KeysOptionPrefix(action.strKeys, bDelete) + strError, MB_OK | MB_ICONEXCLAMATION);
                return;
            }
            CKeyBatch batch = bDelete ? CKeyBatch::Deleting(std::move(tokens)) : CKeyBatch(std::move(tokens), CValueChoice());
            try {
                batch.RunAll(pDoc->m_tree, pDoc->m_history);
            } catch (const std::bad_alloc&) {
                pDoc->UpdateAllViews(nullptr, 0, nullptr);
                AfxMessageBox(KeysOptionPrefix(action.strKeys, bDelete) +
                                  AfxFormatText(bDelete ? IDS_DELETE_NO_MEMORY : IDS_INSERT_NO_MEMORY,
                                                CString::FromUtf8(std::to_string(batch.GetDone()))),
                              MB_OK | MB_ICONSTOP);
                return;
            }
            pDoc->UpdateAllViews(nullptr, 0, nullptr);
        }
    }
}

std::string DumpTree(CKorvalithDoc* pDoc)
{
    return DumpTree(pDoc->m_tree);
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
        err << AfxGetCommandName().ToUtf8() << ": " << AfxLoadText(IDS_DRAWING_FAILED).ToUtf8() << "\n";
        return kDrawBadArguments;
    }
    CDocumentDrawing drawing;
    return RunTreeDrawing(options, drawing, AfxRenderPicture, out, err);
}
