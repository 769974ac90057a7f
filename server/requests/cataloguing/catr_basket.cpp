// The basket of the web catalogue (C9004): up to 200 records, each named by its library and id,
// from any of the pools; listed with each pool's list form "BASKET", or printed ("FILE...")
// with a print form into a print file in the temporary print directory ([Directories] Temp).
// A prtfile of the request is used only as a bare name there; any other value gets a new name.
#include <climits>
#include <cstdlib>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "server/codecs/gen/web.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/mem.h"
#include "server/foundation/str.h"
#include "server/interchange/report/xprt.h"
#include "server/records/display_formats.h"
#include "server/records/field_references.h"
#include "server/records/format_lookup.h"
#include "server/records/rec.h"
#include "server/requests/cataloguing/catr.h"
#include "server/requests/cataloguing/frame.h"
#include "server/services/sys.h"
#include "server/services/utl.h"
#include "server/foundation/uti.h"

namespace {

constexpr int kBasketMax = 200;
constexpr int kNoForm = -455;
constexpr int kNoMemory = -551;
constexpr int kNotStored = -457;
constexpr uint32_t kListRoom = 50000; // the reply area of listdsp
constexpr uint16_t kOpenPool = SYS_FLAG_POOL | SYS_FLAG_USER | SYS_FLAG_OPEN;
constexpr const char *kListForm = "BASKET";

// What the request set-up established for the header's library and user. Opening an entry's
// pool starts the set-up anew, which forgets them; the request keeps its checked user.
struct RequestState {
    ApplDictPool *pool = COMM.current_pool;
    ApplDictFile *file = COMM.current_file;
    UserEntry *user = COMM.current_user;
    int32_t endUser = COMM.end_user_id;
    uint16_t flags = COMM.request_flags;
    std::string sublibrary = COMM.sublibrary;
    std::string address = COMM.client_address;

    ~RequestState() {
        COMM.current_pool = pool;
        COMM.current_file = file;
        COMM.current_user = user;
        COMM.end_user_id = endUser;
        COMM.request_flags = flags;
        std::snprintf(COMM.sublibrary, sizeof COMM.sublibrary, "%s", sublibrary.c_str());
        std::snprintf(COMM.client_address, sizeof COMM.client_address, "%s", address.c_str());
    }
};

// The entry's library as current pool and file, the request's user kept.
int openLibrary(const C9004Message &m, const C9004Message::BasketItmEntry &entry,
                const RequestState &state) {
    int rc = SYS_GEN(STR_Trim(entry.library).c_str(), m.header.con_lng, kOpenPool);
    COMM.current_user = state.user;
    COMM.end_user_id = state.endUser;
    std::snprintf(COMM.sublibrary, sizeof COMM.sublibrary, "%s", state.sublibrary.c_str());
    std::snprintf(COMM.client_address, sizeof COMM.client_address, "%s", state.address.c_str());
    return rc;
}

// The print file: a bare name (no "/", no "..") in the temporary print directory, else a new
// name made there.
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
    std::remove(made); // the name was made only to learn the directory
    std::string dir = made;
    size_t slash = dir.rfind('/');
    dir = slash == std::string::npos ? "." : dir.substr(0, slash);
    *name = dir + "/" + bare;
    return name->size() <= static_cast<size_t>(XPRT_NAME_MAX) ? 0 : XPRT_E_OPEN;
}

int print(C9004Message &m, int count, const std::string &keyword) {
    const std::string form = STR_Trim(m.prtformat);
    std::string name;
    int rc = printFile(m.prtfile, &name);
    if (rc != 0) return rc;
    if ((rc = XPRT_Open(name.c_str(), form.c_str())) != 0) return rc;
    UTI_AnswerFetchable(m.prtfile, sizeof m.prtfile, name.c_str());
    int result = 0;
    if (!keyword.empty()) {
        std::string k = keyword;
        result = XPRT_Param(XPRT_OPT_TYPE, k.data());
    }
    if (result == 0 && std::strncmp(m.header.message_text, "CHARSET", 7) == 0) {
        std::string charset = STR_Trim(std::strlen(m.header.message_text) > 8 ? m.header.message_text + 8 : "");
        result = XPRT_Param(XPRT_OPT_ENCODING, charset.data());
    }
    if (result == 0) {
        Record head{};
        if (REC_Init(&head, 4000, REC_EXTERNAL) != 0) {
            result = kNoMemory;
        } else {
            RCS_Put(&head, "HDR", STR_Trim(m.head_text).c_str());
            result = XPRT_PageHead(form.c_str(), &head);
            REC_Free(&head);
        }
    }
    if (result == 0) {
        XPRT_TagOpen("REPLIST");
        RequestState state;
        for (int i = 0; i < count && result == 0; ++i) {
            if ((result = openLibrary(m, m.basket_itm[i], state)) < 0) break;
            result = 0;
            COMM.list_record_no = i + 1;
            COMM.list_record_count = count;
            result = XPRT_Record(m.basket_itm[i].idn, nullptr, form.c_str());
            if (result == 0 && i == 0) {
                char none[1] = "";
                XPRT_Param(XPRT_OPT_NO_COLUMNS, none);
            }
        }
    }
    int closed = XPRT_Close();
    return result != 0 ? result : closed;
}

// One list line per stored record, each with the "BASKET" form of its entry's pool, while the
// lines fit into the reply's area.
int list(C9004Message &m, int count) {
    int written = 0, rc = 0;
    RequestState state;
    for (int i = 0; i < count; ++i) {
        if ((rc = openLibrary(m, m.basket_itm[i], state)) < 0) break;
        rc = 0;
        ApplDictFormat *form = FRM_GetListForm(kListForm);
        if (form == nullptr) {
            rc = kNoForm;
            break;
        }
        Record rec{};
        rc = UTL_ReadRecord(static_cast<uint32_t>(std::max(m.basket_itm[i].idn, 0)), &rec);
        if (rc == kNotStored || rc == 1) {
            rc = 0;
            continue;
        }
        if (rc != 0) break;
        COMM.list_record_no = i + 1;
        COMM.list_record_count = count;
        int line = 0;
        DataBuffer one{};
        rc = FRM_ListLine(&one, form, &rec, &line, 'L');
        REC_Free(&rec);
        bool full = rc >= 0 && m.listdsp.length + one.length > kListRoom;
        if (rc >= 0 && !full && line != 0 && MEM_DataMove(&m.listdsp, one.length, one.data) != 0)
            rc = kNoMemory;
        MEM_DataFree(&one);
        if (rc < 0 || full) break;
        rc = 0;
        if (line != 0) ++written;
    }
    FRM_Finish(&m.listdsp);
    if (written > 0) m.count = written;
    return rc;
}

} // namespace

int REQ_C9004(C9004Message &m, char *) {
    int count = std::clamp(m.count, 0, kBasketMax);
    if (std::strncmp(m.header.action, "FILE", 4) == 0)
        return print(m, count, STR_Trim(m.header.action + 4));
    return list(m, count);
}

int IFC_C9004(int32_t &length, char *record) {
    return CATR_Frame<C9004Message>(
        length, record, IFC_IniC9004,
        [](int32_t &r, char *&c, C9004Message *m) { return IFC_GetC9004(r, c, m, 0); },
        [](int32_t &l, char *&c, C9004Message *m) { return IFC_PutC9004(l, c, m, 0); },
        REQ_C9004);
}
