/*
 * Finds a set to page through and serves its rows as list lines over the wire client. FetchRows
 * splits a run of rows where the set wraps, and Page gets each unbroken piece with one C1005 call
 * and cuts the reply text into rows. The pointers in lines refer to texts_, so a row's text holds
 * only until a later fetch overwrites it.
 */
#include "client/controls/testing/server_pages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "server/codecs/gen/search.h"
#include "server/foundation/mem.h"

long FindLargestSet(WireClient &client, const WireLogin &login,
                    const std::vector<std::string> &queries, long *found) {
    long set = 0, size = 0;
    for (const std::string &query : queries) {
        C1011Message f{};
        IFC_IniC1011(&f);
        std::snprintf(f.query, sizeof f.query, "%s", query.c_str());
        std::snprintf(f.adjacent, sizeof f.adjacent, "N");
        // The header that packing writes is cut off, and the wire header built from the login
        // takes its place.
        std::string packed = WIRE_Pack(
            f, [](int32_t &l, char *&c, C1011Message *x) { return IFC_PutC1011(l, c, x, 1); });
        WireReply r;
        if (!client.call(login, WIRE_Header(login, "C1011", "") + packed.substr(IFC_HDR_LEN), r))
            continue;
        std::string back = r.record();
        C1011Message got{};
        IFC_IniC1011(&got);
        int32_t left = int32_t(back.size());
        char *cursor = back.data();
        if (left >= IFC_HDR_LEN) IFC_GetC1011(left, cursor, &got, 1);
        // Strictly more, so of equally large sets the earliest query's is kept.
        if (got.no_results > size) {
            size = got.no_results;
            set = got.set_number;
        }
    }
    if (found) *found = size;
    return set;
}

ServerPages::ServerPages(WireClient &client, WireLogin login, long set, long size, int total)
    : client_(client), login_(std::move(login)), set_(set), size_(size) {
    second_count = total;
}

RequestResult ServerPages::FetchRows(RequestResult &out, int32_t first, int32_t count) {
    ClearParams(out, first, count);
    int n = 0;
    while (n < count) {
        // Rows count from 1 and wrap after size_, which must be above 0. With size_ 5, first 4 and
        // count 4, the first pass takes rows 4 and 5; the second starts at (4 + 2 - 1) % 5 + 1 = 1
        // and takes rows 1 and 2.
        long start = (first + n - 1) % size_ + 1;
        long take = std::min<long>(count - n, size_ - start + 1);
        std::vector<std::string> got;
        // An empty page counts as a failure too, since n would not advance and the loop would not
        // end.
        if (!Page(start, take, &got) || got.empty()) {
            result_.error_code = -1;
            out = result_;
            return out;
        }
        for (const auto &line : got) {
            if (n >= count) break;
            texts_[size_t(n)] = line;
            lines[n] = texts_[size_t(n)].data();
            ++n;
        }
    }
    line_count = n;
    out = result_;
    return out;
}

bool ServerPages::Page(long start, long count, std::vector<std::string> *out) {
    C1005Message m{};
    IFC_IniC1005(&m);
    m.set_number = int32_t(set_);
    m.start = int32_t(start);
    m.line_number = int32_t(start);
    m.no_lines = int32_t(count);
    m.total_no_lines = int32_t(size_);
    std::string packed = WIRE_Pack(
        m, [](int32_t &l, char *&c, C1005Message *x) { return IFC_PutC1005(l, c, x, 1); });
    std::string request = WIRE_Header(login_, "C1005", "SET") + packed.substr(IFC_HDR_LEN);
    WireReply r;
    ++requests;
    if (!client_.call(login_, request, r) || r.header.error_code != 0) return false;
    std::string back = r.record();
    C1005Message reply{};
    IFC_IniC1005(&reply);
    int32_t left = int32_t(back.size());
    char *cursor = back.data();
    if (left >= IFC_HDR_LEN) IFC_GetC1005(left, cursor, &reply, 1);
    std::string text = reply.reply.data ? std::string(reply.reply.data, reply.reply.length) : "";
    MEM_DataFree(&reply.reply);
    // Entries of a four-digit length that counts itself; the first is the heading.
    size_t at = 0;
    // Only a page starting at row 1 has its first entry dropped.
    bool heading = start == 1;
    while (at + 4 <= text.size()) {
        // "0009HELLO" has length 9 and gives the row HELLO. Text that is no number reads as 0 and,
        // like an entry running past the end, stops the loop; the rows cut so far are kept.
        size_t len = std::strtoul(text.substr(at, 4).c_str(), nullptr, 10);
        if (len < 4 || at + len > text.size()) break;
        if (!heading) out->push_back(text.substr(at + 4, len - 4));
        heading = false;
        at += len;
    }
    return true;
}
