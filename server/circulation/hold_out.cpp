// The hold library's output: the hold list of a title and item, the storeroom and
// clear-shelf receipts and the hold-available SMS (hold.h).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "server/dictionary/ctx.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/interchange/report/xprt.h"
#include "server/interchange/services/services.h"
#include "server/records/display_formats.h"
#include "server/records/field_references.h"
#include "server/records/format_lookup.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/result_sets.h"
#include "server/records/sorting.h"
#include "server/records/xml_print.h"
#include "server/circulation/hold.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"

namespace {

constexpr int kShelfRefused = 159;
constexpr int kNoForm = -455;

// Set by printHold after a successful print, so a failed receipt leaves the name of the one before
// it. The pointer given out by HOLD_LastReceipt points into this string and does not outlast the
// next receipt.
std::string lastReceipt;

// An absent setting and an empty one look the same to callers, which need only test for empty.
std::string setting(const char *section, const char *key) {
    const char *v = PAR_GetString(COMM.config_set, section, key);
    return v != nullptr ? v : "";
}

// Only the letters and digits of a sublibrary code go into a file name.
std::string nameSafe(const char *text) {
    // Null gives an empty string. Separators and dots are dropped, so "Z/B.1" becomes "ZB1" and
    // the code cannot change the directory part of the path.
    std::string out;
    for (const char *p = text; p != nullptr && *p != 0; ++p)
        if ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9'))
            out += *p;
    return out;
}

// Creates a new receipt file "<Print>/<kind><sublibrary>.<seconds>" exclusively; when that
// name is taken (two receipts in one second), ".<seconds>-1", "-2", ... so that no receipt
// overwrites another. 0 with the name, or -456.
int newReceiptFile(const char *kind, const char *sublibrary, std::string *name) {
    std::string dir = setting("Directories", "Print");
    // Without a configured print directory, receipts go to the working directory of the process.
    if (dir.empty()) dir = ".";
    char base[512];
    std::snprintf(base, sizeof base, "%s/%s%s.%u", dir.c_str(), kind,
                  nameSafe(sublibrary).c_str(), static_cast<unsigned>(DAT_Now()));
    for (int n = 0; n < 1000; ++n) {
        std::string candidate = n == 0 ? base : std::string(base) + "-" + std::to_string(n);
        // O_EXCL makes the test for an existing file and its creation one step, so two processes
        // cannot both get the same name. The file is closed empty; it reserves the name until
        // printHold has it filled.
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0640);
        if (fd >= 0) {
            ::close(fd);
            *name = candidate;
            return 0;
        }
        // Only a taken name is worth another suffix. A missing directory or a lack of permission
        // would fail the same way for each n.
        if (errno != EEXIST) break;
    }
    return XPRT_E_OPEN;
}

// Writes the hold (rec, or read by its number when rec is null) with form into file name.
int printHold(const std::string &name, long hold, Record *rec, const char *form) {
    int rc = UTL_SetFile("HOLDS");
    if (rc != 0) return rc;
    std::string path = name;
    // XPRT_Param is handed a writable, zero-terminated buffer. The vector lives to the end of the
    // function, so it still exists while XPRT_Record prints.
    std::vector<char> value(path.begin(), path.end());
    value.push_back('\0');
    rc = XPRT_Param(XPRT_OPT_FILE, value.data());
    if (rc != 0) return rc;
    rc = XPRT_Record(static_cast<int32_t>(hold), rec, form);
    if (rc != 0) {
        // Removes the file that newReceiptFile created, so that a failed print leaves no empty or
        // partial receipt behind.
        std::remove(name.c_str());
        return rc;
    }
    lastReceipt = name;
    return 0;
}

// Reads a field without its trailing blanks: "ZB  " gives "ZB". A failed read gives an empty
// string, which in a receipt name merely leaves out the sublibrary. size must not exceed the 64
// bytes of buf.
std::string textOf(Record *rec, const char *tag, int size) {
    char buf[64] = "";
    if (RCS_Get(rec, tag, buf, size) != 0) return {};
    std::string v = buf;
    while (!v.empty() && v.back() == ' ')
        v.pop_back();
    return v;
}

} // namespace

const char *HOLD_LastReceipt() { return lastReceipt.c_str(); }

int HOLD_StoreroomReceipt(long hold, long item) {
    int rc = UTL_SetFile("ITEMS");
    if (rc != 0) return rc;
    Record itemRec{};
    rc = UTL_ReadRecord(static_cast<uint32_t>(item), &itemRec);
    if (rc != 0) return rc;
    // The sublibrary is copied out before the item record is freed. It serves only the file name;
    // the receipt itself is printed from the hold, which printHold has read by number.
    std::string sub = textOf(&itemRec, "SUB", 5);
    REC_Free(&itemRec);
    std::string name;
    rc = newReceiptFile("storeroom", sub.c_str(), &name);
    if (rc != 0) return rc;
    return printHold(name, hold, nullptr, "STOREROOM");
}

int HOLD_ClearShelfReceipt(Record *holdRec, int onlyConfigured) {
    if (onlyConfigured) {
        std::string clear = setting("Circulation", "ClearShelf");
        // Only the first character counts, and case matters: "Yes" passes, "y" is refused. The
        // test comes before a file is created, so a refusal leaves none.
        if (clear.empty() || clear[0] != 'Y') return kShelfRefused;
    }
    std::string sub = textOf(holdRec, "SUB", 5);
    std::string name;
    int rc = newReceiptFile("clearshelf", sub.c_str(), &name);
    if (rc != 0) return rc;
    // holdRec remains the caller's; it is printed as passed in and not freed here.
    return printHold(name, static_cast<long>(holdRec->id), holdRec, "CLEARSHELF");
}

int HOLD_FilledSMS(const char *mobile, long hold) {
    // Tested first, so an installation without a gateway needs neither the form nor a readable
    // hold.
    if (setting("SMSGate", "GateURL").empty()) return 0;
    int rc = UTL_SetFile("HOLDS");
    if (rc != 0) return rc;
    ApplDictFormat *form = FRM_GetPrintForm("HOLDSMS");
    if (form == nullptr) return kNoForm;
    Record rec{};
    rc = UTL_ReadRecord(static_cast<uint32_t>(hold), &rec);
    if (rc != 0) return rc;
    DataBuffer text{};
    MEM_DataInit(&text, 1000);
    rc = PFRM_RecBody(&text, form, &rec);
    REC_Free(&rec);
    // A form that yields no text sends nothing and still returns 0. The record can be freed before
    // this, as the message is already in the buffer.
    if (rc == 0 && text.length > 0) rc = HTTP_SendSMS(mobile != nullptr ? mobile : "", &text);
    MEM_DataFree(&text);
    return rc;
}

int HOLD_List(long title, long itemSequence, DataBuffer *text, int *lines, char option) {
    *lines = 0;
    int rc = UTL_SetFile("HOLDS");
    if (rc != 0) return rc;
    ResultSet set{};
    rc = SET_Prepare(&set);
    if (rc != 0) return rc;
    IdList titleHolds{}, itemHolds{};
    // Each exit after SET_Prepare goes through here. Both lists start zeroed, so this also serves
    // exits taken before they are filled.
    auto finish = [&](int result) {
        LST_Free(&titleHolds);
        LST_Free(&itemHolds);
        SET_Free(&set);
        return result;
    };
    if ((rc = UTL_SetFile("BIBLS")) != 0) return finish(rc);
    char target[4] = "";
    rc = UTL_GetLinkList(static_cast<uint32_t>(title), "VOR", target, &titleHolds);
    // Only negative results are errors here; a positive one goes on, unlike the calls tested
    // against 0.
    if (rc < 0) return finish(rc);
    long item = 0;
    if ((rc = UTL_GetMexId(title, itemSequence, &item)) != 0) return finish(rc);
    rc = UTL_GetLinkList(static_cast<uint32_t>(item), "VOR", target, &itemHolds);
    if (rc < 0) return finish(rc);
    LST_Clear(&set.ids);
    for (uint32_t i = 0; i < itemHolds.count; ++i)
        if (LST_Put(&set.ids, itemHolds.ids[i]) != 0) return finish(-451);
    for (uint32_t i = 0; i < titleHolds.count; ++i)
        if (LST_Put(&set.ids, titleHolds.ids[i]) != 0) return finish(-451);
    // The set holds item holds first, then title holds. Putting the record numbers in order before
    // the sort by key gives equal keys their ascending order.
    LST_Ascending(&set.ids);
    // The look-ups above switched to BIBLS, so HOLDS must be selected again before sorting and
    // formatting.
    if ((rc = UTL_SetFile("HOLDS")) != 0) return finish(rc);
    const uint16_t keys[] = {1, 0};
    if ((rc = SRT_Set(&set, keys, 'D')) != 0) return finish(rc);
    // FRM_List gets the address of count, and the heading is added to what it holds afterwards: 3
    // gives 4 lines, while 0 stays 0.
    int count = static_cast<int>(set.ids.count);
    rc = FRM_List(&set, "VORMLSTE", 1, text, &count, option);
    *lines = count != 0 ? count + 1 : 0;
    return finish(rc);
}
