// Replies of arbitrary bytes to the serials request classes (check-in, issue groups, routing,
// routing lists and members, claims, patterns and levels, schedules, subscriptions and holdings):
// the first byte picks the class and operation, the rest is the reply record. Each class unpacks it over its whole wire buffer and
// takes its rows, page or item sequences; the kept rows stay within their room and the list
// area's width, a page within its heading and 50 lines, the keys within their 5000 fields.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "client/requests/serials/checkin_requests.h"
#include "client/requests/serials/claim_requests.h"
#include "client/requests/serials/issue_requests.h"
#include "client/requests/serials/pattern_requests.h"
#include "client/requests/serials/routing_list_requests.h"
#include "client/requests/serials/routing_requests.h"
#include "client/requests/serials/schedule_requests.h"
#include "client/requests/serials/subscription_requests.h"

namespace {

// Keeps the reply that replay gives out while a serials class runs. The entry point sets it for
// each input before picking a class, and the checks below then read the rows, pages or keys that
// the class took from it. It points into the fuzzer's own bytes and must not be used after the
// input is done.
const uint8_t *replyData = nullptr;
size_t replySize = 0;

// Answers each call with the same reply, cut to the caller's room: 80 bytes for a buffer of 50
// give length 50. It keeps no count of calls and never fails, so a class that asks again until the
// server says stop would have to end by its own rules.
int replay(const std::string &, char *buffer, int32_t &length, int32_t size, bool) {
    length = static_cast<int32_t>(replySize < static_cast<size_t>(size) ? replySize : size);
    std::memcpy(buffer, replyData, static_cast<size_t>(length));
    return 1;
}

// Checks the rows a class kept, with the count tested before it drives the loop. A row must exist
// before strlen may read it, and its text may fill the list area exactly. Classes whose room is
// not kSerialRows have to pass their own.
template <class Request>
void checkRows(const Request &request, int32_t room = kSerialRows) {
    if (request.RowCount() < 0 || request.RowCount() > room) __builtin_trap();
    for (int32_t i = 0; i < request.RowCount(); ++i)
        if (request.Row(i) == nullptr || std::strlen(request.Row(i)) > kListArea) __builtin_trap();
}

// Checks a fetched page as a whole: a page with lines needs its heading, while an empty one may go
// without.
void checkPage(const SerialPagedList &list) {
    if (list.line_count < 0 || list.line_count > RequestWithParams::kLines) __builtin_trap();
    if (list.line_count > 0 && list.first_line == nullptr) __builtin_trap();
    for (int32_t i = 0; i < RequestWithParams::kLines; ++i) {
        // Filled slots must match the count in both directions. With a line_count of 3, slots 0 to
        // 2 must be set and the later ones null, so a pointer left over from a longer page is
        // caught as well as a missing line.
        if ((i < list.line_count) != (list.lines[i] != nullptr)) __builtin_trap();
        if (list.lines[i] != nullptr && std::strlen(list.lines[i]) > kListArea) __builtin_trap();
    }
}

} // namespace

// An input without a selector byte is left at once. The rest is set up before the switch, since
// the classes reach the reply through the installed call.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    SetRequestServerCall(replay);
    replyData = data + 1;
    replySize = size - 1;
    RequestResult out;
    const RequestPrintParams print;
    // The first byte folds into 30 picks: 255 gives 15, and 9, which has no case of its own, takes
    // the default. Changing the modulus changes which class a stored input runs.
    switch (data[0] % 30) {
    case 0:
        RequestC0309::Instance()->Put(out, "L-BIB", 1, 1, print, true);
        checkRows(*RequestC0309::Instance());
        break;
    case 1:
        RequestC0309::Instance()->Auto(out, "L-BIB", 1, 1, print, true);
        checkRows(*RequestC0309::Instance());
        if (std::strlen(RequestC0309::Instance()->PrintFile()) > 100) __builtin_trap();
        break;
    case 2: {
        RequestC0306 &group = *RequestC0306::Instance();
        group.Keys(out, "L-BIB", "", 1, 1, "");
        int32_t count = 0;
        // The whole key table is scanned, not just the first KeyCount places, so a key left behind
        // beyond the count makes the two numbers differ.
        for (int32_t i = 0; i < kIssueKeys; ++i)
            if (group.Key(i) != 0) ++count;
        if (count != group.KeyCount()) __builtin_trap();
        break;
    }
    case 3:
        RequestC0306::Instance()->Unarrive(out, "L-BIB", "", 1, 1, true);
        checkRows(*RequestC0306::Instance());
        break;
    case 4: {
        // A local object starts with no page from an earlier input. Its keys must be set before
        // FetchLines, which takes none.
        RequestC0308 list;
        list.SetItems("L-BIB", "", "", 1, 0);
        list.FetchLines(out, 1, 50);
        checkPage(list);
        break;
    }
    case 5: {
        RequestC0302 list;
        list.SetGroups("L-BIB", "", "SUBLIB", 1, 0);
        list.FetchLines(out, 1, 50);
        checkPage(list);
        break;
    }
    case 6:
        RequestC0307::Instance()->Delete(out, "L-BIB", "", 1, 1, true);
        checkRows(*RequestC0307::Instance());
        break;
    case 7:
        RequestC0335::Instance()->Send(out, "L-BIB", "WTI", "x");
        if (std::strlen(RequestC0335::Instance()->SetLibrary()) > 5) __builtin_trap();
        break;
    case 8:
        RequestC0318::Instance()->Send(out, "L-BIB", "B", print);
        if (std::strlen(RequestC0318::Instance()->PrintFile()) > 100) __builtin_trap();
        break;
    case 10: {
        RequestC0305 &lists = *RequestC0305::Instance();
        lists.SetRecord("L-BIB", 1);
        lists.FetchLines(out, 1, 50);
        checkPage(lists);
        break;
    }
    case 11:
        RequestC0340::Instance()->List(out, "L-BIB", 1, 1, 0, 0);
        checkRows(*RequestC0340::Instance(), kListEntries);
        break;
    case 12:
        RequestC0312::Instance()->List(out, "L-BIB", 1, 1, 1);
        checkRows(*RequestC0312::Instance(), kRoutingMemberRows);
        break;
    case 13:
        RequestC0311::Instance()->Get(out, "L-BIB", 1, 1, 1);
        if (std::strlen(RequestC0311::Instance()->Record().Msg().f105) > 200) __builtin_trap();
        break;
    case 14:
        RequestC0313::Instance()->Get(out, "L-BIB", 1, 1, 1, "4");
        break;
    case 15:
        RequestC0320::Instance()->Print(out, "L-BIB", 1, 1, 1, print);
        if (std::strlen(RequestC0320::Instance()->PrintFile()) > 100) __builtin_trap();
        break;
    case 16:
        RequestC0310::Instance()->Item(out, "L-BIB", "", 1, 1);
        checkRows(*RequestC0310::Instance());
        break;
    case 17:
        RequestC0317::Instance()->Send(out, "L-BIB", 1, 1, print);
        if (std::strlen(RequestC0317::Instance()->PrintFile()) > 100) __builtin_trap();
        break;
    case 18:
        RequestC0336::Instance()->Send(out, "L-BIB", 1, "", 0, 1);
        if (RequestC0336::Instance()->Text().size() > kListArea) __builtin_trap();
        break;
    case 19: {
        RequestC0338 &level = *RequestC0338::Instance();
        level.Get(out, "L-BIB", 1, "", 0, 1);
        // The number must fit eight digits without a sign, whatever the reply's field held.
        if (level.Record().subfield_3 < 0 || level.Record().subfield_3 > 99999999)
            __builtin_trap();
        break;
    }
    case 20:
        RequestC0342::Instance()->Get(out, "L-BIB", 1, "", 0);
        if (std::strlen(RequestC0342::Instance()->Record().Msg().f853_y) > 1000) __builtin_trap();
        break;
    case 21:
        RequestC0343::Instance()->All(out, "L-BIB", true, 1);
        checkRows(*RequestC0343::Instance(), kListEntries);
        if (std::strlen(RequestC0343::Instance()->Library()) > 5) __builtin_trap();
        break;
    case 22:
        RequestC0344::Instance()->FileList(out, "L-BIB", "CAPT", "t");
        checkRows(*RequestC0344::Instance(), kListEntries);
        break;
    case 23: {
        RequestC0324 &preview = *RequestC0324::Instance();
        preview.SetRecord("L-BIB", 1, "", 0, 0);
        preview.FetchLines(out, 1, 50);
        checkPage(preview);
        break;
    }
    case 24: {
        RequestC0329 &levels = *RequestC0329::Instance();
        levels.SetSubscription("L-BIB", "", "", 1, 1, 0);
        levels.FetchLines(out, 1, 50);
        checkPage(levels);
        break;
    }
    case 25: {
        RequestC0315 &preview = *RequestC0315::Instance();
        preview.SetRecord("L-BIB", 1);
        // This preview is asked for with zeros where the other paged classes pass 1 and 50, and
        // the page it leaves must still keep the same rules.
        preview.FetchLines(out, 0, 0);
        checkPage(preview);
        break;
    }
    case 26:
        RequestC0325::Instance()->Get(out, "L-BIB", 1);
        // The answer must be exactly 0 or 1, so another value in the reply may not come through as
        // it stands.
        if (RequestC0325::Instance()->Found() != 0 && RequestC0325::Instance()->Found() != 1)
            __builtin_trap();
        break;
    case 27: {
        RequestC0303 &subs = *RequestC0303::Instance();
        subs.SetOrder("L-BIB", "", 1, 0, 0, "O");
        subs.FetchLines(out, 1, 50);
        checkPage(subs);
        break;
    }
    case 28:
        RequestC0341::Instance()->Send(out, "L-BIB", 1, 1, 0);
        checkRows(*RequestC0341::Instance(), kListEntries);
        break;
    case 29:
        RequestC0337::Instance()->All(out, "L-BIB", 1, -1, -1, 0);
        // The texts are numbered from 1, so the loop includes kTreeTexts itself.
        for (int32_t n = 1; n <= kTreeTexts; ++n)
            if (std::strlen(RequestC0337::Instance()->Text(n)) > 50) __builtin_trap();
        break;
    default:
        RequestC0345::Instance()->Get(out, "L-BIB", "ZB", "V");
        if (std::strlen(RequestC0345::Instance()->Record().Msg().vendor_name) > 200)
            __builtin_trap();
        break;
    }
    if (std::strlen(out.error_text) > 200 || std::strlen(out.message_text) > 2000) __builtin_trap();
    return 0;
}
