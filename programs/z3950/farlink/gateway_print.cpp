// The gateway's print and basket handlers (see gateway.h): a set of remote records printed or
// mailed through the report output, and the basket of records from several targets, each
// fetched through its own target's session of this client, listed or printed.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "programs/z3950/farlink/gateway.h"
#include "programs/z3950/farlink/gateway_frame.h"
#include "programs/z3950/farlink/pending_calls.h"
#include "programs/z3950/farlink/remote.h"
#include "programs/z3950/farlink/sessions.h"
#include "server/codecs/gen/search.h"
#include "server/codecs/gen/web.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/msg.h"
#include "server/interchange/report/xprt.h"
#include "server/records/display_formats.h"
#include "server/records/format_lookup.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/result_sets.h"
#include "server/services/sys.h"
#include "server/services/utl.h"
#include "server/foundation/str.h"

namespace farlink {

namespace {

constexpr int kBasketMax = 200;
constexpr int kNoFormat = -455;
constexpr int kNoMemory = -551;
constexpr int kBadMailAddress = 131; // message of group C10
constexpr const char *kBasketFormat = "BASKET";

// One plain address: an "@" inside, no blanks, separators or line ends (a mail header of its
// own cannot be slipped in).
bool plainAddress(const std::string &address) {
    if (address.find_first_of("\r\n,; \t") != std::string::npos) return false;
    size_t at = address.find('@');
    return at != std::string::npos && at > 0 && at + 1 < address.size() &&
           address.find('@', at + 1) == std::string::npos;
}

// The print file: a bare name of the request (no "/", no "..") in the print directory, else a
// name the report output makes there.
int printFile(const char *requested, std::string *name) {
    char made[XPRT_NAME_MAX + 1] = "";
    int rc = UTL_PrtFilenam(made, sizeof made);
    if (rc != 0) return rc;
    std::string bare = STR_Trim(requested);
    if (bare.empty() || bare.find('/') != std::string::npos || bare.find("..") != std::string::npos ||
        bare.find_first_of("\r\n\t") != std::string::npos) {
        *name = made;
        return 0;
    }
    std::remove(made); // made only to learn the directory
    std::string dir = made;
    size_t slash = dir.rfind('/');
    dir = slash == std::string::npos ? "." : dir.substr(0, slash);
    *name = dir + "/" + bare;
    return name->size() <= static_cast<size_t>(XPRT_NAME_MAX) ? 0 : XPRT_E_OPEN;
}

// Writes entries with the form after the element REPLIST and the page head; the first error
// ends the loop.
int printEntries(MessageHeader *header, const IdList &entries, const std::string &form) {
    XPRT_TagOpen("REPLIST");
    int rc = XPRT_PageHead(form.c_str(), nullptr);
    for (uint32_t i = 0; rc == 0 && i < entries.count; ++i) {
        Record rec{};
        rc = REC_Init(&rec, REC_MaxRecLen(), REC_EXTERNAL);
        if (rc == 0) rc = FARLINK_GetRecord(header, entries.ids[i], &rec);
        if (rc == 0) {
            COMM.list_record_no = static_cast<int32_t>(i) + 1;
            COMM.list_record_count = static_cast<int32_t>(entries.count);
            rc = XPRT_Record(0, &rec, form.c_str());
            if (rc == 0 && i == 0) {
                char none[1] = "";
                XPRT_Param(XPRT_OPT_NO_COLUMNS, none);
            }
        }
        REC_Free(&rec);
    }
    if (rc == 0) rc = XPRT_PageFoot(form.c_str(), nullptr);
    return rc;
}

int printSet(C1013Message &m, char *) {
    ResultSet set{};
    IdList chosen{};
    const IdList *entries = &m.doc_number;
    if (m.set_number != 0) {
        set.number = m.set_number;
        int rc = SET_Get(&set);
        if (rc != 0) return rc;
        entries = &set.ids;
        if (std::strncmp(m.header.action, "SETENTRY", 8) == 0) {
            // The request's numbers are positions of the set's entries, in the request's order.
            uint32_t n = m.doc_number.ids != nullptr ? m.doc_number.count : 0;
            if (LST_Alloc(&chosen, n > 0 ? n : 1) != 0) {
                SET_Free(&set);
                return kNoMemory;
            }
            for (uint32_t i = 0; i < n; ++i) {
                int32_t at = m.doc_number.ids[i];
                if (at >= 1 && static_cast<uint32_t>(at) <= set.ids.count)
                    LST_Put(&chosen, set.ids.ids[at - 1]);
            }
            entries = &chosen;
        }
    }
    int rc = 0;
    if (entries->ids != nullptr && entries->count > 0) {
        std::string mode(1, m.print_mode[0]);
        std::string address = STR_Trim(m.email_address);
        std::string name;
        if (mode == "E" && !address.empty() && !plainAddress(address)) {
            std::snprintf(m.header.error_text, sizeof m.header.error_text, "%s",
                          MSG_Text("C10", kBadMailAddress));
            rc = kBadMailAddress;
        }
        if (rc == 0) rc = printFile(m.prtfile, &name);
        std::string form = STR_Trim(m.format_number);
        if (rc == 0) rc = XPRT_Open(name.c_str(), form.c_str());
        if (rc == 0) {
            std::snprintf(m.prtfile, sizeof m.prtfile, "%s", name.c_str());
            if (mode == "E" && !address.empty()) {
                XPRT_Param(XPRT_OPT_EMAIL, address.data());
                std::string subject = STR_Trim(m.subject);
                XPRT_Param(XPRT_OPT_SUBJECT, subject.data());
            } else if (mode == "S") {
                char none[1] = "";
                XPRT_Param(XPRT_OPT_SAVE_AS, none);
            }
            int printed = printEntries(&m.header, *entries, form);
            int closed = XPRT_Close();
            rc = printed != 0 ? printed : closed;
        }
    }
    LST_Free(&chosen);
    SET_Free(&set);
    return rc;
}

// The request's user, end user, sublibrary and address survive selecting an item's library.
struct RequestState {
    ApplDictPool *pool = COMM.current_pool;
    ApplDictFile *file = COMM.current_file;
    UserEntry *user = COMM.current_user;
    std::string sublibrary = COMM.sublibrary;
    std::string library;
    MessageHeader *header;
    explicit RequestState(MessageHeader *h) : library(h->library), header(h) {}
    ~RequestState() {
        COMM.current_pool = pool;
        COMM.current_file = file;
        COMM.current_user = user;
        std::snprintf(COMM.sublibrary, sizeof COMM.sublibrary, "%s", sublibrary.c_str());
        std::snprintf(header->library, sizeof header->library, "%s", library.c_str());
    }
};

// The item's library as the current pool and file and as the header's library code, so that
// the item's own target session serves it.
int selectItem(MessageHeader *header, const C9004Message::BasketItmEntry &item, const RequestState &state) {
    std::string library = STR_Trim(item.library);
    int rc = SYS_GEN(library.c_str(), header->con_lng, SYS_FLAG_POOL | SYS_FLAG_USER);
    COMM.current_user = state.user;
    std::snprintf(COMM.sublibrary, sizeof COMM.sublibrary, "%s", state.sublibrary.c_str());
    std::snprintf(header->library, sizeof header->library, "%s", library.c_str());
    return rc;
}

int basketList(C9004Message &m, int count) {
    RequestState state(&m.header);
    int written = 0, rc = 0;
    for (int i = 0; i < count && rc == 0; ++i) {
        rc = selectItem(&m.header, m.basket_itm[i], state);
        if (rc < 0) break;
        ApplDictFormat *format = FRM_GetListForm(kBasketFormat);
        if (format == nullptr) {
            rc = kNoFormat;
            break;
        }
        Record rec{};
        rc = REC_Init(&rec, REC_MaxRecLen(), REC_EXTERNAL);
        if (rc == 0) rc = FARLINK_GetRecord(&m.header, m.basket_itm[i].idn, &rec);
        if (rc == 0) {
            rec.id = static_cast<uint32_t>(m.basket_itm[i].idn);
            COMM.list_record_no = i + 1;
            COMM.list_record_count = count;
            int flag = 0;
            rc = FRM_RecList(&m.listdsp, format, &rec, &flag, ' ');
            if (rc >= 0 && flag != 0) ++written;
            if (rc > 0) rc = 0;
        }
        REC_Free(&rec);
    }
    if (written > 0) m.count = written;
    return rc;
}

int basketPrint(C9004Message &m, int count) {
    std::string form = STR_Trim(m.prtformat);
    std::string name;
    int rc = printFile(m.prtfile, &name);
    if (rc != 0) return rc;
    if ((rc = XPRT_Open(name.c_str(), form.c_str())) != 0) return rc;
    std::snprintf(m.prtfile, sizeof m.prtfile, "%s", name.c_str());
    if (static_cast<unsigned char>(m.header.action[4]) > ' ') {
        char mode[2] = {m.header.action[4], 0};
        XPRT_Param(XPRT_OPT_TYPE, mode);
    }
    Record head{};
    rc = REC_Init(&head, 4000, REC_EXTERNAL);
    if (rc == 0) {
        RCS_Put(&head, "HDR", STR_Trim(m.head_text).c_str());
        rc = XPRT_PageHead(form.c_str(), &head);
        REC_Free(&head);
    }
    if (rc == 0) {
        XPRT_TagOpen("REPLIST");
        RequestState state(&m.header);
        for (int i = 0; i < count && rc == 0; ++i) {
            rc = selectItem(&m.header, m.basket_itm[i], state);
            if (rc < 0) break;
            Record rec{};
            rc = REC_Init(&rec, REC_MaxRecLen(), REC_EXTERNAL);
            if (rc == 0) rc = FARLINK_GetRecord(&m.header, m.basket_itm[i].idn, &rec);
            if (rc == 0) {
                COMM.list_record_no = i + 1;
                COMM.list_record_count = count;
                rc = XPRT_Record(m.basket_itm[i].idn, &rec, form.c_str());
                if (rc == 0 && i == 0) {
                    char none[1] = "";
                    XPRT_Param(XPRT_OPT_NO_COLUMNS, none);
                }
            }
            REC_Free(&rec);
        }
    }
    int closed = XPRT_Close();
    return rc != 0 ? rc : closed;
}

int basket(C9004Message &m, char *) {
    int count = std::clamp(m.count, 0, kBasketMax);
    if (std::strncmp(m.header.action, "FILE", 4) == 0) return basketPrint(m, count);
    return basketList(m, count);
}

// The print output is one for the process: a print or basket waits while another one, parked
// at its target, holds it.
template <class Message, int (*Work)(Message &, char *)> int exclusive(Message &m, char *record) {
    FarlinkExclusive turn;
    if (!turn.ok()) {
        std::snprintf(m.header.error_text, sizeof m.header.error_text, "%s", "Request cancelled");
        return SESS_E_TARGET;
    }
    return Work(m, record);
}

} // namespace

int IFC_C1013(int32_t &length, char *record) {
    return GW_Frame<C1013Message>(
        length, record, IFC_IniC1013,
        [](int32_t &r, char *&c, C1013Message *m) { return IFC_GetC1013(r, c, m, 0); },
        [](int32_t &l, char *&c, C1013Message *m) {
            int rc = IFC_PutC1013(l, c, m, 0);
            LST_Free(&m->doc_number);
            return rc;
        },
        exclusive<C1013Message, printSet>);
}

int IFC_C9004(int32_t &length, char *record) {
    return GW_Frame<C9004Message>(
        length, record, IFC_IniC9004,
        [](int32_t &r, char *&c, C9004Message *m) { return IFC_GetC9004(r, c, m, 0); },
        [](int32_t &l, char *&c, C9004Message *m) {
            int rc = IFC_PutC9004(l, c, m, 0);
            MEM_DataFree(&m->listdsp);
            return rc;
        },
        exclusive<C9004Message, basket>);
}

} // namespace farlink
