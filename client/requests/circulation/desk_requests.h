// The offline, fast-desk and loan-maintenance request classes: the offline upload (C0434),
// fast loans and returns (C0453), loan notes, claimed returned, lost and deleted loans
// (C0423), due dates changed in bulk (C0428), the borrower of an item (C0413), recalls
// (C0469), the calendar of due dates (C0401) and borrower letters (C0411).
//
// Client record sizes (header 2255, then the layouts of the codec tables):
//   C0434 52271  date 8, time 4, line count 4, lines 50000 (the reply's answer entries there)
//   C0453  3511  print id 2, print file 100, printer names 10 x 10, patron id 20, barcode 30,
//                force 1, second flag 1, entry count 2, entries 1000 (at 2511)
//   C0423  2344  doc_number 9, item_sequence 6, note1 30, note2 30, replacement_sum 14
//   C0428  2322  sublibrary 5, item status 2, due date and time from 8 + 4, to 8 + 4, new
//                due date and time 8 + 4, title number 9, item sequence 6, continuation
//                flag 1; reply found 4, changed 4
//   C0413  2302  doc_number 9, item_sequence 6, sort_type 20; reply bor_id 12
//   C0469  2498  print id 2, print file 100, printer names 100, doc_number 9, item_sequence
//                6, recall mode 2, current due date 8 and time 4, new due date 8 and time 4
//   C0401 32776  error_index 4, sub_library 5, today_date 8, no_lines 4, 500 rows of 61
//   C0411  2479  print id 2, print file 100, printer names 100, id 12, form 10
// A print file name always goes out blank: Server names the file and the reply carries it.
#pragma once

#include <string>
#include <vector>

#include "client/requests/circulation/circulation_support.h"
#include "client/requests/display_requests.h"
#include "client/requests/request_base.h"
#include "server/codecs/gen/desk.h"
#include "server/codecs/gen/loan.h"
#include "server/codecs/gen/patron.h"

constexpr int32_t kRecordSizeC0434 = 52271;
constexpr int32_t kRecordSizeC0453 = 3511;
constexpr int32_t kRecordSizeC0423 = 2344;
constexpr int32_t kRecordSizeC0428 = 2322;
constexpr int32_t kRecordSizeC0413 = 2302;
constexpr int32_t kRecordSizeC0469 = 2498;
constexpr int32_t kRecordSizeC0401 = 32776;
constexpr int32_t kRecordSizeC0411 = 2479;

struct RequestC0434Record : RequestRecord<C0434Message> {
    RequestC0434Record() : RequestRecord(CDC_DescC0434, "C0434", kRecordSizeC0434) {}
};
struct RequestC0453Record : RequestRecord<C0453Message> {
    RequestC0453Record() : RequestRecord(CDC_DescC0453, "C0453", kRecordSizeC0453) {}
};
struct RequestC0423Record : RequestRecord<C0423Message> {
    RequestC0423Record() : RequestRecord(CDC_DescC0423, "C0423", kRecordSizeC0423) {}
};
struct RequestC0413Record : RequestRecord<C0413Message> {
    RequestC0413Record() : RequestRecord(CDC_DescC0413, "C0413", kRecordSizeC0413) {}
};
struct RequestC0401Record : RequestRecord<C0401Message> {
    RequestC0401Record() : RequestRecord(CDC_DescC0401, "C0401", kRecordSizeC0401) {}
    /// The rows a read allocated (the codec's clear and write free them otherwise).
    ~RequestC0401Record() override;
};
struct RequestC0411Record : RequestRecord<C0411Message> {
    RequestC0411Record() : RequestRecord(CDC_DescC0411, "C0411", kRecordSizeC0411) {}
};

/// The change of due dates: the caller sets the client form's fields after Reset, the record
/// packs them (the dates and hours as numbers) and reads them back.
struct RequestC0428Record : RequestRecord<C0428Message> {
    RequestC0428Record() : RequestRecord(CDC_DescC0428, "C0428", kRecordSizeC0428) {}
    /// Every field empty or 0, the fixed-field rows too.
    void Reset();
    int Pack() override;
    int Unpack() override;

    std::string sub_library, item_status;
    int32_t due_date_from = 0, due_hour_from = 0, due_date_to = 0, due_hour_to = 0;
    int32_t new_due_date = 0, new_due_hour = 0, title_number = 0, item_sequence = 0;
};

/// A recall: the client form of the dates (numbers) and the recall mode.
struct RequestC0469Record : RequestRecord<C0469Message> {
    RequestC0469Record() : RequestRecord(CDC_DescC0469, "C0469", kRecordSizeC0469) {}
    void Reset();
    int Pack() override;
    int Unpack() override;

    int32_t due_date = 0, due_hour = 0, new_due_date = 0, new_due_hour = 0;
};

/// The offline upload: the desk's block of transaction lines (113 characters each) replayed
/// by Server, which answers one entry per line that failed or needs attention.
class RequestC0434 : public RequestBase, public RequestSingleton<RequestC0434> {
public:
    /// The block's lines into the record's line field (at most 49,999 characters go).
    void SetLines(const std::string &lines);
    /// Sends the record with the lines set before; date YYYYMMDD, time HHMM.
    RequestResult Send(RequestResult &out, const std::string &library, int32_t date,
                       int32_t time, int32_t lineCount);
    /// The answer entries of the last successful upload (barcode 80, patron 20, kind 1, text).
    const std::vector<std::string> &Entries() const { return entries_; }
    RequestC0434Record &Record() { return record_; }

private:
    RequestC0434Record record_;
    std::vector<std::string> entries_;
};

/// The fast desk: a loan checked first, lent when nothing came up or when confirmed; a return.
class RequestC0453 : public RequestBase, public RequestSingleton<RequestC0453> {
public:
    static constexpr int32_t kEntryText = 206;
    struct Entry {
        int32_t number = 0;
        bool confirmable = false;
        char kind = ' ';
        std::string text;
    };
    /// force "Y" after the checks were confirmed. For another patron than the last one the
    /// confirmed numbers are cleared first; for the same one they go again.
    RequestResult Loan(RequestResult &out, const std::string &library,
                       const std::string &patronId, const std::string &barcode,
                       const std::string &force, const RequestPrintParams &print);
    RequestResult Return(RequestResult &out, const std::string &library,
                         const std::string &barcode, const RequestPrintParams &print);

    void AddCheckText(const std::string &text) { checkTexts_.push_back(text); }
    /// Appended unless already present.
    void AddConfirmedNumber(int32_t number);
    void AddOverride(int32_t number) { AddConfirmedNumber(number); }
    void ClearEntries() { entries_.clear(); }
    void ClearCheckTexts() { checkTexts_.clear(); }
    void ClearConfirmedNumbers() { confirmed_.clear(); }
    /// Forgets the last patron and clears the three lists.
    void ClearAll();

    const std::vector<Entry> &Entries() const { return entries_; }
    const std::vector<std::string> &CheckTexts() const { return checkTexts_; }
    const std::vector<int32_t> &ConfirmedNumbers() const { return confirmed_; }
    const std::string &LastPatron() const { return lastPatron_; }
    /// The print file Server named in the last successful reply (a name on Server).
    const std::string &PrintFile() const { return printFile_; }
    /// The reply's force flag: the borrower may override the checks.
    bool OverrideAllowed() const { return overrideAllowed_; }
    RequestC0453Record &Record() { return record_; }

private:
    RequestResult Send(RequestResult &out, const char *word, const std::string &library,
                       const std::string &patronId, const std::string &barcode,
                       const std::string &force, const RequestPrintParams &print);

    RequestC0453Record record_;
    std::vector<Entry> entries_;
    std::vector<std::string> checkTexts_;
    std::vector<int32_t> confirmed_;
    std::string lastPatron_, printFile_;
    bool overrideAllowed_ = false;
};

/// A loan's notes, claimed returned, lost, and its deletion.
class RequestC0423 : public RequestBase, public RequestSingleton<RequestC0423> {
public:
    RequestResult Get(RequestResult &out, const std::string &library, int32_t docNumber,
                      int32_t itemSequence);
    /// The notes as the caller left them in the record.
    RequestResult Put(RequestResult &out, const std::string &library, int32_t docNumber,
                      int32_t itemSequence);
    RequestResult Delete(RequestResult &out, const std::string &library, int32_t docNumber,
                         int32_t itemSequence);
    RequestResult Claim(RequestResult &out, const std::string &library, int32_t docNumber,
                        int32_t itemSequence);
    RequestResult Lost(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t itemSequence, double replacementSum);
    int32_t DocNumber() const { return docNumber_; }
    int32_t ItemSequence() const { return itemSequence_; }
    RequestC0423Record &Record() { return record_; }

private:
    RequestResult Send(RequestResult &out, const char *word, bool reset,
                       const std::string &library, int32_t docNumber, int32_t itemSequence);

    RequestC0423Record record_;
    int32_t docNumber_ = 0, itemSequence_ = 0;
};

/// Due dates changed in bulk; the record as the caller set it after its Reset.
class RequestC0428 : public RequestBase, public RequestSingleton<RequestC0428> {
public:
    RequestResult Check(RequestResult &out, const std::string &library);
    RequestResult Change(RequestResult &out, const std::string &library);
    int32_t Found() const { return found_; }
    int32_t Changed() const { return changed_; }
    RequestC0428Record &Record() { return record_; }

private:
    RequestResult Send(RequestResult &out, const char *word, const std::string &library);

    RequestC0428Record record_;
    int32_t found_ = 0, changed_ = 0;
};

/// The borrower who has an item.
class RequestC0413 : public RequestBase, public RequestSingleton<RequestC0413> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t itemSequence, const std::string &sortType);
    int32_t DocNumber() const { return docNumber_; }
    int32_t ItemSequence() const { return itemSequence_; }
    /// The record's borrower as 12 digits (zeros for none).
    std::string BorrowerId() const;
    RequestC0413Record &Record() { return record_; }

private:
    RequestC0413Record record_;
    int32_t docNumber_ = 0, itemSequence_ = 0;
};

/// A recall: the proposed due date ("GET", mode 1 or 2), then the recall with its letters
/// ("PUT", the record as GET left it or the caller changed it).
class RequestC0469 : public RequestBase, public RequestSingleton<RequestC0469> {
public:
    RequestResult Get(RequestResult &out, const std::string &library, int32_t docNumber,
                      int32_t itemSequence, int32_t recallMode);
    RequestResult Put(RequestResult &out, const std::string &library, int32_t docNumber,
                      int32_t itemSequence);
    /// The print file of the letters named by the last successful PUT.
    const std::string &PrintFile() const { return printFile_; }
    RequestC0469Record &Record() { return record_; }

private:
    RequestC0469Record record_;
    std::string printFile_;
};

/// One row of the calendar of due dates.
struct CalendarRow {
    std::string item_status, bor_status;
    char loan_mode = ' ';
    int32_t loan_days = 0, loan_due_date = 0;
    char hour_mode = ' ';
    int32_t hour = 0, due_hour = 0;
    char hold_mode = ' ';
    int32_t hold_days = 0, hold_due_date = 0;
    char hold_hour_mode = ' ';
    int32_t hold_hour = 0, hold_due_hour = 0;
};

/// The calendar of due dates of a sublibrary: read ("GET") and stored back ("PUT").
class RequestC0401 : public RequestBase, public RequestSingleton<RequestC0401> {
public:
    static constexpr int32_t kRows = 500;
    RequestResult Get(RequestResult &out, const std::string &library,
                      const std::string &sublibrary, int32_t date);
    /// Sends the kept rows (at most 500).
    RequestResult Put(RequestResult &out, const std::string &library,
                      const std::string &sublibrary, int32_t date);
    std::vector<CalendarRow> &Rows() { return rows_; }
    const std::string &Sublibrary() const { return sublibrary_; }
    int32_t Date() const { return date_; }
    /// The row a refusing reply named (0 when it named none).
    int32_t ErrorIndex() const { return errorIndex_; }
    RequestC0401Record &Record() { return record_; }

private:
    RequestC0401Record record_;
    std::vector<CalendarRow> rows_;
    std::string sublibrary_;
    int32_t date_ = 0, errorIndex_ = 0;
};

/// A borrower letter (card, account, renewals) printed into a file Server names.
class RequestC0411 : public RequestBase, public RequestSingleton<RequestC0411> {
public:
    RequestResult Send(RequestResult &out, const std::string &library,
                       const std::string &borrowerId, const std::string &form,
                       const RequestPrintParams &print);
    const std::string &PrintFile() const { return printFile_; }
    RequestC0411Record &Record() { return record_; }

private:
    RequestC0411Record record_;
    std::string printFile_;
};
