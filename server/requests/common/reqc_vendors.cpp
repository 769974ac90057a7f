// Vendor requests: the vendor list (C0113), the vendor record (C0114), its claim interval
// (C0132), its address record (C0143) and the sublibraries of a vendor or budget (C0145).
//
// A vendor is a VENDR record found by its code; its addresses are the VENAD record that bears
// the vendor's record id. Values from a request enter a query only as one quoted term (its
// quotes doubled) and a filter only as one plain term, so that no character of them is read
// as query or filter syntax.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "server/codecs/gen/vendor.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/dat.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/lst.h"
#include "server/foundation/str.h"
#include "server/records/display_formats.h"
#include "server/records/field_references.h"
#include "server/records/find_filter.h"
#include "server/records/index_entries.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/result_sets.h"
#include "server/records/sorting.h"
#include "server/requests/acquisitions/req_purveyor.h"
#include "server/requests/common/frame.h"
#include "server/requests/common/reqc.h"
#include "server/requests/common/reqc_help.h"
#include "server/services/util/fix.h"
#include "server/services/util/rdr.h"
#include "server/services/sta.h"
#include "server/services/utl.h"

namespace {

constexpr int kStillLinked = -905;    // orders or invoices still point to the vendor
constexpr int kUnknownKeyType = -507; // C0145: neither vendor nor budget
constexpr int kPartRefused = -918;    // C0114: a change of a vendor part named by a sub-key
constexpr int kBrowseSize = 41;
constexpr int kPageLines = 40;
constexpr int kMaxSublibraries = 20;
constexpr size_t kAddressNameMax = 100;

// One quoted term: a quote inside the value is doubled, as the query syntax reads it.
std::string quoted(const std::string &value) {
    std::string v = "\"";
    for (char c : value) {
        v += c;
        if (c == '"') v += '"';
    }
    return v + "\"";
}

std::string field(Record *rec, const char *ref, int size = 200) {
    return RCS_Text(rec, ref, size, RCS_TRIM_BOTH);
}

// Finds the vendor by code and reads it (VENDR current): 117 unknown code, -457 no record.
int readVendor(const std::string &code, int32_t *id, Record *rec) {
    int rc = PURVEYOR_GetVendor(code.c_str(), id);
    if (rc != 0) return rc;
    if (*id == 0) return PURVEYOR_E_NOTFOUND;
    return UTL_ReadRecord(static_cast<uint32_t>(*id), rec);
}

// ---- C0113 ----

// A filter value as one term: the filter syntax takes a value up to the next blank or
// operator and compares it as written, so the characters that it reads are dropped.
std::string filterValue(const std::string &value) {
    std::string v;
    for (char c : value)
        if (std::strchr("\"'()<>=*!&|, ", c) == nullptr) v += c;
    return v;
}

// The browse filter of the request's non-empty filter fields. A filter is read from left to
// right, each "AND" ending it on a miss: the four currency terms stand first, so that the
// sublibrary and status terms that follow apply to every vendor listed, as if the currency
// terms stood in parentheses (which the filter syntax does not have).
std::string listFilter(const C0113Message &m) {
    std::string filter;
    auto join = [&filter](const std::string &term) {
        if (!filter.empty()) filter += " AND ";
        filter += term;
    };
    std::string currency = filterValue(STR_Trim(m.filter_currency));
    if (!currency.empty())
        join("CU1$a=" + currency + " OR CU2$a=" + currency + " OR CU3$a=" + currency +
             " OR CU4$a=" + currency);
    std::string sub = filterValue(STR_Trim(m.filter_sub_library));
    if (!sub.empty()) join("SUB=" + sub);
    std::string status = filterValue(STR_Trim(m.filter_104));
    if (!status.empty()) join("104=" + status);
    return filter;
}

// The query of "SINGLE" and "KEYWORDS": the index and the start key as one term; a start key
// that is a whole query ("COD=...") names its own index, its value still one term.
std::string listQuery(const char *index, const std::string &start) {
    if (start.size() > 4 && start[3] == '=') {
        std::string code = start.substr(0, 3);
        bool plain = true;
        for (char c : code)
            plain = plain && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
        if (plain) return code + "=" + quoted(start.substr(4));
    }
    return std::string(index) + "=" + quoted(start);
}

int vendorList(C0113Message &m, char *) {
    std::strcpy(m.list_flag, "N");
    std::strcpy(m.have_more, "N");
    m.no_lines = 0;
    int rc = UTL_SetFile("VENDR");
    if (rc != 0) return rc;
    const char *action = m.header.action;
    const char *index = nullptr;
    bool search = false, cont = false;
    if (REQC_IsAction(action, "CODE"))
        index = "COD";
    else if (REQC_IsAction(action, "NAME"))
        index = "NAM";
    else if (REQC_IsAction(action, "CONT-CODE"))
        index = "COD", cont = true;
    else if (REQC_IsAction(action, "CONT-NAME"))
        index = "NAM", cont = true;
    else if (REQC_IsAction(action, "SINGLE"))
        index = "COD", search = true;
    else if (REQC_IsAction(action, "KEYWORDS"))
        index = "WRD", search = true;
    else return 0;

    OwnedSet set{OwnedSet::Prepared};
    if (set.rc != 0) return SET_E_MEMORY;
    const std::string start = STR_Trim(m.list_start);
    if (search) {
        rc = FND_Execute(listQuery(index, start).c_str(), &set.set);
        if (rc < 0) return rc;
        if (set.set.ids.count > 1) {
            const uint16_t keys[] = {1, 0};
            if ((rc = SRT_Set(&set.set, keys, 'A')) != 0) return rc;
        }
    } else {
        REQC_Ids browse(kBrowseSize);
        const std::string filter = listFilter(m);
        rc = IDX_GetList(COMM.current_file, index, start.c_str(), &browse.list,
                         filter.empty() ? nullptr : filter.c_str());
        if (rc != 0) return rc;
        // A continuation starts on the entry the previous page ended with: it goes.
        for (uint32_t i = cont ? 1 : 0; i < browse.list.count; ++i)
            if (LST_Put(&set.set.ids, browse.list.ids[i]) != 0) return SET_E_MEMORY;
    }
    int lines = static_cast<int>(set.set.ids.count);
    if (lines == 0) return 0;
    if (lines >= kPageLines) {
        lines = kPageLines;
        std::strcpy(m.have_more, "Y");
    }
    rc = FRM_List(&set.set, nullptr, 1, &m.dsp, &lines, 'B');
    m.no_lines = lines > 0 ? lines + 1 : 0;
    return rc;
}

// ---- C0114 ----

// The vendor's links that keep it from being deleted: its orders and its invoices.
int linkedCount(int32_t id, const char *link, uint32_t *count) {
    REQC_Ids ids;
    int rc = UTL_GetLinkList(static_cast<uint32_t>(id), link, nullptr, &ids.list);
    *count = rc == 0 ? ids.list.count : 0;
    return rc == UTL_E_NO_LINK ? 0 : rc;
}

int deleteVendor(const std::string &code) {
    OwnedRecord rec;
    int32_t id = 0;
    int rc = readVendor(code, &id, &rec.rec);
    if (rc != 0) return rc;
    uint32_t orders = 0, invoices = 0;
    if ((rc = linkedCount(id, "ORD", &orders)) != 0) return rc;
    if ((rc = linkedCount(id, "INV", &invoices)) != 0) return rc;
    if (orders > 0 || invoices > 0) return kStillLinked;
    // Every check and the statistics entry come before anything is removed.
    DataBuffer events{};
    STA_Prepare("DEL", COMM.current_file, &rec.rec, &events);
    if ((rc = UTL_SetFile("VENAD")) == 0) {
        OwnedRecord address;
        rc = UTL_ReadRecord(static_cast<uint32_t>(id), &address.rec);
        if (rc == 0)
            rc = REC_Delete(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &address.rec);
        else if (rc == PURVEYOR_E_NOTFOUND)
            rc = 0;
    }
    if (rc == 0) rc = UTL_SetFile("VENDR");
    if (rc == 0) rc = REC_Delete(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &rec.rec);
    if (rc == 0) return STA_Count(&events);
    STA_Free(&events);
    return rc;
}

bool endsWith(const char *action, const char *tail) {
    std::string a = STR_Trim(action);
    size_t n = std::strlen(tail);
    return a.size() >= n && a.compare(a.size() - n, n, tail) == 0;
}

int vendorRecord(C0114Message &m, char *) {
    FixedField *table = IFC_GetFixC0114();
    const std::string code = STR_Trim(m.vendor_code);
    const char *action = m.header.action;
    // A changing action on a vendor part named by a sub-key ("-S") is not offered: it is
    // refused rather than taken as a change of the whole vendor. The action word fills the
    // first nine columns; the tenth may hold the vendor kind letter a client sends there.
    const std::string word(action, strnlen(action, 9));
    bool part = endsWith(word.c_str(), "-S");
    OwnedRecord rec;
    int32_t id = 0;
    if (REQC_IsAction(action, "GET")) {
        int rc = readVendor(code, &id, &rec.rec);
        if (rc != 0) return rc;
        rc = FIX_ReadRecord(&rec.rec, table);
        // Vendors loaded from exchange files keep their code and name in COD and NAM only.
        if (STR_Trim(m.vendor_code).empty())
            std::snprintf(m.vendor_code, sizeof m.vendor_code, "%s", field(&rec.rec, "COD", 20).c_str());
        if (STR_Trim(m.f102).empty())
            std::snprintf(m.f102, sizeof m.f102, "%s", field(&rec.rec, "NAM", 150).c_str());
        return rc;
    }
    if (REQC_IsAction(action, "NEW")) {
        if (part) return kPartRefused;
        int rc = UTL_SetFile("VENDR");
        if (rc != 0) return rc;
        // The opening date sent is kept; without one the vendor opens today.
        if (STR_Trim(m.f002).empty()) {
            time_t now = DAT_Now();
            struct tm day;
            localtime_r(&now, &day);
            std::strftime(m.f002, sizeof m.f002, "%Y%m%d", &day);
        }
        if (m.f212_a == 0) m.f212_a = 1;
        if (m.f213_a == 0) m.f213_a = 1;
        FIX_SetCurlen(table);
        rc = FIX_CSInsertRecord(&rec.rec, table, &m.header, "NEW");
        if (rc != 0 || m.header.error_code != 0 || rec.rec.id == 0) return rc;
        OwnedRecord stored;
        if ((rc = UTL_ReadRecord(rec.rec.id, &stored.rec)) != 0) return rc;
        if ((rc = RCS_Put(&stored.rec, "SUB.1", COMM.sublibrary)) != 0) return rc;
        return UTL_UpdateRecord(&stored.rec);
    }
    if (REQC_IsAction(action, "REPLACE")) {
        if (part) return kPartRefused;
        int rc = readVendor(code, &id, &rec.rec);
        if (rc != 0) return rc;
        FIX_SetCurlen(table);
        return FIX_CSUpdateRecord(&rec.rec, table, &m.header, "UPD");
    }
    if (REQC_IsAction(action, "DELETE")) {
        if (part) return kPartRefused;
        return deleteVendor(code);
    }
    return 0;
}

// ---- C0132 ----

int claimTerms(C0132Message &m, char *) {
    OwnedRecord rec;
    int32_t id = 0;
    int rc = readVendor(STR_Trim(m.vendor_code), &id, &rec.rec);
    if (rc != 0) return rc;
    // 209 when its code is empty, else 210 when its code is empty, else 206.
    const char *days = "209$b";
    std::string term = field(&rec.rec, "209$a", 2);
    if (!term.empty()) {
        term = field(&rec.rec, "210$a", 2);
        days = "210$b";
        if (!term.empty()) {
            term = field(&rec.rec, "206$a", 2);
            days = "206$b";
        }
    }
    std::snprintf(m.term_code, sizeof m.term_code, "%s", term.c_str());
    long value = 0;
    if (RCS_GetLong(&rec.rec, days, &value) != 0) value = 0;
    m.term_value = static_cast<int32_t>(value);
    return 0;
}

// ---- C0143 ----

int vendorAddresses(C0143Message &m, char *) {
    FixedField *table = IFC_GetFixC0143();
    FixedField *addresses = table + 1; // the first row is the record id, no field of VENAD
    const char *action = m.header.action;
    OwnedRecord vendor;
    int32_t id = 0;
    if (REQC_IsAction(action, "GET")) {
        int rc = readVendor(STR_Trim(m.vendor_code), &id, &vendor.rec);
        m.vdr_link = id;
        if (rc != 0) return 0; // an unknown vendor has empty addresses
        OwnedRecord address;
        if (UTL_ReadRecFix("VENAD", id, addresses, &address.rec) != 0) return 0;
        return 0;
    }
    if (REQC_IsAction(action, "REPLACE")) {
        int rc = readVendor(STR_Trim(m.vendor_code), &id, &vendor.rec);
        if (rc != 0) return rc;
        m.vdr_link = id;
        if ((rc = UTL_SetFile("VENAD")) != 0) return rc;
        OwnedRecord address;
        rc = UTL_ReadRecord(static_cast<uint32_t>(id), &address.rec);
        FIX_SetCurlen(addresses);
        if (rc == PURVEYOR_E_NOTFOUND) {
            address.rec.id = static_cast<uint32_t>(id);
            return FIX_CSInsertRecord(&address.rec, addresses, &m.header, "NEW");
        }
        if (rc != 0) return rc;
        return FIX_CSUpdateRecord(&address.rec, addresses, &m.header, "UPD");
    }
    if (REQC_IsAction(action, "DUPLICATE")) {
        const std::string target = STR_Trim(m.vendor_code),
                          source = STR_Trim(m.copy_vendor_code);
        for (FixedField *r = addresses; r->value != nullptr; ++r) {
            if (r->kind == 'X') static_cast<char *>(r->value)[0] = '\0';
            r->length = 0;
        }
        int rc = 0;
        if (!source.empty()) {
            int32_t from = 0;
            if ((rc = PURVEYOR_GetVendor(source.c_str(), &from)) != 0) return rc;
            OwnedRecord copy;
            rc = UTL_ReadRecFix("VENAD", from, addresses, &copy.rec);
            if (rc != 0 && rc != PURVEYOR_E_NOTFOUND) return rc;
        }
        if ((rc = readVendor(target, &id, &vendor.rec)) != 0) return rc;
        m.vdr_link = id;
        std::string name = field(&vendor.rec, "102", static_cast<int>(kAddressNameMax));
        char *names[] = {m.f311_a, m.f312_a, m.f313_a, m.f314_a, m.f315_a};
        for (char *n : names)
            std::snprintf(n, kAddressNameMax + 1, "%s", name.c_str());
        if ((rc = UTL_SetFile("VENAD")) != 0) return rc;
        FIX_SetCurlen(addresses);
        OwnedRecord address;
        address.rec.id = static_cast<uint32_t>(id);
        return FIX_CSInsertRecord(&address.rec, addresses, &m.header, "NEW");
    }
    return 0;
}

// ---- C0145 ----

int sublibraries(C0145Message &m, char *) {
    const std::string type = STR_Trim(m.key_type);
    const char *file = type == "Z70" ? "VENDR" : type == "Z76" ? "BUDGT" : nullptr;
    // The clients also send other key types: they read and change nothing.
    if (file == nullptr) return kUnknownKeyType;
    int rc = UTL_SetFile(file);
    if (rc != 0) return rc;
    OwnedSet set{OwnedSet::Prepared};
    if (set.rc != 0) return SET_E_MEMORY;
    rc = FND_Execute(("COD=" + quoted(STR_Trim(m.key_text))).c_str(), &set.set);
    if (rc < 0) return rc;
    if (set.set.ids.count == 0) return PURVEYOR_E_NOTFOUND;
    OwnedRecord rec;
    if ((rc = UTL_ReadRecord(set.set.ids.ids[0], &rec.rec)) != 0) return rc;
    if (REQC_IsAction(m.header.action, "GET")) {
        for (int i = 0; i < kMaxSublibraries; ++i) {
            char ref[16], value[8] = "";
            std::snprintf(ref, sizeof ref, "SUB.%d", i + 1);
            if (RCS_Get(&rec.rec, ref, value, 5) != 0) break;
            std::snprintf(m.sub_library[i], sizeof m.sub_library[i], "%s", value);
        }
        return 0;
    }
    if (REQC_IsAction(m.header.action, "REPLACE")) {
        // Every occurrence goes, the last first, so that the numbers of the others hold.
        for (int i = kMaxSublibraries; i >= 1; --i) {
            char ref[16], probe[8];
            std::snprintf(ref, sizeof ref, "SUB.%d", i);
            if (RCS_Get(&rec.rec, ref, probe, 5) != 0) continue;
            if ((rc = RCS_Delete(&rec.rec, ref)) != 0) return rc;
        }
        for (int i = 0; i < kMaxSublibraries; ++i) {
            std::string sub = STR_Trim(m.sub_library[i]);
            if (sub.empty()) break;
            char ref[16];
            std::snprintf(ref, sizeof ref, "SUB.%d", i + 1);
            if ((rc = RCS_Put(&rec.rec, ref, sub.c_str())) != 0) return rc;
        }
        return UTL_UpdateRecord(&rec.rec);
    }
    return 0;
}

} // namespace

int IFC_C0113(int32_t &length, char *record) {
    CodecOwned<C0113Message> listMsg(CDC_DescC0113);
    return REQC_Frame(length, record, listMsg, IFC_IniC0113, IFC_GetC0113, IFC_PutC0113,
                      vendorList);
}

int IFC_C0114(int32_t &length, char *record) {
    return REQC_Frame(length, record, *IFC_GetReqC0114(), IFC_IniC0114, IFC_GetC0114,
                      IFC_PutC0114, vendorRecord);
}

int IFC_C0132(int32_t &length, char *record) {
    CodecOwned<C0132Message> termsMsg(CDC_DescC0132);
    return REQC_Frame(length, record, termsMsg, IFC_IniC0132, IFC_GetC0132, IFC_PutC0132,
                      claimTerms);
}

int IFC_C0143(int32_t &length, char *record) {
    return REQC_Frame(length, record, *IFC_GetReqC0143(), IFC_IniC0143, IFC_GetC0143,
                      IFC_PutC0143, vendorAddresses);
}

int IFC_C0145(int32_t &length, char *record) {
    CodecOwned<C0145Message> sublibMsg(CDC_DescC0145);
    return REQC_Frame(length, record, sublibMsg, IFC_IniC0145, IFC_GetC0145, IFC_PutC0145,
                      sublibraries);
}

void REQC_InstallVendors() {
    REQ_Register("C0113", IFC_C0113);
    REQ_Register("C0114", IFC_C0114);
    REQ_Register("C0132", IFC_C0132);
    REQ_Register("C0143", IFC_C0143);
    REQ_Register("C0145", IFC_C0145);
}
