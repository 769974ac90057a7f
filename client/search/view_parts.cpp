/*
 * Three functions that read the live windows, application or print utility anew at each call and
 * keep nothing themselves.
 */
#include "client/search/view_parts.h"

#include "client/frame/main_frame.h"
#include "client/printing/print_utility.h"

UiRect SearchScreenRectOf(UiWindow *w) {
    UiRect r = w->Rect();
    for (UiWindow *p = w->Parent(); p; p = p->Parent()) {
        r.left += p->Rect().left;
        // The right edge moves by the parent's left as well, which keeps the width: 10 to 30 in a
        // parent at 100 becomes 110 to 130.
        r.right += p->Rect().left;
        r.top += p->Rect().top;
        r.bottom += p->Rect().top;
    }
    return r;
}

AMDIMainFrame *SearchMainFrame() {
    UiApp *app = CurrentUi();
    return app ? dynamic_cast<AMDIMainFrame *>(app->MainWindow()) : nullptr;
}

RequestPrintParams SearchFullPrintParams(PrintUtility *print) {
    RequestPrintParams params;
    if (print) {
        print->SelectPrintoutParams("FullPrintout");
        params.number = print->ParamNumber();
        for (size_t i = 0; i < 10; ++i) params.devices[i] = print->ShortDevices()[i];
    }
    return params;
}
