// The basket: its file, the store of one record or of the selection, the merge of the e-shelf
// at login, deletion, clearing, the paged display and the printouts.
#include "programs/web/catalogue/basket.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "programs/web/catalogue/dba.h"
#include "programs/web/catalogue/file.h"
#include "programs/web/catalogue/frm.h"
#include "programs/web/catalogue/frm_buttons.h"
#include "programs/web/catalogue/pac.h"
#include "programs/web/catalogue/scr.h"
#include "server/foundation/bio.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/str.h"
#include "server/interchange/web/mail.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/page.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/txt.h"
#include "server/interchange/web/www.h"

namespace {

// Module name that fail() passes to ERR_Appl with each error of these functions.
constexpr const char *MODULE = "pac_basket";
// The session entry holding the path of the basket's file. An empty value means there is no basket
// yet, which adding and displaying accept and printing, deleting and clearing refuse.
constexpr const char *KEY = "FILE_COLL";
// Caps three things: the items BASKET_Save copies to the e-shelf, the size of a basket print()
// accepts, and the rows BASKET_Display asks for at once.
constexpr size_t ESHELF_MAX = 200;

// Hands the code back after recording it, so that a caller can record and leave in one return
// statement.
int fail(const char *function, int line, int code, const char *text) {
    ERR_Appl(MODULE, function, line, code, text);
    return code;
}

bool loggedIn() { return LOG_GetLong(WWW_LibPrefix("USERID")) > 0; }

// Appends four bytes, highest first: 258 becomes 00 00 01 02. The detour over uint32_t lets
// negative numbers keep their bit pattern through the shifts.
void put32(std::string &out, int32_t n) {
    uint32_t u = static_cast<uint32_t>(n);
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((u >> shift) & 0xff);
}

// Reverses put32. The cast to unsigned char matters: a byte such as 0x80 could otherwise be
// widened with its sign and overwrite the higher bytes. The caller must make sure that four bytes
// stand at that place.
int32_t get32(const std::string &in, size_t at) {
    uint32_t u = 0;
    for (size_t i = 0; i < 4; ++i) u = (u << 8) | static_cast<unsigned char>(in[at + i]);
    return static_cast<int32_t>(u);
}

// A new file name in [Directories] Temp (the file created empty and private), or "".
std::string newFileName() {
    char *name = BIO_TmpFile(PAR_GetString(PAR_MAINSET, "Directories", "Temp"), 1);
    if (name == nullptr) return {};
    // Copied before MEM_Free, as the name belongs to this function once BIO_TmpFile has returned
    // it.
    std::string path = name;
    MEM_Free(name);
    return path;
}

// The basket of FILE_COLL, or an empty one and a new name when there is none yet.
int loadOrName(const char *function, std::vector<BasketItem> &items, std::string &path) {
    // FILE_COLL is not set here for a new name. The callers save first and store the path
    // afterwards, because the file is still empty until then and BASKET_Load refuses anything
    // under four bytes.
    path = LOG_GetString(KEY);
    if (!path.empty()) return BASKET_Load(items);
    items.clear();
    path = newFileName();
    if (path.empty()) return fail(function, __LINE__, BASKET_ERR_FILE, KEY);
    return 0;
}

// A missing pair and one without leading digits both give 0, which BASKET_AddOne and
// BASKET_DeleteOne treat as not given. "12abc" gives 12.
long pairNumber(const char *name) {
    const char *v = WWW_GetValByName(name);
    return v != nullptr ? std::strtol(v, nullptr, 10) : 0;
}

// An empty e-shelf for the logged-in patron; 0 without one.
int emptyEShelf() {
    if (!loggedIn()) return 0;
    std::vector<BasketItem> none;
    // The second argument 1 stores the list, here an empty one, over the e-shelf; 0 reads it, as
    // in BASKET_Migrate.
    return DBA_C9018(&none, 1);
}

// The file and FILE_COLL removed: 0 or the session's failure.
int removeFile() { return LOG_DelFileEnt(KEY); }

// The row slots of the item at position.
int rowSlots(const BasketItem &item, long position) {
    // An item without a note still gets content for its slot, a bare line break.
    WWW_AddContent(2100, item.note[0] != 0 ? item.note : "\n");
    WWW_AddContent(2200, WWW_Longname(item.base));
    std::string format = TXT_Get(219);
    if (format.empty()) return fail("BASKET_RowSlots", __LINE__, WWW_ERR_COUNTPH, "219");
    // Text 219 is filled in this order: the record's address, its number, its place in the basket.
    // The place counts from 1, as NUM does in BASKET_DeleteOne.
    return WWW_AddSubstContent(2000, SCR_Fill(format, {SCR_Url(item.base, 0), std::to_string(item.number),
                                                       std::to_string(position)})
                                         .c_str());
}

// The rows of the reply's lines, line k belonging to the item at start + k.
int tableRows(const DataBuffer *list, const std::vector<BasketItem> &items, long start) {
    // A reply without lines is no error; the table just stays without rows.
    if (list == nullptr || list->data == nullptr || list->length == 0) return 0;
    int rc = WWW_ReadPages("basket-table-row");
    if (rc != 0) return rc;
    FRM_Numbering(100, 0);
    FrmLines lines(list);
    const char *supplement = nullptr;
    for (long k = 0; rc == 0 && lines.next(&supplement, &rc); ++k) {
        if (rc != 0) break;
        // start counts from 1 and the vector from 0: with start 21 the first line (k = 0) belongs
        // to items[20].
        size_t index = static_cast<size_t>(start - 1 + k);
        // Ends the table if the reply holds more lines than the basket has items from start on.
        if (index >= items.size()) break;
        if ((rc = rowSlots(items[index], start + k)) != 0) break;
        rc = WWW_Output();
        // Frees the slots after each row, so that the next one starts without this row's values.
        WWW_FreeContent(nullptr);
    }
    // Every way out of the loop is a break or its condition, so the row page read above is
    // released after an error too.
    WWW_FreePages(nullptr);
    return rc;
}

// The print file of the whole basket on Server (file empty when more than 200 items: message
// 147 shown, result 0).
int print(const char *function, const char *format, const char *kind, const char *head, std::string &file) {
    // Cleared first because callers read an empty name together with result 0 as "message already
    // shown, nothing to print".
    file.clear();
    if (LOG_GetString(KEY)[0] == 0) return fail(function, __LINE__, BASKET_EMPTY, nullptr);
    std::vector<BasketItem> items;
    int rc = BASKET_Load(items);
    if (rc != 0) return rc;
    if (items.empty()) return fail(function, __LINE__, BASKET_EMPTY, LOG_GetString(KEY));
    // A basket of exactly 200 items is still printed; 201 brings the message.
    if (items.size() > ESHELF_MAX) {
        PAC_MsgOut(147);
        return 0;
    }
    return DBA_C9004File(items, format, kind, head, &file);
}

// The print file fetched into the download file, its leading "## - PLAIN" or "## - HTML"
// line dropped, the rest into slot 100.
int receivePrint(const std::string &file) {
    int rc = FILE_Receive(file);
    if (rc != 0) return rc;
    const char *path = LOG_GetString("FILE_DOWN");
    int64_t size = BIO_GetLength(path);
    BioFile f;
    BIO_Init(&f);
    // The limit of 64 MiB (67108864 bytes) also keeps the size within int for the cast in BIO_Read
    // below.
    if (size < 0 || size > 64 * 1024 * 1024 || BIO_Open(&f, path, 'I', 'B') != 0)
        return fail("BASKET_ReceivePrint", __LINE__, BASKET_ERR_FILE, path);
    std::string text(static_cast<size_t>(size), '\0');
    // An empty file counts as read without calling BIO_Read; otherwise a short read is a failure.
    bool read = size == 0 || BIO_Read(&f, text.data(), static_cast<int>(size)) == static_cast<int>(size);
    BIO_Close(&f);
    if (!read) return fail("BASKET_ReceivePrint", __LINE__, BASKET_ERR_FILE, path);
    // rfind with position 0 matches at the very start of the text and nowhere else. The erased
    // lengths include the line break: 10 + 1 for PLAIN, 9 + 1 for HTML.
    if (text.rfind("## - PLAIN\n", 0) == 0) text.erase(0, 11);
    else if (text.rfind("## - HTML\n", 0) == 0) text.erase(0, 10);
    return WWW_AddContent(100, text.c_str());
}

}  // namespace

// The layout is a four-byte count, then one record of BASKET_RECORD bytes per item: number at 0,
// base at 4 (five bytes), note at 9 (200 bytes). BASKET_Decode relies on the same offsets, so both
// must change together, and files already stored follow the old layout.
std::string BASKET_Encode(const std::vector<BasketItem> &items) {
    std::string out;
    put32(out, static_cast<int32_t>(items.size()));
    for (const BasketItem &item : items) {
        // Zeroed so that short bases and notes are padded with zero bytes. A base of five
        // characters or a note of 200 fills its field and has no terminator in the file.
        char record[BASKET_RECORD] = {};
        std::string number;
        put32(number, item.number);
        std::memcpy(record, number.data(), 4);
        std::memcpy(record + 4, item.base, strnlen(item.base, 5));
        std::memcpy(record + 9, item.note, strnlen(item.note, 200));
        out.append(record, sizeof record);
    }
    return out;
}

// Gives -1 and an empty list when the bytes cannot hold what their count announces. Both checks
// come before the first item is added, so a damaged file does not yield half a basket.
int BASKET_Decode(const std::string &bytes, std::vector<BasketItem> &items) {
    items.clear();
    if (bytes.size() < 4) return -1;
    int32_t n = get32(bytes, 0);
    // The sign is tested before the cast to size_t, where a negative count would turn into a huge
    // one. Bytes beyond the last record are accepted and ignored.
    if (n < 0 || bytes.size() - 4 < static_cast<size_t>(n) * BASKET_RECORD) return -1;
    for (int32_t i = 0; i < n; ++i) {
        size_t at = 4 + static_cast<size_t>(i) * BASKET_RECORD;
        // Starts zeroed, as the fixed-length copies below bring no terminator of their own when a
        // field is full.
        BasketItem item{};
        item.number = get32(bytes, at);
        std::memcpy(item.base, bytes.data() + at + 4, 5);
        std::memcpy(item.note, bytes.data() + at + 9, 200);
        items.push_back(item);
    }
    return 0;
}

int BASKET_Load(std::vector<BasketItem> &items) {
    items.clear();
    std::string path = LOG_GetString(KEY);
    int64_t size = BIO_GetLength(path.c_str());
    // Four bytes are the smallest valid file, the count 0 of an empty basket. The upper limit
    // bounds the buffer and keeps the size within int for BIO_Read.
    if (path.empty() || size < 4 || size > 64 * 1024 * 1024) return fail("BASKET_Load", __LINE__, BASKET_ERR_FILE, path.c_str());
    std::string bytes(static_cast<size_t>(size), '\0');
    BioFile f;
    BIO_Init(&f);
    if (BIO_Open(&f, path.c_str(), 'I', 'B') != 0) return fail("BASKET_Load", __LINE__, BASKET_ERR_FILE, path.c_str());
    bool read = BIO_Read(&f, bytes.data(), static_cast<int>(size)) == static_cast<int>(size);
    // Closed before the result is judged, so the file is released after a failed read as well.
    BIO_Close(&f);
    if (!read || BASKET_Decode(bytes, items) != 0) return fail("BASKET_Load", __LINE__, BASKET_ERR_FILE, path.c_str());
    return 0;
}

// Writes the file first, then for a logged-in patron the e-shelf. A failure of the second step is
// reported although the file already holds the new list. FILE_COLL is left to the caller.
int BASKET_Save(const std::string &path, const std::vector<BasketItem> &items) {
    std::string bytes = BASKET_Encode(items);
    BioFile f;
    BIO_Init(&f);
    if (BIO_OpenMode(&f, path.c_str(), 'O', 'B', BIO_PRIVATE) != 0)
        return fail("BASKET_Save", __LINE__, BASKET_ERR_FILE, path.c_str());
    bool ok = BIO_Write(&f, bytes.data(), static_cast<int>(bytes.size())) == 0;
    // A failed close counts as a failed write.
    if (BIO_Close(&f) != 0) ok = false;
    if (!ok) return fail("BASKET_Save", __LINE__, BASKET_ERR_FILE, path.c_str());
    if (!loggedIn()) return 0;
    // The e-shelf gets the first 200 items: of a basket of 250 the file keeps all, the e-shelf the
    // oldest 200 in basket order.
    std::vector<BasketItem> shelf(items.begin(), items.begin() + static_cast<long>(std::min(items.size(), ESHELF_MAX)));
    if (DBA_C9018(&shelf, 1) != 0) return fail("BASKET_Save", __LINE__, BASKET_ERR_FILE, path.c_str());
    return 0;
}

// Two items are the same when number and base agree. The note is not compared, so adding a record
// again leaves the first note as it is. New items go to the end, which keeps the positions of the
// others.
bool BASKET_AddEntry(std::vector<BasketItem> &items, const BasketItem &item) {
    for (const BasketItem &have : items)
        if (have.number == item.number && std::strcmp(have.base, item.base) == 0) return false;
    items.push_back(item);
    return true;
}

int BASKET_AddOne() {
    BasketItem *made = BASKET_NewEntry();
    if (made == nullptr) return fail("BASKET_AddOne", __LINE__, WWW_ERR_MEMORY, nullptr);
    // Copied and freed at once, so the early returns below have nothing to release.
    BasketItem item = *made;
    MEM_Free(made);
    const char *base = WWW_GetValByName("BASE");
    // Cut to five characters, the width of the base in the file: "ABCDEFG" becomes "ABCDE".
    std::snprintf(item.base, sizeof item.base, "%.5s", base != nullptr ? base : "");
    if (item.base[0] == 0) return fail("BASKET_AddOne", __LINE__, WWW_ERR_NULL, "BASE");
    item.number = static_cast<int32_t>(pairNumber("IDN"));
    if (item.number == 0) return fail("BASKET_AddOne", __LINE__, WWW_ERR_NULL, "IDN");
    const char *note = WWW_GetValByName("NOTE");
    std::snprintf(item.note, sizeof item.note, "%.200s", note != nullptr ? note : "");
    std::vector<BasketItem> items;
    std::string path;
    int rc = loadOrName("BASKET_AddOne", items, path);
    if (rc != 0) return rc;
    bool added = BASKET_AddEntry(items, item);
    // A duplicate changes nothing, so neither the file nor the session is written and message 163
    // is shown in place of 162.
    if (added) {
        if ((rc = BASKET_Save(path, items)) != 0) return rc;
        // Stored after the save has succeeded, so the session does not point at a new file without
        // a readable basket.
        if (LOG_GetString(KEY)[0] == 0 && (rc = LOG_PutString(KEY, path.c_str())) != 0) return rc;
    }
    PAC_MsgOut(added ? 162 : 163);
    return 0;
}

int BASKET_AddSelection(const std::vector<long> &numbers) {
    std::vector<BasketItem> items;
    std::string path;
    int rc = loadOrName("BASKET_AddSelection", items, path);
    if (rc != 0) return rc;
    int appended = 0;
    for (long number : numbers) {
        BasketItem *made = BASKET_NewEntry();
        if (made == nullptr) break;
        made->number = static_cast<int32_t>(number);
        // All numbers of a selection belong to the one pool of the current selection set.
        std::snprintf(made->base, sizeof made->base, "%.5s", G_PAC.selectionSet.pool);
        // Number 0 is skipped, and so are records the basket already has. Message 162 appears as
        // soon as one was new.
        if (made->number != 0 && BASKET_AddEntry(items, *made)) ++appended;
        MEM_Free(made);
    }
    // Saved even when nothing was appended, so a first call leaves a readable basket behind.
    if ((rc = BASKET_Save(path, items)) != 0) return rc;
    if ((rc = LOG_PutString(KEY, path.c_str())) != 0) return rc;
    PAC_MsgOut(appended > 0 ? 162 : 163);
    return 0;
}

int BASKET_Migrate() {
    if (!loggedIn()) return 0;
    std::vector<BasketItem> shelf;
    int rc = DBA_C9018(&shelf, 0);
    // An empty e-shelf leaves the basket as it is, and no file is made for it.
    if (rc != 0 || shelf.empty()) return rc;
    std::vector<BasketItem> items;
    std::string path;
    if ((rc = loadOrName("BASKET_Migrate", items, path)) != 0) return rc;
    // The basket's own items stay in front and the missing ones of the e-shelf follow: A, B merged
    // with B, C gives A, B, C. The following save also writes the merged list to the e-shelf.
    for (const BasketItem &item : shelf) BASKET_AddEntry(items, item);
    if ((rc = BASKET_Save(path, items)) != 0) return rc;
    return LOG_PutString(KEY, path.c_str());
}

int BASKET_DeleteOne() {
    long position = pairNumber("NUM");
    if (position == 0) return fail("BASKET_DeleteOne", __LINE__, WWW_ERR_NULL, nullptr);
    std::string path = LOG_GetString(KEY);
    if (path.empty()) return fail("BASKET_DeleteOne", __LINE__, BASKET_ERR_FILE, nullptr);
    std::vector<BasketItem> items;
    int rc = BASKET_Load(items);
    if (rc != 0) return rc;
    if (items.empty()) return fail("BASKET_DeleteOne", __LINE__, BASKET_ERR_FILE, path.c_str());
    // NUM counts from 1, so 3 erases items[2]. A position outside the basket erases nothing, and
    // the basket is saved and shown unchanged.
    if (position > 0 && static_cast<size_t>(position) <= items.size()) items.erase(items.begin() + (position - 1));
    // When the last item goes, the file and FILE_COLL are removed instead of saving an empty list.
    // BASKET_Save is not run then, so the e-shelf has to be emptied separately.
    if (!items.empty()) {
        rc = BASKET_Save(path, items);
    } else {
        rc = removeFile();
        if (loggedIn()) rc = emptyEShelf();
        if (rc != 0) rc = fail("BASKET_DeleteOne", __LINE__, BASKET_ERR_FILE, path.c_str());
    }
    if (rc != 0) return rc;
    if ((rc = PAC_FixCGI("/basket-display", 1)) != 0) return rc;
    return BASKET_Display();
}

int BASKET_Clear() {
    if (LOG_GetString(KEY)[0] == 0) return fail("BASKET_Clear", __LINE__, BASKET_EMPTY, nullptr);
    // Message 166 is set only if the removal succeeded; the basket page follows either way.
    if (removeFile() == 0) PAC_MsgSet(166);
    emptyEShelf();
    int rc = PAC_FixCGI("/basket-display", 1);
    if (rc != 0) return rc;
    return BASKET_Display();
}

int BASKET_Display() {
    long start = pairNumber("START");
    if (start < 1) start = 1;
    OPT_ReadComm(0);
    long length = G_PAC.shortLines;
    LOG_PutLong("MAX_PAGELEN", length);
    std::vector<BasketItem> items;
    // Without FILE_COLL the page is shown as an empty basket with count 0.
    if (LOG_GetString(KEY)[0] != 0) {
        int rc = BASKET_Load(items);
        if (rc != 0) return rc;
    }
    long n = static_cast<long>(items.size());
    // True when an item stands after this page. With 25 items and 10 a page, start 11 gives 25 >=
    // 21, so there is more; start 21 gives 25 >= 31, so there is not.
    bool more = n >= start + length;
    int rc = FRM_SimplePageButtons(more, static_cast<int>(start));
    if (rc != 0) return rc;
    WWW_AddContent(100, std::to_string(n).c_str());
    // The page goes out in three parts: opening, rows, closing. The opening is sent before the
    // rows are fetched.
    if ((rc = WWW_FlushPage("basket-open")) != 0) return rc;
    if (n >= start) {
        long count = std::min<long>(length, static_cast<long>(ESHELF_MAX));
        const DataBuffer *lines = nullptr;
        // If the list cannot be had, the page goes on without rows and is still closed below.
        if (DBA_C9004List(items, start, &count, &lines) == 0 && count > 0) tableRows(lines, items, start);
    }
    // Filled again for the closing page, since tableRows frees the content slots after each row.
    rc = FRM_SimplePageButtons(more, static_cast<int>(start));
    if (rc == 0) WWW_FlushPage("basket-close");
    return rc;
}

int BASKET_Mail() {
    const char *format = WWW_GetValByName("FORMAT");
    if (format == nullptr || format[0] == 0) return fail("BASKET_Mail", __LINE__, WWW_ERR_NULL, "FORMAT");
    const char *hide = PAR_GetString(PAR_MAINSET, "MailAuth", "HideParams");
    // With HideParams set to Y the form's HEAD is left out of the mail and an empty heading is
    // used.
    const char *head = (hide[0] == 'Y' || hide[0] == 'y') ? "" : WWW_GetValByName("HEAD");
    std::string file;
    int rc = print("BASKET_Mail", format, "", head != nullptr ? head : "", file);
    if (rc != 0 || file.empty()) return rc;
    return FILE_SaveOrMail(file);
}

int BASKET_OrderGet() {
    const char *format = WWW_GetValByName("FORMAT");
    if (format == nullptr || format[0] == 0) return fail("BASKET_OrderGet", __LINE__, WWW_ERR_NULL, "FORMAT");
    const char *head = WWW_GetValByName("HEAD");
    std::string file;
    int rc = print("BASKET_OrderGet", format, "PLAIN", head != nullptr ? head : "", file);
    if (rc != 0 || file.empty()) return rc;
    rc = receivePrint(file);
    // The page is sent even when fetching the print failed; the return value then reports the
    // fetch's error first.
    int written = WWW_FlushPage(LOG_GetString("CURPAGE"));
    return rc != 0 ? rc : written;
}

int BASKET_OrderSend() {
    // The form's fields by position: slot n is the n-th pair's value on one line. The values
    // are the user's: escaped like any other text of a page.
    char *name = nullptr, *value = nullptr;
    int index = 0;
    // n also advances for pairs skipped as empty, so a blank second field leaves slot 2 unfilled
    // and the third value still lands in slot 3.
    for (int n = 1; WWW_GetNextPair(&name, &value, &index) == 0; ++n) {
        if (value == nullptr || value[0] == 0) continue;
        std::string line = FILE_OneLine(value);
        STR_ElimBlanc(line.data(), "LTD");
        // STR_ElimBlanc works on the buffer and cannot change the string's own length, so the
        // length is set anew from the terminator.
        line.resize(std::strlen(line.c_str()));
        if (!line.empty()) WWW_AddContent(n, line.c_str());
    }
    std::string down;
    int rc = FILE_DownloadName(&down);
    if (rc != 0) return rc;
    // The filled form is written to this file, which is then handed to MAIL_SendMail along with
    // the cover text.
    if ((rc = LOG_PutString("FILE_DOWN", down.c_str())) != 0) return rc;
    if ((rc = WWW_FilePage("basket-order-form", down.c_str())) != 0) return rc;
    // The typed address stands in the form's text; the sender is always the library.
    const char *email = WWW_GetValByName("EMAIL");
    // A missing or empty address is accepted; one that is given must pass the check, or no mail is
    // sent.
    if (email != nullptr && email[0] != 0 && !FILE_PlainAddress(email))
        return fail("BASKET_OrderSend", __LINE__, FILE_ERR_ADDRESS, nullptr);
    std::string cover;
    if ((rc = FILE_MailCover(&cover)) != 0) return rc;
    std::string to = PAR_GetString(PAR_MAINSET, "Webapp", "MailOrder");
    std::string from = WWW_LibConfig("Webapp", "MailFrom");
    // Without a configured MailOrder address the order goes to the library's sender address.
    if (to.empty()) to = from;
    // Kept to one line because a line break would end the subject header of the mail.
    std::string subject = FILE_OneLine(TXT_Get(173));
    rc = MAIL_SendMail(from.c_str(), to.c_str(), subject.c_str(), cover.c_str(), down.c_str());
    // A positive result becomes FILE_ERR_MAIL with the number as its text; a negative one is
    // returned unchanged.
    if (rc > 0) rc = fail("BASKET_OrderSend", __LINE__, FILE_ERR_MAIL, std::to_string(rc).c_str());
    if (rc != 0) return rc;
    PAC_MsgSet(167);
    if ((rc = PAC_FixCGI("/basket-display", 1)) != 0) return rc;
    return BASKET_Display();
}
