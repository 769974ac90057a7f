#include "client/search/view_parts.h"

#include "client/frame/main_frame.h"
#include "client/printing/print_utility.h"

std::string SearchCutUtf8(std::string text, size_t n) {
    if (text.size() <= n) return text;
    size_t at = n;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    text.resize(at);
    return text;
}

UiRect SearchScreenRectOf(UiWindow *w) {
    UiRect r = w->Rect();
    for (UiWindow *p = w->Parent(); p; p = p->Parent()) {
        r.left += p->Rect().left;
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
