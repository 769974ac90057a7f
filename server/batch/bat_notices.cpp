// The circulation notice jobs of one sublibrary: REMIND (reminders with their fines and fees),
// RECALL (recalls that shorten a loan), DDNOTIFY (notices of loans falling due) and APPEAL
// (final demands). Each walks a date index of its file, collects its entries in a table that
// it sorts by borrower, and writes one letter per borrower: on paper into the letter file "L"
// and, only after the paper pass succeeded, by e-mail into "M" (APPEAL: paper only, one file).
//
// SUBLIB is the current sublibrary for the job only (parameter tables, calendar, bookings and
// the letter file names) and is put back on every path.
//
// A borrower's loans are changed and charged only after his letter is in the letter file
// (each letter is written to the file once it is complete), so a stopped run leaves no changed
// loan without its letter and a second run at worst repeats one letter (and its fee). A
// reminder fine is booked before its loan is stored and names the loan, the reminder and the
// selection date in its text; a second run finds it and does not book it again.
//
// Selection tables (big-endian numbers, sorted as bytes with a shell sort):
//   REMIND, DDNOTIFY  11 bytes: borrower 4, count 2, no-letter flag 1 ('Y'/'N'), loan 4;
//                     key: the first 7 bytes
//   RECALL            10 bytes: borrower 4, recall type 2, loan 4; key: the first 6 bytes
//   APPEAL             8 bytes: borrower 4, loan 4; key: the first 4 bytes
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/batch/bat.h"
#include "server/batch/bat_circ.h"
#include "server/dictionary/cir.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"
#include "server/interchange/report/xprt.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/sorting.h"
#include "server/circulation/ciu.h"
#include "server/circulation/csh.h"
#include "server/services/util/dsp.h"
#include "server/services/util/rdr.h"
#include "server/services/sta.h"
#include "server/services/utl.h"

namespace {

using namespace batcirc;

// Turns date indexes of loans and requests into letters for borrowers, and books the results. Each
// BAT_ entry point hands a lambda to noticeJob, which opens the pool, checks the right and closes
// the pool again. Inside it, walkIndex calls a test function per record, the test appends
// fixed-width entries to the job's table, and the sorted table is cut into one run of entries per
// borrower. A pass then prints each run through a LetterFile. UTL_SetFile switches the current
// file in COMM for all of this code, so helpers that read or print set the file they need just
// before.
constexpr int RIGHT_CRM = 12; // reminders, due-date notices, final demands
constexpr int RIGHT_CRC = 13; // recalls
// These numbers go to BAT_MsgLog beside a value that is already formatted as text.
constexpr int MSG_LEVEL = 156, MSG_LOANS = 157, MSG_FINES = 158, MSG_FEES = 159;
constexpr int MSG_SELECT = 160, MSG_PAPER = 161, MSG_MAIL = 162, MSG_BLOCKED = 194;
constexpr long BLOCK_APPEAL = 5;
constexpr int PROGRESS_LETTERS = 100;

// ---- Small helpers ----

std::string field(Record *rec, const char *ref, int size = 256) {
    return RCS_Text(rec, ref, size, RCS_KEEP);
}

// A field that cannot be read as a number gives 0. The callers therefore test links with "<= 0"
// and treat a missing borrower or item like an invalid one.
long fieldLong(Record *rec, const char *ref) {
    long n = 0;
    if (RCS_GetLong(rec, ref, &n) != 0) return 0;
    return n;
}

std::string addDays(const std::string &date, int days) {
    // The buffer starts empty, so a call that writes no date yields "". The closing-day loops test
    // for that to come to an end.
    char d[DAT_MAXTEXT] = "";
    DAT_AddDays(6, 6, date.c_str(), d, days);
    return d;
}

// days opening days after date: each step adds a day and then every closing day after it;
// with 0 the date itself, moved past closing days.
std::string openDays(std::string date, long days) {
    // With Saturday and Sunday closed, 2 days from a Friday step to Saturday, move on to Monday,
    // and end on Tuesday. With 0 days a Saturday becomes Monday. A text that is not 8 characters
    // long gives "", which remindTest takes as "not due".
    if (date.size() != 8) return "";
    for (long i = 0; i < days; ++i) {
        date = addDays(date, 1);
        while (!date.empty() && CIU_CloseDay(date.c_str()) == 1) date = addDays(date, 1);
    }
    if (days == 0)
        while (!date.empty() && CIU_CloseDay(date.c_str()) == 1) date = addDays(date, 1);
    return date;
}

std::string cents(CshCents c) {
    char t[40];
    // The sign is written apart from the digits because integer division would lose it: -5 / 100
    // is 0, yet the text must be "-0.05". -1234 gives "-12.34".
    const char *sign = c < 0 ? "-" : "";
    CshCents a = c < 0 ? -c : c;
    std::snprintf(t, sizeof t, "%s%lld.%02lld", sign, static_cast<long long>(a / 100),
                  static_cast<long long>(a % 100));
    return t;
}

CshCents amount(const char *text) {
    CshCents c = 0;
    // A missing amount and an unreadable one both become 0, so a gap in the parameter tables means
    // no fee or fine instead of an error.
    if (text == nullptr || !CSH_ParseCents(text, &c)) return 0;
    return c;
}

// The highest byte goes first, so comparing bytes orders the entries by number: 300 in two bytes
// is 01 2C and sorts after 255, which is 00 FF.
void putBE(std::vector<uint8_t> &t, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) t.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t getBE(const uint8_t *p, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    return v;
}

void logValue(const char *format, long value, int number) {
    char t[64];
    std::snprintf(t, sizeof t, format, value);
    BAT_MsgLog(t, number);
}

void logText(const std::string &text, int number) { BAT_MsgLog(text.c_str(), number); }

void protocolError(int rc, long borrower, int count, long loan) {
    char t[128];
    std::snprintf(t, sizeof t, "Error %d on BEN=%07ld CNT=%02d VBU=%07ld", rc, borrower, count, loan);
    BAT_MsgProt(t, 0);
}

void progressLine(long letters, size_t total) {
    // The callers pass the count after adding the letter just written, so the line appears at 100,
    // 200 and so on.
    if (letters % PROGRESS_LETTERS != 0) return;
    char t[128];
    std::snprintf(t, sizeof t, "%ld letters written of %zu", letters, total);
    BAT_MsgText(t, 0);
}

size_t borrowersOf(const std::vector<uint8_t> &table, size_t width) {
    size_t n = 0;
    for (size_t at = 0; at < table.size(); at += width)
        if (at == 0 || std::memcmp(&table[at], &table[at - width], 4) != 0) ++n;
    return n;
}

// The end of the entries of the borrower whose first entry is at `at`.
size_t borrowerEnd(const std::vector<uint8_t> &table, size_t at, size_t width) {
    size_t to = at;
    while (to < table.size() && std::memcmp(&table[to], &table[at], 4) == 0)
        to += width;
    return to;
}

void selectedLine(const std::vector<uint8_t> &table, size_t width) {
    char t[128];
    std::snprintf(t, sizeof t, "%zu loans of %zu borrowers selected", table.size() / width,
                  borrowersOf(table, width));
    BAT_MsgText(t, 0);
}

int sortTable(std::vector<uint8_t> &table, uint32_t width, uint32_t keyLength) {
    // An empty selection is a success, and there is no data to hand to the sort. The key leaves
    // out the loan number, so code that uses the table must not expect the loans within one key in
    // a given order.
    if (table.empty()) return 0;
    return SRT_Table(table.data(), static_cast<uint32_t>(table.size() / width), width, 0, keyLength, 1, 2);
}

// The borrower with his local record of the current sublibrary, plus D01.
// A borrower's letter language and mail address; mail when he has one.
struct Addressee {
    char language[8] = "";
    std::string mailTo; // a copy: the lookup's buffer is reused
    bool mail = false;
};

int addressOf(long borrower, Addressee *out) {
    const char *email = nullptr;
    int rc = CIU_GetMailAddress(borrower, &email, out->language);
    out->mail = email != nullptr && email[0] != '\0';
    // The address is copied only on success, while mail depends on the returned text alone.
    // Callers must check the return code before they use either.
    if (rc == 0 && out->mail) out->mailTo = email;
    return rc;
}

int readBorrower(long borrower, const std::string &d01, OwnedRecord *rec) {
    // Only a negative code is an error here; a positive one is accepted and turned into 0. An
    // empty d01 leaves D01 out, as in remindBorrower, which puts it in later.
    int rc = UTL_ReadBenPrm(borrower, nullptr, &rec->rec, nullptr, nullptr);
    if (rc < 0) return rc;
    if (!d01.empty()) RCS_Put(&rec->rec, "D01", d01.c_str());
    return 0;
}

int readLoan(uint32_t id, OwnedRecord *rec) {
    // LOANS stays the current file afterwards. A caller working on another file must set that file
    // again, as recallTest does.
    int rc = UTL_SetFile("LOANS");
    if (rc != 0) return rc;
    return UTL_ReadRecord(id, &rec->rec);
}

int storeLoan(Record *rec) {
    int rc = UTL_SetFile("LOANS");
    if (rc != 0) return rc;
    // The record goes to the file as it stands in memory. Fields that were added just for
    // printing, such as F01, have to be deleted before this call.
    return REC_Update(COMM.current_pool->dd_pool, COMM.current_file->dd_file, rec, nullptr);
}

// The title of the fine: the first record the item links to by "TIT", else the item.
long fineTitle(Record *loan) {
    long item = fieldLong(loan, "ITM$L");
    if (item <= 0) return 0;
    long title = item;
    if (UTL_SetFile("ITEMS") == 0) {
        IdList list{};
        if (UTL_GetLinkList(static_cast<uint32_t>(item), "TIT", nullptr, &list) == 0 && list.count > 0)
            title = list.ids[0];
        LST_Free(&list);
    }
    // The lookup moved the current file to ITEMS, so LOANS is set again for the caller. A failed
    // or empty link list is no error: the item's own number is returned.
    UTL_SetFile("LOANS");
    return title;
}

// The texts of the borrower's cash transactions.
std::vector<std::string> bookedTexts(long borrower) {
    std::vector<std::string> out;
    IdList list{};
    if (CSH_GetList(borrower, &list) == 0)
        for (uint32_t i = 0; i < list.count; ++i) {
            OwnedRecord r;
            // A transaction that cannot be read is left out of the list, so its text cannot hold
            // back a booking in remindBorrower.
            if (UTL_ReadRecord(static_cast<uint32_t>(list.ids[i]), &r.rec) == 0)
                out.push_back(field(&r.rec, "209", 100));
        }
    LST_Free(&list);
    return out;
}

// The text of a reminder fine: the type's text, the loan, the reminder and its date.
void fineText(long type, uint32_t loan, int reminder, const std::string &select, char *out,
              size_t size) {
    char key[8], typeText[UTL_TABENTRY_SIZE] = "";
    std::snprintf(key, sizeof key, "%04ld", type);
    UTL_GetTabentry("Z31-TYPE", key, typeText, sizeof typeText);
    // This text is the key by which a rerun recognises its own fine, so its form must stay stable.
    // The type text is cut at 50 characters, and the rest needs at most 41 (a ten-digit loan
    // number, reminder 10, an 8-digit date). The 91 together fit within the 100 that bookedTexts
    // reads back.
    std::snprintf(out, size, "%.50s (loan %u, reminder %d, %s)", typeText, loan, reminder,
                  select.c_str());
}

// Checks up front that both file types have a name in this pool and a file behind it, so that a
// pass does not fail halfway through its letters.
int files(const char *a, const char *b) {
    for (const char *type : {a, b}) {
        const char *code = GEN_ADName(COMM.current_pool->names, type);
        if (code == nullptr || GEN_ADFile(COMM.current_pool->files, code) == nullptr)
            return BAT_E_NO_FILE;
    }
    return 0;
}

// ---- REMIND ----

// A "Reminder" value for the loan's statuses and count, by the four keys in turn.
std::string reminderValue(const char *item, const std::string &itemStatus,
                          const std::string &borrowerStatus, int count) {
    // The keys run from the most exact to the most general. Item status 01, borrower status 02 and
    // count 1 try "01021", "##021", "01##1" and "####1", and the first filled value wins. The
    // count has one digit, which is why reminderCount stops at 9.
    char keys[4][16];
    std::snprintf(keys[0], sizeof keys[0], "%2.2s%2.2s%1d", itemStatus.c_str(), borrowerStatus.c_str(), count);
    std::snprintf(keys[1], sizeof keys[1], "##%2.2s%1d", borrowerStatus.c_str(), count);
    std::snprintf(keys[2], sizeof keys[2], "%2.2s##%1d", itemStatus.c_str(), count);
    std::snprintf(keys[3], sizeof keys[3], "####%1d", count);
    for (const char *key : keys) {
        const char *v = LENDER_GetParmValue("Reminder", COMM.sublibrary, key, item);
        if (v != nullptr && v[0] != '\0') return v;
    }
    return "";
}

// The stored count: absent 0; a value above 9 counts as 9.
int reminderCount(Record *loan) {
    std::string c = field(loan, "120");
    int n = std::atoi(c.c_str());
    // A negative count becomes 0. The range 0 to 9 is also what keeps Totals::levels in bounds
    // when it is indexed with this value.
    return n < 0 ? 0 : (n > 9 ? 9 : n);
}

struct Totals {
    // Indexed by the count before the new reminder: entry 0 counts first reminders, entry 1 second
    // ones.
    long levels[10] = {};
    CshCents fines = 0, fees = 0;
};

struct RemindJob {
    BatchParmList *command;
    std::string sublib, select;
    std::vector<uint8_t> table;
    Totals totals;
};

// Decides whether a loan is due for its next reminder on the SELECT date. A skipped loan returns 0
// just like a selected one, so one unsuitable record does not end the walk. Only the table is
// changed; the record is read again when the letter is written.
int remindTest(RemindJob &job, uint32_t id, Record *loan) {
    if (BAT_TestSub(loan, "SUB", job.sublib.c_str()) != 0) return 0;
    if (field(loan, "100") == "C") return 0;
    long borrower = fieldLong(loan, "BOR$L");
    if (borrower <= 0) return 0; // a closed loan keeps its record without a borrower
    int count = reminderCount(loan);
    std::string last = field(loan, "121"), due = field(loan, "103");
    // A due date after the last reminder starts the series again. With last reminder 20240110, due
    // date 20240201 and count 2, the loan is treated as never reminded, and the period runs from
    // 20240201. remindBorrower applies the same rule to the stored fields, and the two must agree.
    if (!last.empty() && due > last) {
        count = 0;
        last.clear();
    }
    // Once storeLoan has written the SELECT date into field 121, a rerun for the same date skips
    // the loan here.
    if (!last.empty() && last >= job.select) return 0;
    std::string ist = field(loan, "110"), bst = field(loan, "111");
    std::string period = reminderValue("PERIOD", ist, bst, count);
    if (period.empty()) return 0;
    long days = std::atol(period.c_str());
    if (days < 0) return 0;
    // With no closing days, a due date of 20240301 and a period of 7 give 20240308. The loan is
    // taken when SELECT is that day or later.
    std::string date = openDays(last.empty() ? due : last, days);
    if (date.empty() || date > job.select) return 0;
    std::string letter = reminderValue("LETTER", ist, bst, count);
    putBE(job.table, static_cast<uint32_t>(borrower), 4);
    putBE(job.table, static_cast<uint32_t>(count), 2);
    // The flag is turned round: 'Y' means no letter. Since 'N' sorts before 'Y', the first entry
    // of a borrower's count group is one with a letter if the group has any.
    job.table.push_back(letter[0] == 'N' ? 'Y' : 'N');
    putBE(job.table, id, 4);
    return 0;
}

struct PlannedLoan {
    // Held by pointer, so the record stays where it is while the vector grows and entries are
    // moved.
    std::unique_ptr<OwnedRecord> rec;
    uint32_t id;
    int count;
    CshCents fine;
};

// One borrower's letter of the pass: the letter first, then the loans and bookings.
int remindBorrower(RemindJob &job, LetterFile &file, char pass, long borrower,
                   const std::string &language, const char *email, size_t from, size_t to,
                   long *letters, size_t *failedAt) {
    // The record counters start afresh with each letter; list_record_no then numbers the printed
    // loans.
    COMM.list_record_no = 0;
    COMM.list_record_count = 0;
    OwnedRecord bor;
    *failedAt = from;
    int rc = readBorrower(borrower, "", &bor);
    if (rc != 0) return rc;
    // The fee follows the way the letter travels. The same name is used to look up the amount
    // shown and, after the letter is written, to book it.
    const char *feeName = pass == 'L' ? "POSTAGE" : "EMAIL";
    CshCents fee = amount(LENDER_GetStatusValue("BorrFines", COMM.sublibrary,
                                                 field(&bor.rec, "201").c_str(), feeName));
    RCS_Put(&bor.rec, "D01", job.select.c_str());

    std::vector<PlannedLoan> loans;
    bool headBegun = false, headLetter = false, written = false;
    int level = -1;
    CshCents letterFines = 0, allFines = 0;
    for (size_t at = from; at < to; at += 11) {
        *failedAt = at;
        const uint8_t *e = &job.table[at];
        int count = static_cast<int>(getBE(e + 4, 2));
        bool noLetter = e[6] == 'Y';
        PlannedLoan p;
        p.id = getBE(e + 7, 4);
        p.rec = std::make_unique<OwnedRecord>();
        rc = readLoan(p.id, p.rec.get());
        if (rc != 0) return rc;
        Record *loan = &p.rec->rec;
        // A head is begun at the first level group and again at each later one while the
        // last head wrote no letter.
        if (!headBegun || (count != level && !headLetter)) {
            // The first entry of a group decides for the whole group. If count 0 has only 'Y'
            // flags, no letter is begun, and the first loan with count 1 gets another chance. Once
            // a letter has begun, the later groups join it and no second head is written.
            headBegun = true;
            headLetter = !noLetter;
            // The letter's sum of fines starts at its head. Fines from earlier groups without a
            // letter are missing in F01 of the foot, but stay in allFines and so count in the
            // balance in F03.
            letterFines = 0;
            if (headLetter) {
                rc = UTL_SetFile("USERS");
                if (rc == 0) rc = file.begin(language.c_str(), pass == 'M' ? email : nullptr);
                if (rc == 0) rc = XPRT_VRecord(&bor.rec, "BORR_REMIND");
                if (rc != 0) return rc;
                written = true;
            }
        }
        level = count;
        std::string last = field(loan, "121"), due = field(loan, "103");
        // The same restart as in remindTest, now on the record itself. The old count must go
        // before p.count is taken, or the fine and letter would come from the wrong level.
        if (!last.empty() && due > last) {
            RCS_Delete(loan, "120");
            RCS_Delete(loan, "121");
        }
        p.count = reminderCount(loan);
        std::string ist = field(loan, "110"), bst = field(loan, "111");
        p.fine = amount(reminderValue("FINE", ist, bst, p.count).c_str());
        if (p.fine < 0) p.fine = 0;
        std::string letter = reminderValue("LETTER", ist, bst, p.count);
        if (p.fine > 0) {
            // F01 exists for the print form alone and is deleted again before the loan is stored.
            RCS_Put(loan, "F01", cents(p.fine).c_str());
            letterFines += p.fine;
            allFines += p.fine;
        }
        // Loans whose level has no letter are left out of the print, but they are still planned,
        // and are charged and counted up below.
        if (letter[0] != 'N' && written) {
            ++COMM.list_record_no;
            rc = UTL_SetFile("LOANS");
            if (rc == 0) rc = XPRT_VRecord(loan, "LOAN_REMIND");
            if (rc != 0) return rc;
        }
        loans.push_back(std::move(p));
    }
    *failedAt = from;
    bool footed = written && headLetter;
    if (footed) {
        CshCents balance = 0;
        rc = CSH_Balance(borrower, &balance, nullptr);
        if (rc != 0) return rc;
        OwnedRecord foot;
        if (REC_Init(&foot.rec, 4000, REC_EXTERNAL) != 0) return BAT_E_MEMORY;
        RCS_Put(&foot.rec, "F01", cents(letterFines).c_str());
        if (fee > 0) RCS_Put(&foot.rec, "F02", cents(fee).c_str());
        // The balance as it will be once this letter's fines and fee are booked.
        CshCents owed = balance + allFines + fee;
        if (owed > 0) RCS_Put(&foot.rec, "F03", cents(owed).c_str());
        rc = UTL_SetFile("LOANS");
        if (rc == 0) rc = XPRT_VRecord(&foot.rec, "LOAN_REMFOOT");
        if (rc != 0) return rc;
    }
    if (written) {
        // Nothing may be booked or stored before this succeeds, because an error further up then
        // leaves the borrower's account and loans untouched.
        rc = file.finish();
        if (rc != 0) return rc;
    }
    // The letter is in the file: its fee is booked, then each loan is charged and reminded.
    if (footed) {
        // The fee is booked once per letter, not per loan. A borrower whose levels have no letter
        // pays no postage, though his fines are still booked.
        rc = CSH_BorCharge(borrower, feeName);
        if (rc != 0) return rc;
        job.totals.fees += fee;
        ++*letters;
    }
    long type = CSH_CodeLookup("REMIND");
    // Read once before the loop. The texts are unique to loan, reminder and date, so bookings made
    // inside the loop need not be added to the list.
    std::vector<std::string> booked = bookedTexts(borrower);
    for (size_t i = 0; i < loans.size(); ++i) {
        *failedAt = from + i * 11;
        PlannedLoan &p = loans[i];
        Record *loan = &p.rec->rec;
        if (p.fine > 0) {
            // The fine names its loan and reminder, so that a run stopped between booking and
            // storing the loan does not book it a second time when it is run again.
            CashEntry cash;
            CSH_Init(&cash);
            cash.type = type;
            // count holds the reminders already sent, so this one is count + 1. The text has to be
            // built before the search, which compares it whole.
            fineText(type, p.id, p.count + 1, job.select, cash.text, sizeof cash.text);
            if (std::find(booked.begin(), booked.end(), cash.text) == booked.end()) {
                cash.borrower = borrower;
                cash.bib = fineTitle(loan);
                std::snprintf(cash.sublibrary, sizeof cash.sublibrary, "%s", COMM.sublibrary);
                cash.amount = p.fine;
                rc = CSH_AddRecord(&cash);
                if (rc != 0) return rc;
            }
            // Added even when the fine was found as already booked, so the total shows the fines
            // of the loans handled in this run, not the new bookings.
            job.totals.fines += p.fine;
        }
        RCS_Delete(loan, "F01");
        RCS_Put(loan, "121", job.select.c_str());
        std::string c = field(loan, "120");
        // The stored count stops at 9: "8" becomes "9", and "9" stays while the reminder date
        // still moves on. An absent count becomes "1".
        int n = std::atoi(c.c_str());
        if (c.empty()) RCS_Put(loan, "120", "1");
        else if (n >= 0 && n < 9) RCS_Put(loan, "120", std::to_string(n + 1).c_str());
        DataBuffer events{}; // STA_Prepare sets it up
        rc = UTL_SetFile("LOANS");
        // The statistics are prepared from the record before it is stored, but counted only when
        // the store succeeded. On a failure the prepared events are dropped.
        if (rc == 0) STA_Prepare("REMIND", COMM.current_file, loan, &events);
        if (rc == 0) rc = storeLoan(loan);
        if (rc == 0)
            STA_Count(&events);
        else
            STA_Free(&events);
        MEM_DataFree(&events);
        if (rc != 0) return rc;
        ++job.totals.levels[p.count];
    }
    *failedAt = from;
    return footed ? CSH_CheckLimit(borrower) : 0;
}

// Walks the sorted table borrower by borrower and writes the letters that belong to this pass. The
// position moves on only after success, so the first error ends the loop. failedAt follows the
// entry being worked on, so that the protocol can name the loan.
int remindPass(RemindJob &job, char pass, long *letters) {
    *letters = 0;
    std::string path;
    int rc = letterPath(job.command, "remind", pass, &path);
    if (rc != 0) return rc;
    LetterFile file(path, "BORR_REMIND");
    size_t total = borrowersOf(job.table, 11);
    size_t at = 0, failedAt = 0;
    while (rc == 0 && at < job.table.size()) {
        if ((rc = BAT_Yield()) < 0) break;
        size_t to = borrowerEnd(job.table, at, 11);
        long borrower = static_cast<long>(getBE(&job.table[at], 4));
        Addressee addressee;
        failedAt = at;
        rc = addressOf(borrower, &addressee);
        // Splits the borrowers between the passes: those with a mail address wait for 'M', all
        // others are served in 'L'.
        if (rc == 0 && addressee.mail == (pass == 'M')) {
            // A borrower handled without a letter leaves the counter alone. Without this
            // comparison the same progress line could appear again at 100 or 200.
            long before = *letters;
            rc = remindBorrower(job, file, pass, borrower, addressee.language,
                                addressee.mailTo.c_str(), at, to, letters, &failedAt);
            if (rc == 0 && *letters != before) progressLine(*letters, total);
        }
        if (rc == 0) at = to;
    }
    int closed = file.close(rc == 0);
    if (rc != 0) {
        // An error can only arise inside the loop, which needs a non-empty table, so this entry
        // exists. The protocol shows the stored count plus 1, the number of the reminder being
        // sent.
        const uint8_t *e = &job.table[failedAt];
        protocolError(rc, static_cast<long>(getBE(e, 4)), static_cast<int>(getBE(e + 4, 2)) + 1,
                      static_cast<long>(getBE(e + 7, 4)));
        return rc;
    }
    return closed;
}

// The paper pass, then, when it succeeded, the mail pass; each logs its count of letters.
template <typename Pass> int paperThenMail(Pass pass) {
    long paper = 0, mail = 0;
    int rc = pass('L', &paper);
    // Logged before the result is looked at, so the log also tells how many letters a failed pass
    // had counted.
    logValue("%ld", paper, MSG_PAPER);
    if (rc == 0) {
        rc = pass('M', &mail);
        logValue("%ld", mail, MSG_MAIL);
    }
    return rc;
}

// Frame of the notice jobs: pool and file, right, then the job; the pool is closed after it.
template <typename Job> int noticeJob(BatchParmList *command, const char *type, int right, Job job) {
    char language[4] = "";
    int rc = BAT_OpenGen(command, type, language);
    // A failed open returns without closing the pool. From here on, the right check and each early
    // return of the job lambda lead through BAT_PoolClose.
    if (rc < 0) return rc;
    rc = BAT_Permission(COMM.current_user, right);
    if (rc == 0) rc = job();
    BAT_PoolClose();
    return rc;
}


// ---- DDNOTIFY ----

struct NotifyJob {
    BatchParmList *command;
    std::string sublib, today, target, bor;
    bool leaveOut = false;
    int mode = 1;
    std::vector<uint8_t> table;
};

int notifyTest(NotifyJob &job, uint32_t id, Record *loan) {
    if (BAT_TestSub(loan, "SUB", job.sublib.c_str()) != 0) return 0;
    long borrower = fieldLong(loan, "BOR$L");
    if (borrower <= 0) return 0;
    std::string due = field(loan, "103");
    // With today 20240501 and target 20240504, mode 1 takes only loans due on 20240504, mode 2
    // takes everything due up to then, overdue loans included, and mode 3 takes 20240501 to
    // 20240504.
    bool take = job.mode == 1   ? due == job.target
                : job.mode == 2 ? due <= job.target
                                : due >= job.today && due <= job.target;
    if (!take) return 0;
    std::string status = field(loan, "111");
    if (!status.empty() && !job.bor.empty()) {
        // List and status are both wrapped in ", " so that only whole entries match: "01" is found
        // in "01, 02" but not in "101, 02". The entries of BOR must be separated in exactly this
        // way.
        bool listed = (", " + job.bor + ", ").find(", " + status + ", ") != std::string::npos;
        // One comparison serves both directions: a listed status is dropped when the list names
        // what to leave out, an unlisted one when it names what to take. Loans without a status
        // skip this test.
        if (listed == job.leaveOut) return 0;
    }
    putBE(job.table, static_cast<uint32_t>(borrower), 4);
    // Count and flag are constant here, so the sort goes by borrower alone. The entries keep the
    // 11-byte layout so that the loan number stays at offset 7.
    putBE(job.table, 0, 2);
    job.table.push_back('N');
    putBE(job.table, id, 4);
    return 0;
}

// Works like remindPass, but the loans are read and printed only: nothing is charged or stored,
// and the reminder count plays no part.
int notifyPass(NotifyJob &job, char pass, long *letters) {
    *letters = 0;
    int rc = files("USERS", "LOANS");
    if (rc != 0) return rc;
    std::string path;
    rc = letterPath(job.command, "notify", pass, &path);
    if (rc != 0) return rc;
    LetterFile file(path, "BORR_NOTIFY");
    size_t total = borrowersOf(job.table, 11);
    size_t at = 0, failedAt = 0;
    while (rc == 0 && at < job.table.size()) {
        if ((rc = BAT_Yield()) < 0) break;
        size_t to = borrowerEnd(job.table, at, 11);
        long borrower = static_cast<long>(getBE(&job.table[at], 4));
        Addressee addressee;
        failedAt = at;
        rc = addressOf(borrower, &addressee);
        if (rc != 0 || addressee.mail != (pass == 'M')) {
            // A borrower of the other pass is stepped over. When the address lookup failed, the
            // position stays, and the loop condition ends the pass.
            if (rc == 0) at = to;
            continue;
        }
        COMM.list_record_no = 0;
        COMM.list_record_count = 0;
        OwnedRecord bor;
        rc = readBorrower(borrower, job.today, &bor);
        if (rc == 0) rc = UTL_SetFile("USERS");
        if (rc == 0)
            rc = file.begin(addressee.language, pass == 'M' ? addressee.mailTo.c_str() : nullptr);
        if (rc == 0) rc = XPRT_VRecord(&bor.rec, "BORR_NOTIFY");
        long lines = 0;
        for (size_t e = at; rc == 0 && e < to; e += 11) {
            failedAt = e;
            OwnedRecord loan;
            rc = readLoan(getBE(&job.table[e + 7], 4), &loan);
            if (rc == 0) {
                ++COMM.list_record_no;
                rc = XPRT_VRecord(&loan.rec, "LOAN_NOTIFY");
            }
            if (rc == 0) ++lines;
        }
        if (rc == 0 && lines > 0) {
            OwnedRecord foot;
            if (REC_Init(&foot.rec, 4000, REC_EXTERNAL) != 0) rc = BAT_E_MEMORY;
            if (rc == 0) rc = UTL_SetFile("LOANS");
            if (rc == 0) rc = XPRT_VRecord(&foot.rec, "LOAN_NOTFOOT");
            if (rc == 0) rc = file.finish();
            if (rc == 0) progressLine(++*letters, total);
        }
        if (rc == 0) at = to;
    }
    int closed = file.close(rc == 0);
    if (rc != 0) {
        const uint8_t *e = &job.table[failedAt];
        protocolError(rc, static_cast<long>(getBE(e, 4)), 1, static_cast<long>(getBE(e + 7, 4)));
        return rc;
    }
    return closed;
}

// ---- RECALL ----

struct RecallJob {
    BatchParmList *command;
    std::string sublib, today;
    std::vector<uint8_t> table;
    // Filled by recallTest alone, so that several requests for one item lead to a single table
    // entry.
    std::vector<uint32_t> loans; // loans taken, each once
};

int recallTest(RecallJob &job, Record *hold) {
    if (BAT_TestSub(hold, "SUB", job.sublib.c_str()) != 0) return 0;
    if (field(hold, "100") != "M") return 0;
    long type = std::atol(field(hold, "208").c_str());
    if (type != 1 && type != 2) return 0;
    long item = fieldLong(hold, "ITM$L");
    if (item <= 0) return 0;
    // The first request met in index order wins, and its type decides how the new due date is
    // worked out.
    for (uint32_t l : job.loans)
        if (l == static_cast<uint32_t>(item)) return 0; // a second request on the same loan
    OwnedRecord loan;
    // The number of the linked item also serves as the record number of its loan.
    int rc = readLoan(static_cast<uint32_t>(item), &loan);
    // The index walk runs on HOLDS, and readLoan has moved the current file to LOANS. It is set
    // back before any return that follows.
    UTL_SetFile("HOLDS");
    if (rc != 0) return 0;
    long borrower = fieldLong(&loan.rec, "BOR$L");
    // Field 202 is the recall date that recallDates writes. A loan that has one was recalled
    // before and is not recalled again.
    if (borrower < 1 || !field(&loan.rec, "202").empty()) return 0;
    putBE(job.table, static_cast<uint32_t>(borrower), 4);
    putBE(job.table, static_cast<uint32_t>(type), 2);
    putBE(job.table, static_cast<uint32_t>(item), 4);
    job.loans.push_back(static_cast<uint32_t>(item));
    return 0;
}

long recallDays(const std::string &key, const char *item) {
    std::string v = LENDER_GetStatusValue("Period", COMM.sublibrary, key.c_str(), item);
    if (!v.empty() && v[0] == '+') v.erase(0, 1);
    return std::atol(v.c_str());
}

// The new dates of a recalled loan, put into the record.
void recallDates(RecallJob &job, Record *loan, int type) {
    std::string ist = field(loan, "110"), bst = field(loan, "111");
    // The key needs two characters per status, so an empty status is filled with blanks to keep
    // the other one in its place.
    if (ist.empty()) ist = "  ";
    if (bst.empty()) bst = "  ";
    std::string key = ist.substr(0, 2) + bst.substr(0, 2);
    long min = recallDays(key, "RECALLMIN"), max = recallDays(key, "RECALLMAX");
    // 0 stands for "not set" in both values. Without a maximum the borrower gets 3 days; without a
    // minimum the rule for the minimum is passed over below.
    if (max == 0) max = 3;
    // Type 1 with a minimum counts from the loan date, everything else from today. A loan made on
    // 20240401 with a minimum of 14 is due on 20240415; type 2 with a maximum of 5, on 20240410,
    // is due on 20240415 too.
    std::string date = type != 2 && min != 0 ? addDays(field(loan, "101"), static_cast<int>(min))
                                             : addDays(job.today, static_cast<int>(max));
    // The minimum may already have run out, so the date is moved to tomorrow at the earliest and
    // then past closing days.
    if (date.empty() || date <= job.today) date = addDays(job.today, 1);
    while (!date.empty() && CIU_CloseDay(date.c_str()) == 1) date = addDays(date, 1);
    std::string due = field(loan, "103");
    // A recall may only shorten a loan. If the old due date comes first it stays, even when it has
    // passed.
    if (date > due) date = due;
    RCS_Put(loan, "202", job.today.c_str());
    // The old due date is kept in field 203 before 103 is overwritten. All three fields change in
    // memory only; recallPass stores the record after the letter is written.
    RCS_Put(loan, "203", due.c_str());
    RCS_Put(loan, "103", date.c_str());
}

// The borrower with his local record of the current sublibrary, when he has one.
int recallHead(long borrower, OwnedRecord *bor) {
    int rc = UTL_SetFile("USERS");
    if (rc == 0) rc = UTL_ReadRecord(static_cast<uint32_t>(borrower), &bor->rec);
    if (rc != 0) return rc;
    const char *code = GEN_ADName(COMM.current_pool->names, "PERMS");
    ApplDictFile *perms = code != nullptr ? GEN_ADFile(COMM.current_pool->files, code) : nullptr;
    IdList ids{};
    // The local record is optional: without one, or when it cannot be read, the letter uses the
    // borrower's general record. Only the first local record found is merged in.
    if (perms != nullptr &&
        ACC_GetSub(perms, "USERS", static_cast<uint32_t>(borrower), COMM.sublibrary, &ids) == 0 &&
        ids.count > 0 && UTL_SetFile("PERMS") == 0) {
        OwnedRecord local;
        if (UTL_ReadRecord(static_cast<uint32_t>(ids.ids[0]), &local.rec) == 0)
            REC_Include(&bor->rec, &local.rec);
    }
    LST_Free(&ids);
    // The lookup may have left PERMS as the current file. The letter head is printed from USERS,
    // so that file is set again.
    return UTL_SetFile("USERS");
}

// Follows the pattern of notifyPass, but keeps the changed loan records in memory until the letter
// is finished and stores them afterwards. A letter is counted only when its loans have been stored
// as well.
int recallPass(RecallJob &job, char pass, long *letters) {
    *letters = 0;
    int rc = files("USERS", "LOANS");
    if (rc != 0) return rc;
    std::string path;
    rc = letterPath(job.command, "recall", pass, &path);
    if (rc != 0) return rc;
    LetterFile file(path, "BORR_RECALL");
    size_t total = borrowersOf(job.table, 10);
    size_t at = 0;
    while (rc == 0 && at < job.table.size()) {
        if ((rc = BAT_Yield()) < 0) break;
        size_t to = borrowerEnd(job.table, at, 10);
        long borrower = static_cast<long>(getBE(&job.table[at], 4));
        Addressee addressee;
        rc = addressOf(borrower, &addressee);
        if (rc != 0 || addressee.mail != (pass == 'M')) {
            if (rc == 0) at = to;
            continue;
        }
        COMM.list_record_no = 0;
        COMM.list_record_count = 0;
        OwnedRecord bor;
        rc = recallHead(borrower, &bor);
        if (rc == 0)
            rc = file.begin(addressee.language, pass == 'M' ? addressee.mailTo.c_str() : nullptr);
        if (rc == 0) rc = XPRT_VRecord(&bor.rec, "BORR_RECALL");
        if (rc == 0) XPRT_TagOpen("REPLIST");
        std::vector<std::unique_ptr<OwnedRecord>> loans;
        for (size_t e = at; rc == 0 && e < to; e += 10) {
            auto loan = std::make_unique<OwnedRecord>();
            rc = readLoan(getBE(&job.table[e + 6], 4), loan.get());
            if (rc != 0) break;
            // The new dates are put in before printing, so the letter shows the shortened due
            // date. The entry's type is at offset 4 and its loan at offset 6.
            recallDates(job, &loan->rec, static_cast<int>(getBE(&job.table[e + 4], 2)));
            ++COMM.list_record_no;
            rc = XPRT_VRecord(&loan->rec, "LOAN_RECALL");
            loans.push_back(std::move(loan));
        }
        // The letter is in the file before its loans are recalled.
        if (rc == 0) rc = file.finish();
        for (size_t i = 0; rc == 0 && i < loans.size(); ++i) rc = storeLoan(&loans[i]->rec);
        if (rc == 0) progressLine(++*letters, total);
        if (rc == 0) at = to;
    }
    int closed = file.close(rc == 0);
    return rc != 0 ? rc : closed;
}

// ---- APPEAL ----

struct AppealJob {
    BatchParmList *command;
    std::string sublib, select, group;
    bool block = false;
    std::vector<uint8_t> table;
    long lines = 0, letters = 0, blocked = 0;
    CshCents fees = 0;
};

int appealTest(AppealJob &job, uint32_t id, Record *loan) {
    if (field(loan, "100") != "A") return 0;
    if (BAT_TestSub(loan, "SUB", job.sublib.c_str()) != 0) return 0;
    std::string bst = field(loan, "111");
    // The borrower status must equal GROUP exactly; an empty GROUP takes every status.
    if (!job.group.empty() && bst != job.group) return 0;
    std::string last = field(loan, "121");
    if (!last.empty() && last < job.select) return 0;
    int count = reminderCount(loan);
    // A loan that was never reminded gets no final demand, whatever its due date.
    if (count == 0) return 0;
    std::string period = reminderValue("PERIOD", field(loan, "110"), bst, count);
    // The period is looked up for the present count. If count 3 has a period of 14, another
    // reminder is still to come and the loan is passed over; with no period, or 0, the reminders
    // are at their end.
    if (!period.empty() && std::atol(period.c_str()) > 0) return 0; // a further level follows
    long borrower = fieldLong(loan, "BOR$L");
    if (borrower <= 0) return 0;
    putBE(job.table, static_cast<uint32_t>(borrower), 4);
    putBE(job.table, id, 4);
    return 0;
}

// Writes one final demand and then books its fee. The loans are printed but not changed. The
// totals of the job grow only after the letter is finished, the fee is booked and the limit is
// checked.
int appealLetter(AppealJob &job, LetterFile &file, long borrower, size_t from, size_t to) {
    COMM.list_record_no = 0;
    COMM.list_record_count = 0;
    Addressee addressee;
    int rc = addressOf(borrower, &addressee);
    if (rc != 0) return rc;
    OwnedRecord bor;
    rc = readBorrower(borrower, job.select, &bor);
    if (rc != 0) return rc;
    CshCents fee = amount(LENDER_GetStatusValue("BorrFines", COMM.sublibrary,
                                                 field(&bor.rec, "201").c_str(), "POSTAGE"));
    rc = UTL_SetFile("USERS");
    if (rc == 0) rc = file.begin(addressee.language, nullptr);
    if (rc == 0) rc = XPRT_VRecord(&bor.rec, "APPEAL_HEAD");
    long lines = 0;
    for (size_t e = from; rc == 0 && e < to; e += 8) {
        OwnedRecord loan;
        rc = readLoan(getBE(&job.table[e + 4], 4), &loan);
        if (rc != 0) break;
        ++COMM.list_record_no;
        rc = XPRT_VRecord(&loan.rec, "APPEAL_ENT");
        if (rc == 0) ++lines;
    }
    if (rc != 0 || lines == 0) return rc;
    CshCents balance = 0;
    rc = CSH_Balance(borrower, &balance, nullptr);
    if (rc != 0) return rc;
    OwnedRecord foot;
    if (REC_Init(&foot.rec, 4000, REC_EXTERNAL) != 0) return BAT_E_MEMORY;
    if (fee > 0) RCS_Put(&foot.rec, "F02", cents(fee).c_str());
    // The balance is read before the fee is booked, so the fee is added here to show what the
    // borrower will owe. A sum of 0 or less is left out.
    if (balance + fee > 0) RCS_Put(&foot.rec, "F03", cents(balance + fee).c_str());
    rc = UTL_SetFile("LOANS");
    if (rc == 0) rc = XPRT_VRecord(&foot.rec, "APPEAL_FOOT");
    if (rc == 0) rc = file.finish();
    if (rc == 0) rc = CSH_BorCharge(borrower, "POSTAGE");
    if (rc == 0) rc = CSH_CheckLimit(borrower);
    if (rc != 0) return rc;
    job.lines += lines;
    ++job.letters;
    job.fees += fee;
    if (job.block) {
        // The borrower is read afresh for the block, because bor carries D01, which was put in for
        // the letter only.
        OwnedRecord global;
        rc = UTL_SetFile("USERS");
        if (rc == 0) rc = UTL_ReadRecord(static_cast<uint32_t>(borrower), &global.rec);
        if (rc == 0) rc = CIU_SetBlocking(&global.rec, BLOCK_APPEAL, nullptr);
        if (rc != 0) return rc;
        ++job.blocked;
    }
    return 0;
}

int appealPass(AppealJob &job) {
    std::string path;
    // A pass of '\0' asks for the single letter file of this job, which has no mail pass.
    int rc = letterPath(job.command, "appeal", '\0', &path);
    if (rc != 0) return rc;
    LetterFile file(path, "APPEAL_HEAD");
    size_t total = borrowersOf(job.table, 8);
    size_t at = 0;
    while (rc == 0 && at < job.table.size()) {
        if ((rc = BAT_Yield()) < 0) break;
        size_t to = borrowerEnd(job.table, at, 8);
        long before = job.letters;
        // appealLetter is called for each borrower whether or not he has a mail address, since the
        // demand goes out on paper.
        rc = appealLetter(job, file, static_cast<long>(getBE(&job.table[at], 4)), at, to);
        if (rc == 0 && job.letters != before) progressLine(job.letters, total);
        if (rc == 0) at = to;
    }
    int closed = file.close(rc == 0);
    return rc != 0 ? rc : closed;
}

} // namespace

int BAT_Remind(BatchParmList *command, BatchReply *) {
    return noticeJob(command, "LOANS", RIGHT_CRM, [&]() {
        RemindJob job;
        job.command = command;
        job.sublib = sublibParam(command);
        char select[DAT_MAXTEXT + 8] = "";
        // The date must have 8 characters, because the tests compare it as text with the dates in
        // the records.
        if (BAT_ReadDate(command, "SELECT", select, 1) != 0 || std::strlen(select) != 8)
            return BAT_E_PARAM;
        job.select = select;
        BAT_MsgLog(BAT_Format("POOL=%s SUBLIB=%s SELECT=%s", COMM.current_pool->name,
                              job.sublib.c_str(), select)
                       .c_str(),
                   0);
        ApplDictIndex *index = listIndex("DDT");
        if (index == nullptr) return BAT_E_PARAM;
        std::vector<uint8_t> end;
        int rc = indexKey(index, select, &end);
        if (rc != 0) return rc;
        // From here to the end of the lambda, COMM.sublibrary is the job's own. The walk already
        // needs that: remindTest looks up periods for it and uses its calendar.
        SublibScope scope(job.sublib.c_str());
        // An all-zero key as long as the end key sorts before every other key of that length, so
        // the walk starts with the oldest due dates.
        std::vector<uint8_t> start(end.size(), 0);
        rc = walkIndex(index, start, &end,
                       [&](uint32_t id, Record *rec) { return remindTest(job, id, rec); });
        if (rc != 0) return rc;
        rc = sortTable(job.table, 11, 7);
        if (rc != 0) return rc;
        selectedLine(job.table, 11);
        logText(job.select, MSG_SELECT);
        // The result is kept instead of returned at once, so that the levels, fines and fees
        // reached so far are logged even when a pass failed.
        rc =
            paperThenMail([&](char pass, long *letters) { return remindPass(job, pass, letters); });
        for (int c = 0; c < 10; ++c) {
            if (job.totals.levels[c] == 0) continue;
            // Levels are stored by the count before the reminder and logged by its number, so
            // entry 0 appears as level 1.
            logValue("%ld", c + 1L, MSG_LEVEL);
            logValue("%ld", job.totals.levels[c], MSG_LOANS);
        }
        logText(cents(job.totals.fines), MSG_FINES);
        logText(cents(job.totals.fees), MSG_FEES);
        return rc;
    });
}

int BAT_DDNotify(BatchParmList *command, BatchReply *) {
    return noticeJob(command, "LOANS", RIGHT_CRM, [&]() {
        NotifyJob job;
        job.command = command;
        job.sublib = sublibParam(command);
        job.today = DAT_Today();
        long days = std::atol(BAT_Param(command, "SELECT"));
        // a negative count gives no date: the default is taken
        if (days <= 0) days = std::atol(BAT_ParmDefault(command, "SELECT"));
        std::string mode = BAT_Param(command, "MODE");
        // Any text other than "2" or "3" means mode 1. The log line below shows the text as it was
        // given.
        job.mode = mode == "2" ? 2 : mode == "3" ? 3 : 1;
        char bor[101], incl[2];
        BAT_ParmCopy(command, "BOR", bor, nullptr, 100, 0);
        BAT_ParmCopy(command, "BOR_INCL", incl, nullptr, 1, 1);
        job.bor = bor;
        // Only 'N' turns BOR into a list of statuses to leave out; with any other value, or none,
        // it lists those to take.
        job.leaveOut = incl[0] == 'N';
        // The count runs in open days. This happens before the SublibScope below exists, so it
        // uses the sublibrary that was current when the job began.
        job.target = openDays(job.today, days);
        // The end of the walk lies one open day past the target, so loans due on the target day
        // are within the range. notifyTest then makes the exact choice.
        std::string end = openDays(job.target, 1);
        std::string line;
        if (!job.bor.empty())
            line = BAT_Format("POOL=%s SUBLIB=%s MODE=%s DATE=%s BOR=%s BOR_INCL=%c",
                              COMM.current_pool->name, job.sublib.c_str(), mode.c_str(),
                              job.target.c_str(), bor, job.leaveOut ? 'N' : 'Y');
        else
            line = BAT_Format("POOL=%s SUBLIB=%s MODE=%s DATE=%s", COMM.current_pool->name,
                              job.sublib.c_str(), mode.c_str(), job.target.c_str());
        BAT_MsgLog(line.c_str(), 0);
        ApplDictIndex *index = listIndex("DDT");
        if (index == nullptr) return BAT_E_PARAM;
        std::vector<uint8_t> endKey;
        int rc = indexKey(index, end.c_str(), &endKey);
        if (rc != 0) return rc;
        SublibScope scope(job.sublib.c_str());
        std::vector<uint8_t> start(endKey.size(), 0);
        rc = walkIndex(index, start, &endKey,
                       [&](uint32_t id, Record *rec) { return notifyTest(job, id, rec); });
        if (rc == 0) rc = sortTable(job.table, 11, 7);
        if (rc != 0) return rc;
        selectedLine(job.table, 11);
        return paperThenMail(
            [&](char pass, long *letters) { return notifyPass(job, pass, letters); });
    });
}

int BAT_Recall(BatchParmList *command, BatchReply *) {
    return noticeJob(command, "HOLDS", RIGHT_CRC, [&]() {
        RecallJob job;
        job.command = command;
        job.sublib = sublibParam(command);
        job.today = DAT_Today();
        BAT_MsgLog(
            BAT_Format("POOL=%s SUBLIB=%s", COMM.current_pool->name, job.sublib.c_str()).c_str(),
            0);
        ApplDictIndex *index = listIndex("ERQ");
        if (index == nullptr) return BAT_E_PARAM;
        std::vector<uint8_t> start;
        int rc = indexKey(index, job.today.c_str(), &start);
        // The walk runs from today's key to the end of the index, with no end key.
        if (rc == 0)
            rc = walkIndex(index, start, nullptr, [&](uint32_t, Record *rec) { return recallTest(job, rec); });
        if (rc == 0) rc = sortTable(job.table, 10, 6);
        if (rc != 0) return rc;
        // recallTest gets its sublibrary from the job, so the walk could do without the scope. The
        // passes cannot: recall periods, closing days and the borrower's local record are looked
        // up by COMM.sublibrary.
        SublibScope scope(job.sublib.c_str());
        selectedLine(job.table, 10);
        return paperThenMail(
            [&](char pass, long *letters) { return recallPass(job, pass, letters); });
    });
}

int BAT_Appeal(BatchParmList *command, BatchReply *) {
    return noticeJob(command, "LOANS", RIGHT_CRM, [&]() {
        AppealJob job;
        job.command = command;
        job.sublib = sublibParam(command);
        char group[3];
        BAT_ParmCopy(command, "GROUP", group, nullptr, 2, 0);
        job.group = group;
        char select[DAT_MAXTEXT + 8] = "";
        if (BAT_ReadDate(command, "SELECT", select, 1) != 0 || std::strlen(select) != 8)
            return BAT_E_PARAM;
        job.select = select;
        char b = BAT_Param(command, "BLOCK")[0];
        // Blocking has to be asked for: an absent BLOCK, or any first letter other than Y, leaves
        // the borrowers unblocked.
        job.block = b == 'Y' || b == 'y';
        BAT_MsgLog(BAT_Format("POOL=%s SUBLIB=%s SELECT=%s GROUP=%s%s", COMM.current_pool->name,
                              job.sublib.c_str(), select, group, job.block ? ", BLOCK=Y" : "")
                       .c_str(),
                   0);
        ApplDictIndex *index = listIndex("CLL");
        if (index == nullptr) return BAT_E_PARAM;
        std::vector<uint8_t> start;
        int rc = indexKey(index, select, &start);
        if (rc != 0) return rc;
        SublibScope scope(job.sublib.c_str());
        // Starts at the SELECT date and has no end key, in contrast to BAT_Remind, which walks up
        // to that date.
        rc = walkIndex(index, start, nullptr,
                       [&](uint32_t id, Record *rec) { return appealTest(job, id, rec); });
        if (rc == 0) rc = sortTable(job.table, 8, 4);
        if (rc != 0) return rc;
        selectedLine(job.table, 8);
        rc = appealPass(job);
        // The totals are logged before the result is returned, so a failed run still reports the
        // letters, fees and blocks it completed.
        logValue("%ld", job.lines, MSG_LOANS);
        logValue("%ld", job.letters, MSG_PAPER);
        logText(cents(job.fees), MSG_FEES);
        logValue("%ld", job.blocked, MSG_BLOCKED);
        return rc;
    });
}
