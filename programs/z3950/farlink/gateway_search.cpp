// The gateway's find and sort handlers and its two answers of nothing (see gateway.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "programs/z3950/farlink/farlink.h"
#include "programs/z3950/farlink/gateway.h"
#include "programs/z3950/farlink/gateway_frame.h"
#include "programs/z3950/farlink/remote.h"
#include "server/codecs/gen/search.h"
#include "server/codecs/gen/webbatch.h"
#include "server/dictionary/gen_ad.h"
#include "server/records/format_lookup.h"
#include "server/records/result_sets.h"
#include "server/requests/cataloguing/catr.h"

namespace farlink {

namespace {

// Turns find and sort messages into work on the remote target, and answers two further message
// types without doing any. Each entry point hands GW_Frame the functions that set up, read and
// write its message, plus a handler. The find handler resolves set references first, then either
// counts a stored set or searches the target. The sort handler builds a sort specification, has
// the set's query searched again with it, and then records the keys on the same server set.
constexpr int kBadSetReference = -502;
constexpr int kQueryTooLong = -404;
constexpr int kSortFormatMissing = -543;
constexpr size_t kQueryMax = 250;
constexpr const char *kSetReference = "SET = ";


bool begins(const char *text, const char *start) {
    return std::strncmp(text, start, std::strlen(start)) == 0;
}

// Every "SET = n" becomes "SET = " and the n-th set number of the request: -502 for a reference
// without digits or out of the list, -404 when the text would pass 250 characters.
int rewriteSetReferences(const C1011Message &m, std::string &query) {
    std::string out;
    size_t at = 0;
    for (size_t hit; (hit = query.find(kSetReference, at)) != std::string::npos;) {
        size_t digits = hit + std::strlen(kSetReference);
        size_t end = digits;
        while (end < query.size() && query[end] >= '0' && query[end] <= '9')
            ++end;
        // At most six digits are accepted, which keeps the value well inside what strtol and the
        // cast below can hold.
        if (end == digits || end - digits > 6) return kBadSetReference;
        long n = std::strtol(query.substr(digits, end - digits).c_str(), nullptr, 10);
        // References count from 1, so 0 is refused before it could index the entry in front of the
        // list.
        if (n < 1 || static_cast<uint32_t>(n) > m.setnumbers.count) return kBadSetReference;
        int32_t number = m.setnumbers.ids[n - 1];
        if (number <= 0) return kBadSetReference;
        // With the set numbers 41 and 57, "SET = 2 and cat" gives hit 0, digits 6 and end 7: "SET
        // = " is copied, 57 is added, and the append after the loop brings " and cat".
        out.append(query, at, digits - at);
        out += std::to_string(number);
        at = end;
    }
    out.append(query, at, std::string::npos);
    // The limit applies to the rewritten text, because a one-digit reference can grow into a
    // longer set number. The caller's string is replaced only on success.
    if (out.size() > kQueryMax) return kQueryTooLong;
    query = out;
    return 0;
}

int find(C1011Message &m, char *record) {
    const char *action = m.header.action;
    if (begins(action, "FILTER")) return REQ_E_NOSERVICE;
    if (begins(action, "LOAD-SET") || begins(action, "SPELLING")) return ::REQ_C1011(m, record);
    std::snprintf(m.base, sizeof m.base, "%s", m.header.library);
    std::string query = m.query;
    int rc = rewriteSetReferences(m, query);
    if (rc != 0) return rc;
    std::snprintf(m.query, sizeof m.query, "%s", query.c_str());
    // This form has no blanks, so the rewriting above leaves it alone and its number is a server
    // set number itself: "SET=57" counts set 57.
    if (begins(m.query, "SET=")) {
        // A stored set answers its own count; the target is not asked.
        int32_t number = static_cast<int32_t>(std::strtol(m.query + 4, nullptr, 10));
        m.no_results = 0;
        // Zero, which strtol also gives for text without digits, skips the lookup and ends as a
        // success with no hits, since rc is still 0 from the rewriting.
        if (number != 0) {
            ResultSet set{};
            set.number = number;
            rc = SET_Get(&set);
            if (rc == 0) {
                m.no_results = static_cast<int32_t>(set.ids.count);
                m.set_number = number;
            }
            SET_Free(&set);
        }
    } else {
        int32_t number = 0, hits = 0;
        rc = FARLINK_FindCCL(&m.header, m.query, &number, &hits);
        // FARLINK_FindCCL zeroes the number at its start and sets it only once the server set is
        // stored, so after a failure the message carries 0 and not the number it came in with.
        m.set_number = number;
        m.no_results = hits;
        if (rc == 0) std::snprintf(m.query_long, sizeof m.query_long, "%s", m.query);
    }
    m.no_results_unfiltered = m.no_results;
    return rc;
}


int sort(C1021Message &m, char *) {
    std::string spec;
    int rc = ZUTI_SortText(m.sort_code, m.sequence[0], spec);
    if (rc != 0) return rc;
    uint16_t keys[3] = {0, 0, 0};
    // The range test matches the one in ZUTI_SortText; 0 marks a code that is left out.
    for (int i = 0; i < 3; ++i) {
        long k = std::strtol(m.sort_code[i], nullptr, 10);
        keys[i] = k > 0 && k < 1000 ? static_cast<uint16_t>(k) : 0;
    }
    int32_t hits = 0;
    rc = FARLINK_SortSet(&m.header, spec.c_str(), m.set_number, &hits);
    if (rc != 0) return rc;
    // The set is read after FARLINK_SortSet, which stores it with the entries of the sorted
    // result; a copy read earlier would write the old ones back.
    ResultSet set{};
    set.number = m.set_number;
    rc = SET_Get(&set);
    if (rc == 0) {
        // Used keys move to the front: {0, 12, 5} is stored as 12, 5 and then zeros, which also
        // wipe the keys of an earlier sort.
        int k = 0;
        for (uint16_t key : keys)
            if (key != 0) set.sortKeys[k++] = key;
        while (k < SET_SORTKEYS)
            set.sortKeys[k++] = 0;
        set.sortDirection = m.sequence[0] == 'D' ? 'D' : 'A';
        rc = SET_Put(&set);
    }
    SET_Free(&set);
    return rc;
}

} // namespace

// Builds one criterion per usable code, in order. If the formats 001 and 012 hold the commands
// "1=4 " and "1=16 ", the codes 1 and 12 with 'D' give "1=4 d 1=16 d"; a blank before the
// direction letter has to come from the command.
int ZUTI_SortText(const char codes[3][6], char sequence, std::string &spec) {
    spec.clear();
    for (int i = 0; i < 3; ++i) {
        long k = std::strtol(codes[i], nullptr, 10);
        // Blank or non-numeric codes read as 0 and are skipped without error; 1000 and above would
        // not fit the three-digit format name.
        if (k <= 0 || k >= 1000) continue;
        char name[8];
        std::snprintf(name, sizeof name, "%03d", static_cast<int>(k));
        ApplDictFormat *format = FRM_GetSortForm(name);
        if (format == nullptr) return kSortFormatMissing;
        if (format->command == nullptr || format->command[0] == 0) continue;
        if (i > 0 && !spec.empty()) spec += ' ';
        spec += format->command;
        spec += sequence == 'D' ? 'd' : 'a';
    }
    return 0;
}

int IFC_C1011(int32_t &length, char *record) {
    return GW_Frame<C1011Message>(
        length, record, IFC_IniC1011,
        [](int32_t &r, char *&c, C1011Message *m) { return IFC_GetC1011(r, c, m, 0); },
        [](int32_t &l, char *&c, C1011Message *m) {
            // The list of set numbers is freed only after the reply is encoded from the same
            // message, so the result is held in rc meanwhile.
            int rc = IFC_PutC1011(l, c, m, 0);
            LST_Free(&m->setnumbers);
            return rc;
        },
        find);
}

int IFC_C1021(int32_t &length, char *record) {
    return GW_Frame<C1021Message>(
        length, record, IFC_IniC1021,
        [](int32_t &r, char *&c, C1021Message *m) { return IFC_GetC1021(r, c, m, 0); },
        [](int32_t &l, char *&c, C1021Message *m) {
            // The reply is the header alone.
            return IFC_PutHdr(l, c, &m->header);
        },
        sort);
}

// The handler changes nothing and reports success, so the reply is encoded from the message as the
// frame passes it on.
int IFC_C9014(int32_t &length, char *record) {
    return GW_Frame<C9014Message>(
        length, record, IFC_IniC9014,
        [](int32_t &r, char *&c, C9014Message *m) { return IFC_GetC9014(r, c, m, 0); },
        [](int32_t &l, char *&c, C9014Message *m) { return IFC_PutC9014(l, c, m, 0); },
        [](C9014Message &, char *) { return 0; });
}

int IFC_C9099(int32_t &length, char *record) {
    return GW_Frame<C9099Message>(
        length, record, IFC_IniC9099,
        [](int32_t &r, char *&c, C9099Message *m) { return IFC_GetC9099(r, c, m, 0); },
        [](int32_t &l, char *&c, C9099Message *m) { return IFC_PutHdr(l, c, &m->header); },
        [](C9099Message &, char *) { return 0; });
}

} // namespace farlink
