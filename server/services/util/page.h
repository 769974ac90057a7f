// Paging of list replies: at most one page of a result set's records written with a list
// form, the heading line first.
#pragma once

#include <cstdint>

struct DataBuffer;
struct ResultSet;

constexpr int UTL_PAGE_LINES = 40;

/// One page of a list reply.
struct UtlPage {
    uint32_t total;  // ids in the set
    int no_lines;    // record lines written plus the heading line; 0 when nothing was listed
    char have_more;  // 'Y' when the set holds more than a page, else 'N'
};

/// Writes the page of set from start (0 counts as 1) with the list form (null: the file's
/// default) into out, each line opened by kind; the result of the list formatter.
int UTL_ListPage(ResultSet *set, const char *form, int32_t start, DataBuffer *out, char kind,
                 UtlPage *page);
