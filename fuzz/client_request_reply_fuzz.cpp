// Replies of arbitrary bytes to the client request classes (also those of the vendor, budget
// and patron dialogs the search screens, the record displays, the overview tree and the
// circulation desk, whose classes first bytes from 200 pick, its patron and item classes from 216,
// its hold, list and cash classes from 228):
// the first byte picks the class, the rest is the reply record. Each class unpacks it over its whole wire buffer and takes its
// rows; the row pointers stay inside the record's list, row texts within their room
// and row counts within the capacity, and a code-table walk over pages ends.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "client/requests/circulation/cash_requests.h"
#include "client/requests/circulation/desk_requests.h"
#include "client/requests/circulation/hold_requests.h"
#include "client/requests/circulation/item_requests.h"
#include "client/requests/circulation/list_requests.h"
#include "client/requests/circulation/loan_requests.h"
#include "client/requests/circulation/patron_requests.h"
#include "client/requests/circulation/receipt_requests.h"
#include "client/requests/common_requests.h"
#include "client/requests/display_requests.h"
#include "client/requests/patron_requests.h"
#include "client/requests/print_requests.h"
#include "client/requests/search_requests.h"
#include "client/requests/tree_requests.h"
#include "client/requests/vendor_requests.h"

namespace {

// Holds the one reply of the current input, which joins the entry point to the request classes:
// the entry point aims it just past the selector byte, a class under test reaches replay through
// the installed server call, and the checks then look at what that class kept. The bytes belong to
// the fuzzer and are not copied here, so the pointer is good for the current input and has to be
// set before a request class runs. A broken check ends the process with a trap.
const uint8_t *replyData = nullptr;
size_t replySize = 0;
// Server calls still answered for this input. Without such a budget, a class that fetches page
// after page could be told by the same reply for ever that more is to come.
int callsLeft = 0;

// Takes the place of the server: the request in the buffer is never read, and each answered call
// writes the same reply over it. The budget is tested before it is lowered, so with 3 the first
// three calls get the reply and the fourth and later ones get -5, the failure that lets a page
// walk end.
int replay(const std::string &, char *buffer, int32_t &length, int32_t size, bool) {
    if (callsLeft-- <= 0) return -5;
    // The reply is cut to the caller's room: with 100 bytes of reply and room for 60, length
    // becomes 60. A reply of 20 bytes gives length 20, and the rest of the buffer keeps what it
    // held before.
    length = static_cast<int32_t>(replySize < static_cast<size_t>(size) ? replySize : size);
    std::memcpy(buffer, replyData, static_cast<size_t>(length));
    return 1;
}

// The rows of a list class stay within its capacity and inside the record's list.
template <class Request>
void checkRows(const Request &request, int32_t room, const DataBuffer &list) {
    // The count is tested first because it drives the loop below, which must not ask Row for an
    // index beyond the capacity.
    if (request.RowCount() < 0 || request.RowCount() > room) __builtin_trap();
    for (int32_t i = 0; i < request.RowCount(); ++i) {
        const char *row = request.Row(i);
        // The start is compared before strlen reads from it. A row may start exactly at the end of
        // the list, which is where an empty text can sit.
        if (row < list.data || row > list.data + list.length) __builtin_trap();
        // The terminator may lie right after the list but no later. In a list of length 20, a row
        // starting at 15 passes with 5 characters (15 + 5 = 20) and traps with 6.
        if (row + std::strlen(row) > list.data + list.length) __builtin_trap();
    }
}

// The lines of a line class stay within its capacity and inside the record's field.
template <class Request>
void checkLines(const Request &request, int32_t room, const DataBuffer &field) {
    if (request.LineCount() < 0 || request.LineCount() > room) __builtin_trap();
    for (int32_t i = 0; i < request.LineCount(); ++i) {
        const char *line = request.Line(i);
        if (line < field.data || line > field.data + field.length) __builtin_trap();
        if (line + std::strlen(line) > field.data + field.length) __builtin_trap();
    }
}

// The kept lists of a circulation class stay within their room and their texts within the
// received reply.
void checkList(const std::vector<std::string> &lines, size_t room, size_t longest) {
    // The texts are strings of their own, so there are no pointers to compare and sizes are tested
    // instead; both limits are inclusive. Several callers' pairs are tied: 2500 lines go with 9996
    // characters, 12500 with 49996 and 500 with 1996, each time four times the room less four, so
    // a change to one number means looking at the other.
    if (lines.size() > room) __builtin_trap();
    for (const std::string &l : lines)
        if (l.size() > longest) __builtin_trap();
}

// First bytes 228 and above pick a hold class of the desk or its quick cataloguing.
void deskHold(int pick, RequestResult &out) {
    // One default set of print settings serves the cases that print. The pick is the first byte
    // less 228 and so runs from 0 to 27; byte 234 gives 6 and runs RequestC0402.
    PrintSettings print;
    switch (pick) {
    case 0:
        RequestC0419::Instance()->Get(out, "L-PAT", "4!", 1, 1);
        checkList(RequestC0419::Instance()->ErrorLines(), 2500, 9996);
        RequestC0419::Instance()->Put(out, "L-PAT", "4!", 1, 1, true);
        // Put meets the same reply bytes as Get did, and the list is read again from the instance,
        // so this second check covers what Put left there.
        checkList(RequestC0419::Instance()->ErrorLines(), 2500, 9996);
        break;
    case 1:
        RequestC0425::Instance()->Get(out, "L-PAT", "4!", 1, 1);
        checkList(RequestC0425::Instance()->TitleLines(), 2500, 9996);
        checkList(RequestC0425::Instance()->ErrorLines(), 2500, 9996);
        break;
    case 2:
        RequestC0421::Instance()->GetByKey(out, "L-PAT", "0000000010000010001");
        RequestC0421::Instance()->Replace(out, "L-PAT", "0000000010000010001");
        break;
    case 3:
        RequestC0427::Instance()->Send(out, "L-PAT");
        break;
    case 4:
        RequestC0429::Instance()->SendByKey(out, "L-PAT", "0000000010000010001", false, 'L',
                                            print, "LETTER");
        checkList(RequestC0429::Instance()->ErrorLines(), 2500, 9996);
        if (RequestC0429::Instance()->PrintFile().size() > 100) __builtin_trap();
        break;
    case 5:
        RequestC0430::Instance()->SendByKey(out, "L-PAT", "0000000010000010001", print);
        if (RequestC0430::Instance()->PrintFile().size() > 100) __builtin_trap();
        break;
    case 6:
        RequestC0402::Instance()->Get(out, "L-PAT", "");
        checkList(RequestC0402::Instance()->Lines(), 2500, 9996);
        break;
    case 7: {
        RequestC0405 &holds = *RequestC0405::Instance();
        holds.List(out, "L-PAT", "4!");
        checkList(holds.Lines(), 12500, 49996);
        break;
    }
    case 8:
        RequestC0406::Instance()->SendByKey(out, "L-PAT", "0000000010000010001");
        checkList(RequestC0406::Instance()->TitleLines(), 2500, 9996);
        break;
    case 9:
        RequestC0412::Instance()->Send(out, "L-PAT", 1, 1);
        break;
    case 10: {
        RequestC0414 &items = *RequestC0414::Instance();
        items.Setup(1, "L-PAT", "", 1, 0);
        items.FetchRows(out, 1, 40);
        const char *wire = items.Record().Wire(), *end = wire + items.Record().Size();
        if (items.line_count < 0 || items.line_count > RequestWithParams::kLines) __builtin_trap();
        // These lines are raw pointers into the unpacked record, bounded by its whole wire buffer.
        // The comparison with the end is strict because the terminator itself must lie inside: in
        // a wire of 100 bytes, a text starting at 95 may have 4 characters, its terminator then
        // being byte 99.
        for (int32_t i = 0; i < items.line_count; ++i)
            if (items.lines[i] < wire || items.lines[i] + std::strlen(items.lines[i]) >= end)
                __builtin_trap();
        checkList(items.TitleLines(), 500, 1996);
        break;
    }
    case 11:
        RequestC0415::Instance()->Send(out, "L-PAT", 1, 1);
        checkList(RequestC0415::Instance()->HoldLines(), 12500, 49996);
        break;
    case 12:
        RequestC0436::Instance()->Return(out, "L-PAT", 1, 1);
        checkList(RequestC0436::Instance()->TitleLines(), 12500, 49996);
        break;
    case 13:
        RequestC0448::Instance()->DeleteHold(out, "L-PAT", 1, 1, 1, "", print);
        if (RequestC0448::Instance()->PrintFile().size() > 100) __builtin_trap();
        break;
    case 14:
        RequestC0454::Instance()->Send(out, "L-PAT", 1, 1);
        checkList(RequestC0454::Instance()->HoldLines(), 12500, 49996);
        break;
    case 15:
        RequestC0460::Instance()->Item(out, "L-PAT", 1, 1);
        if (RequestC0460::Instance()->Decoration(16).size() > 50) __builtin_trap();
        break;
    case 16:
        RequestC0465::Instance()->List(out, "L-PAT", "4!", -1);
        checkList(RequestC0465::Instance()->Lines(), 12500, 49996);
        break;
    case 17:
        RequestC0470::Instance()->Send(out, "L-PAT", 1, 1, 1);
        if (RequestC0470::Instance()->Text().size() > RequestC0470::kTextRoom) __builtin_trap();
        break;
    case 18:
        RequestC0703::Instance()->Send(out, "L-PAT", "4!", "000000000000001", print);
        if (RequestC0703::Instance()->PrintFile().size() > 100) __builtin_trap();
        break;
    case 19:
        RequestC0704::Instance()->Send(out, "L-PAT", "4!", "O", print);
        break;
    case 20: {
        RequestC0705 &cash = *RequestC0705::Instance();
        cash.SetKeys("L-PAT", "4!", "O");
        cash.FetchRows(out, 1, 0);
        if (cash.line_count < 0 || cash.line_count > RequestWithParams::kLines) __builtin_trap();
        break;
    }
    case 21:
        RequestC0706::Instance()->Init(out, "L-PAT", "4!", 1, 1);
        checkList(RequestC0706::Instance()->Lines(), 2500, 9996);
        RequestC0706::Instance()->New(out, "L-PAT", "4!", "O");
        break;
    case 22: {
        RequestC0708::Payment payment;
        payment.transactions = {"000000000000001"};
        RequestC0708::Instance()->PayMulti(out, "L-PAT", "4!", payment, print);
        break;
    }
    case 23:
        RequestC0709::Instance()->Send(out, "L-PAT", 1, 20240101, 0, 20240131, 2359, true, print);
        break;
    case 24:
        RequestC0710::Instance()->Send(out, "L-PAT", "4!", "000000000000001");
        if (RequestC0710::Instance()->Text().size() > 50000) __builtin_trap();
        break;
    case 25:
        RequestC0711::Instance()->Send(out, "L-PAT", "4!");
        checkList(RequestC0711::Instance()->Lines(), 12500, 49996);
        break;
    // Picks 26 and 27, first bytes 254 and 255, end up here, which adds the delete operation of
    // the class that case 2 reads and replaces with.
    default:
        RequestC0421::Instance()->DeleteByKey(out, "L-PAT", 2, "0000000010000010001");
        break;
    }
}

// First bytes 216 and above pick a patron or item class of the desk.
void deskPatron(int pick, RequestResult &out) {
    // Picks of 12 and more are handed on with 12 taken off, so byte 228, which arrives as 12,
    // becomes case 0 of deskHold. What remains is 0 to 11, and the modulo below leaves it
    // unchanged.
    if (pick >= 12) {
        deskHold(pick - 12, out);
        return;
    }
    switch (pick % 12) {
    case 6:
        RequestC0461::Instance()->ByBarcode(out, "L-PAT", "IT-1");
        if (RequestC0461::Instance()->BarText().size() > 200) __builtin_trap();
        break;
    case 7:
        RequestC0462::Instance()->Send(out, "L-PAT", 1, 1);
        if (RequestC0462::Instance()->Text().size() > 50000) __builtin_trap();
        break;
    case 8: {
        RequestC0424::Values values;
        RequestC0424::Instance()->Check(out, "L-PAT", values);
        checkList(RequestC0424::Instance()->Lines(), 2500, 9996);
        break;
    }
    case 9:
        RequestC0407::Instance()->List(out, "L-PAT", "4!", "", -1);
        checkList(RequestC0407::Instance()->Lines(), 23750, 94996);
        break;
    case 10:
        RequestC0140::Instance()->Send(out, "L-BIB", "L-BIB", "WTI=x");
        if (RequestC0140::Instance()->DocNumbers().size() > RequestC0140::kDocs) __builtin_trap();
        break;
    case 11:
        // Two classes share this pick, and each gets the reply from its first byte, since replay
        // keeps no reading position between calls.
        RequestC0408::Instance()->Send(out, "L-PAT", 1, 1);
        RequestC0452::Instance()->Send(out, "L-PAT", "4!");
        break;
    case 0: {
        RequestC0404 &check = *RequestC0404::Instance();
        check.Check(out, "L-PAT", "4!");
        checkList(check.Lines(), 2500, 9996);
        if (check.ReplyOverrides().Count() > OverrideList::kCodes) __builtin_trap();
        break;
    }
    case 1: {
        RequestC0438 &summary = *RequestC0438::Instance();
        summary.Send(out, "L-PAT", "4!", "", true);
        checkList(summary.Lines(), 5000, 19996);
        if (summary.Information().size() > 50000 || summary.Email().size() > 60) __builtin_trap();
        break;
    }
    case 2: {
        RequestC0439 &local = *RequestC0439::Instance();
        local.Delete(out, "L-PAT", "4!", "ZB");
        local.Get(out, "L-PAT", "4!", "ZB");
        break;
    }
    case 3: {
        RequestC0463 &key = *RequestC0463::Instance();
        key.Send(out, "L-PAT", "4!");
        if (key.Name().size() > 100 || key.BarText().size() > 200) __builtin_trap();
        break;
    }
    case 4:
        RequestC0464::Instance()->Delete(out, "L-PAT", "4!");
        if (RequestC0464::Instance()->PictureFileName().size() > 100) __builtin_trap();
        break;
    default:
        // The record is cleared so that New starts from the same state for each input. Otherwise a
        // trap could depend on inputs run earlier in the process and not come back when its own
        // input is run alone.
        RequestC0468::Instance()->Record().Reset();
        RequestC0468::Instance()->New(out, "L-PAT", "");
        break;
    }
}

// First bytes 200 and above pick a circulation class.
void circulation(int pick, RequestResult &out) {
    // The pick is the first byte less 200. Values 0 to 15 stay here and higher ones go down a
    // chain that takes off 16 and then 12: byte 230 arrives as 30, reaches deskPatron as 14 and
    // deskHold as 2, and so runs RequestC0421.
    RequestPrintParams print;
    if (pick >= 16) {
        deskPatron(pick - 16, out);
        return;
    }
    switch (pick % 16) {
    case 0: {
        RequestC0441 &loan = *RequestC0441::Instance();
        loan.Send(out, "L-PAT", "4!", "LN-1", false);
        checkList(loan.LoanLines(), 2000, 2000);
        checkList(loan.ErrorLines(), 2000, 10000);
        std::string text, code;
        // Both strings are filled from what the reply held, so their sizes are checked as well.
        // Case 1 makes the same kind of lookup with null for both, as a caller would that wants no
        // texts.
        loan.HasFlag("ON-LOAN", &text, &code);
        if (text.size() > 200 || code.size() > 10) __builtin_trap();
        // The reply's own error buffer is parsed and merged back in, so the merge works on a list
        // built from arbitrary bytes and not on a well-formed one.
        loan.MergeOverrides(OverrideList::FromText(loan.Record().Msg().buf_error));
        // The text has a fixed width: it must be 162 characters however many overrides were
        // merged, not merely at most that many. Their number is held to 40 by a test of its own.
        if (loan.Overrides().Text().size() != 162 || loan.OverrideCount() > 40) __builtin_trap();
        break;
    }
    case 1: {
        RequestC0442 &ret = *RequestC0442::Instance();
        ret.Send(out, "L-PAT", "LN-1", false, 0, 0);
        if (ret.ItemLines().size() > 50000 || ret.BorrowerId().size() > 12) __builtin_trap();
        ret.HasFlag("LATE-RETURN", nullptr, nullptr);
        break;
    }
    case 2: {
        RequestC0445 &renew = *RequestC0445::Instance();
        renew.Get(out, "L-PAT", 1, 1);
        // The due date and hour that Get took from the reply go straight back out, so Put has to
        // pack whatever numbers the reply gave. Both are read before Put starts, while the lists
        // checked below are those left after it.
        renew.Put(out, "L-PAT", 1, 1, renew.DueDate(), renew.DueHour());
        checkList(renew.DataLines(), 2000, 2000);
        checkList(renew.ErrorLines(), 2000, 10000);
        break;
    }
    case 3: {
        RequestC0440 &dialogue = *RequestC0440::Instance();
        dialogue.Get(out, "L-PAT", 1, 1);
        checkList(dialogue.DataLines(), 2000, 10000);
        checkList(dialogue.ErrorLines(), 2000, 10000);
        break;
    }
    case 4: {
        RequestC0434 &offline = *RequestC0434::Instance();
        // Send is given no lines of its own and relies on these having been set beforehand.
        offline.SetLines(std::string(113, 'L'));
        offline.Send(out, "L-PAT", 20240201, 1000, 1);
        checkList(offline.Entries(), 10000, 50000);
        break;
    }
    case 5: {
        RequestC0453 &fast = *RequestC0453::Instance();
        fast.Loan(out, "L-PAT", "P", "LN-1", "N", print);
        if (fast.Entries().size() > 99 || fast.PrintFile().size() > 100) __builtin_trap();
        for (const RequestC0453::Entry &e : fast.Entries())
            if (e.text.size() > RequestC0453::kEntryText) __builtin_trap();
        break;
    }
    case 6:
        RequestC0423::Instance()->Get(out, "L-PAT", 1, 1);
        break;
    case 7: {
        RequestC0428 &change = *RequestC0428::Instance();
        change.Record().Reset();
        change.Check(out, "L-PAT"); // the flag goes out blank: one call per reply
        break;
    }
    case 8:
        RequestC0413::Instance()->Send(out, "L-PAT", 1, 1, "");
        if (RequestC0413::Instance()->BorrowerId().size() > 12) __builtin_trap();
        break;
    case 9:
        RequestC0469::Instance()->Get(out, "L-PAT", 1, 1, 1);
        RequestC0469::Instance()->Put(out, "L-PAT", 1, 1);
        break;
    case 10: {
        RequestC0401 &calendar = *RequestC0401::Instance();
        calendar.Get(out, "L-PAT", "ZB", 20240201);
        if (calendar.Rows().size() > RequestC0401::kRows) __builtin_trap();
        calendar.Put(out, "L-PAT", "ZB", 20240201);
        break;
    }
    case 11:
        RequestC0411::Instance()->Send(out, "L-PAT", "4!", "CARD", print);
        break;
    case 12:
        // Entries left by an earlier input are dropped, so that just the one added next is sent.
        // Without this the list would grow with the number of inputs run.
        RequestC0443::Instance()->Clear();
        RequestC0443::Instance()->Add("4!", 1, 1);
        RequestC0443::Instance()->Send(out, "L-PAT", print);
        break;
    case 13:
        RequestC0444::Instance()->Clear();
        // Nothing is added after Clear, so this sends an empty list, where case 12 sends one
        // entry.
        RequestC0444::Instance()->Send(out, "L-PAT", print);
        break;
    case 14:
        RequestC0449::Instance()->Print(out, "L-PAT", 1, 1, print);
        break;
    default:
        RequestC0450::Instance()->Get(out, "L-PAT", 1, 1);
        if (RequestC0450::Instance()->ReplacementSum() < 0) __builtin_trap();
        break;
    }
}

} // namespace

// Runs one input. An empty one has no selector byte and is left at once; otherwise the reply and
// its budget are set up, first bytes from 200 go to circulation, and lower ones are folded into
// the picks below. The return value is 0 on each path, so a failure shows as a trap or a crash and
// not as a result code.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    SetRequestServerCall(replay);
    // With a size of 1 this points one past the input, which the language allows; replySize is
    // then 0 and nothing is read through it.
    replyData = data + 1;
    replySize = size - 1;
    callsLeft = 3;
    RequestResult out;
    // This has to be decided before the modulo below: byte 200 would otherwise fold to 200 % 42 =
    // 32 and run RequestC1032.
    if (data[0] >= 200) {
        circulation(data[0] - 200, out);
        if (std::strlen(out.error_text) > 200) __builtin_trap();
        return 0;
    }
    // Bytes 0 to 199 arrive here, so byte 199 gives 31, and byte 47 gives 5, which has no case of
    // its own and takes the default. A case numbered 42 or more is not reached unless the modulus
    // is raised too, and raising it changes which class a stored input runs.
    switch (data[0] % 42) {
    case 0: {
        RequestC0104 &list = *RequestC0104::Instance();
        // Each page asked for gets the same reply, so one that claims more rows would repeat
        // without end; the -5 on the fourth call stops the walk.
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
    case 10: {
        RequestC0113 &vendors = *RequestC0113::Instance();
        vendors.List(out, "L-BIB", "A", 1);
        checkRows(vendors, RequestC0113::kRows, vendors.Record().Msg().dsp);
        break;
    }
    case 11:
        RequestC0114::Instance()->Get(out, "L-BIB", "V-ALPHA", "");
        break;
    case 12:
        RequestC0143::Instance()->Get(out, "L-BIB", "V-ALPHA");
        if (RequestC0143::Instance()->AddressState() > 2) __builtin_trap();
        break;
    case 13:
        RequestC0167::Instance()->Send(out, "L-BIB");
        break;
    case 14: {
        RequestC0166 &units = *RequestC0166::Instance();
        units.Send(out, "L-BIB", "V-ALPHA");
        checkRows(units, RequestC0166::kRows, units.Record().Msg().dsp);
        break;
    }
    case 15: {
        RequestC0116 &budgets = *RequestC0116::Instance();
        budgets.ListGroup(out, "L-BIB", "1234");
        checkRows(budgets, RequestC0116::kRows, budgets.Record().Msg().dsp);
        break;
    }
    case 16:
        RequestC0115::Instance()->GetHtml(out, "L-BIB", "B-1", "BUDGET-NUMBER");
        if (RequestC0115::Instance()->Html().size() > RequestC0115::kText) __builtin_trap();
        break;
    case 17: {
        RequestC0107 &find = *RequestC0107::Instance();
        find.FindByNameX(out, "L-BIB", 'U', "A", 1);
        checkRows(find, RequestC0107::kRows, find.Record().Msg().dsp);
        break;
    }
    case 18:
        RequestC0121::Instance()->CheckDelete(out, "L-BIB", "000000000001");
        break;
    case 19: {
        RequestC0124 &list = *RequestC0124::Instance();
        list.Send(out, "L-BIB", "000000000001");
        checkRows(list, RequestC0124::kRows, list.Record().Msg().dsp);
        break;
    }
    case 20:
        RequestC0125::Instance()->Get(out, "L-BIB", "000000000001", 1);
        // The record number is either absent or its full 12 characters. Any length between would
        // mean that the class had kept a piece of one, which a plain upper limit would let
        // through.
        if (RequestC0125::Instance()->RecordId().size() != 0 &&
            RequestC0125::Instance()->RecordId().size() != 12)
            __builtin_trap();
        break;
    case 21:
        RequestC0106::Instance()->CheckId(out, "L-BIB", "A");
        if (RequestC0106::Instance()->RecordId().size() > 12) __builtin_trap();
        break;
    case 22: {
        RequestC1011 &find = *RequestC1011::Instance();
        find.FindCcl(out, "L-BIB", "L-BIB", "WRD = x", "L", false);
        const SearchSetInfo &info = find.SetInfo();
        // These are C strings inside a struct, so strlen tests the terminator along with the
        // length: one missing from the field would let the count run on.
        if (std::strlen(info.query_long) > 2000 || std::strlen(info.query) > 500) __builtin_trap();
        break;
    }
    case 23:
        RequestC1010::Instance()->GetSet(out, "L-BIB", 1, 0);
        if (RequestC1010::Instance()->NumberOfDocs() > RequestC1010::kMaxDocs) __builtin_trap();
        break;
    case 24: {
        RequestC1020 &scan = *RequestC1020::Instance();
        scan.ScanText(out, "L-BIB", "L-BIB", "AUT", "L", "a");
        checkLines(scan, RequestC1020::kLines, scan.Record().Msg().reply);
        if (scan.NextLink().size() > 2000 || scan.PreviousLink().size() > 2000) __builtin_trap();
        break;
    }
    case 25: {
        RequestC1004 &detail = *RequestC1004::Instance();
        detail.Send(out, "L-BIB", "L-BIB", 1);
        checkLines(detail, RequestC1004::kLines, detail.Record().Msg().reply);
        break;
    }
    case 26: {
        // The class gets a bare pointer, so the count passed after it must match the number of
        // elements written here.
        const int32_t entries[] = {1, 2};
        RequestC1012::Instance()->Browse(out, "L-BIB", "L-BIB", entries, 2, true);
        break;
    }
    case 27: {
        SearchSetInfo set;
        std::strcpy(set.library, "L-BIB");
        RequestC1019::Instance()->SetToFile(out, set, 1, "SET", false);
        break;
    }
    case 28:
        RequestC1030::Instance()->Send(out, "L-BIB", 1, "1", false);
        break;
    case 29: {
        const int32_t numbers[] = {1};
        RequestC1026::Instance()->Send(out, "L-BIB", "L-BIB", numbers, 1, "DN");
        break;
    }
    case 30: {
        RequestC1001 &full = *RequestC1001::Instance();
        // Select says which record is meant and ClearParams, which takes no record of its own,
        // then brings in the lines; the two cannot change places.
        full.Select("L-BIB", 1, 1);
        full.ClearParams(out, 0, 40);
        if (full.line_count < 0 || full.line_count > RequestWithParams::kLines) __builtin_trap();
        const DataBuffer &text = full.Record().Msg().fulldsp;
        // After an error the lines need not belong to this record, so their pointers are compared
        // just when the call succeeded. The count above is tested either way, since it must hold
        // after a failure too.
        if (out.error_code == 0)
            for (int32_t i = 0; i < full.line_count; ++i)
                if (full.lines[i] < text.data || full.lines[i] > text.data + text.length)
                    __builtin_trap();
        break;
    }
    case 31: {
        const int32_t numbers[] = {1};
        RequestC1029 &headings = *RequestC1029::Instance();
        headings.Get(out, "L-BIB", numbers, 1);
        checkLines(headings, 10000, headings.Record().Msg().lines);
        break;
    }
    case 32:
        RequestC1032::Instance()->Get(out, "L-BIB", 1);
        break;
    case 33:
        RequestC1507::Instance()->Send(out, "L-BIB", 1);
        if (RequestC1507::Instance()->LineCount() > RequestC1507::kLines) __builtin_trap();
        break;
    case 34:
        RequestC1501::Instance()->Send(out, "L-BIB", "ADM-PARENT", "L-BIB000000001");
        if (RequestC1501::Instance()->LineCount() > RequestC1501::kLines) __builtin_trap();
        break;
    case 35:
        RequestC1502::Instance()->Send(out, "L-BIB", "BIB", "L-BIB000000001");
        if (RequestC1502::Instance()->Text().size() > RequestC1502::kText) __builtin_trap();
        break;
    case 36: {
        RequestC1005 &brief = *RequestC1005::Instance();
        brief.SelectSet("L-BIB", "L-BIB", 1, 0);
        brief.ClearParams(out, 0, 50);
        if (brief.line_count < 0 || brief.line_count > RequestWithParams::kLines) __builtin_trap();
        break;
    }
    case 37: {
        RequestC1022 &items = *RequestC1022::Instance();
        items.Select("L-BIB", 1, "");
        items.ClearParams(out, 0, 50);
        // The bibliographic lines have a count and a limit of their own, apart from the line_count
        // and kLines that other paged classes are checked by.
        if (items.bib_line_count < 0 || items.bib_line_count > RequestC1022::kBibLines)
            __builtin_trap();
        break;
    }
    case 38:
        RequestC1016::Instance()->Send(out, "L-BIB", "L-BIB", 1);
        if (RequestC1016::Instance()->Query().size() > 500) __builtin_trap();
        break;
    case 39: {
        RequestPrintParams params;
        RequestC1013::Instance()->PrintSet(out, "L-BIB", 1, 1, "P", "", "", params);
        if (RequestC1013::Instance()->PrintFile().size() > 100) __builtin_trap();
        break;
    }
    case 40: {
        RequestC1027 &record = *RequestC1027::Instance();
        record.Select("L-BIB", 1, "");
        record.ClearParams(out, 0, 50);
        if (record.bib_line_count < 0 || record.bib_line_count > RequestC1027::kBibLines)
            __builtin_trap();
        break;
    }
    case 41: {
        RequestC1031 &set = *RequestC1031::Instance();
        set.Select("L-BIB", 1);
        set.ClearParams(out, 0, 50);
        const DataBuffer &entries = set.Record().Msg().entries;
        for (int32_t i = 0; i < set.EntryCount(); ++i)
            if (set.Entry(i) < entries.data || set.Entry(i) > entries.data + entries.length)
                __builtin_trap();
        break;
    }
    default:
        RequestC0168::Instance()->Send(out, "L-BIB", "");
        if (std::strlen(RequestC0168::Instance()->Answer()) > 30) __builtin_trap();
        break;
    }
    // Both texts must be terminated within their limits whichever class ran, and they are tested
    // last, when that class has finished with the result.
    if (std::strlen(out.error_text) > 200 || std::strlen(out.message_text) > 2000) __builtin_trap();
    return 0;
}
