// C0465: one page (at most 40 lines) of a borrower's routing list memberships (list form
// "RTMBEN" over "RMEMB", each line ending with the record number), heading first.
#include <algorithm>
#include <cstring>

#include "server/codecs/gen/patron.h"
#include "server/core/req.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/records/display_formats.h"
#include "server/records/result_sets.h"
#include "server/requests/circulation/req_circ.h"
#include "server/services/utl.h"

namespace {

constexpr int kPage = 40;

int work(C0465Message &routingMsg) {
    int rc = UTL_SetFile("USERS");
    if (rc != 0) return rc;
    ResultSet set{};
    if ((rc = SET_Prepare(&set)) != 0) return rc;
    // The links are collected while "USERS" is the current file; the file is switched to "RMEMB"
    // afterwards for the listing. A positive result counts as success.
    rc = UTL_GetLinkList(static_cast<uint32_t>(routingMsg.id), "RTM", nullptr, &set.ids);
    if (rc > 0) rc = 0;
    if (rc == 0) rc = UTL_SetFile("RMEMB");
    if (rc == 0) {
        if (routingMsg.start == 0) routingMsg.start = 1;
        // start is 1-based. With 95 memberships, start 41 leaves 55, clamped to 40; start 81
        // leaves 15; start 100 leaves -4, clamped to 0, and no list is made.
        long left = static_cast<long>(set.ids.count) - routingMsg.start + 1;
        int lines = static_cast<int>(std::clamp<long>(left, 0, kPage));
        if (lines > 0) {
            // lines goes in as the number wanted; its value after the call becomes no_lines.
            rc = FRM_List(&set, "RTMBEN", routingMsg.start, &routingMsg.member_lines, &lines, ' ');
            routingMsg.no_lines = lines;
        }
        if (routingMsg.no_lines != 0) {
            // One more line is counted for the heading before the test: 39 lines become 40 and set
            // nothing, 40 become 41 and set have_more.
            ++routingMsg.no_lines;
            if (routingMsg.no_lines > kPage) std::strcpy(routingMsg.have_more, "Y");
        }
    }
    // Each path after a successful SET_Prepare comes through here, failed steps included.
    LST_Free(&set.ids);
    SET_Free(&set);
    return rc;
}

} // namespace

int IFC_C0465(int32_t &length, char *record) {
    CodecOwned<C0465Message> routingMsg(CDC_DescC0465);
    IFC_IniC0465(&routingMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0465(remaining, in, &routingMsg);
    if (result == 0) result = work(routingMsg);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &routingMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0465(written, out, &routingMsg);
    length = written;
    // The lines are freed after encoding, because IFC_PutC0465 still reads the message.
    MEM_DataFree(&routingMsg.member_lines);
    return result;
}
