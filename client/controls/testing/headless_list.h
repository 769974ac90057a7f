// A screen-line list on the headless back end as a test's user scrolls through it: a host
// dialog with the list (without its caption) whose rows come from a paged line source.
#pragma once

#include "client/controls/list_box.h"
#include "client/ui/test_driver.h"
#include "client/ui/ui.h"

class RequestWithParams;

class HeadlessPagedList {
public:
    /// The list made and set up in its host; the source attached when given.
    explicit HeadlessPagedList(RequestWithParams *source = nullptr);
    ~HeadlessPagedList();
    HeadlessPagedList(const HeadlessPagedList &) = delete;
    HeadlessPagedList &operator=(const HeadlessPagedList &) = delete;

    /// Paints the rows shown and runs what the paint posted (the fetches of their pages).
    void Show();
    /// Shows page after page from the top one until no placeholder is left; false when some
    /// are still left after 100 pages.
    bool PageThrough();

    UiApp app;
    UiTestDriver driver;  // the boxes the fetches show
    UiWindow host;
    AListBox list;
};
