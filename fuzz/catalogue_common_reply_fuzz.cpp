// Replies of arbitrary bytes to the cataloguing client's common, tree-view and digital-object
// request classes: the first byte picks the class, the rest is the reply record. Each class
// unpacks it over its whole wire buffer and takes its reply state; the line pointers stay
// inside the record's list field, the counts within their rooms (tree lines, list pages, check
// numbers, affected records, tree rows) and the kept texts within their fields.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "client/requests/cataloguing/common_requests.h"
#include "client/requests/cataloguing/tree_object_requests.h"

namespace {

// The reply being served is the input after its selector byte. It is borrowed from the fuzzer and
// valid for one call of the entry point only, so both values are set before any request is sent.
const uint8_t *replyData = nullptr;
size_t replySize = 0;

// Plays the server for every request: the request text is ignored and the reply bytes are copied
// into the caller's buffer, cut to its size. A 10-byte input gives a reply of 9 bytes and a length
// of 9; the buffer beyond that is not written here. The result is always 1, so refusals have to
// come from the reply's own contents.
int replay(const std::string &, char *buffer, int32_t &length, int32_t size, bool) {
    length = static_cast<int32_t>(replySize < static_cast<size_t>(size) ? replySize : size);
    std::memcpy(buffer, replyData, static_cast<size_t>(length));
    return 1;
}

void inside(const char *line, const DataBuffer &field) {
    if (line == nullptr) __builtin_trap();
    // The end position itself is allowed, since an empty line may have its terminator directly
    // behind the field's data.
    if (line < field.data || line > field.data + field.length) __builtin_trap();
    // In a field of 10 bytes, a line at offset 7 may hold three characters (7 + 3 = 10); a fourth
    // traps.
    if (line + std::strlen(line) > field.data + field.length) __builtin_trap();
}

// Sets no limit on the count itself, so callers bound LineCount() with within() first.
template <class Request> void checkLines(const Request &request, const DataBuffer &field) {
    for (int32_t i = 0; i < request.LineCount(); ++i)
        inside(request.Line(i), field);
}

void within(int32_t value, int32_t low, int32_t high) {
    if (value < low || value > high) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    SetRequestServerCall(replay);
    replyData = data + 1;
    replySize = size - 1;
    RequestResult out;
    // The remainder picks the class: byte 11 gives 2, the tree display. Remainder 8 falls to the
    // default.
    switch (data[0] % 9) {
    case 0: {
        RequestC0151 &parameter = *RequestC0151::Instance();
        parameter.GetParameter(out, "L-BIB", "TAB100-ITEM-BARCODE-OR-CALL-NO");
        // The repeated question runs against whatever the first answer left in the cache; two
        // calls may leave two entries at most.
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
        checkLines(display, display.Record().Msg().tree);
        break;
    }
    case 3: {
        RequestC0154 &list = *RequestC0154::Instance();
        int32_t numbers[] = {1, 2, 3};
        list.SetParams("L-BIB", numbers, 3);
        // The last argument varies with the selector: byte 3 passes 3, while byte 129, also
        // remainder 3, passes 1.
        list.ClearParams(out, 1, data[0] & 0x7f);
        const DataBuffer &field = list.Record().Msg().listdsp;
        within(list.line_count, 0, RequestWithParams::kLines);
        if (list.line_count > 0 && list.first_line == nullptr) __builtin_trap();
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
        messages.Send(out, "L-BIB", nullptr, 0, "");
        within(messages.LineCount(), 0, 9999);
        checkLines(messages, messages.Record().Msg().lines);
        break;
    }
    case 6: {
        RequestC1505 &deletion = *RequestC1505::Instance();
        // The top bit sets the flag without changing the class: byte 6 passes false and byte 132,
        // also remainder 6, passes true.
        deletion.Delete(out, "L-BIB", 1, (data[0] & 0x80) != 0);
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
    // The instances are shared through Instance(), so they are dropped after each input to keep
    // its cache and reply state out of the next. No reference taken above may be used after this.
    RequestRegistry::DeleteAll();
    return 0;
}
