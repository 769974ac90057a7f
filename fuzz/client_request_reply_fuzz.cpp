// Replies of arbitrary bytes to the client request classes: the first byte picks the class,
// the rest is the reply record. Each class unpacks it over its whole wire buffer and takes its
// rows; the row pointers stay inside the record's list, row texts within their room
// and row counts within the capacity, and a code-table walk over pages ends.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "client/requests/common_requests.h"
#include "client/requests/print_requests.h"

namespace {

const uint8_t *replyData = nullptr;
size_t replySize = 0;
int callsLeft = 0;

int replay(const std::string &, char *buffer, int32_t &length, int32_t size, bool) {
    if (callsLeft-- <= 0) return -5;
    length = static_cast<int32_t>(replySize < static_cast<size_t>(size) ? replySize : size);
    std::memcpy(buffer, replyData, static_cast<size_t>(length));
    return 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    SetRequestServerCall(replay);
    replyData = data + 1;
    replySize = size - 1;
    callsLeft = 3;
    RequestResult out;
    switch (data[0] % 10) {
    case 0: {
        RequestC0104 &list = *RequestC0104::Instance();
        list.ListAll(out, "L-BIB", "CODES", "", false);
        for (const std::string &item : list.Items())
            if (item.size() > RequestC0104::kRowText) __builtin_trap();
        break;
    }
    case 1: {
        RequestC0104 &list = *RequestC0104::Instance();
        list.ListTexts(out, "L-BIB", "CODES", "", false);
        for (const RequestC0104::TextRow &row : list.TextRows())
            if (row.code.size() > RequestC0104::kRowText ||
                row.description.size() > RequestC0104::kRowText ||
                row.third.size() > RequestC0104::kRowText)
                __builtin_trap();
        break;
    }
    case 2: {
        RequestC0147 &search = *RequestC0147::Instance();
        search.Send(out, "L-BIB", "Z303", "A", 0, 0);
        if (search.RowCount() < 0 || search.RowCount() > RequestC0147::kRows) __builtin_trap();
        const DataBuffer &dsp = search.Record().Msg().dsp;
        for (int32_t i = 0; i < search.RowCount(); ++i) {
            const char *row = search.Row(i);
            if (row < dsp.data || row > dsp.data + dsp.length) __builtin_trap();
            if (row + std::strlen(row) > dsp.data + dsp.length) __builtin_trap();
        }
        break;
    }
    case 3:
        RequestC0145::Instance()->Send(out, 2, "V-ALPHA", "L-BIB");
        break;
    case 4:
        RequestC0111::Instance()->Login(out, "L-BIB", "", "", "", "");
        break;
    case 6: {
        RequestC0171 &service = *RequestC0171::Instance();
        service.Send(out, "L-BIB", 3, "menu");
        const DataBuffer &reply = service.Record().Msg().reply;
        for (int32_t i = 0; i < service.RowCount(); ++i)
            if (service.Row(i) < reply.data || service.Row(i) > reply.data + reply.length)
                __builtin_trap();
        break;
    }
    case 7: {
        RequestC1201 &dir = *RequestC1201::Instance();
        dir.Send(out, "L-BIB", 0);
        const DataBuffer &lines = dir.Record().Msg().lines;
        for (int32_t i = 0; i < dir.LineCount(); ++i)
            if (dir.Line(i) < lines.data || dir.Line(i) > lines.data + lines.length)
                __builtin_trap();
        break;
    }
    case 8:
        RequestC1205::Instance()->Send(out, "L-BIB", "LASER");
        if (RequestC1205::Instance()->Count() > 200) __builtin_trap();
        break;
    case 9:
        RequestC0180::Instance()->Send(out, "L-BIB");
        if (RequestC0180::Instance()->Count() > RequestC0180::kPackages) __builtin_trap();
        break;
    default:
        RequestC0168::Instance()->Send(out, "L-BIB", "");
        if (std::strlen(RequestC0168::Instance()->Answer()) > 30) __builtin_trap();
        break;
    }
    if (std::strlen(out.error_text) > 200 || std::strlen(out.message_text) > 2000) __builtin_trap();
    return 0;
}
