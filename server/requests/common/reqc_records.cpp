// Holdings list (C0102), new holdings record (C0103), item by barcode (C0105), borrower check
// (C0106), borrower list (C0107), binding list (C0108) and record locks (C0110).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/codecs/gen/address.h"
#include "server/codecs/gen/c01.h"
#include "server/codecs/gen/holdings.h"
#include "server/core/srv.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/usr.h"
#include "server/foundation/ifc.h"
#include "server/foundation/str.h"
#include "server/services/utl.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/uti.h"
#include "server/interchange/report/xprt.h"
#include "server/records/display_formats.h"
#include "server/records/index_entries.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/result_sets.h"
#include "server/circulation/ciu.h"
#include "server/requests/common/frame.h"
#include "server/requests/acquisitions/req_ser.h"
#include "server/requests/common/reqc.h"
#include "server/requests/common/reqc_help.h"
#include "server/services/util/fix.h"
#include "server/services/util/lock.h"
#include "server/core/req_lock.h"
#include "server/services/util/rdr.h"

namespace {

constexpr int LIST_LINES = 40;
constexpr int WRONG_VERIFICATION = 115;
constexpr int LOCKED_VERIFICATION = 123; // "... locked ... &1 seconds"

// A result set of the current pool and file holding ids.
struct IdSet {
    ResultSet set{};
    bool ready = false;
    explicit IdSet(const IdList &ids) {
        if (SET_Prepare(&set) != 0) return;
        ready = true;
        for (uint32_t i = 0; i < ids.count; ++i)
            LST_Put(&set.ids, ids.ids[i]);
    }
    ~IdSet() {
        if (ready) SET_Free(&set);
    }
};

int holdingsList(C0102Message &m, char *) {
    if (IFC_IsAction(m.header.action, "HOL")) {
        ApplDictFile *file = COMM.current_pool != nullptr && std::strlen(m.bib_library) > 2
                                 ? GEN_ADFile(COMM.current_pool->files, m.bib_library + 2)
                                 : nullptr;
        if (file == nullptr) return -152;
        COMM.current_file = file;
        IdList ids{};
        LST_Alloc(&ids, 0);
        int rc = UTL_GetLinkList(static_cast<uint32_t>(m.bib_doc_no), "HOL", nullptr, &ids);
        if (rc == 0 && ids.count > 0) {
            rc = UTL_SetFile("HOLDG");
            if (rc == 0) {
                m.selected_line = 1;
                std::snprintf(m.bib_library, sizeof m.bib_library, "%s", m.header.library);
                IdSet set(ids);
                int lines = static_cast<int>(ids.count);
                rc = FRM_List(&set.set, "LOKLIST", 1, &m.reply, &lines, 'L');
                m.no_lines = static_cast<int32_t>(ids.count) + 1;
            }
        }
        LST_Free(&ids);
        return rc;
    }
    if (IFC_IsAction(m.header.action, "ADM")) {
        char line[64];
        MEM_DataMove(&m.reply, 21, "0021001L0013000L01C01");
        std::snprintf(line, sizeof line, "0031001L0014000L01C01 %09ld", static_cast<long>(m.bib_doc_no));
        MEM_DataMove(&m.reply, static_cast<uint32_t>(std::strlen(line)), line);
        m.no_lines = 2;
    }
    return 0;
}

// The text after marker up to the other marker (or the end).
std::string holdingPart(const std::string &text, const char *marker, const char *other) {
    size_t at = text.find(marker);
    if (at == std::string::npos) return "";
    at += 3;
    size_t end = text.find(other, at);
    return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

int newHolding(C0103Message &m, char *) {
    std::string text = m.hol_text;
    std::string sublibrary = holdingPart(text, "$$a", "$$n");
    std::string note = holdingPart(text, "$$n", "$$a");
    if (sublibrary.empty()) sublibrary = COMM.sublibrary;
    static char bib[10], link[10], noteValue[51], subValue[51];
    std::snprintf(bib, sizeof bib, "%ld", static_cast<long>(m.bib_doc_no));
    std::snprintf(link, sizeof link, "%09ld", static_cast<long>(m.bib_doc_no));
    std::snprintf(noteValue, sizeof noteValue, "%s", note.c_str());
    std::snprintf(subValue, sizeof subValue, "%s", sublibrary.c_str());
    // The title's link as the dictionary names it (the demo: 004), so that the title lists the
    // new holding (C0102); BIB$L alone links nothing there.
    const std::string linkField = REQC_LinkField("HOLDG", "BIBLS", "BIB$L");
    const bool ownLink = linkField != "BIB$L";
    FixedField table[] = {
        {bib, 'X', 9, 0, "BIB$L", 0},
        {noteValue, 'X', 50, 0, "125", 0},
        {subValue, 'X', 50, 0, "SUB", 0},
        {ownLink ? link : nullptr, 'X', 9, 0, ownLink ? linkField.c_str() : nullptr, 0},
        {nullptr, 0, 0, 0, nullptr, 0},
    };
    Record rec{};
    int rc = FIX_InsertRecord(&rec, table);
    if (rc == 0) m.hol_doc_no = static_cast<int32_t>(rec.id);
    REC_Free(&rec);
    return rc;
}

int itemByBarcode(C0105Message &m, char *) {
    long bib = 0, sequence = 0, id = 0;
    int rc = CIU_FindMexFix(m.barcode, &bib, &sequence, &id, nullptr);
    m.doc_number = static_cast<int32_t>(bib);
    m.item_sequence = static_cast<int32_t>(sequence);
    m.spare_number = 0;
    return rc;
}

int borrowerCheck(C0106Message &m, char *) {
    std::string given = m.verification;
    // The verification text never travels back.
    std::memset(m.verification, 0, sizeof m.verification);
    long id = m.id;
    if (id == 0) {
        int rc = CIU_FindBen(m.key, &id);
        if (rc != 0) return rc;
        m.id = static_cast<int32_t>(id);
    }
    if (!IFC_IsAction(m.header.action, "VERIFY")) {
        // A web session's look-up without action is the login of a patron whom the web server
        // authenticated (the dispatch admitted it for a service user with the circulation
        // right only): the session becomes his.
        const char *application = SRV_GetApplication();
        if (m.header.action[std::strspn(m.header.action, " ")] == 0 && application != nullptr &&
            std::strcmp(application, "WWW") == 0)
            REQ_SetSessionUser(static_cast<int32_t>(id));
        return 0;
    }
    Record rec{};
    int rc = UTL_ReadRecFix("USERS", id, nullptr, &rec);
    if (rc != 0) return rc;
    char stored[64] = "";
    RCS_Get(&rec, "108", stored, 40);
    REC_Free(&rec);
    while (!given.empty() && given.back() == ' ')
        given.pop_back();
    // A locked patron is refused before his password is looked at; the hash runs off the loop.
    rc = REQ_VerifyPatron(id, given.data(), given.size(), stored);
    if (rc == REQ_PENDING) return REQ_PENDING;
    if (rc != 0 && REQ_PatronLockSeconds() > 0) {
        // The right password is refused as well while the lock holds: the reply says so.
        IFC_AddMesgParm(&m.header, 0, std::to_string(REQ_PatronLockSeconds()).c_str());
        return LOCKED_VERIFICATION;
    }
    if (rc != 0) return WRONG_VERIFICATION;
    REQ_SetSessionUser(static_cast<int32_t>(id));
    return 0;
}

int borrowerList(C0107Message &m, char *) {
    std::strcpy(m.have_more, "N");
    int rc = UTL_SetFile("USERS");
    if (rc != 0) return rc;
    std::string start = m.list_start;
    long startRecord = 0;
    if (start.size() > 11 && start.back() == '!') startRecord = std::atol(start.c_str());
    // A remote list (RNAME, RIDENT, RBARCODE and their -B, -X forms) walks the same indexes:
    // the other library's desk asks this Server for its own patrons.
    const char *action = m.header.action[0] == 'R' ? m.header.action + 1 : m.header.action;
    std::string key = start;
    if (IFC_IsAction(action, "NAME-X")) {
        Record rec{};
        rc = UTL_ReadRecFix("USERS", std::atol(start.c_str()), nullptr, &rec);
        if (rc != 0) return rc;
        char name[101] = "";
        RCS_Get(&rec, "102", name, 100);
        REC_Free(&rec);
        key = name;
    }
    const char *index = IFC_IsAction(action, "NAME")      ? "NAM"
                        : IFC_IsAction(action, "IDENT")   ? "IDN"
                        : IFC_IsAction(action, "BARCODE") ? "BAR"
                                                      : nullptr;
    if (index == nullptr) return 0;
    std::string filter;
    const char *mode = PAR_GetString(COMM.config_set, "Sublibs", "SublibMode");
    if (std::strcmp(m.bor_filter, "B") == 0 && (mode[0] == 'Y' || mode[0] == 'y'))
        filter = std::string("SUB=") + COMM.sublibrary;
    size_t n = std::strlen(action);
    bool backwards = n >= 2 && std::strcmp(action + n - 2, "-B") == 0;
    IdList ids{};
    if (LST_Alloc(&ids, LIST_LINES + 1) != 0) return -551;
    rc = IDX_GetListSeq(COMM.current_file, index, key.c_str(), static_cast<int32_t>(startRecord),
                        &ids, filter.empty() ? nullptr : filter.c_str(), backwards ? 1 : 0);
    if (rc == 0 && SRV_GetSessionId() != nullptr) {
        // A web session lists its verified patron alone.
        uint32_t kept = 0;
        for (uint32_t i = 0; i < ids.count; ++i)
            if (COMM.end_user_id > 0 && ids.ids[i] == COMM.end_user_id)
                ids.ids[kept++] = ids.ids[i];
        ids.count = kept;
    }
    if (rc == 0) {
        if (!backwards && ids.count > LIST_LINES) {
            std::strcpy(m.have_more, "Y");
            ids.count = LIST_LINES;
        }
        if (backwards) {
            // The index gives a backward walk in ascending order already; of more than a
            // page, the entries nearest the start key stay.
            if (ids.count > LIST_LINES) {
                uint32_t drop = ids.count - LIST_LINES;
                std::memmove(ids.ids, ids.ids + drop, LIST_LINES * sizeof ids.ids[0]);
                ids.count = LIST_LINES;
            }
            if (ids.count > 1) std::strcpy(m.have_more, "Y");
        }
        if (ids.count > 0) {
            IdSet set(ids);
            int lines = static_cast<int>(ids.count);
            rc = FRM_List(&set.set, nullptr, 1, &m.dsp, &lines, 'u'); // the borrower's key
            m.no_lines = lines > 0 ? lines + 1 : 0;
        }
    }
    LST_Free(&ids);
    return rc;
}

// ---- Binding list ----

// The title's volumes ready for binding (restricted to the sublibrary and to the copy A83 when
// given) into a new print file: the title with "BINDLIST", then each volume's items with
// "BINDLIST_IT". The first failure is the result; the file's name goes back in printfile.
int bindingList(C0108Message &m, char *) {
    const std::string sub = STR_Trim(m.filter_sub_library);
    const std::string copy = STR_Trim(m.filter_a83);
    BindingVolume *volumes = nullptr;
    int rc = SER_BuildVolumesForBinding(&volumes, m.doc_number, sub.empty() ? nullptr : sub.c_str(),
                                        nullptr, copy.empty() ? nullptr : copy.c_str());
    if (rc == 0) rc = UTL_SetFile("BIBLS");
    char name[XPRT_NAME_MAX + 1] = "";
    if (rc == 0) rc = XPRT_Param(XPRT_OPT_FILE, name);
    if (rc == 0) rc = XPRT_Open(name, "BINDLIST");
    if (rc != 0) {
        SER_FreeVolumesForBinding(volumes);
        return rc;
    }
    // The client fetches the list by the name answered: its real path, without "..".
    const std::string fetchable = UTI_FetchablePath(name, sizeof m.printfile - 1);
    std::snprintf(m.printfile, sizeof m.printfile, "%s", fetchable.empty() ? name : fetchable.c_str());
    rc = XPRT_Record(static_cast<int32_t>(m.doc_number), nullptr, "BINDLIST");
    for (BindingVolume *v = volumes; rc == 0 && v != nullptr; v = v->next) {
        if (v->items.count == 0) continue;
        if ((rc = UTL_SetFile("ITEMS")) != 0) break;
        IdSet set(v->items);
        rc = set.ready ? XPRT_List(&set.set, "BINDLIST_IT") : -551;
    }
    SER_FreeVolumesForBinding(volumes);
    int closed = XPRT_Close();
    return rc != 0 ? rc : closed;
}

int recordLock(C0110Message &m, char *record) {
    const char *path = nullptr;
    int state = LOCK_Check(record, m.doc_number, &path);
    if (IFC_IsAction(m.header.action, "LOCK")) {
        if (state != 1) return 111;
        int taken = LOCK_Take(path, m.header.user_name);
        return taken == 0 ? 0 : taken == 1 ? 111 : 110;
    }
    if (IFC_IsAction(m.header.action, "UNLOCK")) {
        switch (state) {
        case 1:
            return 112;
        case 2:
            return 113;
        case 0:
            return unlink(path) == 0 ? 0 : 114;
        default:
            return 110;
        }
    }
    return 0;
}

} // namespace

int IFC_C0102(int32_t &length, char *record) {
    CodecOwned<C0102Message> holdingsMsg(CDC_DescC0102);
    return REQC_Frame(
        length, record, holdingsMsg, IFC_IniC0102,
        [](int32_t &r, char *&c, C0102Message *m) { return IFC_GetC0102(r, c, m, 0); },
        [](int32_t &l, char *&c, C0102Message *m) { return IFC_PutC0102(l, c, m, 0); },
        holdingsList);
}
int IFC_C0103(int32_t &length, char *record) {
    CodecOwned<C0103Message> newHoldingMsg(CDC_DescC0103);
    return REQC_Frame(length, record, newHoldingMsg, IFC_IniC0103, IFC_GetC0103, IFC_PutC0103,
                      newHolding);
}
int IFC_C0105(int32_t &length, char *record) {
    CodecOwned<C0105Message> itemMsg(CDC_DescC0105);
    return REQC_Frame(length, record, itemMsg, IFC_IniC0105, IFC_GetC0105, IFC_PutC0105,
                      itemByBarcode);
}
int IFC_C0106(int32_t &length, char *record) {
    CodecOwned<C0106Message> checkMsg(CDC_DescC0106);
    return REQC_Frame(
        length, record, checkMsg, IFC_IniC0106,
        [](int32_t &r, char *&c, C0106Message *m) { return IFC_GetC0106(r, c, m, 0); },
        [](int32_t &l, char *&c, C0106Message *m) { return IFC_PutC0106(l, c, m, 0); },
        borrowerCheck);
}
int IFC_C0107(int32_t &length, char *record) {
    CodecOwned<C0107Message> listMsg(CDC_DescC0107);
    return REQC_Frame(length, record, listMsg, IFC_IniC0107, IFC_GetC0107, IFC_PutC0107,
                      borrowerList);
}
int IFC_C0108(int32_t &length, char *record) {
    CodecOwned<C0108Message> bindMsg(CDC_DescC0108);
    return REQC_Frame(length, record, bindMsg, IFC_IniC0108, IFC_GetC0108, IFC_PutC0108,
                      bindingList);
}
int IFC_C0110(int32_t &length, char *record) {
    CodecOwned<C0110Message> lockMsg(CDC_DescC0110);
    return REQC_Frame(length, record, lockMsg, IFC_IniC0110, IFC_GetC0110, IFC_PutC0110,
                      recordLock);
}
