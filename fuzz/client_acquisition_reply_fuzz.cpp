// Replies of arbitrary bytes to the acquisitions request classes: the first byte picks the
// class, the rest is the reply record. Each class unpacks it over its whole wire buffer; the
// order list's heading and lines stay inside the record's list field and within its 50 slots;
// the kept lists (check messages, budget postings, arrivals, budget years), the pages of the
// order log, the order list by criteria, the title search and the EDI error list, and the kept
// set numbers and selection key stay within their bounds whatever the counts announce.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "client/requests/acquisitions/acquisition_requests.h"
#include "client/requests/acquisitions/deletion_requests.h"
#include "client/requests/acquisitions/invoice_requests.h"
#include "client/requests/acquisitions/multi_order_requests.h"
#include "client/requests/acquisitions/order_list_requests.h"
#include "client/requests/acquisitions/order_log_requests.h"
#include "client/requests/acquisitions/posting_requests.h"

namespace {

// The input without its selector, borrowed for one call. Cases that send several requests get
// these bytes again for each, whatever the class, so one input is read through several record
// layouts.
const uint8_t *replyData = nullptr;
size_t replySize = 0;

// Answers any request with the input, cut to the wire buffer, and reports success with 1. The
// request text is not looked at, so the fixed arguments below do not influence the reply.
int replay(const std::string &, char *buffer, int32_t &length, int32_t size, bool) {
    length = static_cast<int32_t>(replySize < static_cast<size_t>(size) ? replySize : size);
    std::memcpy(buffer, replyData, static_cast<size_t>(length));
    return 1;
}

void inside(const char *text, const DataBuffer &field) {
    // A missing heading or line is accepted; only a pointer that is set must lie in the field.
    if (text == nullptr) return;
    // A field without data cannot hold any text, so a set pointer traps at once instead of being
    // compared with null.
    if (field.data == nullptr || text < field.data || text > field.data + field.length)
        __builtin_trap();
    if (text + std::strlen(text) > field.data + field.length) __builtin_trap();
}

// A page's heading and lines within its list field and its 50 slots.
void checkPage(const RequestWithParams &list, const DataBuffer &field, const RequestResult &out) {
    if (list.line_count < 0 || list.line_count > RequestWithParams::kLines) __builtin_trap();
    inside(list.first_line, field);
    // The line pointers are followed only after error codes 0, 91 and 92. With any other code the
    // count and the heading are still checked, but the slots are left alone.
    if (out.error_code == 0 || out.error_code == 91 || out.error_code == 92)
        for (int32_t i = 0; i < list.line_count; ++i)
            inside(list.lines[i], field);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    SetRequestServerCall(replay);
    replyData = data + 1;
    replySize = size - 1;
    RequestResult out;
    // Twenty remainders, of which 7 has no case of its own and reaches the default.
    switch (data[0] % 20) {
    case 0:
        RequestC0501::Instance()->New(out, "L-BIB", 1, "M", "");
        break;
    case 1: {
        RequestC0502 &list = *RequestC0502::Instance();
        list.SetKey("L-BIB", 1, 0);
        // Varies the last argument with the selector: byte 1 passes 0, byte 241 passes 30. A byte
        // divided by 8 is at most 31, so the remainder by 60 never changes it.
        list.ClearParams(out, 0, data[0] / 8 % 60);
        checkPage(list, list.Record().Msg().dsp, out);
        break;
    }
    case 2:
        RequestC0503::Instance()->Get(out, "L-BIB", 1, 1);
        // Runs on the instance whose record the first reply has just filled, so replacing is tried
        // with arbitrary field contents too.
        RequestC0503::Instance()->Replace(out, "L-BIB", 1, 1);
        break;
    case 3:
        RequestC0505::Instance()->Send(out, "L-BIB", "NUM", "X");
        if (RequestC0505::Instance()->Status().size() > 1) __builtin_trap();
        break;
    case 4:
        RequestC0506::Instance()->Send(out, "L-BIB", 1, -1);
        break;
    case 5:
        RequestC0507::Instance()->Send(out, "L-BIB", "V", 20260101, "", "", "M", "ZB", "");
        // These accessors interpret fields of the unpacked record. Their results are dropped; the
        // point is that they cope with any bytes.
        RequestC0507::Instance()->Record().expected_arrival_date();
        RequestC0507::Instance()->Record().letter_type();
        break;
    case 6:
        RequestC0515::Instance()->Get(out, "L-BIB", 1, 1, 1);
        break;
    case 8:
        RequestC0533::Instance()->Check(out, "L-BIB", "V", "I", 1, 0);
        // Checked before Put, whose own reply could change the count. Only the upper limit is
        // tested.
        if (RequestC0533::Instance()->MessageCount() > RequestC0533::kMessages) __builtin_trap();
        RequestC0533::Instance()->Put(out, "L-BIB", "V", "I", 1, 0);
        break;
    case 9:
        RequestC0527::Instance()->Encumbrance(out, "L-BIB", 1, 1);
        if (RequestC0527::Instance()->LineCount() > RequestC0527::kLines) __builtin_trap();
        break;
    case 10: {
        RequestC0514 &arrivals = *RequestC0514::Instance();
        arrivals.Send(out, "L-BIB", 1, 1, 0);
        // The two kept lists have separate counts in one reply, each limited to the same room.
        if (arrivals.TitleLineCount() > RequestC0514::kLines ||
            arrivals.ArrivalLineCount() > RequestC0514::kLines)
            __builtin_trap();
        break;
    }
    case 11:
        RequestC0524::Instance()->Send(out, "L-BIB", 1, 1);
        if (RequestC0524::Instance()->YearCount() > RequestC0524::kYears) __builtin_trap();
        break;
    case 12:
        RequestC0511::Instance()->Get(out, "L-BIB", "V", "I");
        RequestC0511::Instance()->Replace(out, "L-BIB", "V", "I");
        RequestC0513::Instance()->Get(out, "L-BIB", "V", "I", 1, false);
        RequestC0513::Instance()->Replace(out, "L-BIB", "V", "I", 1, false);
        break;
    case 13:
        RequestC0510::Instance()->Send(out, "L-BIB", "V", "I", true, "");
        RequestC0537::Instance()->Send(out, "L-BIB", "V", "I");
        RequestC0512::Instance()->Send(out, "L-BIB", "V", "I");
        RequestC0518::Instance()->SetInvoice("L-BIB", "V", "I", 0);
        // A page request with both numbers zero; whatever count the reply announces, the page must
        // not exceed its slots.
        RequestC0518::Instance()->ClearParams(out, 0, 0);
        if (RequestC0518::Instance()->line_count > RequestWithParams::kLines) __builtin_trap();
        break;
    case 14:
        RequestC0536::Instance()->Html(out, "L-BIB", "V");
        // The collected text has its own ceiling of 50,000 characters, tested before the next
        // class is called.
        if (RequestC0536::Instance()->info.size() > 50000) __builtin_trap();
        RequestC0520::Instance()->Order(out, "L-BIB", 1, 1);
        break;
    case 15: {
        RequestPrintChoice print;
        RequestC0523::Instance()->Send(out, "L-BIB", 1, 1, 1, print);
        RequestC0528::Instance()->EncAdd(out, "L-BIB", 1, 1, "B", 1.0);
        break;
    }
    case 16: {
        RequestC0525 &log = *RequestC0525::Instance();
        log.SetKey("L-BIB", 1, 1, 0, "", "O", "");
        // Dividing by 18 gives small values only: byte 16 passes 0 and byte 236 passes 13.
        log.ClearParams(out, 0, data[0] / 18 % 60);
        checkPage(log, log.Record().Msg().dsp, out);
        break;
    }
    case 17: {
        RequestPrintChoice print;
        RequestC0516::Instance()->Single(out, "L-BIB", 1, 1, print);
        RequestC0535 &messages = *RequestC0535::Instance();
        messages.SetLibrary("L-BIB");
        // Both numbers are fixed here, so this page varies through the reply alone.
        messages.ClearParams(out, 1, 40);
        if (messages.line_count > RequestWithParams::kLines) __builtin_trap();
        std::string system, user;
        RequestC0526::Instance()->Get(out, "L-BIB", 1, 1, "000000000000001", "O", system, user);
        break;
    }
    case 18: {
        RequestC0517 &orders = *RequestC0517::Instance();
        orders.SetQuery("L-BIB", 20260101, 0, "", "V", "", "");
        // Byte 18 passes 0, byte 38 passes 1 and byte 238 passes 11.
        orders.ClearParams(out, 0, data[0] / 20 % 60);
        checkPage(orders, orders.Record().Msg().dsp, out);
        // The set number is kept as a string from the reply and may have 100 characters at most.
        if (orders.SetNumber().size() > 100) __builtin_trap();
        RequestC0530 &titles = *RequestC0530::Instance();
        titles.SetKey("L-BIB", "text");
        titles.ClearParams(out, 1, 40);
        checkPage(titles, titles.Record().Msg().dsp, out);
        break;
    }
    case 19: {
        RequestPrintChoice print;
        const int32_t positions[] = {1, 2};
        // The last argument is the number of positions and must match the array above.
        RequestC0531::Instance()->OrderSelected(out, "L-BIB", "1", positions, 2);
        // The key is tested right after the reply that supplies it. The calls below pass a fixed
        // key instead, so they do not depend on it.
        if (RequestC0531::Instance()->SelectionKey().size() > 100) __builtin_trap();
        RequestC0532::Instance()->Price(out, "L-BIB", "K", print);
        RequestC0532::Instance()->Budget(out, "L-BIB", "K", print);
        RequestC0534 &errors = *RequestC0534::Instance();
        errors.SetQuery("L-BIB", 1, "E");
        errors.ClearParams(out, 0, 0);
        checkPage(errors, errors.Record().Msg().dsp, out);
        break;
    }
    // Reached by remainder 7 only, and sends no request. The instances are not deleted between
    // inputs in this target, so the accessors see a record without a reply or the one an earlier
    // input left.
    default:
        RequestC0503::Instance()->Record().letter_type();
        RequestC0503::Instance()->Record().expected_arrival_date();
        break;
    }
    // Takes replay out again, because the bytes it serves belong to the fuzzer and are valid only
    // until this call returns. The next input installs it anew before its first request.
    SetRequestServerCall(nullptr);
    return 0;
}
