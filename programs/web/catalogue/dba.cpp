// Lectern's requests to Server: header preparation and the wrappers of searching, loading and
// sorting sets and of the logout.
#include "programs/web/catalogue/dba.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "programs/web/catalogue/com.h"
#include "programs/web/catalogue/hist.h"
#include "programs/web/catalogue/pac.h"
#include "server/codecs/codec.h"
#include "server/codecs/gen/address.h"
#include "server/codecs/gen/admin.h"
#include "server/codecs/gen/c01.h"
#include "server/codecs/gen/fix.h"
#include "server/codecs/gen/hold.h"
#include "server/codecs/gen/loan.h"
#include "server/codecs/gen/search.h"
#include "server/codecs/gen/subsinfo.h"
#include "server/codecs/gen/web.h"
#include "server/codecs/gen/webbatch.h"
#include "server/codecs/hooks/web_hooks.h"
#include "server/codecs/hooks/webbatch_hooks.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/dat.h"
#include "server/foundation/par.h"
#include "server/interchange/web/cnt.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/www.h"

namespace {

// All wrappers share this one buffer, so only one exchange can be under way at a time. The reply
// has to be unpacked into its record before the next request is written here.
char srvdata[COM_BUFFER]; // the request, then the reply

// Writes the record, calls the server with the session id and reads the reply into the
// record. 0 or the call's result.
template <typename M>
int call(std::type_identity_t<M> &msg, int (*put)(int32_t &, char *&, M *, int),
         int (*get)(int32_t &, char *&, M *, int)) {
    // M is deduced from put and get alone, because type_identity_t keeps msg out of the deduction.
    // That is what lets a caller pass a CallMessage<M>, which converts to its base M, without
    // naming the template argument.
    char *cursor = srvdata;
    int32_t length = 0;
    put(length, cursor, &msg, 1);
    // length goes in by address holding the size put wrote, and the same variable is handed to get
    // afterwards as the size of the reply.
    int rc = COM_CallServer(srvdata, &length, LOG_GetSessionId());
    // A nonzero result ends the call before get, so msg still holds what the caller put in it.
    // Zero says only that the exchange worked: an error reported by Server arrives in
    // header.error_code, which the caller has to check itself.
    if (rc != 0) return rc;
    // put takes the cursor by reference and may leave it behind the request, so it is set back to
    // the start of the buffer before the reply is read.
    cursor = srvdata;
    get(length, cursor, &msg, 1);
    return 0;
}

// Two limits apply and the smaller wins: max counts characters, size counts bytes with the
// terminator. "ABCDEFG" with max 5 gives "ABCDE" in a field of 11 bytes and "ABC" in a field of 4.
// A null text gives an empty string, so callers may pass optional values straight on.
void copy(char *target, size_t size, const char *text, size_t max) {
    std::snprintf(target, size, "%.*s", static_cast<int>(max), text != nullptr ? text : "");
}

// The slots of the run's replies (G_PAC.replies) that wrappers hand out pointers into: one a
// wrapper, or one a family whose wrappers share a reply.
enum ReplySlot : int {
    // A slot holds one reply at a time. Wrappers on the same slot therefore end each other's
    // pointers: after a second call on it, whatever the first call handed out must not be read any
    // more.
    SLOT_C9010,
    SLOT_C0405,
    SLOT_C9016,
    SLOT_C9013,
    SLOT_C0445,
    // Shared by DBA_C0419_Check and DBA_C0419_Set through holdRequest.
    SLOT_C0419,
    SLOT_C0705,
    // Shared by DBA_C9006List and DBA_C9006Detail, so opening a detail replaces the list's reply.
    SLOT_C9006,
    SLOT_C9012,
    SLOT_C9004,
    SLOT_C9003,
    SLOT_C9005,
    // Used by DBA_C9008_GetList. DBA_C9008 itself works on a local message, so it can run without
    // disturbing a list that is still being shown.
    SLOT_C9008_LIST,
    SLOT_C1020,
    SLOT_C0407,
    // Shared by DBA_C9001_SetEntry and DBA_C9001_Direct.
    SLOT_C9001,
    SLOT_C1005,
    SLOT_C9014,
};

// What the codec's release leaves to the hand-written steps of a message (their lists and
// areas): released with the message, as the wrappers released them before each call.
void freeSteps(C0140Message &m) { LST_Free(&m.doc_number); }
void freeSteps(C1013Message &m) { LST_Free(&m.doc_number); }
void freeSteps(C1011Message &m) { LST_Free(&m.setnumbers); }
void freeSteps(C1005Message &m) { LST_Free(&m.doc_numbers); }
// The facet areas are an array, so they are released one by one; DBA_C9014 hands out pointers to
// exactly these areas.
void freeSteps(C9014Message &m) {
    for (DataBuffer &d : m.facet) MEM_DataFree(&d);
}
void freeSteps(C9001Message &m) {
    for (DataBuffer &d : m.metadata) MEM_DataFree(&d);
}
// The fallback for messages without steps of their own. A plain overload wins over this template
// when it matches the type exactly, so a message that gains a list or area to be released by hand
// needs its own overload, placed above CallMessage where the destructor sees it.
template <class M> void freeSteps(M &) {}

// The message of one call: zero-initialised when made, all its areas released when it goes.
template <class M> class CallMessage : public CodecOwned<M> {
public:
    explicit CallMessage(const CodecDesc &desc) : CodecOwned<M>(desc) {}
    // The cast to M decides which overload runs: called with *this, the template above would match
    // the derived type better than the overload for M, and the lists would stay allocated. The
    // body runs before the base class is destroyed, so the record is still whole while its lists
    // are released.
    ~CallMessage() { freeSteps(static_cast<M &>(*this)); }
};

// The common base Held lets the run keep replies of different message types in one store;
// destroying the holder destroys the message and with it its areas.
template <class M> struct HeldReply : PacReplies::Held {
    explicit HeldReply(const CodecDesc &desc) : msg(desc) {}
    CallMessage<M> msg;
};

// A fresh message for a call whose reply the caller reads after it: kept in the run until the
// slot's next call (which releases it) or the run's end.
template <class M> M &keptReply(ReplySlot slot, const CodecDesc &desc) {
    // The new holder replaces whatever the slot had. The downcast relies on keep returning the
    // very holder passed in, whose type is known here.
    auto &held = static_cast<HeldReply<M> &>(G_PAC.replies.keep(slot, std::make_unique<HeldReply<M>>(desc)));
    return held.msg;
}

} // namespace

// Fills the run's default header from the current library, language and configuration.
// DBA_PrepHeader calls it for every message, so a change of library or language takes effect with
// the next request. The argument has no influence and is handed back unchanged.
int DBA_PrepDefaults(int value) {
    MessageHeader &h = G_PAC.header;
    copy(h.library, sizeof h.library, WWW_Library(), 5);
    std::string lang = WWW_Language(nullptr);
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char may hold.
    for (char &c : lang) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    copy(h.con_lng, sizeof h.con_lng, lang.c_str(), 3);
    copy(h.user_name, sizeof h.user_name, PAR_GetString(PAR_MAINSET, "Common", "User"), 10);
    copy(h.user_password, sizeof h.user_password, PAR_GetString(PAR_MAINSET, "Common", "Password"), 10);
    // The server is looked up under the library name just copied into the header, so that copy has
    // to come first. The entry is cut to 100 characters.
    std::string server = std::string(PAR_GetString(PAR_MAINSET, "Libraries", h.library)).substr(0, 100);
    size_t colon = server.find(':');
    // The entry is split at its first colon: "srvhost:6500" sets Host to "srvhost" and Port to
    // "6500". An entry without a colon, or an empty one, leaves Host and Port as they stand.
    if (colon != std::string::npos) {
        PAR_PutParm(PAR_MAINSET, "Communication", "Host", server.substr(0, colon).c_str());
        PAR_PutParm(PAR_MAINSET, "Communication", "Port", server.substr(colon + 1).c_str());
    }
    return value;
}

// Gives a message its service code and the run's defaults. It does not touch the action, so
// wrappers set that themselves. It overwrites library and message_text, so anything that adjusts
// those two, such as scanFile or charsetText, has to run after it.
MessageHeader *DBA_PrepHeader(MessageHeader *header, const char *code) {
    DBA_PrepDefaults(0);
    const MessageHeader &d = G_PAC.header;
    copy(header->service, sizeof header->service, code, 10);
    // Both sides are MessageHeader fields of the same size, so the whole array is copied together
    // with its terminator.
    std::memcpy(header->library, d.library, sizeof header->library);
    std::memcpy(header->con_lng, d.con_lng, sizeof header->con_lng);
    std::memcpy(header->user_name, d.user_name, sizeof header->user_name);
    std::memcpy(header->user_password, d.user_password, sizeof header->user_password);
    // For patron 123 the text starts with "USERID=123 ". LOG_GetLong reads the same
    // library-prefixed key that DBA_C0106 stores and DBA_PatronId checks.
    std::snprintf(header->message_text, sizeof header->message_text, "USERID=%ld CLIENT_IP=%s",
                  LOG_GetLong(WWW_LibPrefix("USERID")), LOG_GetString("REMOTE_ADDR"));
    return header;
}

// Runs a search and makes its result the current list set. The mode decides three things: whether
// the search narrows the current set ('F' and 'T'), whether the result is stored in the session
// (not for 'C') and whether it enters the history (not for 'S').
int DBA_C1011Find(const char *query, char mode, long *hits) {
    CallMessage<C1011Message> msg(CDC_DescC1011);
    IFC_IniC1011(&msg);
    DBA_PrepHeader(&msg.header, "C1011");
    // Filter and facet searches work on an existing set, so the session's list set is read first
    // and its number sent along. If that fails, nothing has been sent yet.
    if (mode == 'F' || mode == 'T') {
        int rc = PAC_GetSet("FILE_BLST");
        if (rc != 0) return rc;
        copy(msg.header.action, sizeof msg.header.action, mode == 'F' ? "FILTER" : "FACET", 10);
        msg.set_number = G_PAC.listSet.number;
    }
    copy(msg.query_alpha, sizeof msg.query_alpha, "L", 1);
    copy(msg.query, sizeof msg.query, query, 500);
    // The mode character itself travels in adjacent, as a one-character string.
    msg.adjacent[0] = mode;
    msg.adjacent[1] = 0;
    int rc = call(msg, IFC_PutC1011, IFC_GetC1011);
    if (rc != 0) return rc;
    // This is the second kind of failure: the exchange worked but Server refused the request.
    // ERR_Service records it with the query, and the caller gets -1 instead of the call's own
    // result.
    if (msg.header.error_code != 0) {
        ERR_Service("dba_c1011", "DBA_C1011Find", __LINE__, &msg.header, 0, query);
        return -1;
    }
    // Written before the test for an empty result, so the caller learns of 0 hits. After a failure
    // *hits is left as it was.
    if (hits != nullptr) *hits = msg.no_results;
    CNT_Access();
    // An empty result is a success but changes nothing further: the current list set, the stored
    // set and the history stay with the previous search.
    if (msg.no_results == 0) return 0;
    PAC_NoteSet(msg.set_number);
    ResultSet &list = G_PAC.listSet;
    list.number = msg.set_number;
    // Only the count is taken over here; the list of ids itself is not filled.
    list.ids.count = static_cast<uint32_t>(msg.no_results);
    std::memset(list.query, 0, sizeof list.query);
    // The query text in the reply is preferred; the text the user sent stands in when that is
    // empty. Either is cut to 250 characters.
    copy(list.query, sizeof list.query, msg.query_long[0] != 0 ? msg.query_long : query, 250);
    std::memset(list.pool, 0, sizeof list.pool);
    copy(list.pool, sizeof list.pool, msg.header.library, 11);
    rc = 0;
    // 'C' skips the store, 'S' skips the history, and any other mode does both. A failed store
    // also keeps the set out of the history, so that no history entry is made for a set the
    // session could not store.
    if (mode != 'C') rc = PAC_PutSet("FILE_BLST", list.number, msg.no_results, list.query, list.pool);
    if (rc == 0 && mode != 'S') rc = HIST_AddSet();
    return rc;
}

// Asks Server to load a set again and stores it as the session's list. With number 0 it takes the
// current list set and also adds it to the history; with an explicit number the history is left
// alone.
int DBA_C1011Load(long number) {
    CallMessage<C1011Message> msg(CDC_DescC1011);
    IFC_IniC1011(&msg);
    DBA_PrepHeader(&msg.header, "C1011");
    copy(msg.header.action, sizeof msg.header.action, "LOAD-SET", 10);
    // For 0 the number comes from G_PAC.listSet, which is not read from the session here, so the
    // caller must have it filled already.
    msg.set_number = static_cast<int32_t>(number != 0 ? number : G_PAC.listSet.number);
    int rc = call(msg, IFC_PutC1011, IFC_GetC1011);
    if (rc != 0) return rc;
    if (msg.header.error_code != 0) {
        ERR_Service("dba_c1011", "DBA_C1011Load", __LINE__, &msg.header, msg.set_number, nullptr);
        return -1;
    }
    // The number in the reply is used from here on, not the one requested.
    PAC_NoteSet(msg.set_number);
    rc = PAC_PutSet("FILE_BLST", msg.set_number, msg.no_results, msg.query_long, msg.base);
    if (rc == 0 && number == 0) rc = HIST_AddSet();
    return rc;
}

// Turns a configured sort definition into up to three codes and a direction. The section name is
// "Sort" plus the language. "100,245-" gives the codes "100" and "245" and the sequence "D":
// digits collect into the current code, the comma moves to the next one and the minus asks for
// descending order.
int DBA_SortDefinition(const char *key, char codes[3][6], char sequence[2]) {
    std::memset(codes, 0, 3 * 6);
    sequence[0] = sequence[1] = 0;
    std::string section = std::string("Sort") + WWW_Language(nullptr);
    // A null key is looked up as an empty string and refused just below, together with an empty
    // key and a key without a definition.
    const char *definition = PAR_GetString(PAR_MAINSET, section.c_str(), key != nullptr ? key : "");
    if (key == nullptr || key[0] == 0 || definition[0] == 0) {
        ERR_Appl("dba_c1021", "DBA_C1021", __LINE__, -105, key);
        return -105;
    }
    int code = 0;
    size_t digits = 0;
    // A blank or a quote ends the definition, so text behind it in the configuration is ignored.
    for (const char *p = definition; *p != 0 && *p != ' ' && *p != '"'; ++p) {
        if (*p >= '0' && *p <= '9') {
            // A code takes at most five digits, so the sixth byte keeps the zero from the memset
            // and the string stays terminated: "1234567" becomes "12345". Codes after the third
            // are passed over.
            if (code < 3 && digits < 5) codes[code][digits++] = *p;
        } else if (*p == ',') {
            ++code;
            digits = 0;
        } else if (*p == '-') {
            // The direction belongs to the whole sort, not to one code: a minus anywhere in the
            // definition makes it descending.
            sequence[0] = 'D';
        } else if (code < 3) {
            // "01a245" therefore ends as "245", because the letter throws away the "01" collected
            // before it.
            std::memset(codes[code], 0, 6); // any other character starts the code again
            digits = 0;
        }
    }
    return 0;
}

// Sorts a set on Server by a configured key. SORT in the session is read but not written here, so
// it still has to hold the key of the previous sort when this runs.
int DBA_C1021(long set, const char *key) {
    CallMessage<C1021Message> msg(CDC_DescC1021);
    IFC_IniC1021(&msg);
    DBA_PrepHeader(&msg.header, "C1021");
    msg.set_number = static_cast<int32_t>(set);
    int rc = DBA_SortDefinition(key, msg.sort_code, msg.sequence);
    // An unknown key ends here, before SORTDIR is changed and before anything is sent. Past this
    // line key is neither null nor empty, which the strcmp below relies on.
    if (rc != 0) return rc;
    // The same key twice in a row reverses the order; any other sort uses the defined one.
    if (std::strcmp(LOG_GetString("SORT"), key) == 0 && LOG_GetInt("SORTDIR") == 1) {
        // Choosing the same key three times gives the defined order, the reversed one and the
        // defined one again: the first sort leaves SORTDIR at 1, the second finds 1, flips the
        // sequence and leaves 0, and the third finds 0 and takes the other branch.
        msg.sequence[0] = msg.sequence[0] == 'D' ? 0 : 'D';
        LOG_PutInt("SORTDIR", 0);
    } else {
        LOG_PutInt("SORTDIR", 1);
    }
    rc = call(msg, IFC_PutC1021, IFC_GetC1021);
    if (rc != 0) return rc;
    if (msg.header.error_code != 0) {
        ERR_Service("dba_c1021", "DBA_C1021", __LINE__, &msg.header, set, key);
        return -1;
    }
    return 0;
}

int DBA_C9099(const char *action) {
    CallMessage<C9099Message> msg(CDC_DescC9099);
    IFC_IniC9099(&msg);
    DBA_PrepHeader(&msg.header, "C9099");
    // Only the header and this action are filled in; the session concerned is named by the session
    // id that call passes along with the request.
    copy(msg.header.action, sizeof msg.header.action, action, 10);
    int rc = call(msg, IFC_PutC9099, IFC_GetC9099);
    if (rc != 0) return rc;
    if (msg.header.error_code != 0) {
        ERR_Service("dba_c9099", "DBA_C9099", __LINE__, &msg.header, 0, LOG_GetSessionId());
        return -1;
    }
    return 0;
}

// Identifies a patron by key and makes him the session's patron for the current library. The other
// patron requests depend on this, since DBA_PatronId reads the USERID stored here.
int DBA_C0106(const char *key, const char *pin, int verify) {
    CallMessage<C0106Message> msg(CDC_DescC0106);
    IFC_IniC0106(&msg);
    DBA_PrepHeader(&msg.header, "C0106");
    // Without verify the pin is not sent at all, and Server is asked about the key alone.
    if (verify != 0) {
        copy(msg.header.action, sizeof msg.header.action, "VERIFY", 10);
        copy(msg.verification, sizeof msg.verification, pin, 15);
    }
    copy(msg.key, sizeof msg.key, key, 20);
    int rc = call(msg, IFC_PutC0106, IFC_GetC0106);
    if (rc != 0) return rc;
    if (msg.header.error_code != 0) {
        ERR_Service("dba_c0106", "DBA_C0106", __LINE__, &msg.header, 0, key);
        return -1;
    }
    // The patron id is stored under the library's prefix, so a login counts for that library. The
    // basket is migrated only after the id could be stored.
    rc = LOG_PutLong(WWW_LibPrefix("USERID"), msg.id);
    if (rc != 0) return rc;
    return BASKET_Migrate();
}

// Sends a free command line. Its first word becomes the action, and the pool and the language are
// added unless the line names them itself.
int DBA_C9010(const char *line, const DataBuffer **reply) {
    C9010Message &msg = keptReply<C9010Message>(SLOT_C9010, CDC_DescC9010);
    IFC_IniC9010(&msg);
    DBA_PrepHeader(&msg.header, "C9010");
    std::string command = line != nullptr ? line : "";
    // The first word ends at the first blank or control character and after 10 characters at the
    // latest, so "find water" gives the action "FIND". An empty line gives an empty action.
    size_t word = 0;
    while (word < command.size() && word < 10 && static_cast<unsigned char>(command[word]) > ' ') ++word;
    std::string action = command.substr(0, word);
    for (char &c : action) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    copy(msg.header.action, sizeof msg.header.action, action.c_str(), 10);
    command = command.substr(0, 1000);
    while (!command.empty() && command.back() == ' ') command.pop_back();
    // With library "ABC01" and language "ENG", "find water" is sent as "find water POOL=A
    // LANGUAGE=ENG"; the pool is just the first letter of the library. Both searches are
    // case-sensitive and look for the name anywhere in the line.
    if (command.find("POOL=") == std::string::npos) command += std::string(" POOL=") + msg.header.library[0];
    if (command.find("LANGUAGE=") == std::string::npos) command += std::string(" LANGUAGE=") + msg.header.con_lng;
    copy(msg.cmdline, sizeof msg.cmdline, command.c_str(), 1000);
    int rc = call(msg, IFC_PutC9010, IFC_GetC9010);
    if (rc != 0) return rc;
    // Handed out before the error check, so after a -1 from Server the caller can still read the
    // reply's lines. If the exchange itself failed, *reply is left alone.
    if (reply != nullptr) *reply = &msg.reply;
    if (msg.header.error_code != 0) {
        ERR_Service("dba_c9010", "DBA_C9010", __LINE__, &msg.header, 0, command.c_str());
        return -1;
    }
    return 0;
}

// Reads one line of a DBA_C9010 reply as key=value. Start with *index at 0 and call again until
// the result is not 0; each success moves *index on by one. -106 stands for an empty reply, for
// the end of the lines and for a malformed line alike.
int DBA_C9010_NextReply(const DataBuffer *reply, std::string &key, std::string &value, int *index) {
    if (reply == nullptr || reply->data == nullptr || reply->length == 0) return -106;
    const char *p = reply->data;
    size_t left = reply->length;
    // Reads a number of fixed width and steps over it. A character that is not a digit counts as
    // 0, so " 024" is 24. With too few bytes left it returns false and moves nothing.
    auto number = [&](size_t width, long &n) {
        if (left < width) return false;
        n = 0;
        for (size_t i = 0; i < width; ++i) n = n * 10 + (p[i] >= '0' && p[i] <= '9' ? p[i] - '0' : 0);
        p += width;
        left -= width;
        return true;
    };
    // Each call walks from the start of the reply and skips *index lines, so the index is the only
    // state kept between calls.
    for (int line = 0;; ++line) {
        const char *start = p;
        size_t startLeft = left;
        long length = 0, columns = 0;
        // The length counts its own 4 digits. The smallest line is 8 bytes: 4 for the length, 3
        // for the number of columns and 1 that is skipped. The minimum also makes sure the walk
        // moves forward, and the upper check keeps it inside the reply.
        if (!number(4, length) || length < 8 || static_cast<size_t>(length) > startLeft) return -106;
        if (line < *index) {
            // The step is taken from the start of the line, because number has already moved p and
            // left past the length.
            p = start + length;
            left = startLeft - static_cast<size_t>(length);
            continue;
        }
        // The line's text: its first column that is not empty, at most 1024 characters.
        size_t lineLeft = static_cast<size_t>(length) - 4;
        // From here left covers this line only, so a wrong column size cannot lead into the next
        // line.
        left = lineLeft;
        if (!number(3, columns) || left < 1) return -106;
        ++p;
        --left;
        std::string text;
        // Columns are passed over until one has text. A line holding just "A=1" is "0024", "001",
        // one byte, then a column of "0016", nine bytes and the text: 4 + 9 + 3 = 16 and 4 + 3 + 1
        // + 16 = 24.
        for (long c = 0; c < columns && text.empty(); ++c) {
            long size = 0;
            // A column size counts its own 4 digits and the 9 bytes before the text, so 13 is a
            // column without text. A size that does not fit ends the search, and the line then
            // yields an empty key and value but still counts as read.
            if (!number(4, size) || size < 13 || static_cast<size_t>(size - 4) > left) break;
            text.assign(p + 9, std::min<size_t>(static_cast<size_t>(size - 13), 1024));
            p += size - 4;
            left -= static_cast<size_t>(size - 4);
        }
        // The split is at the first equals sign: "A=B=C" gives the key "A" and the value "B=C".
        // Without one the whole text is the key and the value is empty.
        size_t eq = text.find('=');
        key = text.substr(0, eq);
        value = eq == std::string::npos ? "" : text.substr(eq + 1);
        ++*index;
        return 0;
    }
}

namespace {

// The index file of a list: the last three characters of the library from SCAN_FILE.
void scanFile(MessageHeader &h) {
    // Library "ABC01" with SCAN_FILE "TIT" becomes "ABTIT". This changes the message's own copy of
    // the library, so the run's default header keeps the real one.
    const char *file = LOG_GetString("SCAN_FILE");
    size_t n = std::strlen(h.library);
    // The characters are written over the old ones without a terminator, so the name keeps its
    // length. The test for three characters keeps the target from starting in front of the field.
    if (file[0] != 0 && n >= 3) std::memcpy(h.library + n - 3, file, std::min<size_t>(3, std::strlen(file)));
}

// The flag form of the paging: lines sent and whether more follow; on the first page the page
// length MAX_PAGELEN is the lines less one when more follow, else 0.
void pageFlag(long from, long lines, const char *haveMore, long *first, int *more) {
    // With 'Y' and 11 lines on the first page, *more is 1 and MAX_PAGELEN becomes 10. Later pages
    // leave MAX_PAGELEN as the first page set it.
    bool following = haveMore[0] == 'Y';
    // *first changes its meaning here: it came in as the first line wanted and goes out as the
    // number of lines sent. Callers therefore take their start value from it before the call.
    if (first != nullptr) *first = lines;
    if (more != nullptr) *more = following ? 1 : 0;
    if (from <= 1) LOG_PutLong("MAX_PAGELEN", following ? lines - 1 : 0);
}

} // namespace

// The gate of the patron requests: a positive id, or a negative code already recorded under the
// caller's names. Callers pass a negative result straight on and must not record it again.
long DBA_PatronId(const char *module, const char *function) {
    long id = LOG_GetLong(WWW_LibPrefix("USERID"));
    if (id > 0) return id;
    ERR_Appl(module, function, __LINE__, DBA_ERR_NOPATRON, nullptr);
    return DBA_ERR_NOPATRON;
}

int DBA_C0405(long *first, int *more, const DataBuffer **list, long document, long item, long sequence) {
    // Checked before a kept reply is made, so a request without a patron leaves the slot's earlier
    // reply in place.
    long patron = DBA_PatronId("dba_c0405", "DBA_C0405");
    if (patron < 0) return static_cast<int>(patron);
    C0405Message &msg = keptReply<C0405Message>(SLOT_C0405, CDC_DescC0405);
    IFC_IniC0405(&msg);
    DBA_PrepHeader(&msg.header, "C0405");
    long from = first != nullptr ? *first : 1;
    // A document asks for the one line named by document, item and sequence; document 0 asks for a
    // page of the list.
    if (document != 0) {
        copy(msg.header.action, sizeof msg.header.action, "LINE", 10);
        msg.doc_number = static_cast<int32_t>(document);
        msg.item_sequence = static_cast<int32_t>(item);
        msg.sequence = static_cast<int32_t>(sequence);
    } else {
        // The start line is part of the action here: from 21 gives "LIST21".
        std::snprintf(msg.header.action, sizeof msg.header.action, "LIST%ld", from);
    }
    msg.id = static_cast<int32_t>(patron);
    int rc = call(msg, IFC_PutC0405, IFC_GetC0405);
    if (rc != 0) return rc;
    if (msg.header.error_code != 0) {
        ERR_Service("dba_c0405", "DBA_C0405", __LINE__, &msg.header, patron, nullptr);
        return -1;
    }
    pageFlag(from, msg.no_lines, msg.have_more, first, more);
    if (list != nullptr) *list = &msg.hold_data;
    return 0;
}

// Lists the patron's orders, or a single one when order is not 0. Here the start line has a field
// of its own, so the action is just "LIST" or "LINE".
int DBA_C9016(long *first, int *more, const DataBuffer **list, long order, long *record) {
    long patron = DBA_PatronId("dba_c9016", "DBA_C9016");
    if (patron < 0) return static_cast<int>(patron);
    C9016Message &msg = keptReply<C9016Message>(SLOT_C9016, CDC_DescC9016);
    IFC_IniC9016(&msg);
    DBA_PrepHeader(&msg.header, "C9016");
    long from = first != nullptr ? *first : 1;
    copy(msg.header.action, sizeof msg.header.action, order != 0 ? "LINE" : "LIST", 10);
    msg.id = static_cast<int32_t>(patron);
    msg.start_number = static_cast<int32_t>(from);
    msg.ord_idn = static_cast<int32_t>(order);
    int rc = call(msg, IFC_PutC9016, IFC_GetC9016);
    if (rc != 0) return rc;
    if (msg.header.error_code != 0) {
        ERR_Service("dba_c9016", "DBA_C9016", __LINE__, &msg.header, patron, nullptr);
        return -1;
    }
    pageFlag(from, msg.no_lines, msg.have_more, first, more);
    if (list != nullptr) *list = &msg.order_data;
    // Only this request returns the record number belonging to the order, for a caller that wants
    // to go on to the title.
    if (record != nullptr) *record = msg.bib_idn;
    return 0;
}

int DBA_C9013(const C9013Message **out) {
    long patron = DBA_PatronId("dba_c9013", "DBA_C9013");
    if (patron < 0) return static_cast<int>(patron);
    C9013Message &msg = keptReply<C9013Message>(SLOT_C9013, CDC_DescC9013);
    IFC_IniC9013(&msg);
    DBA_PrepHeader(&msg.header, "C9013");
    msg.id = static_cast<int32_t>(patron);
    // The mere presence of SENDNOTE in the form turns the request into one that sends a note. A
    // missing NOTE goes out as an empty text, since copy accepts null.
    if (WWW_GetValByName("SENDNOTE") != nullptr) {
        copy(msg.header.action, sizeof msg.header.action, "SENDNOTE", 10);
        const char *note = WWW_GetValByName("NOTE");
        copy(msg.note, sizeof msg.note, note, 80);
    }
    int rc = call(msg, IFC_PutC9013, IFC_GetC9013);
    if (rc != 0) return rc;
    if (msg.header.error_code != 0) {
        ERR_Service("dba_c9013", "DBA_C9013", __LINE__, &msg.header, patron, nullptr);
        return -1;
    }
    // Name and address are remembered for later pages only when the reply has them, so an empty
    // field does not wipe what the session knows.
    if (msg.patron_name[0] != 0) LOG_PutString(WWW_LibPrefix("USERNAME"), msg.patron_name);
    if (msg.email_address[0] != 0) LOG_PutString(WWW_LibPrefix("USERMAIL"), msg.email_address);
    // The caller gets the whole message, not a copy; it stays valid until the next DBA_C9013.
    if (out != nullptr) *out = &msg;
    return 0;
}

int DBA_C0121(const char *pin) {
    long patron = DBA_PatronId("dba_c0121", "DBA_C0121");
    if (patron < 0) return static_cast<int>(patron);
    // Nothing from this reply is handed out, so the message is local and its areas go when the
    // function returns.
    CallMessage<C0121Message> msg(CDC_DescC0121);
    IFC_IniC0121(&msg);
    DBA_PrepHeader(&msg.header, "C0121");
    copy(msg.header.action, sizeof msg.header.action, "CHGPASS", 10);
    msg.f001 = static_cast<int32_t>(patron);
    copy(msg.f108, sizeof msg.f108, pin, 20);
    int rc = call(msg, IFC_PutC0121, IFC_GetC0121);
    if (rc != 0) return rc;
    if (msg.header.error_code != 0) {
        ERR_Service("dba_c0121", "DBA_C0121", __LINE__, &msg.header, patron, nullptr);
        return -1;
    }
    return 0;
}

namespace {

// The form pair into target when present, cut to the field's width.
bool pairInto(const char *name, char *target, size_t size) {
    // An absent pair leaves the target as it is, while a pair that is present but empty clears it.
    const char *v = WWW_GetValByName(name);
    if (v == nullptr) return false;
    copy(target, size, v, size - 1);
    return true;
}

// Fills a profile from the form. Name and search are required; without one of them the error is
// recorded under the missing field's name and the result is negative, so DBA_C9008 stops before
// calling Server.
int profileForm(C9008Message &m) {
    const char *name = WWW_GetValByName("SDI_NAME");
    if (name == nullptr || name[0] == 0) {
        ERR_Appl("dba_c9008", "DBA_C9008Form", __LINE__, DBA_ERR_PROFILE, "SDI_NAME");
        return DBA_ERR_PROFILE;
    }
    copy(m.name, sizeof m.name, name, sizeof m.name - 1);
    pairInto("SDI_TITLE", m.title_message, sizeof m.title_message);
    const char *search = WWW_GetValByName("SDI_SEARCH");
    if (search == nullptr || search[0] == 0) {
        ERR_Appl("dba_c9008", "DBA_C9008Form", __LINE__, DBA_ERR_PROFILE, "SDI_SEARCH");
        return DBA_ERR_PROFILE;
    }
    copy(m.search_request, sizeof m.search_request, search, sizeof m.search_request - 1);
    pairInto("SDI_FILTER", m.filter_request, sizeof m.filter_request);
    pairInto("SDI_PRINT", m.print_format, sizeof m.print_format);
    pairInto("SDI_SORT", m.sort_format, sizeof m.sort_format);
    pairInto("SDI_EMAIL", m.email, sizeof m.email);
    pairInto("SDI_SUBLIB", m.sublibrary, sizeof m.sublibrary);
    pairInto("SDI_ITYPE", m.interval_type, sizeof m.interval_type);
    pairInto("SDI_MODE", m.flag_mode, sizeof m.flag_mode);
    const char *count = WWW_GetValByName("SDI_ICOUNT");
    // Interval type 'O' takes no count and gets 0, whatever the form says. Otherwise a missing
    // count means 1 and "3" means 3. SDI_ITYPE has to be in the record already when this is
    // decided.
    if (m.interval_type[0] == 'O') m.interval_count = 0;
    else m.interval_count = count != nullptr && count[0] != 0 ? static_cast<int32_t>(std::strtol(count, nullptr, 10)) : 1;
    const char *active = WWW_GetValByName("SDI_ACTIVE");
    // A profile is sent as "NA" unless the form gives a value for SDI_ACTIVE.
    copy(m.active, sizeof m.active, active != nullptr && active[0] != 0 ? active : "NA", 2);
    return 0;
}

void profileShow(const C9008Message &m) {
    WWW_AddContent(1000, m.name);
    WWW_AddContent(1001, m.title_message);
    WWW_AddContent(1002, m.search_request);
    WWW_AddContent(1003, m.filter_request);
    WWW_AddContent(1004, m.print_format);
    WWW_AddContent(1005, m.sort_format);
    WWW_AddContent(1006, m.email);
    WWW_AddContent(1007, m.flag_mode);
    WWW_AddContent(1008, m.interval_type);
    WWW_AddContent(1013, m.active);
    WWW_AddContent(1014, m.sublibrary);
    // A count of 0, as profileForm sets for interval type 'O', adds no content under 1009, so the
    // page does not show a zero.
    if (m.interval_count != 0) WWW_AddContent(1009, std::to_string(m.interval_count).c_str());
    WWW_AddContent(1010, DAT_Format(m.open_date, ""));
    WWW_AddContent(1011, DAT_Format(m.update_date, ""));
    WWW_AddContent(1012, DAT_Format(m.date_last_processed, ""));
}

} // namespace

// Carries out one action on one profile of the patron. NEW and MODIFY take their fields from the
// form, GET puts the reply into the page's content, and other actions send just the numbers.
int DBA_C9008(const char *action, long *number) {
    long patron = DBA_PatronId("dba_c9008", "DBA_C9008");
    if (patron < 0) return static_cast<int>(patron);
    CallMessage<C9008Message> msg(CDC_DescC9008);
    IFC_IniC9008(&msg);
    DBA_PrepHeader(&msg.header, "C9008");
    copy(msg.header.action, sizeof msg.header.action, action, 10);
    bool isNew = std::strcmp(action, "NEW") == 0;
    // number is an input for existing profiles. For NEW it is ignored on the way in and receives
    // the new profile's number after success.
    if (!isNew && number != nullptr) msg.sdi_idn = static_cast<int32_t>(*number);
    msg.ben_idn = static_cast<int32_t>(patron);
    if (isNew || std::strcmp(action, "MODIFY") == 0) {
        int rc = profileForm(msg);
        if (rc != 0) return rc;
    }
    int rc = call(msg, IFC_PutC9008, IFC_GetC9008);
    // This wrapper hands out no list, so the area is dropped on success and failure alike. The
    // patron's list of profiles comes from DBA_C9008_GetList.
    MEM_DataFree(&msg.listdsp);
    if (rc != 0) return rc;
    if (msg.header.error_code != 0) {
        ERR_Service("dba_c9008", "DBA_C9008", __LINE__, &msg.header, patron, nullptr);
        return -1;
    }
    if (isNew && number != nullptr) *number = msg.sdi_idn;
    if (std::strcmp(action, "GET") == 0) profileShow(msg);
    return 0;
}

// Sends one of the WEB actions for the patron's items and returns two sets of lines, the data and
// the errors, both pointing into the same kept reply.
int DBA_C0445(const char *suffix, long *count, const DataBuffer **lines, const DataBuffer **errors, long document,
              long item) {
    long patron = DBA_PatronId("dba_c0445", "DBA_C0445");
    if (patron < 0) return static_cast<int>(patron);
    C0445Message &msg = keptReply<C0445Message>(SLOT_C0445, CDC_DescC0445);
    IFC_IniC0445(&msg);
    DBA_PrepHeader(&msg.header, "C0445");
    // At most 7 characters of the suffix are used, which with "WEB" makes an action of 10. A null
    // suffix sends plain "WEB".
    std::snprintf(msg.header.action, sizeof msg.header.action, "WEB%.7s", suffix != nullptr ? suffix : "");
    msg.id = static_cast<int32_t>(patron);
    msg.doc_number = static_cast<int32_t>(document);
    msg.item_sequence = static_cast<int32_t>(item);
    int rc = call(msg, IFC_PutC0445, IFC_GetC0445);
    if (rc != 0) return rc;
    // A warning counts as success, because its explanation is in error_lines and the caller needs
    // those to show it.
    if (msg.header.error_code != 0 && msg.header.error_code != DBA_WARNING) {
        ERR_Service("dba_c0445", "DBA_C0445", __LINE__, &msg.header, patron, nullptr);
        return -1;
    }
    if (count != nullptr) *count = msg.no_lines;
    if (lines != nullptr) *lines = &msg.data_lines;
    if (errors != nullptr) *errors = &msg.error_lines;
    return 0;
}

namespace {

// The selection request: written without positions, read with them into positions (when
// given). 0 or the call's result.
int selectionCall(C9002Message &selMsg, IdList *positions) {
    // Does the same steps as call, which cannot be used because IFC_PutC9002 takes no record count
    // and the positions have to be switched on between writing and reading.
    char *cursor = srvdata;
    int32_t length = 0;
    selMsg.positions = nullptr;
    IFC_PutC9002(length, cursor, &selMsg);
    int rc = COM_CallServer(srvdata, &length, LOG_GetSessionId());
    if (rc != 0) return rc;
    selMsg.positions = positions;
    cursor = srvdata;
    IFC_GetC9002(length, cursor, &selMsg, 1);
    // The list belongs to the caller, so the message must not keep a pointer to it beyond the
    // reading.
    selMsg.positions = nullptr;
    return 0;
}

// Looks at the run's copy of the selection, which has to be read with PAC_GetSet("FILE_SELC")
// beforehand.
bool hasSelection() { return G_PAC.selectionSet.number != 0 && G_PAC.selectionSet.ids.count != 0; }

} // namespace

// Changes or reads the user's selection set. The session's list is read where the action needs a
// source, then the selection; Server does the work on the sets, and the result is stored with the
// order of the ticks as far as that is known. Positions are returned for INFO and LIST.
int DBA_C9002(long tick, const char *action, IdList *positions) {
    std::string a = action != nullptr ? action : "";
    const bool add = a == "ADDITEM" || a == "ALL", remove = a == "REMITEM", clear = a == "CLEAR",
               info = a == "INFO", list = a == "LIST";
    // An unknown or null action is ignored: the result is 0 and nothing is read or sent.
    if (!add && !remove && !clear && !info && !list) return 0;
    int rc = 0;
    if ((add || remove || info) && (rc = PAC_GetSet("FILE_BLST")) != 0) return rc;
    if ((rc = PAC_GetSet("FILE_SELC")) != 0) return rc;
    const ResultSet &sel = G_PAC.selectionSet;
    // With no selection there is nothing to remove, clear or report. The result is 0 and
    // *positions stays as the caller passed it.
    if ((remove || info || clear || list) && !hasSelection()) return 0;
    // The ticks in the order the user made them (Server keeps them in list order), while the
    // session knows that order: from an empty selection on, one tick at a time.
    bool ordered = sel.number == 0 || sel.ids.count == 0 || (sel.ids.capacity != 0 && sel.ids.ids != nullptr);
    // A copy is worked on, so the selection's own list is not touched while the outcome is still
    // open.
    std::vector<int32_t> order;
    if (ordered && sel.ids.ids != nullptr)
        order.assign(sel.ids.ids, sel.ids.ids + sel.ids.count);
    CallMessage<C9002Message> selMsg(CDC_DescC9002);
    IFC_IniC9002(&selMsg);
    DBA_PrepHeader(&selMsg.header, "C9002");
    copy(selMsg.header.action, sizeof selMsg.header.action, a.c_str(), 10);
    selMsg.src_setnumber = clear || list ? 0 : G_PAC.listSet.number;
    selMsg.dst_setnumber = sel.number;
    // Record number 0 together with the action ALL stands for the whole source set instead of one
    // tick.
    selMsg.recnumber = add || remove ? static_cast<int32_t>(a == "ALL" ? 0 : tick) : 0;
    IdList found{};
    rc = selectionCall(selMsg, info || list ? &found : nullptr);
    if (rc == 0 && selMsg.header.error_code != 0) {
        ERR_Service("dba_c9002", "DBA_C9002", __LINE__, &selMsg.header, sel.number, nullptr);
        rc = -1;
    }
    // Server may answer with a new number, for example when the first tick creates the selection,
    // so the number is taken from the reply.
    if (rc == 0 && selMsg.dst_setnumber != 0) PAC_NoteSet(selMsg.dst_setnumber);
    if (rc == 0 && (add || remove || clear || info)) {
        // The lambda holds order by reference, so it sees the ticks added and removed further
        // down.
        auto known = [&](int32_t p) { return std::find(order.begin(), order.end(), p) != order.end(); };
        const int32_t tick32 = static_cast<int32_t>(tick);
        // Ticking an entry twice keeps its first place and adds no duplicate. The merge for INFO
        // below depends on order being free of duplicates.
        if (a == "ADDITEM" && !known(tick32)) order.push_back(tick32);
        if (remove) order.erase(std::remove(order.begin(), order.end(), tick32), order.end());
        // ALL brings in entries the user did not tick one by one, so there is no order left to
        // remember.
        if (a == "ALL") ordered = false;
        if (info) {
            // Server's positions, those of a known order first in that order.
            std::vector<int32_t> mine, rest;
            // With the known order 7, 3, 9 and Server's 3, 5, 7, mine becomes 7, 3: the 9 is gone
            // because Server no longer has it. The 5 goes into rest, and together they make 7, 3,
            // 5.
            for (int32_t p : order)
                if (std::find(found.ids, found.ids + found.count, p) != found.ids + found.count) mine.push_back(p);
            for (uint32_t i = 0; i < found.count; ++i)
                if (!known(found.ids[i])) rest.push_back(found.ids[i]);
            mine.insert(mine.end(), rest.begin(), rest.end());
            // mine has as many entries as found, because every position of found is either in
            // order or in rest and neither holds one twice. That is what makes writing back by
            // index fit.
            for (uint32_t i = 0; i < found.count; ++i) found.ids[i] = mine[i];
            order = mine;
            ordered = true;
        }
        IdList kept{};
        // The order is stored only when its length agrees with Server's count. Three remembered
        // ticks and a count of 4 show that the session has missed something, so no list is stored;
        // a later INFO can supply one again.
        const bool keep = !info && ordered && !clear && !order.empty() &&
                          order.size() == static_cast<size_t>(selMsg.dst_results);
        if (keep) {
            if (LST_Alloc(&kept, static_cast<int32_t>(order.size())) != 0) return -1;
            for (int32_t p : order) LST_Put(&kept, p);
        }
        // A cleared selection is stored under a fixed name; otherwise it takes the query of the
        // list it was ticked in.
        std::string query = clear ? "SELECTION" : G_PAC.listSet.query;
        // INFO stores the positions just merged, a known order stores the ticks, and in any other
        // case the set is stored with its number and count but no list.
        rc = PAC_Store("FILE_SELC", selMsg.dst_setnumber, selMsg.dst_results, query.c_str(), selMsg.header.library,
                       info ? &found : keep ? &kept : nullptr);
        LST_Free(&kept);
    }
    // The caller's list is released before it is filled, so it must be an initialised one. After
    // INFO the positions are in the merged order; after LIST they are in Server's.
    if (rc == 0 && positions != nullptr && (info || list)) {
        LST_Free(positions);
        for (uint32_t i = 0; i < found.count; ++i) LST_Put(positions, found.ids[i]);
    }
    LST_Free(&found);
    return rc;
}

namespace {

// A hold request of the logged-in patron for the document (and item) in a fresh reply of the
// run: the record cleared, the key fields, the exact flag when an item is named, the title
// field empty. The patron id, or -156 recorded (and *out left alone).
long holdRequest(C0419Message **out, const char *function, const char *action, long document, long item) {
    long patron = DBA_PatronId("dba_c0419", function);
    if (patron < 0) return patron;
    C0419Message &holdMsg = keptReply<C0419Message>(SLOT_C0419, CDC_DescC0419);
    *out = &holdMsg;
    IFC_IniC0419(&holdMsg);
    DBA_PrepHeader(&holdMsg.header, "C0419");
    copy(holdMsg.header.action, sizeof holdMsg.header.action, action, 10);
    holdMsg.id = static_cast<int32_t>(patron);
    holdMsg.doc_number = static_cast<int32_t>(document);
    holdMsg.item_sequence = static_cast<int32_t>(item);
    // The hold's details live in a record reached through HOLD_GetRec, not in the message.
    // DBA_C0419_Set adds the form's values to it after this function, and DBA_C0419_Check reads
    // f203 from it after the call.
    HoldRecord *h = HOLD_GetRec();
    copy(h->f220, sizeof h->f220, item != 0 ? "Y" : "", 1);
    h->f203[0] = 0;
    return patron;
}

// Calls the hold request; error code 20 (warnings in the error lines) is a success. The
// reply's name, when given, becomes the patron's USERNAME.
int holdCall(C0419Message &holdMsg, const char *function, long patron, long *count, const DataBuffer **list) {
    int rc = call(holdMsg, IFC_PutC0419, IFC_GetC0419);
    if (rc != 0) return rc;
    if (holdMsg.header.error_code != 0 && holdMsg.header.error_code != DBA_WARNING) {
        ERR_Service("dba_c0419", function, __LINE__, &holdMsg.header, patron, nullptr);
        return -1;
    }
    if (holdMsg.name[0] != 0) LOG_PutString(WWW_LibPrefix("USERNAME"), holdMsg.name);
    // The count is that of the error lines, so after a warning it tells the caller how many lines
    // of list there are to show.
    if (count != nullptr) *count = holdMsg.no_error_lines;
    if (list != nullptr) *list = &holdMsg.error_data;
    return 0;
}

// A value of the hold form into its field: only when given and not empty, cut to the width.
void holdField(char *field, size_t size, const char *value) {
    // Leaving the field alone for an empty value keeps what the prepared record already has there.
    if (value != nullptr && value[0] != 0) copy(field, size, value, size - 1);
}

} // namespace

int DBA_C0419_Check(long *count, const DataBuffer **list, long document, long item) {
    C0419Message *msg = nullptr;
    long patron = holdRequest(&msg, "DBA_C0419_Check", "GETWWW", document, item);
    if (patron < 0) return static_cast<int>(patron);
    int rc = holdCall(*msg, "DBA_C0419_Check", patron, count, list);
    // holdRequest emptied f203 before the call, so what is kept in HOLDSTAT does not stem from an
    // earlier check.
    if (rc == 0) LOG_PutString("HOLDSTAT", HOLD_GetRec()->f203);
    return rc;
}

int DBA_C0419_Set(long *count, const DataBuffer **list, long document, long item, const HoldForm &form) {
    C0419Message *msg = nullptr;
    long patron = holdRequest(&msg, "DBA_C0419_Set", "PUTWWW", document, item);
    if (patron < 0) return static_cast<int>(patron);
    // The form goes in after holdRequest, because that clears the record; set earlier, the values
    // would be lost.
    HoldRecord *h = HOLD_GetRec();
    holdField(h->f103, sizeof h->f103, form.requestDate);
    holdField(h->f104, sizeof h->f104, form.endDate);
    holdField(h->f216, sizeof h->f216, form.volume);
    holdField(h->f209, sizeof h->f209, form.rush);
    holdField(h->f200, sizeof h->f200, form.note);
    holdField(h->f206, sizeof h->f206, form.pickup);
    return holdCall(*msg, "DBA_C0419_Set", patron, count, list);
}

int DBA_C0421(long document, long item, long sequence) {
    // The id is needed here as proof of a login and does not go into a field of this message.
    // Server gets the patron through the USERID text that DBA_PrepHeader writes.
    long patron = DBA_PatronId("dba_c0421", "DBA_C0421");
    if (patron < 0) return static_cast<int>(patron);
    CallMessage<C0421Message> msg(CDC_DescC0421);
    IFC_IniC0421(&msg);
    DBA_PrepHeader(&msg.header, "C0421");
    copy(msg.header.action, sizeof msg.header.action, "WEBDELETE", 10);
    msg.doc_number = static_cast<int32_t>(document);
    msg.item_sequence = static_cast<int32_t>(item);
    msg.sequence = static_cast<int32_t>(sequence);
    int rc = call(msg, IFC_PutC0421, IFC_GetC0421);
    if (rc != 0) return rc;
    if (msg.header.error_code != 0) {
        ERR_Service("dba_c0421", "DBA_C0421", __LINE__, &msg.header, document, nullptr);
        return -1;
    }
    return 0;
}

int DBA_C0705(long *first, int *more, const DataBuffer **list) {
    long patron = DBA_PatronId("dba_c0705", "DBA_C0705");
    if (patron < 0) return static_cast<int>(patron);
    C0705Message &msg = keptReply<C0705Message>(SLOT_C0705, CDC_DescC0705);
    IFC_IniC0705(&msg);
    DBA_PrepHeader(&msg.header, "C0705");
    // The start line is kept aside, since *first is overwritten with the number of lines sent.
    long from = first != nullptr ? *first : 1;
    copy(msg.cash_status, sizeof msg.cash_status, "O", 1);
    msg.id = static_cast<int32_t>(patron);
    msg.start = static_cast<int32_t>(from);
    int rc = call(msg, IFC_PutC0705, IFC_GetC0705);
    if (rc != 0) return rc;
    if (msg.header.error_code != 0) {
        ERR_Service("dba_c0705", "DBA_C0705", __LINE__, &msg.header, patron, nullptr);
        return -1;
    }
    // The count form of the paging.
    if (more != nullptr) *more = msg.total_no_lines >= from + msg.no_lines ? 1 : 0;
    // With 45 lines in all and pages of 20, the first page has more (45 >= 1 + 20) and MAX_PAGELEN
    // becomes 20. The page from 41 has 5 lines, and 45 >= 46 is false, so it is the last. A list
    // that fits on one page stores 0.
    if (from <= 1) LOG_PutLong("MAX_PAGELEN", msg.total_no_lines > msg.no_lines ? msg.no_lines : 0);
    if (first != nullptr) *first = msg.no_lines;
    if (list != nullptr) *list = &msg.cshdata;
    return 0;
}

// Lists the items of a document, narrowed by sublibrary and by the volume and year filters that
// the session holds. The results are pointers into the kept reply, valid until the next list or
// detail.
int DBA_C9006List(long document, long first, const char *sublibrary, ItemList *out) {
    C9006Message &items = keptReply<C9006Message>(SLOT_C9006, CDC_DescC9006);
    IFC_IniC9006(&items);
    DBA_PrepHeader(&items.header, "C9006");
    // Only the first letter of the option counts. When it is empty, order is the terminating zero
    // and the action stays unset.
    char order = PAR_GetString(PAR_MAINSET, "Options", "ITEMSORT")[0];
    if (order == 'D') copy(items.header.action, sizeof items.header.action, "LISTDESC", 10);
    items.doc_number = static_cast<int32_t>(document);
    items.start = static_cast<int32_t>(first);
    if (sublibrary != nullptr) copy(items.sublibrary, sizeof items.sublibrary, sublibrary, 5);
    copy(items.filter1, sizeof items.filter1, LOG_GetString("FILTER_VOLUME"), 20);
    copy(items.filter2, sizeof items.filter2, LOG_GetString("FILTER_YEAR"), 20);
    int rc = call(items, IFC_PutC9006, IFC_GetC9006);
    if (rc != 0) return rc;
    if (items.header.error_code != 0) {
        ERR_Service("dba_c9006", "DBA_C9006List", __LINE__, &items.header, document, nullptr);
        return -1;
    }
    // The count form of the paging: more when the total reaches beyond this page.
    bool more = items.total_no_lines >= first + items.no_lines;
    if (first <= 1) LOG_PutLong("MAX_PAGELEN", items.total_no_lines > items.no_lines ? items.no_lines : 0);
    // Filled only on success, so after an error the caller's ItemList is as it was before.
    if (out != nullptr) {
        out->more = more ? 1 : 0;
        out->isbd = &items.isbd;
        out->volumes = &items.filter1_values;
        out->years = &items.filter2_values;
        out->lines = &items.dsp;
        out->serial = items.is_serial;
        out->volumeCount = items.filter1_count;
        out->yearCount = items.filter2_count;
        out->sent = items.no_lines;
    }
    return 0;
}

int DBA_C9006Detail(long document, long item, const DataBuffer **isbd, const DataBuffer **lines, int *serial) {
    // This takes the slot of DBA_C9006List, so the pointers in an ItemList filled earlier end
    // here.
    C9006Message &items = keptReply<C9006Message>(SLOT_C9006, CDC_DescC9006);
    IFC_IniC9006(&items);
    DBA_PrepHeader(&items.header, "C9006");
    copy(items.header.action, sizeof items.header.action, "DETAIL", 10);
    items.doc_number = static_cast<int32_t>(document);
    items.item_sequence = static_cast<int32_t>(item);
    int rc = call(items, IFC_PutC9006, IFC_GetC9006);
    if (rc != 0) return rc;
    if (items.header.error_code != 0) {
        ERR_Service("dba_c9006", "DBA_C9006Detail", __LINE__, &items.header, document, nullptr);
        return -1;
    }
    // The title's lines and the item's detail lines (Server writes the detail where the list
    // has its item lines); the filter texts are not part of a detail.
    MEM_DataFree(&items.filter1_values);
    MEM_DataFree(&items.filter2_values);
    if (isbd != nullptr) *isbd = &items.isbd;
    if (lines != nullptr) *lines = &items.dsp;
    if (serial != nullptr) *serial = items.is_serial;
    return 0;
}

// Shows a page of an index. A term starts a new scan and its set number is remembered as SCAN_SET;
// without a term the request continues in that remembered set from line start.
int DBA_C9012(const char *code, const char *term, long start, int *more, const DataBuffer **list) {
    C9012Message &msg = keptReply<C9012Message>(SLOT_C9012, CDC_DescC9012);
    IFC_IniC9012(&msg);
    DBA_PrepHeader(&msg.header, "C9012");
    scanFile(msg.header);
    copy(msg.format, sizeof msg.format, "WEBSYSIX", 10);
    msg.no_entries = 10;
    bool find = term != nullptr && term[0] != 0;
    if (find) {
        copy(msg.header.action, sizeof msg.header.action, "FIND", 10);
        // The code is cut to three characters, so "TIT" and "water" give "TIT=water". A null code
        // gives "=water".
        std::string query = std::string(code != nullptr ? code : "").substr(0, 3) + "=" + term;
        copy(msg.query, sizeof msg.query, query.c_str(), 250);
        LOG_PutString("SCAN_CODE", code);
        // A new scan begins at the first line whatever the caller passed, and the paging below
        // calculates with this value.
        start = 1;
    } else {
        msg.set_number = static_cast<int32_t>(LOG_GetLong("SCAN_SET"));
    }
    msg.start = static_cast<int32_t>(start);
    int rc = call(msg, IFC_PutC9012, IFC_GetC9012);
    if (rc != 0) return rc;
    if (msg.header.error_code != 0) {
        ERR_Service("dba_c9012", "DBA_C9012", __LINE__, &msg.header, 0, msg.query);
        return -1;
    }
    // An empty result is not remembered, so SCAN_SET keeps pointing to the last scan that found
    // something.
    if (msg.no_results != 0) {
        LOG_PutLong("SCAN_SET", msg.set_number);
        PAC_NoteSet(msg.set_number);
    }
    // The count form of the paging: more when the total reaches beyond this page.
    bool following = msg.no_results >= start + msg.no_entries;
    // With 25 results and pages of 10, the page from 21 has 5 entries and 25 >= 26 is false, so
    // nothing follows. The entry count used here is read from msg after the call.
    if (start <= 1) LOG_PutLong("MAX_PAGELEN", msg.no_results > msg.no_entries ? msg.no_entries : 0);
    if (more != nullptr) *more = following ? 1 : 0;
    if (list != nullptr) *list = &msg.reply;
    return 0;
}

// Writes the basket to the patron's shelf on Server when put is not 0, otherwise replaces the
// entries with the shelf's content. When the eShelf permission starts with n or N, or entries is
// null, it succeeds without a call.
int DBA_C9018(std::vector<BasketItem> *entries, int put) {
    char eShelf = PAR_GetString(PAR_MAINSET, "Permissions", "eShelf")[0];
    if (eShelf == 'n' || eShelf == 'N' || entries == nullptr) return 0;
    CallMessage<C9018Message> msg(CDC_DescC9018);
    IFC_IniC9018(&msg);
    DBA_PrepHeader(&msg.header, "C9018");
    if (put != 0) {
        copy(msg.header.action, sizeof msg.header.action, "PUT", 10);
        // At most 200 entries are sent; those beyond stay in the caller's basket but do not reach
        // Server.
        size_t n = std::min<size_t>(entries->size(), 200);
        for (size_t i = 0; i < n; ++i) {
            copy(msg.eshelf[i].base, sizeof msg.eshelf[i].base, (*entries)[i].base, 5);
            msg.eshelf[i].idnr = (*entries)[i].number;
        }
        msg.no_eshelf = static_cast<int32_t>(n);
    }
    // The exchange is written out because IFC_PutC9018 takes no record count and so does not fit
    // call.
    char *cursor = srvdata;
    int32_t length = 0;
    IFC_PutC9018(length, cursor, &msg);
    int rc = COM_CallServer(srvdata, &length, LOG_GetSessionId());
    if (rc != 0) return rc;
    cursor = srvdata;
    IFC_GetC9018(length, cursor, &msg, 1);
    if (msg.header.error_code != 0) {
        ERR_Service("dba_c9018", "DBA_C9018", __LINE__, &msg.header, 0, nullptr);
        return -1;
    }
    if (put != 0) return 0;
    // Cleared only once a good reply is there, so a failed read leaves the basket as it was.
    entries->clear();
    // The second limit keeps the index within 200 entries whatever count the reply gives.
    for (int32_t i = 0; i < msg.no_eshelf && i < 200; ++i) {
        BasketItem *item = BASKET_NewEntry();
        if (item == nullptr) return -102; // no memory
        item->number = msg.eshelf[i].idnr;
        copy(item->base, sizeof item->base, msg.eshelf[i].base, 5);
        // The vector gets its own copy, so the temporary entry can be released at once.
        entries->push_back(*item);
        MEM_Free(item);
    }
    return 0;
}

// Returns a zeroed entry, or null without memory. It comes from MEM_Alloc and the caller has to
// release it with MEM_Free.
BasketItem *BASKET_NewEntry() {
    BasketItem *item = static_cast<BasketItem *>(MEM_Alloc(sizeof(BasketItem)));
    // Clearing by bytes is right only while BasketItem is plain data; a member with a constructor
    // would rule it out.
    if (item != nullptr) std::memset(item, 0, sizeof(BasketItem));
    return item;
}

namespace {

// The entries from index from on, at most max (and 200), into the record.
void basketEntries(C9004Message &basketMsg, const std::vector<BasketItem> &entries, size_t from, long max) {
    long n = 0;
    // from is an index counted from 0: from 20 with max 10 takes the entries 20 to 29. A start
    // behind the end or a max of 0 sends a count of 0.
    for (size_t i = from; i < entries.size() && n < max && n < 200; ++i, ++n) {
        copy(basketMsg.basket_itm[n].library, sizeof basketMsg.basket_itm[n].library, entries[i].base, 5);
        basketMsg.basket_itm[n].idn = entries[i].number;
    }
    basketMsg.count = static_cast<int32_t>(n);
}

void charsetText(MessageHeader &h) {
    const char *charset = WWW_GetValByName("CHARSET");
    // This replaces the USERID text that DBA_PrepHeader wrote, so it has to be called after it.
    // Without CHARSET in the form that text stays.
    if (charset != nullptr) std::snprintf(h.message_text, sizeof h.message_text, "CHARSET=%s", charset);
}

} // namespace

int DBA_C9004List(const std::vector<BasketItem> &entries, long first, long *count, const DataBuffer **display) {
    C9004Message &basketMsg = keptReply<C9004Message>(SLOT_C9004, CDC_DescC9004);
    IFC_IniC9004(&basketMsg);
    DBA_PrepHeader(&basketMsg.header, "C9004");
    // first counts from 1, so 21 becomes index 20, and 0 and 1 both start at the beginning. *count
    // is the page size going in and the reply's count coming out.
    basketEntries(basketMsg, entries, first > 1 ? static_cast<size_t>(first - 1) : 0, count != nullptr ? *count : 200);
    int rc = call(basketMsg, IFC_PutC9004, IFC_GetC9004);
    if (rc != 0) return rc;
    if (basketMsg.header.error_code != 0) {
        ERR_Service("dba_c9004", "DBA_C9004List", __LINE__, &basketMsg.header, 0, nullptr);
        return -1;
    }
    if (count != nullptr) *count = basketMsg.count;
    if (display != nullptr) *display = &basketMsg.listdsp;
    return 0;
}

int DBA_C9004File(const std::vector<BasketItem> &entries, const char *format, const char *kind, const char *head,
                  std::string *file) {
    CallMessage<C9004Message> basketMsg(CDC_DescC9004);
    IFC_IniC9004(&basketMsg);
    DBA_PrepHeader(&basketMsg.header, "C9004");
    // "FILE" is followed by at most 5 characters of kind; a null kind sends plain "FILE".
    std::snprintf(basketMsg.header.action, sizeof basketMsg.header.action, "FILE%.5s", kind != nullptr ? kind : "");
    charsetText(basketMsg.header);
    copy(basketMsg.prtformat, sizeof basketMsg.prtformat, format, 3);
    copy(basketMsg.head_text, sizeof basketMsg.head_text, head, 200);
    basketEntries(basketMsg, entries, 0, 200);
    int rc = call(basketMsg, IFC_PutC9004, IFC_GetC9004);
    // The caller wants the print file, not the display, so this area is dropped whatever the
    // outcome.
    MEM_DataFree(&basketMsg.listdsp);
    if (rc != 0) return rc;
    if (basketMsg.header.error_code != 0) {
        ERR_Service("dba_c9004", "DBA_C9004File", __LINE__, &basketMsg.header, 0, nullptr);
        return -1;
    }
    // Copied into the caller's string, because the message ends with this function.
    if (file != nullptr) *file = basketMsg.prtfile;
    return 0;
}

int DBA_C1011Spelling(const char *query, std::string *suggestion) {
    CallMessage<C1011Message> msg(CDC_DescC1011);
    IFC_IniC1011(&msg);
    DBA_PrepHeader(&msg.header, "C1011");
    copy(msg.header.action, sizeof msg.header.action, "SPELLING", 10);
    copy(msg.query, sizeof msg.query, query, 500);
    // Cleared before the call, so the caller finds an empty string in every case without a
    // suggestion, including a failed call.
    if (suggestion != nullptr) suggestion->clear();
    int rc = call(msg, IFC_PutC1011, IFC_GetC1011);
    if (rc != 0) return rc;
    if (msg.header.error_code != 0) return 0; // no suggestion, and nothing to show
    if (suggestion != nullptr && msg.query_long[0] != 0) *suggestion = msg.query_long;
    return 0;
}

// Scans an index around a term and returns the page with the terms and ids for leafing backwards
// and forwards.
int DBA_C9003(const char *code, const char *term, long from, int back, const DataBuffer **list,
              std::string *previous, std::string *next, long *previousId, long *nextId) {
    C9003Message &msg = keptReply<C9003Message>(SLOT_C9003, CDC_DescC9003);
    IFC_IniC9003(&msg);
    DBA_PrepHeader(&msg.header, "C9003");
    scanFile(msg.header);
    copy(msg.scan_aspect, sizeof msg.scan_aspect, code, 3);
    // The code is stored as cut to three characters in the message, not as the caller passed it.
    LOG_PutString("SCAN_CODE", msg.scan_aspect);
    copy(msg.requested_term, sizeof msg.requested_term, term, 100);
    msg.requested_from_idn = static_cast<int32_t>(from);
    copy(msg.list_format, sizeof msg.list_format, "WEBSYSIX", 10);
    msg.number_lines = 10;
    msg.back = back;
    int rc = call(msg, IFC_PutC9003, IFC_GetC9003);
    if (rc != 0) return rc;
    if (msg.header.error_code != 0) {
        ERR_Service("dba_c9003", "DBA_C9003", __LINE__, &msg.header, 0, term);
        return -1;
    }
    if (list != nullptr) *list = &msg.reply;
    // The terms are written only when the reply has them, the ids in any case. A caller that
    // passes strings must therefore set them beforehand to tell a missing neighbour.
    if (previous != nullptr && msg.previous_term[0] != 0) *previous = msg.previous_term;
    if (next != nullptr && msg.next_term[0] != 0) *next = msg.next_term;
    if (previousId != nullptr) *previousId = msg.previous_from_idn;
    if (nextId != nullptr) *nextId = msg.next_from_idn;
    return 0;
}

int DBA_C9005(long from, long start, int *more, const DataBuffer **list) {
    C9005Message &msg = keptReply<C9005Message>(SLOT_C9005, CDC_DescC9005);
    IFC_IniC9005(&msg);
    DBA_PrepHeader(&msg.header, "C9005");
    scanFile(msg.header);
    msg.src_idn = static_cast<int32_t>(from);
    msg.start = static_cast<int32_t>(start);
    msg.number_lines = 100;
    copy(msg.list_format, sizeof msg.list_format, "WEBSYSIX", 10);
    copy(msg.link_aspect, sizeof msg.link_aspect, "UBG", 3);
    int rc = call(msg, IFC_PutC9005, IFC_GetC9005);
    if (rc != 0) return rc;
    if (msg.header.error_code != 0) {
        ERR_Service("dba_c9005", "DBA_C9005", __LINE__, &msg.header, from, nullptr);
        return -1;
    }
    // have_more is a number in this message, not the letter that pageFlag expects, so it is passed
    // on directly and MAX_PAGELEN is not touched.
    if (more != nullptr) *more = msg.have_more;
    if (list != nullptr) *list = &msg.listdsp;
    return 0;
}

int DBA_C0140(const char *request, long *count) {
    CallMessage<C0140Message> msg(CDC_DescC0140);
    IFC_IniC0140(&msg);
    DBA_PrepHeader(&msg.header, "C0140");
    copy(msg.request, sizeof msg.request, request, 500);
    int rc = call(msg, IFC_PutC0140, IFC_GetC0140);
    if (rc != 0) return rc;
    // Server's 101 says nothing was found and 100 that more than 99 were: counts, not errors.
    // The message number's field is two digits wide; the control id carries all three.
    int code = msg.header.error_code != 0 ? msg.header.error_control_id : 0;
    // Code 101 becomes a successful answer with 0 documents and code 100 keeps the count in the
    // reply. The control id is looked at only when error_code is set, so it means nothing in a
    // good reply.
    if (code == 101) msg.no_docs = 0;
    else if (msg.header.error_code != 0 && code != 100) {
        ERR_Service("dba_c0140", "DBA_C0140", __LINE__, &msg.header, 0, request);
        return -1;
    }
    if (count != nullptr) *count = msg.no_docs;
    int32_t first = 0;
    // The first document found becomes the current record, which DBA_C9001_Direct and
    // DBA_C1013_Record work on. When nothing was found, the previous record stays current.
    if (msg.no_docs != 0 && LST_Get(&msg.doc_number, 0, &first) == 0) G_PAC.recordNumber = first;
    return 0;
}

namespace {

// The common part of printing a list and printing one record: null for ids means the current
// record in G_PAC.
int printCall(const char *format, const char *head, const IdList *ids, std::string *file) {
    CallMessage<C1013Message> msg(CDC_DescC1013);
    IFC_IniC1013(&msg);
    DBA_PrepHeader(&msg.header, "C1013");
    const char *charset = WWW_GetValByName("CHARSET");
    // Takes the place of the USERID text from DBA_PrepHeader, and so must come after it.
    if (charset != nullptr) std::snprintf(msg.header.message_text, sizeof msg.header.message_text, "CHARSET=%s", charset);
    msg.print_id = 0;
    if (ids != nullptr) {
        int32_t id = 0;
        // Stops after 4000 records or when LST_Get reports the end of the list.
        for (uint32_t i = 0; i < 4000 && LST_Get(ids, i, &id) == 0; ++i) LST_Put(&msg.doc_number, id);
    } else {
        LST_Put(&msg.doc_number, G_PAC.recordNumber);
    }
    // Taken from the message's own list after filling, so the number sent agrees with the ids sent
    // even when the list was cut.
    msg.number_docs = static_cast<int32_t>(msg.doc_number.count);
    copy(msg.format_number, sizeof msg.format_number, format, 3);
    copy(msg.print_mode, sizeof msg.print_mode, "W", 1);
    copy(msg.subject, sizeof msg.subject, head, 200);
    int rc = call(msg, IFC_PutC1013, IFC_GetC1013);
    if (rc != 0) return rc;
    if (msg.header.error_code != 0) {
        std::string form = std::string("FORM=\"") + msg.format_number + "\"";
        ERR_Service("dba_c1013", "DBA_C1013Call", __LINE__, &msg.header, msg.number_docs, form.c_str());
        return -1;
    }
    if (file != nullptr) *file = msg.prtfile;
    return 0;
}

} // namespace

int DBA_C1013_List(const char *format, const char *head, const IdList *ids, std::string *file) {
    // A null ids does not print nothing: it selects the current record. An empty list is different
    // and sends a count of 0.
    return printCall(format, head, ids, file);
}

int DBA_C1013_Record(const char *format, const char *head, std::string *file) {
    return printCall(format, head, nullptr, file);
}

// The record belongs to the caller, who has to initialise and fill it beforehand and release it
// later; only the header is prepared here.
int DBA_C9007(C9007Message *record) {
    DBA_PrepHeader(&record->header, "C9007");
    int rc = call(*record, IFC_PutC9007, IFC_GetC9007);
    if (rc != 0) return rc;
    // A warning returns 0, so a caller that wants to show it has to look at error_code in the
    // record.
    if (record->header.error_code != 0 && record->header.error_code != DBA_WARNING) {
        ERR_Service("dba_c9007", "DBA_C9007", __LINE__, &record->header, 0, record->barcode);
        return -1;
    }
    return 0;
}

// Returns a page of the patron's profiles. *first is the first line wanted going in and the number
// of lines sent coming out.
int DBA_C9008_GetList(long *first, int *more, const DataBuffer **list) {
    long patron = DBA_PatronId("dba_c9008", "DBA_C9008_GetList");
    if (patron < 0) return static_cast<int>(patron);
    C9008Message &msg = keptReply<C9008Message>(SLOT_C9008_LIST, CDC_DescC9008);
    IFC_IniC9008(&msg);
    DBA_PrepHeader(&msg.header, "C9008");
    copy(msg.header.action, sizeof msg.header.action, "LIST", 10);
    long from = first != nullptr ? *first : 1;
    msg.ben_idn = static_cast<int32_t>(patron);
    msg.start = static_cast<int32_t>(from);
    int rc = call(msg, IFC_PutC9008, IFC_GetC9008);
    if (rc != 0) return rc;
    if (msg.header.error_code != 0) {
        ERR_Service("dba_c9008", "DBA_C9008_GetList", __LINE__, &msg.header, patron, nullptr);
        return -1;
    }
    // The count form of the paging.
    if (more != nullptr) *more = msg.total_no_lines >= from + msg.no_lines ? 1 : 0;
    // With 30 profiles and 20 on the first page MAX_PAGELEN becomes 20; with 12 that all fit it
    // becomes 0.
    if (from <= 1) LOG_PutLong("MAX_PAGELEN", msg.total_no_lines > msg.no_lines ? msg.no_lines : 0);
    if (first != nullptr) *first = msg.no_lines;
    if (list != nullptr) *list = &msg.listdsp;
    return 0;
}

int DBA_C1020(const char *code, const char *text, long sequence, long lines, long before, const DataBuffer **list,
              long *next, long *previous) {
    C1020Message &msg = keptReply<C1020Message>(SLOT_C1020, CDC_DescC1020);
    IFC_IniC1020(&msg);
    DBA_PrepHeader(&msg.header, "C1020");
    // With a text the list starts at that text; without one Server goes by the link number, which
    // is sent in both cases.
    bool start = text != nullptr && text[0] != 0;
    if (start) copy(msg.header.action, sizeof msg.header.action, "TEXT", 10);
    copy(msg.req_code, sizeof msg.req_code, code, 3);
    LOG_PutString("SCAN_CODE", msg.req_code);
    copy(msg.req_text, sizeof msg.req_text, text, 250);
    std::snprintf(msg.request_link, sizeof msg.request_link, "%ld", sequence);
    msg.no_prev_acc = static_cast<int32_t>(before);
    // Server's list has its caption line on top of the entries asked for.
    msg.no_next_acc = static_cast<int32_t>(lines - before);
    int rc = call(msg, IFC_PutC1020, IFC_GetC1020);
    if (rc != 0) return rc;
    if (msg.header.error_code != 0) {
        ERR_Service("dba_c1020", "DBA_C1020", __LINE__, &msg.header, 0, text);
        return -1;
    }
    if (list != nullptr) *list = &msg.reply;
    // The links come as text; an empty one converts to 0.
    if (next != nullptr) *next = std::strtol(msg.next_link, nullptr, 10);
    if (previous != nullptr) *previous = std::strtol(msg.prev_link, nullptr, 10);
    if (msg.req_code[0] != 0) LOG_PutString("SCAN_CODE", msg.req_code); // the code the reply names
    return 0;
}

// Reads or writes the patron's record in the caller's C0125Message, so one record can be fetched,
// edited and sent back.
int DBA_C0125(const char *action, C0125Message *record) {
    long patron = DBA_PatronId("dba_c0125", "DBA_C0125");
    if (patron < 0) return static_cast<int>(patron);
    // This looks at the action still in the record from its last use, not at the new one, and so
    // must come before the header is prepared. After a WEB or GET action the record is started
    // afresh; with any other action in it the caller's fields are kept and sent.
    if (std::strncmp(record->header.action, "WEB", 3) == 0 || std::strncmp(record->header.action, "GET", 3) == 0)
        IFC_IniC0125(record);
    DBA_PrepHeader(&record->header, "C0125");
    copy(record->header.action, sizeof record->header.action, action, 10);
    record->bor_link = static_cast<int32_t>(patron);
    int rc = call(*record, IFC_PutC0125, IFC_GetC0125);
    if (rc != 0) return rc;
    if (record->header.error_code != 0) {
        ERR_Service("dba_c0125", "DBA_C0125", __LINE__, &record->header, patron, nullptr);
        return -1;
    }
    return 0;
}

int DBA_C0407(long *first, int *more, const DataBuffer **list, long document, long item) {
    long patron = DBA_PatronId("dba_c0407", "DBA_C0407");
    if (patron < 0) return static_cast<int>(patron);
    C0407Message &msg = keptReply<C0407Message>(SLOT_C0407, CDC_DescC0407);
    IFC_IniC0407(&msg);
    DBA_PrepHeader(&msg.header, "C0407");
    long from = first != nullptr ? *first : 1;
    // A document number asks for the one loan named by document and item; 0 asks for a page of the
    // list from start_number on.
    copy(msg.header.action, sizeof msg.header.action, document != 0 ? "LINE" : "LIST", 10);
    msg.id = static_cast<int32_t>(patron);
    msg.start_number = static_cast<int32_t>(from);
    msg.doc_number = static_cast<int32_t>(document);
    msg.item_sequence = static_cast<int32_t>(item);
    int rc = call(msg, IFC_PutC0407, IFC_GetC0407);
    if (rc != 0) return rc;
    if (msg.header.error_code != 0) {
        ERR_Service("dba_c0407", "DBA_C0407", __LINE__, &msg.header, patron, nullptr);
        return -1;
    }
    pageFlag(from, msg.no_lines, msg.have_more, first, more);
    if (list != nullptr) *list = &msg.loan_data;
    return 0;
}

namespace {

// The display format to send: its first 3 characters, "001" as "WWW".
void fullFormat(C9001Message &fullMsg, const char *format) {
    // A null format is sent empty. "0012" is cut to "001" and therefore also goes out as "WWW".
    std::string f = std::string(format != nullptr ? format : "").substr(0, 3);
    if (f == "001") f = "WWW";
    copy(fullMsg.format_number, sizeof fullMsg.format_number, f.c_str(), 3);
}

// The link queries of the Locate sections (with the base's last three characters when given).
void linkQueries(C9001Message &fullMsg, const char *base) {
    std::string tail;
    // Base "ABC01" gives the tail "C01". A shorter base gives none, and the sections are then
    // looked up without it.
    if (base != nullptr && std::strlen(base) >= 3) tail = base + std::strlen(base) - 3;
    int n = 0;
    // The sections are numbered from 1 and must not have gaps: with queries in 1, 2 and 4, the
    // missing third ends the loop and tarnel is 2.
    for (; n < 5; ++n) {
        const char *name = PAC_LocateParm(n + 1, "Query", tail.empty() ? nullptr : tail.c_str());
        if (name[0] == 0) break;
        copy(fullMsg.meta_info[n].query_name, sizeof fullMsg.meta_info[n].query_name, name, 10);
    }
    fullMsg.tarnel = n;
}

int fullCall(C9001Message &fullMsg, const char *function, long number, const DataBuffer **display,
             std::vector<LinkQuery> *queries) {
    int rc = call(fullMsg, IFC_PutC9001, IFC_GetC9001);
    if (rc != 0) return rc;
    if (fullMsg.header.error_code != 0) {
        ERR_Service("dba_c9001", function, __LINE__, &fullMsg.header, number, nullptr);
        return -1;
    }
    if (display != nullptr) *display = &fullMsg.fulldsp;
    if (queries != nullptr) {
        queries->clear();
        // The limit of 5 is the number of queries linkQueries can send, and it holds even when the
        // reply's tarnel is larger.
        for (int i = 0; i < fullMsg.tarnel && i < 5; ++i) {
            const DataBuffer &d = fullMsg.metadata[i];
            size_t n = d.data != nullptr ? std::min<size_t>(d.length, 1000) : 0;
            // The texts are copied, so they outlive the reply, while *display points into it. A
            // query without data still gets an entry, with its name and an empty text.
            queries->push_back({fullMsg.meta_info[i].query_name, std::string(d.data != nullptr ? d.data : "", n)});
        }
    }
    return 0;
}

} // namespace

int DBA_C9001_SetEntry(long set, long position, const char *format, const DataBuffer **display,
                       std::vector<LinkQuery> *queries) {
    C9001Message &fullMsg = keptReply<C9001Message>(SLOT_C9001, CDC_DescC9001);
    IFC_IniC9001(&fullMsg);
    DBA_PrepHeader(&fullMsg.header, "C9001");
    fullMsg.set_number = static_cast<int32_t>(set);
    fullMsg.rec_number = static_cast<int32_t>(position);
    // The caller's format comes first, then the configured full_format.
    fullFormat(fullMsg, format != nullptr && format[0] != 0 ? format : PAR_GetString(PAR_MAINSET, "Replace", "full_format"));
    if (queries != nullptr) linkQueries(fullMsg, nullptr);
    int rc = fullCall(fullMsg, "DBA_C9001_SetEntry", position, display, queries);
    // The entry shown becomes the current record, so that a following DBA_C9001_Direct or
    // DBA_C1013_Record works on the same title.
    if (rc == 0) G_PAC.recordNumber = fullMsg.idn;
    return rc;
}

// Shows the current record, either in the patron's own library or, when base is given, in another
// one.
int DBA_C9001_Direct(const DataBuffer **display, std::vector<LinkQuery> *queries, const char *base) {
    C9001Message &fullMsg = keptReply<C9001Message>(SLOT_C9001, CDC_DescC9001);
    IFC_IniC9001(&fullMsg);
    DBA_PrepHeader(&fullMsg.header, "C9001");
    fullMsg.idn = G_PAC.recordNumber;
    if (base != nullptr && base[0] != 0) {
        // The other library is set in this message alone; the run's default header keeps the
        // patron's. The format is fixed to "WWW" here, so the session's choice does not apply to a
        // foreign base.
        copy(fullMsg.header.library, sizeof fullMsg.header.library, base, 5);
        copy(fullMsg.format_number, sizeof fullMsg.format_number, "WWW", 3);
    } else {
        // The session's full_format goes before the configured one.
        const char *own = LOG_GetString("full_format");
        fullFormat(fullMsg, own[0] != 0 ? own : PAR_GetString(PAR_MAINSET, "Replace", "full_format"));
    }
    if (queries != nullptr) linkQueries(fullMsg, base);
    return fullCall(fullMsg, "DBA_C9001_Direct", G_PAC.recordNumber, display, queries);
}

// ---- The result pages' requests ----

int DBA_C1005(long set, long start, long count, const DataBuffer **list) {
    C1005Message &msg = keptReply<C1005Message>(SLOT_C1005, CDC_DescC1005);
    IFC_IniC1005(&msg);
    DBA_PrepHeader(&msg.header, "C1005");
    copy(msg.header.action, sizeof msg.header.action, "SET-WWW", 10);
    msg.set_number = static_cast<int32_t>(set);
    // start and count are passed on as given; this wrapper does no paging of its own and leaves
    // MAX_PAGELEN alone.
    msg.start = static_cast<int32_t>(start);
    msg.no_lines = static_cast<int32_t>(count);
    int rc = call(msg, IFC_PutC1005, IFC_GetC1005);
    if (rc != 0) return rc;
    if (msg.header.error_code != 0) {
        ERR_Service("dba_c1005", "DBA_C1005", __LINE__, &msg.header, set, nullptr);
        return -1;
    }
    if (list != nullptr) *list = &msg.reply;
    return 0;
}

int DBA_C1009(const char *base, long record, const char *code) {
    CallMessage<C1009Message> msg(CDC_DescC1009);
    IFC_IniC1009(&msg);
    DBA_PrepHeader(&msg.header, "C1009");
    copy(msg.base, sizeof msg.base, base, 5);
    msg.doc_number = static_cast<int32_t>(record);
    copy(msg.code, sizeof msg.code, code, 3);
    int rc = call(msg, IFC_PutC1009, IFC_GetC1009);
    if (rc != 0) return rc;
    if (msg.header.error_code != 0) {
        ERR_Service("dba_c1009", "DBA_C1009", __LINE__, &msg.header, record, code);
        return -1;
    }
    PAC_NoteSet(msg.set_number);
    // Only the number of the current list changes; its count, query and pool are not updated here.
    // DBA_C1011Load with 0 would then load this set and store it with its own values.
    G_PAC.listSet.number = msg.set_number;
    return 0;
}

// Drops every double quote: "\"water\" and air" becomes "water and air". Null gives an empty
// string.
std::string DBA_C9009_Unquote(const char *query) {
    std::string text;
    for (const char *p = query != nullptr ? query : ""; *p != 0; ++p)
        if (*p != '"') text += *p;
    return text;
}

int DBA_C9009(long sequence) {
    CallMessage<C9009Message> msg(CDC_DescC9009);
    IFC_IniC9009(&msg);
    DBA_PrepHeader(&msg.header, "C9009");
    msg.req_acc_seq = static_cast<int32_t>(sequence);
    int rc = call(msg, IFC_PutC9009, IFC_GetC9009);
    if (rc != 0) return rc;
    // Prepared before the error check, because both the error record and the stored set use it.
    std::string query = DBA_C9009_Unquote(msg.query);
    if (msg.header.error_code != 0) {
        ERR_Service("dba_c9009", "DBA_C9009", __LINE__, &msg.header, sequence, query.c_str());
        return -1;
    }
    PAC_NoteSet(msg.set_number);
    // The result becomes the session's list, and only when that worked does it enter the history.
    rc = PAC_PutSet("FILE_BLST", msg.set_number, msg.no_of_docs, query.c_str(), msg.header.library);
    if (rc == 0) rc = HIST_AddSet();
    return rc;
}

int DBA_C9014(const DataBuffer *blocks[DBA_FACET_BLOCKS]) {
    C9014Message &msg = keptReply<C9014Message>(SLOT_C9014, CDC_DescC9014);
    IFC_IniC9014(&msg);
    DBA_PrepHeader(&msg.header, "C9014");
    // The facets are those of the current list set, which must already be in G_PAC, as it is not
    // read from the session here.
    msg.set = G_PAC.listSet.number;
    int rc = call(msg, IFC_PutC9014, IFC_GetC9014);
    if (rc != 0) return rc;
    if (msg.header.error_code != 0) {
        ERR_Service("dba_c9014", "DBA_C9014", __LINE__, &msg.header, msg.set, nullptr);
        return -1;
    }
    // The pointers lead into the kept reply and end with the next DBA_C9014. They are set only on
    // success, so after an error the caller must not read blocks.
    for (int i = 0; i < DBA_FACET_BLOCKS; ++i) blocks[i] = &msg.facet[i];
    return 0;
}
