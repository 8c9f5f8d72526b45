// CKorvalithApp: the program's one application object. Its start-up
// registers the single-document template that ties the tree document, the
// main frame and the tree view together, and runs the command line.
#pragma once

#include "winapp.h"

class CKorvalithApp : public CWinApp {
public:
    CKorvalithApp();
    ~CKorvalithApp() override;

    BOOL InitInstance() override;

    afx_msg void OnAppAbout();

    DECLARE_MESSAGE_MAP()
};

extern CKorvalithApp theApp;
