// The search history: its file, the history page, the union view, deletion and combination.
#include "programs/web/catalogue/hist.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "programs/web/catalogue/dba.h"
#include "programs/web/catalogue/frm_buttons.h"
#include "programs/web/catalogue/list.h"
#include "programs/web/catalogue/pac.h"
#include "server/foundation/bio.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/page.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/txt.h"
#include "server/interchange/web/www.h"

namespace {

constexpr const char *MODULE = "pac_hist";
// Session variable holding the path of the history file. HIST_AddSet sets it, remove() drops it
// when no entry is left, and the other methods reach the file through it, so an empty value means
// the session has no history yet.
constexpr const char *KEY = "FILE_HIST";

int fail(const char *function, int line, int code, const char *text) {
    ERR_Appl(MODULE, function, line, code, text);
    return code;
}

// Copies at most max bytes and zeroes the rest of the target. size must be at least max + 1 so
// that the terminator fits, as with the 6-byte pool and max 5. A null source gives an empty
// string.
void text(char *target, size_t size, const char *from, size_t max) {
    std::memset(target, 0, size);
    std::snprintf(target, size, "%.*s", static_cast<int>(max), from != nullptr ? from : "");
}

// The history of the session's file: 0, -1 when it cannot be read whole, -2 without a file.
int load(std::vector<HistoryEntry> &entries) {
    entries.clear();
    std::string path = LOG_GetString(KEY);
    if (path.empty()) return -2;
    int64_t size = BIO_GetLength(path.c_str());
    // Bounds the size before the buffer is allocated and before it is narrowed to int for
    // BIO_Read. A negative length counts as unreadable.
    if (size < 0 || size > 64 * 1024 * 1024) return -1;
    std::string bytes(static_cast<size_t>(size), '\0');
    BioFile f;
    BIO_Init(&f);
    if (BIO_Open(&f, path.c_str(), 'I', 'B') != 0) return -1;
    // An empty file skips the read but still ends as -1, because HIST_ReadAll needs at least the 4
    // count bytes.
    bool read = size == 0 || BIO_Read(&f, bytes.data(), static_cast<int>(size)) == static_cast<int>(size);
    BIO_Close(&f);
    if (!read) return -1;
    return HIST_ReadAll(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), entries);
}

// Loads a history that must have entries: -154 naming the file (or FILE_HIST) otherwise.
int loadSome(const char *function, int line, std::vector<HistoryEntry> &entries) {
    int rc = load(entries);
    if (rc == -2) return fail(function, line, HIST_ERR_FILE, KEY);
    // A readable file with a count of 0 is refused here too, so callers may rely on at least one
    // entry after a return of 0.
    if (rc != 0 || entries.empty()) return fail(function, line, HIST_ERR_FILE, LOG_GetString(KEY));
    return 0;
}

// Writes the entries to path (created or truncated): 0 or -154 naming it.
int save(const char *function, int line, const std::string &path, const std::vector<HistoryEntry> &entries) {
    std::string bytes = HIST_WriteAll(entries);
    BioFile f;
    BIO_Init(&f);
    if (BIO_OpenMode(&f, path.c_str(), 'O', 'B', BIO_PRIVATE) != 0) return fail(function, line, HIST_ERR_FILE, path.c_str());
    bool ok = BIO_Write(&f, bytes.data(), static_cast<int>(bytes.size())) == 0;
    // A failed close also counts as a failed write, so 0 is returned only when both the write and
    // the close succeeded.
    if (BIO_Close(&f) != 0) ok = false;
    return ok ? 0 : fail(function, line, HIST_ERR_FILE, path.c_str());
}

// The entry numbers of the SET pairs, in form order; false when there are none.
bool marked(IdList &list) {
    LST_Alloc(&list, 1);
    char *name = nullptr, *value = nullptr;
    int index = 0;
    while (WWW_GetNextPair(&name, &value, &index) == 0) {
        if (name == nullptr || std::strcmp(name, "SET") != 0 || value == nullptr) continue;
        // Text that is not a number becomes 0 and is dropped, since entries are numbered from 1.
        // Numbers beyond the history are kept here and simply match no entry later.
        long n = std::strtol(value, nullptr, 10);
        if (n != 0) LST_Put(&list, static_cast<int32_t>(n));
    }
    return list.count != 0;
}

// Pads to six digits, so 3 becomes "000003". strtol with base 10 in HIST_Cross reads the padded
// form back as 3.
std::string number6(long n) {
    char b[24];
    std::snprintf(b, sizeof b, "%06ld", n);
    return b;
}

// Slots 100, 300, 310, 400 and 500 of an entry's row.
void rowSlots(long number, const HistoryEntry &e) {
    char hits[24];
    std::snprintf(hits, sizeof hits, "%ld", static_cast<long>(e.hits));
    WWW_AddContent(100, number6(number).c_str());
    WWW_AddContent(300, WWW_Longname(e.pool));
    WWW_AddContent(310, e.time);
    WWW_AddContent(400, e.query);
    WWW_AddContent(500, hits);
}

// Slot 600: the link that makes a profile of a field query, for a logged-in patron only.
int extendLink(long number, const HistoryEntry &e) {
    if (LOG_GetInt(WWW_LibPrefix("USERID")) <= 0) return 0;
    std::string q = e.query;
    // A query that refers to other sets gets no link, nor does one without a comparison sign:
    // "SET=12 OR SET=9" and plain "whales" are both passed over, while "WTI=whales" goes on. Slot
    // 600 is then left alone and the row is still shown.
    if (q.find("SET=") != std::string::npos || q.find_first_of("=<>") == std::string::npos) return 0;
    std::string format = TXT_Get(261);
    if (format.empty()) return fail("HIST_ExtendLink", __LINE__, PAC_ERR_TEXT, "261");
    char link[1200];
    std::snprintf(link, sizeof link, format.c_str(), number); // message 261 holds one "%ld"
    return WWW_AddSubstContent(600, link);
}

// Builds one OR query from the set numbers of the marked entries, runs it as a new search and
// presents the result. Marks 1 and 3 on entries with sets 12 and 9 give "SET=12 OR SET=9". The
// first marked entry fixes the pool, and one from another pool ends the request with
// HIST_ERR_POOLS before the session is changed.
int view() {
    OwnedList numbers;
    if (!marked(numbers.list)) return fail("HIST_View", __LINE__, HIST_ERR_NOMARK, nullptr);
    std::vector<HistoryEntry> entries;
    int rc = loadSome("HIST_View", __LINE__, entries);
    if (rc != 0) return rc;
    std::string query, pool;
    bool first = true;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!SER_IdListHas(&numbers.list, static_cast<int32_t>(i + 1))) continue;
        if (first) pool = entries[i].pool;
        else if (pool != entries[i].pool) return fail("HIST_View", __LINE__, HIST_ERR_POOLS, entries[i].pool);
        query += (first ? "SET=" : " OR SET=") + std::to_string(entries[i].set);
        first = false;
    }
    // Reached with first still true when marks were sent but none of them names an entry of the
    // history, for instance 7 in a history of three.
    if (first) return fail("HIST_View", __LINE__, HIST_ERR_NOMARK, nullptr);
    // The pool and the empty sort order go into the session before the search is started, and only
    // once all marked entries have proved to share that pool.
    LOG_PutString("POOL", pool.c_str());
    LOG_PutString("SORT", "");
    long hits = 0;
    rc = DBA_C1011Find(query.c_str(), 'S', &hits);
    if (rc == 0) rc = DBA_C9002(0, "CLEAR", nullptr);
    if (rc != 0) return rc;
    LOG_PutInt("NEWRESULT", 1);
    LOG_PutLong("SCAN_SEQ", 0);
    LOG_PutString("SORT", "");
    return PAC_Present();
}

// Rewrites the file without the marked entries. The order of the rest is kept, but entry numbers
// are positions, so they close up: after entry 2 of three is deleted, the former entry 3 is entry
// 2. Marks taken from an older page may therefore name other entries.
int remove() {
    if (LOG_GetString(KEY)[0] == 0) return fail("HIST_RemSet", __LINE__, HIST_ERR_FILE, KEY);
    OwnedList numbers;
    if (!marked(numbers.list)) return fail("HIST_RemSet", __LINE__, HIST_ERR_NOMARK, nullptr);
    std::vector<HistoryEntry> entries, kept;
    int rc = loadSome("HIST_RemSet", __LINE__, entries);
    if (rc != 0) return rc;
    for (size_t i = 0; i < entries.size(); ++i)
        if (!SER_IdListHas(&numbers.list, static_cast<int32_t>(i + 1))) kept.push_back(entries[i]);
    if (!kept.empty()) {
        rc = save("HIST_RemSet", __LINE__, LOG_GetString(KEY), kept);
        if (rc != 0) return rc;
    } else {
        // An empty history is not saved, because loadSome treats a file without entries as an
        // error. Dropping the session entry instead puts the session back to having no history,
        // which HIST_Display shows as an empty list.
        LOG_DelFileEnt(KEY);
    }
    PAC_Refresh();
    return 0;
}

// Shows the two marked entries and hands their numbers on as one string for the combination step;
// nothing is searched here. Any count of marks other than two is refused before the history is
// read.
int startCross() {
    OwnedList numbers;
    if (!marked(numbers.list) || numbers.list.count != 2) return fail("HIST_StartCross", __LINE__, HIST_ERR_PAIR, nullptr);
    // Gives for example "000003-000001", in the order the marks came in the form. That is the
    // shape HIST_Cross parses, and it puts the two numbers in history order itself.
    std::string pair = number6(numbers.list.ids[0]) + "-" + number6(numbers.list.ids[1]);
    std::vector<HistoryEntry> entries;
    int rc = load(entries);
    if (rc == -1 || (rc == 0 && entries.empty()))
        return fail("HIST_StartCross", __LINE__, HIST_ERR_FILE, LOG_GetString(KEY));
    rc = WWW_FlushPage("history-cross-open");
    if (rc != 0) return rc;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!SER_IdListHas(&numbers.list, static_cast<int32_t>(i + 1))) continue;
        rowSlots(static_cast<long>(i + 1), entries[i]);
        rc = WWW_FlushPage("history-cross-row");
        if (rc != 0) return rc;
    }
    WWW_AddContent(1000, pair.c_str());
    return WWW_FlushPage("history-cross-close");
}

} // namespace

// Linear scan that ends when LST_Get reports no element at the index. The callers pass the 1-based
// entry number, hence i + 1 in their loops.
int SER_IdListHas(const IdList *list, int32_t id) {
    int32_t value = 0;
    for (uint32_t i = 0; LST_Get(list, i, &value) == 0; ++i)
        if (value == id) return 1;
    return 0;
}

int HIST_ReadAll(const unsigned char *bytes, size_t size, std::vector<HistoryEntry> &entries) {
    entries.clear();
    if (size < 4) return -1;
    int32_t count = MEM_GetFW(bytes);
    if (count < 0) return -1;
    const unsigned char *p = bytes + 4;
    size_t left = size - 4;
    for (int32_t i = 0; i < count; ++i, p += HIST_ENTRY_BYTES, left -= HIST_ENTRY_BYTES) {
        // Checked before each entry is touched, so a count larger than the data cannot lead to a
        // read past the end. The subtraction from left follows only after a whole entry was
        // consumed, so it cannot wrap below zero.
        if (left < static_cast<size_t>(HIST_ENTRY_BYTES)) return -1;
        // The zeroed entry supplies the terminators: the file fields are copied at full width, 5,
        // 8 and 250 bytes, and carry none when they are full, while each array is at least one
        // byte longer.
        HistoryEntry e{};
        e.set = MEM_GetFW(p);
        e.hits = MEM_GetFW(p + 4);
        std::memcpy(e.pool, p + 8, 5);
        std::memcpy(e.time, p + 13, 8);
        std::memcpy(e.query, p + 21, 250);
        entries.push_back(e);
    }
    return 0;
}

std::string HIST_WriteAll(const std::vector<HistoryEntry> &entries) {
    // The buffer starts zeroed, so shorter fields are zero-filled by copying just their text. Two
    // entries take 4 + 2 * 271 = 546 bytes.
    std::string out(4 + HIST_ENTRY_BYTES * entries.size(), '\0');
    unsigned char *p = reinterpret_cast<unsigned char *>(out.data());
    MEM_PutFW(p, static_cast<int32_t>(entries.size()));
    p += 4;
    for (const HistoryEntry &e : entries) {
        MEM_PutFW(p, e.set);
        MEM_PutFW(p + 4, e.hits);
        std::memcpy(p + 8, e.pool, strnlen(e.pool, 5));
        std::memcpy(p + 13, e.time, strnlen(e.time, 8));
        // Only 250 bytes of the query reach the file, although HistoryEntry holds up to 500. A
        // longer query therefore comes back shortened after the next load. The offsets 0, 4, 8, 13
        // and 21 must stay in step with HIST_ReadAll.
        std::memcpy(p + 21, e.query, strnlen(e.query, 250));
        p += HIST_ENTRY_BYTES;
    }
    return out;
}

// Reads the whole history, puts the new entry in front and writes everything back. This makes the
// newest search entry 1 and moves each older one up by one.
int HIST_AddSet() {
    HistoryEntry e{};
    const ResultSet &list = G_PAC.listSet;
    e.set = list.number;
    e.hits = static_cast<int32_t>(list.ids.count);
    text(e.query, sizeof e.query, list.query, 500);
    text(e.pool, sizeof e.pool, list.pool, 5);
    text(e.time, sizeof e.time, DAT_Sysdate("HH:MI:SS"), 8);
    std::vector<HistoryEntry> entries;
    std::string path = LOG_GetString(KEY);
    if (path.empty()) {
        // The first search of a session has no file yet, so a temporary name is obtained, copied
        // into path and released with MEM_Free.
        char *name = BIO_TmpFile(PAR_GetString(PAR_MAINSET, "Directories", "Temp"), 1);
        if (name == nullptr) return fail("HIST_CreateFile", __LINE__, HIST_ERR_FILE, KEY);
        path = name;
        MEM_Free(name);
    } else if (load(entries) != 0) {
        // A damaged history is not written over with what could be read of it.
        return fail("HIST_AppendEntry", __LINE__, HIST_ERR_FILE, path.c_str());
    }
    entries.insert(entries.begin(), e);
    int rc = save("HIST_AddSet", __LINE__, path, entries);
    if (rc != 0) return rc;
    // Stored only after the save succeeded, so a failed first save does not leave FILE_HIST naming
    // an incomplete file.
    return LOG_PutString(KEY, path.c_str());
}

int HIST_PutSet() {
    std::vector<HistoryEntry> entries;
    int rc = loadSome("HIST_PutSet", __LINE__, entries);
    if (rc != 0) return rc;
    ResultSet &list = G_PAC.listSet;
    // Matches by set number, not by entry number. The newest entry with that number wins, and if
    // none matches the list set is left as it was and 0 is returned.
    for (const HistoryEntry &e : entries) {
        if (e.set != list.number) continue;
        return PAC_PutSet("FILE_BLST", e.set, e.hits, e.query, e.pool);
    }
    return 0;
}

int HIST_AddQuery(long number, int slot) {
    std::vector<HistoryEntry> entries;
    int rc = loadSome("HIST_AddQuery", __LINE__, entries);
    if (rc != 0) return rc;
    if (number >= 1 && static_cast<size_t>(number) <= entries.size())
        return WWW_AddContent(slot, entries[static_cast<size_t>(number - 1)].query);
    return 0;
}

int HIST_Display() {
    const char *startPair = WWW_GetValByName("START");
    long start = startPair != nullptr ? std::strtol(startPair, nullptr, 10) : 1;
    // A missing START means 1, and zero, negative or non-numeric values are raised to 1, which
    // keeps the index i - 1 in the row loop from going below zero.
    if (start < 1) start = 1;
    OPT_ReadComm(0);
    long length = G_PAC.shortLines;
    LOG_PutLong("MAX_PAGELEN", length);
    std::vector<HistoryEntry> entries;
    // A session without a history is no error here: the load is skipped and the page appears
    // without rows. A file that cannot be read fails before the opening template is sent.
    if (LOG_GetString(KEY)[0] != 0 && load(entries) != 0)
        return fail("HIST_Display", __LINE__, HIST_ERR_FILE, LOG_GetString(KEY));
    long n = static_cast<long>(entries.size());
    // True when at least one entry lies beyond this page. With start 11 and length 10 the rows are
    // 11 to 20, so 21 entries give true and 20 give false.
    bool more = n >= start + length;
    FRM_SimplePageButtons(more, static_cast<int>(start));
    int rc = WWW_FlushPage("history-open");
    if (rc != 0) return rc;
    for (long i = start; i < start + length && i <= n; ++i) {
        const HistoryEntry &e = entries[static_cast<size_t>(i - 1)];
        rowSlots(i, e);
        rc = extendLink(i, e);
        if (rc != 0) return rc;
        rc = WWW_FlushPage("history-table-row");
        if (rc != 0) return rc;
    }
    FRM_SimplePageButtons(more, static_cast<int>(start));
    return WWW_FlushPage("history-close");
}

// The first pair in form order whose name begins with one of the three words decides the action,
// and later ones are ignored. Only the prefix is compared, so "VIEW.x" works like "VIEW".
int HIST_Exec() {
    char *name = nullptr, *value = nullptr;
    int index = 0;
    while (WWW_GetNextPair(&name, &value, &index) == 0) {
        if (name == nullptr) continue;
        if (std::strncmp(name, "VIEW", 4) == 0) return view();
        if (std::strncmp(name, "DELETE", 6) == 0) return remove();
        if (std::strncmp(name, "CROSS", 5) == 0) return startCross();
    }
    return fail("HIST_Exec", __LINE__, PAC_ERR_FUNCTION, "VIEW, DELETE, CROSS");
}

// Combines two entries, named as "first-second" in SET-LIST, by the operator OP. The pair, the
// operator, the entry numbers and the common pool are all checked before the session is changed or
// a search is run.
int HIST_Cross() {
    const char *pair = WWW_GetValByName("SET-LIST");
    char *end = nullptr;
    // strtol stops at the dash, so "000003-000001" gives 3 here and 1 from the text after the
    // dash. A missing or non-numeric part gives 0 and is refused below.
    long first = pair != nullptr ? std::strtol(pair, &end, 10) : 0;
    const char *dash = pair != nullptr ? std::strchr(pair, '-') : nullptr;
    long second = dash != nullptr ? std::strtol(dash + 1, nullptr, 10) : 0;
    if (pair == nullptr || first == 0 || dash == nullptr || second == 0)
        return fail("HIST_GetCrossPair", __LINE__, -105, "SET-LIST");
    const char *op = WWW_GetValByName("OP");
    if (op == nullptr || op[0] == 0) return fail("HIST_Cross", __LINE__, -105, "OP");
    // NOT is the one operation here that has a reversed form, since its result depends on the
    // order of the operands.
    bool exchanged = std::strcmp(op, "NOT2") == 0;
    std::vector<HistoryEntry> entries;
    int rc = loadSome("HIST_Cross", __LINE__, entries);
    if (rc != 0) return rc;
    // Entry numbers move with every search: both must name entries of the history as it is.
    if (first < 1 || second < 1 || static_cast<size_t>(first) > entries.size() ||
        static_cast<size_t>(second) > entries.size())
        return fail("HIST_ResolvePair", __LINE__, -105, "SET-LIST");
    // The entry met first from the head (the newer) is the first operand and fixes the pool.
    const HistoryEntry &a = entries[static_cast<size_t>(std::min(first, second) - 1)];
    const HistoryEntry &b = entries[static_cast<size_t>(std::max(first, second) - 1)];
    if (std::strcmp(a.pool, b.pool) != 0) return fail("HIST_ResolvePair", __LINE__, HIST_ERR_POOLS, b.pool);
    LOG_PutString("POOL", a.pool);
    char query[96];
    // Only three characters of the operator are used, which turns "NOT2" into "NOT". With set 12
    // as the newer entry and set 9 as the older, NOT gives "SET=12 NOT SET=9" and NOT2 gives
    // "SET=9 NOT SET=12".
    std::snprintf(query, sizeof query, "SET=%ld %.3s SET=%ld", static_cast<long>(exchanged ? b.set : a.set), op,
                  static_cast<long>(exchanged ? a.set : b.set));
    LOG_PutString("SORT", "");
    long hits = 0;
    rc = DBA_C1011Find(query, 'C', &hits);
    if (rc != 0) return rc;
    // An empty result is answered with a message and counts as success; the history page is not
    // shown in that case.
    if (hits == 0) {
        PAC_MsgOut(HIST_MSG_NOHITS);
        return 0;
    }
    rc = PAC_FixCGI("/history", 0);
    if (rc != 0) return rc;
    return HIST_Display();
}
