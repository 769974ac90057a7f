// Paging of list replies (page.h).
#include "server/services/util/page.h"

#include "server/records/display_formats.h"
#include "server/records/result_sets.h"

// Counts the set, caps the lines at one page and lets FRM_List write them, which reports the lines
// written through the same variable. An empty set returns 0 before any output. have_more ignores
// start.
int UTL_ListPage(ResultSet *set, const char *form, int32_t start, DataBuffer *out, char kind,
                 UtlPage *page) {
    page->total = 0;
    page->no_lines = 0;
    page->have_more = 'N';
    SET_Count(set, &page->total);
    if (page->total == 0) return 0;
    int lines = page->total > UTL_PAGE_LINES ? UTL_PAGE_LINES : static_cast<int>(page->total);
    page->have_more = page->total > UTL_PAGE_LINES ? 'Y' : 'N';
    int rc = FRM_List(set, form, start > 0 ? start : 1, out, &lines, kind);
    page->no_lines = lines > 0 ? lines + 1 : 0;
    return rc;
}
