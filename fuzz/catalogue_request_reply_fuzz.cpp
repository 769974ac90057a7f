// Replies of arbitrary bytes to the cataloguing request classes: the first byte picks the class,
// the rest is the reply record. Each class unpacks it over its whole wire buffer and takes its
// reply state; the line pointers stay inside the record's list field and the counts within
// their rooms (check lines, browse lines, item and owner pages, check numbers, holdings codes,
// entry numbers, tree lines, list pages, affected records, tree rows), the kept texts within
// their fields, and a flat record within its 45,000 characters.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "client/requests/cataloguing/catalogue_requests.h"
#include "client/requests/cataloguing/common_requests.h"
#include "client/requests/cataloguing/tree_object_requests.h"

namespace {

// Points into the fuzzer's buffer without owning it. Every request sent during one input gets
// these same bytes, including the second call where a class is called twice.
const uint8_t *replyData = nullptr;
size_t replySize = 0;

int replay(const std::string &, char *buffer, int32_t &length, int32_t size, bool) {
    // The comparison is made in size_t, so a large input is cut to the buffer's size before the
    // length is narrowed to 32 bits.
    length = static_cast<int32_t>(replySize < static_cast<size_t>(size) ? replySize : size);
    std::memcpy(buffer, replyData, static_cast<size_t>(length));
    return 1;
}

// A null line traps here, so callers test an optional heading before passing it on. The two range
// checks come before strlen, which must not start from a pointer outside the field.
void inside(const char *line, const DataBuffer &field) {
    if (line == nullptr) __builtin_trap();
    if (line < field.data || line > field.data + field.length) __builtin_trap();
    if (line + std::strlen(line) > field.data + field.length) __builtin_trap();
}

template <class Request> void checkLines(const Request &request, int32_t room, const DataBuffer &field) {
    // The count comes from arbitrary bytes, so it is checked against the class's room before it
    // drives the loop over the lines.
    if (request.LineCount() < 0 || request.LineCount() > room) __builtin_trap();
    for (int32_t i = 0; i < request.LineCount(); ++i)
        inside(request.Line(i), field);
}

void checkPage(const RequestWithParams &page, const DataBuffer &field) {
    if (page.line_count < 0 || page.line_count > RequestWithParams::kLines) __builtin_trap();
    // For these pages a heading must be present as soon as there is a line; an empty page may
    // leave it null.
    if (page.line_count > 0 && page.first_line == nullptr) __builtin_trap();
    if (page.first_line != nullptr) inside(page.first_line, field);
    for (int32_t i = 0; i < page.line_count; ++i)
        inside(page.lines[i], field);
}

void checkFlat(const FlatRecordBuffer &flat) {
    // The flat record's length must be within its data room before anything relies on it; zero, an
    // empty record, is accepted.
    if (flat.doc_dlen < 0 || flat.doc_dlen > FlatRecordBuffer::kData) __builtin_trap();
}

// Unlike checkLines it takes no room: the callers bound the count with within() beforehand, which
// must stay so, because the loop trusts LineCount().
template <class Request> void checkRows(const Request &request, const DataBuffer &field) {
    for (int32_t i = 0; i < request.LineCount(); ++i)
        inside(request.Line(i), field);
}

void within(int32_t value, int32_t low, int32_t high) {
    if (value < low || value > high) __builtin_trap();
}

// The common, tree-view and digital-object classes (picked by the first bytes from 0xC0 on).
void commonClasses(int pick) {
    RequestResult out;
    // The caller passes the first byte less 0xC0, so pick runs from 0 to 63. Byte 0xCB gives 11,
    // and 11 % 9 = 2 picks the tree display. The instances used here are deleted by the caller,
    // not by this function.
    switch (pick % 9) {
    case 0: {
        RequestC0151 &parameter = *RequestC0151::Instance();
        parameter.GetParameter(out, "L-BIB", "TAB100-ITEM-BARCODE-OR-CALL-NO");
        // Same question again, now with the cache as the first reply left it. As that reply may
        // carry another name than the one asked for, one or two entries are both acceptable.
        parameter.GetParameter(out, "L-BIB", "TAB100-ITEM-BARCODE-OR-CALL-NO");
        if (std::strlen(parameter.Value()) > 99) __builtin_trap();
        within(parameter.CacheCount(), 0, 2); // the entry takes the name the reply holds
        break;
    }
    case 1: {
        RequestC0174 &lookup = *RequestC0174::Instance();
        lookup.LookupByBarcode(out, "L-BIB", "30001000000001");
        if (std::strlen(lookup.BarText()) > 200) __builtin_trap();
        break;
    }
    case 2: {
        RequestC0141 &display = *RequestC0141::Instance();
        display.Send(out, "L-BIB", 1, "001");
        within(display.LineCount(), 0, 9999);
        checkRows(display, display.Record().Msg().tree);
        break;
    }
    case 3: {
        RequestC0154 &list = *RequestC0154::Instance();
        int32_t numbers[] = {1, 2, 3};
        list.SetParams("L-BIB", numbers, 3);
        // pick never exceeds 63, so the mask keeps it whole and the last argument takes the values
        // 3, 12, 21 and so on up to 57.
        list.ClearParams(out, 1, pick & 0x3f);
        const DataBuffer &field = list.Record().Msg().listdsp;
        // checkPage is not used for this list because it demands a heading whenever there are
        // lines.
        within(list.line_count, 0, RequestWithParams::kLines);
        // A page without a heading has no first line; every line lies inside the reply.
        if (list.first_line != nullptr) inside(list.first_line, field);
        for (int32_t i = 0; i < list.line_count; ++i)
            inside(list.lines[i], field);
        break;
    }
    case 4: {
        RequestC1503 &link = *RequestC1503::Instance();
        link.Send(out, "L-BIB", "BIB", "L-BIB000000002", "BIB", "L-BIB000000001");
        within(link.NumberCount(), 0, RequestC1503::kNumbers);
        if (std::strlen(link.Texts()) > 2000) __builtin_trap();
        break;
    }
    case 5: {
        RequestC1504 &messages = *RequestC1504::Instance();
        // An empty selection: no array and a count of 0.
        messages.Send(out, "L-BIB", nullptr, 0, "");
        within(messages.LineCount(), 0, 9999);
        checkRows(messages, messages.Record().Msg().lines);
        break;
    }
    case 6: {
        RequestC1505 &deletion = *RequestC1505::Instance();
        // The lowest bit is the flag here, since the top bits are used up by the range from 0xC0:
        // pick 6 passes false, pick 15 passes true.
        deletion.Delete(out, "L-BIB", 1, (pick & 1) != 0);
        within(deletion.NumberCount(), 0, RequestC1505::kNumbers);
        within(deletion.AffectedCount(), 0, RequestC1505::kRecords);
        if (std::strlen(deletion.Texts()) > 2000 || std::strlen(deletion.Positions()) > 720)
            __builtin_trap();
        break;
    }
    case 7: {
        RequestC1506 &tree = *RequestC1506::Instance();
        tree.Send(out, "L-BIB", 1);
        within(tree.LineCount(), 0, RequestC1506::kLines);
        break;
    }
    default: {
        RequestC9017 &object = *RequestC9017::Instance();
        object.Get(out, 1, "L-BIB");
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    SetRequestServerCall(replay);
    replyData = data + 1;
    replySize = size - 1;
    RequestResult out;
    // Bytes from 0xC0 go to the common classes before the remainder is taken; the bytes below, 0
    // to 191, give each of the twelve remainders 16 selectors. This branch returns early and
    // therefore needs its own DeleteAll.
    if (data[0] >= 0xC0) {
        commonClasses(data[0] - 0xC0);
        RequestRegistry::DeleteAll();
        return 0;
    }
    switch (data[0] % 12) {
    case 0: {
        RequestC0209 &check = *RequestC0209::Instance();
        check.Send(out, "L-BIB", "FULL", nullptr, 0, "", "");
        checkLines(check, RequestC0209::kLines, check.Record().Msg().msgdata);
        RequestC0209 own;
        own.CopyFrom(check);
        // The copy's lines are tested against its own record, not the source's. A CopyFrom that
        // took over the line pointers unchanged would leave them in check's buffer and trap here.
        checkLines(own, RequestC0209::kLines, own.Record().Msg().msgdata);
        break;
    }
    // Both remainders use the same class and the same line check; they differ only in the call
    // that fetches the lines.
    case 1:
    case 2: {
        RequestC0208 &browse = *RequestC0208::Instance();
        // Remainder 1 browses by text and remainder 2 by sequence, where the top bit gives the
        // flag: byte 2 passes false, byte 134 passes true.
        if (data[0] % 12 == 1)
            browse.Text(out, "L-BIB", "TIT", ' ', "", "");
        else
            browse.Seq(out, "L-BIB", (data[0] & 0x80) != 0);
        checkLines(browse, RequestC0208::kLines, browse.Record().Msg().scan_lines);
        break;
    }
    case 3: {
        RequestC0215 &items = *RequestC0215::Instance();
        items.SetParams("L-BIB", "CALL", 1, 0);
        // The low seven bits vary the last argument within one class: byte 3 passes 3, byte 135
        // passes 7.
        items.ClearParams(out, 1, data[0] & 0x7f);
        checkPage(items, items.Record().Msg().lines);
        break;
    }
    case 4: {
        RequestC0218 &owners = *RequestC0218::Instance();
        owners.SetParams("L-BIB", 1);
        owners.ClearParams(out, 1, data[0] & 0x7f);
        checkPage(owners, owners.Record().Msg().lines);
        break;
    }
    case 5: {
        RequestC0203 &update = *RequestC0203::Instance();
        update.Update(out, "L-BIB", true);
        if (update.NumberCount() < 0 || update.NumberCount() > RequestC0203::kNumbers)
            __builtin_trap();
        // The update's reply fills a flat record as well as the check numbers, so both bounds are
        // tested.
        checkFlat(update.Flat());
        break;
    }
    case 6: {
        RequestC0202 &open = *RequestC0202::Instance();
        open.Send(out, "L-BIB", 1, false);
        checkFlat(open.Flat());
        break;
    }
    case 7: {
        RequestC0207 &libraries = *RequestC0207::Instance();
        libraries.Send(out, "L-BIB", 1);
        if (libraries.CodeCount() < 0 || libraries.CodeCount() > RequestC0207::kCodes)
            __builtin_trap();
        break;
    }
    case 8: {
        RequestC0214 &remote = *RequestC0214::Instance();
        // The top bit chooses the call: byte 8 deletes, byte 128, also remainder 8, inserts a
        // list. The text and the flat record are checked after either one.
        if (data[0] & 0x80)
            remote.InsertList(out, "L-BIB", "T", 1);
        else
            remote.Delete(out, "L-BIB", "T", 1);
        if (std::strlen(remote.ListText()) > static_cast<size_t>(RequestC0214::kText))
            __builtin_trap();
        checkFlat(remote.Flat());
        break;
    }
    case 9: {
        RequestC0210 &numbers = *RequestC0210::Instance();
        numbers.Send(out, "L-BIB", 1, "");
        if (numbers.NumberCount() < 0 || numbers.NumberCount() > RequestC0210::kNumbers)
            __builtin_trap();
        break;
    }
    case 10: {
        RequestC1002 &address = *RequestC1002::Instance();
        address.Send(out, "L-BIB", 1, 999);
        // A different number is asked for, but replay answers with the same bytes, so this reply
        // is unpacked over fields that the first one has already filled.
        address.Send(out, "L-BIB", 2, 999); // the first reply's fields go back
        break;
    }
    // Remainder 11. Nothing is compared afterwards: the case only requires that printing with an
    // empty last argument gets through an arbitrary reply.
    default: {
        RequestC0204 &print = *RequestC0204::Instance();
        print.Print(out, "L-BIB", "P,001,SAVE", {});
        break;
    }
    }
    // Clears the shared instances, so that each input starts without another's reply state and a
    // failure can be repeated from its input alone. The local copy in case 0 has already gone out
    // of scope.
    RequestRegistry::DeleteAll();
    return 0;
}
