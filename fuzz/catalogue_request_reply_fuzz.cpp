// Replies of arbitrary bytes to the cataloguing request classes: the first byte picks the class,
// the rest is the reply record. Each class unpacks it over its whole wire buffer and takes its
// reply state; the line pointers stay inside the record's list field and the counts within
// their rooms (check lines, browse lines, item and owner pages, check numbers, holdings codes,
// entry numbers), and a flat record within its 45,000 characters.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "client/requests/cataloguing/catalogue_requests.h"

namespace {

const uint8_t *replyData = nullptr;
size_t replySize = 0;

int replay(const std::string &, char *buffer, int32_t &length, int32_t size, bool) {
    length = static_cast<int32_t>(replySize < static_cast<size_t>(size) ? replySize : size);
    std::memcpy(buffer, replyData, static_cast<size_t>(length));
    return 1;
}

void inside(const char *line, const DataBuffer &field) {
    if (line == nullptr) __builtin_trap();
    if (line < field.data || line > field.data + field.length) __builtin_trap();
    if (line + std::strlen(line) > field.data + field.length) __builtin_trap();
}

template <class Request> void checkLines(const Request &request, int32_t room, const DataBuffer &field) {
    if (request.LineCount() < 0 || request.LineCount() > room) __builtin_trap();
    for (int32_t i = 0; i < request.LineCount(); ++i)
        inside(request.Line(i), field);
}

void checkPage(const RequestWithParams &page, const DataBuffer &field) {
    if (page.line_count < 0 || page.line_count > RequestWithParams::kLines) __builtin_trap();
    if (page.line_count > 0 && page.first_line == nullptr) __builtin_trap();
    if (page.first_line != nullptr) inside(page.first_line, field);
    for (int32_t i = 0; i < page.line_count; ++i)
        inside(page.lines[i], field);
}

void checkFlat(const FlatRecordBuffer &flat) {
    if (flat.doc_dlen < 0 || flat.doc_dlen > FlatRecordBuffer::kData) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    SetRequestServerCall(replay);
    replyData = data + 1;
    replySize = size - 1;
    RequestResult out;
    switch (data[0] % 12) {
    case 0: {
        RequestC0209 &check = *RequestC0209::Instance();
        check.Send(out, "L-BIB", "FULL", nullptr, 0, "", "");
        checkLines(check, RequestC0209::kLines, check.Record().Msg().msgdata);
        RequestC0209 own;
        own.CopyFrom(check);
        checkLines(own, RequestC0209::kLines, own.Record().Msg().msgdata);
        break;
    }
    case 1:
    case 2: {
        RequestC0208 &browse = *RequestC0208::Instance();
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
        address.Send(out, "L-BIB", 2, 999); // the first reply's fields go back
        break;
    }
    default: {
        RequestC0204 &print = *RequestC0204::Instance();
        print.Print(out, "L-BIB", "P,001,SAVE", {});
        break;
    }
    }
    RequestRegistry::DeleteAll();
    return 0;
}
