// The loan, return and renewal request classes of the desk: a loan (C0441), a return (C0442),
// renewals and extensions (C0445) and the renewal dialogue (C0440).
//
// Client record sizes (header 2255, then the layouts of the codec tables):
//   C0441 23139  id 12, barcode 30, loan_days 3, force 1, buf_error 162; reply no_flags 2,
//                20 flag lines of 431, credit_debit 1, sum 14, credit_debit_t 1, sum_t 14,
//                over_permission 1, doc_number 9, item_sequence 6, no_loan_lines 4,
//                no_error_lines 4, loan lines 2000 (at 11139), error lines 10000 (at 13139)
//   C0442 65396  barcode 30, override 1, no_flags 2, 30 flag lines, id 12, title 10, name 100,
//                doc_number 9, item_sequence 6, returned_date 8, returned_hour 4, due_date 8,
//                due_hour 4, proxy_id 12, sub_library 5, item lines 50000 (at 15396)
//   C0445 14470  doc_number 9, item_sequence 6, line_number 4, id 12, due_date 8, due_hour 4,
//                override 1, override list 162; reply over_permission 1, no_lines 4,
//                no_error_lines 4, data lines 2000 (at 2470), error lines 10000 (at 4470)
//   C0440 22614  doc_number 9, item_sequence 6, new_date 8, new_hour 4; reply id 12,
//                over_permission 1, sub_library 5, loan date 8 and hour 4, due date 8 and
//                hour 4, address 5 x 50, telephone 30, item_status 2, no_lines 4,
//                no_error_lines 4, data lines 10000 (at 2614), error lines 10000 (at 12614)
// Dates and hours are numbers on the client (YYYYMMDD, HHMM) and zero-padded digits on the
// wire. The kept values are taken from a reply of result 0 (and 20 where told) only; a
// transport failure or a refusal leaves those of the last such reply.
#pragma once

#include <string>
#include <vector>

#include "client/requests/circulation/circulation_support.h"
#include "client/requests/request_base.h"
#include "server/codecs/gen/loan.h"

constexpr int32_t kRecordSizeC0441 = 23139;
constexpr int32_t kRecordSizeC0442 = 65396;
constexpr int32_t kRecordSizeC0445 = 14470;
constexpr int32_t kRecordSizeC0440 = 22614;

/// The codec's clear names the flag lines for the serving side; a reset record holds none, so
/// every field is empty or 0 as the blank buffer reads.
template <class Message>
struct FlagRecord : RequestRecord<Message> {
    using RequestRecord<Message>::RequestRecord;
    void Reset() {
        RequestRecordBase::Reset();
        this->Msg().no_flags = 0;
        for (auto &line : this->Msg().flag_line)
            line = {};
    }
};
struct RequestC0441Record : FlagRecord<C0441Message> {
    RequestC0441Record() : FlagRecord(CDC_DescC0441, "C0441", kRecordSizeC0441) { Reset(); }
};
struct RequestC0442Record : FlagRecord<C0442Message> {
    RequestC0442Record() : FlagRecord(CDC_DescC0442, "C0442", kRecordSizeC0442) { Reset(); }
};
struct RequestC0445Record : RequestRecord<C0445Message> {
    RequestC0445Record() : RequestRecord(CDC_DescC0445, "C0445", kRecordSizeC0445) {}
};
struct RequestC0440Record : RequestRecord<C0440Message> {
    RequestC0440Record() : RequestRecord(CDC_DescC0440, "C0440", kRecordSizeC0440) {}
};

/// One named flag line of a loan or return reply.
struct CirculationFlag {
    std::string name, value, code, text;
};

/// A loan of one item to a borrower, with the desk's override list.
class RequestC0441 : public RequestBase, public RequestSingleton<RequestC0441> {
public:
    RequestC0441() { ClearOverrides(); }
    /// borrowerId "n!" or "%011ld!"; override sends force "Y", else "N". Results 0 and 20 keep
    /// the reply.
    RequestResult Send(RequestResult &out, const std::string &library,
                       const std::string &borrowerId, const std::string &barcode, bool override);
    /// Whether the flag of that name stands raised ("Y") in the last kept reply; text and code
    /// (each may be null) get the line's texts, or empty when no line has the name.
    bool HasFlag(const std::string &name, std::string *text, std::string *code) const;
    void ClearOverrides();
    void MergeOverrides(const OverrideList &other);
    const OverrideList &Overrides() const { return overrides_; }
    int32_t OverrideCount() const { return overrideCount_; }

    const std::string &BorrowerId() const { return borrowerId_; }
    const std::string &Barcode() const { return barcode_; }
    int32_t DocNumber() const { return docNumber_; }
    int32_t ItemSequence() const { return itemSequence_; }
    bool OverPermission() const { return overPermission_; }
    const std::vector<std::string> &LoanLines() const { return loanLines_; }
    const std::vector<std::string> &ErrorLines() const { return errorLines_; }
    RequestC0441Record &Record() { return record_; }

private:
    RequestC0441Record record_;
    OverrideList overrides_;
    int32_t overrideCount_ = 0;
    std::string borrowerId_, barcode_;
    int32_t docNumber_ = 0, itemSequence_ = 0;
    bool overPermission_ = false;
    std::vector<std::string> loanLines_, errorLines_;
    std::vector<CirculationFlag> flags_;
};

/// The return of one item.
class RequestC0442 : public RequestBase, public RequestSingleton<RequestC0442> {
public:
    /// returnDate YYYYMMDD and returnHour HHMM; 0 for today and now.
    RequestResult Send(RequestResult &out, const std::string &library, const std::string &barcode,
                       bool override, int32_t returnDate, int32_t returnHour);
    bool HasFlag(const std::string &name, std::string *text, std::string *code) const;
    /// The borrower ("%011ld!") and the item lines of the last return of result 0.
    const std::string &BorrowerId() const { return borrowerId_; }
    const std::string &ItemLines() const { return itemLines_; }
    int32_t ReturnedDate() const { return NumberText(record_.Msg().returned_date); }
    int32_t ReturnedHour() const { return NumberText(record_.Msg().returned_hour); }
    int32_t DueDate() const { return NumberText(record_.Msg().due_date); }
    int32_t DueHour() const { return NumberText(record_.Msg().due_hour); }
    RequestC0442Record &Record() { return record_; }

private:
    RequestC0442Record record_;
    std::string borrowerId_, itemLines_;
    std::vector<CirculationFlag> flags_;
};

/// Renewals at the desk, automatic and forced renewals, extensions and the borrower's check.
/// GET and CHECK reset the record; PUT, AUTO, FORCE-AUTO and EXTEND send it as the last call
/// left it with their own fields set anew.
class RequestC0445 : public RequestBase, public RequestSingleton<RequestC0445> {
public:
    RequestC0445() { ClearOverrides(); }
    RequestResult Get(RequestResult &out, const std::string &library, int32_t docNumber,
                      int32_t itemSequence);
    RequestResult Put(RequestResult &out, const std::string &library, int32_t docNumber,
                      int32_t itemSequence, int32_t dueDate, int32_t dueHour);
    RequestResult Auto(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t itemSequence, int32_t dueDate, int32_t dueHour,
                       int32_t lineNumber);
    /// With the caller's running override list: its first count codes become the class's list.
    RequestResult Auto(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t itemSequence, int32_t dueDate, int32_t dueHour,
                       int32_t lineNumber, const OverrideList &overrides, int32_t count);
    RequestResult ForceAuto(RequestResult &out, const std::string &library, int32_t docNumber,
                            int32_t itemSequence, int32_t dueDate, int32_t dueHour,
                            int32_t lineNumber);
    RequestResult ForceAuto(RequestResult &out, const std::string &library, int32_t docNumber,
                            int32_t itemSequence, int32_t dueDate, int32_t dueHour,
                            int32_t lineNumber, const OverrideList &overrides, int32_t count);
    /// key: 15 digits, the document number (9) and the item sequence (6).
    RequestResult AutoByKey(RequestResult &out, const std::string &library,
                            const std::string &key, int32_t dueDate, int32_t dueHour,
                            int32_t lineNumber);
    RequestResult ForceAutoByKey(RequestResult &out, const std::string &library,
                                 const std::string &key, int32_t dueDate, int32_t dueHour,
                                 int32_t lineNumber);
    RequestResult Extend(RequestResult &out, const std::string &library, int32_t docNumber,
                         int32_t itemSequence, int32_t dueDate, int32_t dueHour, bool override);
    RequestResult Check(RequestResult &out, const std::string &library,
                        const std::string &borrowerId);
    void ClearOverrides() { overrides_.Clear(); }
    void MergeOverrides(const OverrideList &other) { overrides_.Merge(other); }
    const OverrideList &Overrides() const { return overrides_; }

    int32_t DocNumber() const { return docNumber_; }
    int32_t ItemSequence() const { return itemSequence_; }
    int32_t DueDate() const { return dueDate_; }
    int32_t DueHour() const { return dueHour_; }
    bool OverPermission() const { return overPermission_; }
    const std::vector<std::string> &DataLines() const { return dataLines_; }
    const std::vector<std::string> &ErrorLines() const { return errorLines_; }
    /// The reply's warning-line count as sent (9999: a renewal without errors).
    int32_t ErrorCount() const { return errorCount_; }
    RequestC0445Record &Record() { return record_; }

private:
    RequestResult Send(RequestResult &out, const char *word, bool reset,
                       const std::string &library, int32_t docNumber, int32_t itemSequence,
                       int32_t lineNumber, int32_t borrower, int32_t dueDate, int32_t dueHour,
                       const char *override);

    RequestC0445Record record_;
    OverrideList overrides_;
    int32_t docNumber_ = 0, itemSequence_ = 0, dueDate_ = 0, dueHour_ = 2400;
    int32_t errorCount_ = 0;
    bool overPermission_ = false;
    std::vector<std::string> dataLines_, errorLines_;
};

/// The renewal dialogue: the loan with a proposed due date ("GET"), and the renewal with the
/// date chosen ("PUT", the record as GET left it).
class RequestC0440 : public RequestBase, public RequestSingleton<RequestC0440> {
public:
    RequestResult Get(RequestResult &out, const std::string &library, int32_t docNumber,
                      int32_t itemSequence);
    RequestResult Put(RequestResult &out, const std::string &library, int32_t docNumber,
                      int32_t itemSequence, int32_t newDate, int32_t newHour);

    int32_t DocNumber() const { return docNumber_; }
    int32_t ItemSequence() const { return itemSequence_; }
    int32_t NewDate() const { return newDate_; }
    int32_t NewHour() const { return newHour_; }
    int32_t LoanDate() const { return NumberText(record_.Msg().loan_date); }
    int32_t LoanHour() const { return NumberText(record_.Msg().loan_hour); }
    int32_t DueDate() const { return NumberText(record_.Msg().due_date); }
    int32_t DueHour() const { return NumberText(record_.Msg().due_hour); }
    bool OverPermission() const { return overPermission_; }
    const std::vector<std::string> &DataLines() const { return dataLines_; }
    const std::vector<std::string> &ErrorLines() const { return errorLines_; }
    RequestC0440Record &Record() { return record_; }

private:
    RequestResult Send(RequestResult &out, const char *word, const std::string &library,
                       int32_t docNumber, int32_t itemSequence, int32_t newDate,
                       int32_t newHour);

    RequestC0440Record record_;
    int32_t docNumber_ = 0, itemSequence_ = 0, newDate_ = 0, newHour_ = 2400;
    bool overPermission_ = false;
    std::vector<std::string> dataLines_, errorLines_;
};
