/*
 * Puts a 500 by 300 list into a host window without a parent, and reads it through by painting,
 * running the posted work and moving the top line on.
 */
#include "client/controls/testing/headless_list.h"

#include <algorithm>
#include <memory>

#include "client/ui/backend.h"
#include "client/ui/painter.h"

HeadlessPagedList::HeadlessPagedList(RequestWithParams *source)
    : app(std::make_unique<HeadlessBackend>()), driver(app), host(UiKind::Dialog),
      list(&host, 100, false, true) {
    host.Create(nullptr, 0, {0, 0, 600, 400}, "Host");
    list.DisableCaption();
    list.Create(&host, 100, {0, 0, 500, 300});
    list.SetupControl();
    if (source) list.AttachLineSource(source);
}

// The child goes before its parent, and both while app, declared first and so destroyed last,
// still exists.
HeadlessPagedList::~HeadlessPagedList() {
    list.Destroy();
    host.Destroy();
}

void HeadlessPagedList::Show() {
    PaintWindow(list);
    app.RunUntilIdle();
}

bool HeadlessPagedList::PageThrough() {
    auto placeholders = [this] {
        for (int i = 0; i < list.Count(); ++i)
            if (list.IsEmptyLine(i)) return true;
        return false;
    };
    for (int page = 0; page < 100; ++page) {
        Show();
        if (!placeholders()) return true;
        // Moves at least one line, so a list showing none still advances.
        list.SetTopIndex(list.TopIndex() + std::max(list.LinesShown(), 1));
    }
    return !placeholders();
}
