// Private to the platform: the print-preview widget that takes the view's
// place in the main window while it is open.
#pragma once

#include "print_p.h"
#include "printinfo.h"

#include <QPoint>
#include <QWidget>

#include <memory>

class CControlBar;
class CFrameWnd;
class CView;
class QLabel;
class QMainWindow;
class QScrollArea;
class QToolButton;

class CPreviewWidget : public QWidget {
public:
    // Takes the view's place in the frame; the info has been prepared.
    CPreviewWidget(CFrameWnd* pFrame, CView* pView, std::unique_ptr<CPrintInfo> pInfo);
    ~CPreviewWidget() override;

    static CPreviewWidget* Of(const CFrameWnd* pFrame);

    // Puts the view and the bars back and deletes the preview (later).
    void Close();
    void NextPage();
    void PrevPage();
    // Shows page nPage (1 for the first) from its top-left corner; past the
    // last, the last (with two pages shown, the last two).
    void GoToPage(UINT nPage);
    void ToggleNumPages();
    void ZoomIn();
    void ZoomOut();
    void Print();
    // The document changed: the pages are laid out again and redrawn.
    void Relayout();
    // A step down (nDir > 0) or up, by a line or a window: a page taller than
    // the window scrolls, and at its edge, or when the whole page shows, the
    // page turns. Sideways steps scroll, or turn the page likewise.
    void StepDown(int nDir, bool bByWindow);
    void StepAcross(int nDir);
    // A click on the pages: one zoom step in, keeping the clicked point under
    // the pointer; at the highest zoom, back to whole pages.
    void ZoomAt(const QPoint& ptCanvas);

    UINT CurrentPage() const { return m_nCurPage; }
    UINT PageCount() const { return m_pages.GetPageCount(); }
    UINT NumPages() const { return m_pInfo->m_nNumPreviewPages; }
    int ZoomLevel() const { return m_nZoom; }
    QString PageText() const;
    CView* View() const { return m_pView; }

protected:
    bool eventFilter(QObject* pObj, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    friend class CPreviewCanvas;
    void Update();
    // Takes the view's place and hides the tool bar; when that runs out of
    // memory, gives them back before the exception goes on.
    void TakeOver();
    // Puts the view and the tool bar back as they were.
    void GiveBack();
    // The paper, and its printable area within it, at 96 dpi.
    QRect m_rcPaper;
    QRect m_rcPrintable;

    CFrameWnd* m_pFrame;
    CView* m_pView;
    std::unique_ptr<CPrintInfo> m_pInfo;
    CPrintPages m_pages;
    QMainWindow* m_pMain = nullptr;
    QWidget* m_pViewWidget = nullptr;
    QPoint m_ptScroll;
    UINT m_nMaxPage = 0xFFFF; // as the preparation left it, before any layout
    int m_nWheel = 0;         // wheel turns not yet worth a step
    CControlBar* m_pToolBar = nullptr;
    bool m_bToolBarShown = false;
    bool m_bClosed = false;
    UINT m_nCurPage = 1;
    int m_nZoom = 0; // 0: whole pages; 1: actual size; 2: twice that
    QScrollArea* m_pScroll = nullptr;
    QWidget* m_pCanvas = nullptr;
    QLabel* m_pPageLabel = nullptr;
    QToolButton* m_pNext = nullptr;
    QToolButton* m_pPrev = nullptr;
    QToolButton* m_pNumPages = nullptr;
    QToolButton* m_pZoomIn = nullptr;
    QToolButton* m_pZoomOut = nullptr;
    QToolButton* m_pClose = nullptr;
};
