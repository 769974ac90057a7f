// The request classes of the acquisitions client's invoice codes: an invoice checked before
// invoicing starts (C0510), the invoice header record (C0511), the invoice's two totals
// (C0512), an invoice line record (C0513), the invoice lines of an order or an invoice paged
// (C0518), an invoice renumbered (C0529), an invoice line's
// budget check and posting (C0533), a vendor's tree information (C0536) and the invoice
// summary (C0537).
//
// Client wire lengths (header 2255):
//   C0510  4530  C0511  2846  C0512  2335  C0513  2902  C0529  2335  C0533 12318
//   C0536 52275  C0537  2339  C0518 52346
// Amounts travel unsigned with a "D"/"C" field beside them; the classes hold debits negative.
// C0511 and C0513 are fixed-field tables in Server's form: their dates travel as texts and go
// out as "00000000" when empty (no date), and their currency ratio is a fixed code of twelve
// digits that goes out as twelve zeros unless it is exactly twelve characters long.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/requests/acquisitions/acquisition_requests.h"
#include "server/codecs/gen/arrival.h"
#include "server/codecs/gen/orderlog.h"

constexpr int32_t kRecordSizeC0510 = 4530;
constexpr int32_t kRecordSizeC0511 = 2846;
constexpr int32_t kRecordSizeC0512 = 2335;
constexpr int32_t kRecordSizeC0513 = 2902;
constexpr int32_t kRecordSizeC0518 = 52346;
constexpr int32_t kRecordSizeC0529 = 2335;
constexpr int32_t kRecordSizeC0533 = 12318;
constexpr int32_t kRecordSizeC0536 = 52275;
constexpr int32_t kRecordSizeC0537 = 2339;

/// A fixed-code field: kept when exactly width characters long, else width zero digits.
void FixedCode(char *field, size_t width);
/// An amount sent without its sign, negative when the sign field begins with "D".
double SignedAmount(double amount, const char *sign);

struct RequestC0510Record : RequestRecord<C0510Message> {
    RequestC0510Record() : RequestRecord(CDC_DescC0510, "C0510", kRecordSizeC0510) {}
};

/// The invoice header record: the invoice form's editing buffer.
struct RequestC0511Record : RequestRecord<C0511Message> {
    RequestC0511Record() : RequestRecord(CDC_DescC0511, "C0511", kRecordSizeC0511) {}
    /// An empty header: the codec's clear leaves the fixed fields, so they are emptied too.
    void Reset() {
        Msg() = {};
        RequestRecordBase::Reset();
    }
    int Pack() override;
    // The header's fields by their names on the invoice form.
    char *currency_ratio() { return Msg().f125; }
    char *debit_credit() { return Msg().f103; }
    char *currency() { return Msg().f104; }
    char *payment_status() { return Msg().f119; }
    double &net_amount() { return Msg().f105; }
    double &total_amount() { return Msg().f110; }
    double &local_amount() { return Msg().local_total; }
    double &payment_amount() { return Msg().f118; }
    char *invoice_date() { return Msg().f111; }
    char *received_date() { return Msg().f112; }
};

struct RequestC0512Record : RequestRecord<C0512Message> {
    RequestC0512Record() : RequestRecord(CDC_DescC0512, "C0512", kRecordSizeC0512) {}
    void Reset() {
        Msg() = {};
        RequestRecordBase::Reset();
    }
};

/// The invoice line record: the invoice line form's editing buffer.
struct RequestC0513Record : RequestRecord<C0513Message> {
    RequestC0513Record() : RequestRecord(CDC_DescC0513, "C0513", kRecordSizeC0513) {}
    void Reset() {
        Msg() = {};
        RequestRecordBase::Reset();
    }
    int Pack() override;
    // The line's fields by their names on the invoice line form.
    char *header_from_line() { return Msg().extra_1; }
    char *object_code_conflict() { return Msg().extra_2; }
    char *confirm_object_code() { return Msg().extra_3; }
    char *debit_credit() { return Msg().line_200; }
    double &listed_price() { return Msg().line_201; }
    double &net_amount() { return Msg().line_202; }
    double &total_amount() { return Msg().line_203; }
    double &local_amount() { return Msg().line_206; }
    int32_t &no_units() { return Msg().line_204; }
    char *note() { return Msg().line_205; }
    char *alert_text() { return Msg().extra_26; }
    char *currency_ratio() { return Msg().extra_31; }
    char *subscription_from() { return Msg().line_211; }
    char *subscription_to() { return Msg().line_212; }
};

struct RequestC0518Record : RequestRecord<C0518Message> {
    RequestC0518Record() : RequestRecord(CDC_DescC0518, "C0518", kRecordSizeC0518) {}
};
struct RequestC0529Record : RequestRecord<C0529Message> {
    RequestC0529Record() : RequestRecord(CDC_DescC0529, "C0529", kRecordSizeC0529) {}
};
struct RequestC0533Record : RequestRecord<C0533Message> {
    RequestC0533Record() : RequestRecord(CDC_DescC0533, "C0533", kRecordSizeC0533) {}
};
struct RequestC0536Record : RequestRecord<C0536Message> {
    RequestC0536Record() : RequestRecord(CDC_DescC0536, "C0536", kRecordSizeC0536) {}
};
struct RequestC0537Record : RequestRecord<C0537Message> {
    RequestC0537Record() : RequestRecord(CDC_DescC0537, "C0537", kRecordSizeC0537) {}
};

/// A vendor and an invoice number checked before invoicing starts; with the create flag
/// Server makes the header when there is none. VENDOR-N asks for the vendor's note only.
class RequestC0510 : public RequestBase, public RequestSingleton<RequestC0510> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, const std::string &vendor,
                       const std::string &invoice, bool create, const std::string &approvalDep);
    RequestResult VendorN(RequestResult &out, const std::string &library,
                          const std::string &vendor);
    /// The invoice views' names of Send and VendorN.
    RequestResult GetInvoice(RequestResult &out, const std::string &library,
                             const std::string &vendor, const std::string &invoice, bool create,
                             const std::string &approvalDep) {
        return Send(out, library, vendor, invoice, create, approvalDep);
    }
    RequestResult VendorNote(RequestResult &out, const std::string &library,
                             const std::string &vendor) {
        return VendorN(out, library, vendor);
    }

    const std::string &VendorNoteText() const { return vendorNote_; }
    bool InvoiceExists() const { return exists_; }
    bool InvoiceFrozen() const { return frozen_; }
    bool InvoiceDenied() const { return denied_; }
    /// The header's payment state ("P", "N"), or '\0' before the first success.
    char InvoiceState() const { return state_; }
    RequestC0510Record &Record() { return record_; }

private:
    RequestC0510Record record_;
    std::string vendorNote_;
    bool exists_ = false, frozen_ = false, denied_ = false;
    char state_ = '\0';
};

/// The invoice header: read ("GET", the record reset first), created, stored, deleted or
/// recalculated ("NEW", "REPLACE", "DELETE", "CORRECT": the record as the form left it).
class RequestC0511 : public RequestBase, public RequestSingleton<RequestC0511> {
public:
    /// mode 1 GET, 2 NEW, 3 REPLACE, 4 DELETE, 5 CORRECT; any other sends the record's action.
    RequestResult Send(RequestResult &out, const std::string &library, const std::string &vendor,
                       const std::string &invoice, int mode);
    RequestResult Get(RequestResult &out, const std::string &library, const std::string &vendor,
                      const std::string &invoice) {
        return Send(out, library, vendor, invoice, 1);
    }
    RequestResult New(RequestResult &out, const std::string &library, const std::string &vendor,
                      const std::string &invoice) {
        return Send(out, library, vendor, invoice, 2);
    }
    RequestResult Replace(RequestResult &out, const std::string &library, const std::string &vendor,
                          const std::string &invoice) {
        return Send(out, library, vendor, invoice, 3);
    }
    RequestResult Delete(RequestResult &out, const std::string &library, const std::string &vendor,
                         const std::string &invoice) {
        return Send(out, library, vendor, invoice, 4);
    }
    RequestResult Correct(RequestResult &out, const std::string &library, const std::string &vendor,
                          const std::string &invoice) {
        return Send(out, library, vendor, invoice, 5);
    }
    RequestC0511Record &Record() { return record_; }

private:
    RequestC0511Record record_;
};

/// The two totals of an invoice, debits negative.
class RequestC0512 : public RequestBase, public RequestSingleton<RequestC0512> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, const std::string &vendor,
                       const std::string &invoice);
    double InvoiceTotal() const { return invoiceTotal_; }
    double LinesTotal() const { return linesTotal_; }
    RequestC0512Record &Record() { return record_; }

private:
    RequestC0512Record record_;
    double invoiceTotal_ = 0, linesTotal_ = 0;
};

/// One invoice line: read ("GET") and deleted ("DELETE") from a reset record; created,
/// stored (also with the user's confirmation of a conflict) and recalculated from the record
/// as the form left it. With the header flag the invoice header goes with the line.
class RequestC0513 : public RequestBase, public RequestSingleton<RequestC0513> {
public:
    /// mode 1 GET, 2 NEW, 3 REPLACE, 4 REPLACE confirmed, 5 CORRECT, 6 DELETE; any other sends
    /// the record's action.
    RequestResult Send(RequestResult &out, const std::string &library, int mode,
                       const std::string &vendor, const std::string &invoice, int32_t line,
                       bool withHeader);
    RequestResult Get(RequestResult &out, const std::string &library, const std::string &vendor,
                      const std::string &invoice, int32_t line, bool withHeader) {
        return Send(out, library, 1, vendor, invoice, line, withHeader);
    }
    RequestResult New(RequestResult &out, const std::string &library, const std::string &vendor,
                      const std::string &invoice, bool withHeader) {
        return Send(out, library, 2, vendor, invoice, 0, withHeader);
    }
    RequestResult Replace(RequestResult &out, const std::string &library, const std::string &vendor,
                          const std::string &invoice, int32_t line, bool withHeader) {
        return Send(out, library, 3, vendor, invoice, line, withHeader);
    }
    RequestResult ReplaceConfirmed(RequestResult &out, const std::string &library,
                                   const std::string &vendor, const std::string &invoice,
                                   int32_t line, bool withHeader) {
        return Send(out, library, 4, vendor, invoice, line, withHeader);
    }
    RequestResult Correct(RequestResult &out, const std::string &library, const std::string &vendor,
                          const std::string &invoice, int32_t line, bool withHeader) {
        return Send(out, library, 5, vendor, invoice, line, withHeader);
    }
    RequestResult Delete(RequestResult &out, const std::string &library, const std::string &vendor,
                         const std::string &invoice, int32_t line, bool withHeader) {
        return Send(out, library, 6, vendor, invoice, line, withHeader);
    }

    bool NoBudget() const { return noBudget_; }
    bool BudgetComplete() const { return budgetComplete_; }
    /// Set by a REPLACE whose change needs the user's confirmation; false after any other
    /// successful mode.
    bool Conflict() const { return conflict_; }
    RequestC0513Record &Record() { return record_; }

private:
    RequestC0513Record record_;
    bool noBudget_ = false, budgetComplete_ = false, conflict_ = false;
};

/// The invoice lines of an order ("ORDER") or of an invoice ("INVOICE"), paged.
class RequestC0518 : public AcquisitionPage, public RequestSingleton<RequestC0518> {
public:
    /// An order's lines (doc number 0: the invoice's lines instead); sends nothing.
    void SetOrder(const std::string &library, int32_t docNumber, int32_t sequence,
                  const std::string &vendor, const std::string &invoice, int32_t lineSequence);
    /// An invoice's lines; sends nothing.
    void SetInvoice(const std::string &library, const std::string &vendor,
                    const std::string &invoice, int32_t lineSequence) {
        SetOrder(library, 0, 0, vendor, invoice, lineSequence);
    }
    /// The page from start (0 counts as 1); Server sends at most 40 lines.
    RequestResult ClearParams(RequestResult &out, int32_t start, int32_t count) override;
    RequestResult FetchRows(RequestResult &out, int32_t start, int32_t count) override {
        return ClearParams(out, start, count);
    }
    RequestResult FetchLines(RequestResult &out, int32_t start, int32_t count) {
        return ClearParams(out, start, count);
    }
    int32_t LineNumber() const { return lineNumber_; }
    RequestC0518Record &Record() { return record_; }

private:
    RequestC0518Record record_;
    std::string library_, vendor_, invoice_;
    int32_t docNumber_ = 0, sequence_ = 0, lineSequence_ = 0;
};

/// An invoice given a new number.
class RequestC0529 : public RequestWithParams, public RequestSingleton<RequestC0529> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, const std::string &vendor,
                       const std::string &invoice, const std::string &newInvoice);
    RequestC0529Record &Record() { return record_; }

private:
    RequestC0529Record record_;
};

/// The budget cover of an invoice line checked ("CHECK") and the line posted to its budget
/// ("PUT", the record of the check sent again). A check that finds problems answers 20 with
/// its messages; they are taken on 20 only.
class RequestC0533 : public RequestBase, public RequestSingleton<RequestC0533> {
public:
    static constexpr int32_t kMessages = 100;
    /// mode 1 CHECK (record reset first), 2 PUT; any other sends the record's action.
    RequestResult Send(RequestResult &out, const std::string &library, int mode,
                       const std::string &vendor, const std::string &invoice, int32_t line,
                       int32_t budgetNumber);
    /// budgetNumber: the order's one budget when it has one; Server does not read it.
    RequestResult Check(RequestResult &out, const std::string &library, const std::string &vendor,
                        const std::string &invoice, int32_t line, int32_t budgetNumber) {
        return Send(out, library, 1, vendor, invoice, line, budgetNumber);
    }
    RequestResult Put(RequestResult &out, const std::string &library, const std::string &vendor,
                      const std::string &invoice, int32_t line, int32_t budgetNumber) {
        return Send(out, library, 2, vendor, invoice, line, budgetNumber);
    }
    /// The messages of the last check that answered 20 (at most 100).
    int32_t MessageCount() const { return static_cast<int32_t>(messages_.size()); }
    const char *Message(int32_t i) const { return messages_[static_cast<size_t>(i)].c_str(); }
    RequestC0533Record &Record() { return record_; }

private:
    RequestC0533Record record_;
    std::vector<std::string> messages_;
};

/// A vendor's tree information as Server formats it.
class RequestC0536 : public RequestBase, public RequestSingleton<RequestC0536> {
public:
    RequestResult Html(RequestResult &out, const std::string &library, const std::string &vendor);
    /// The text of the last success, trailing blanks cut (at most 50000 characters).
    std::string info;
    RequestC0536Record &Record() { return record_; }

private:
    RequestC0536Record record_;
};

/// The summary of an invoice: its total and the sum of its lines (debits negative) and the
/// number of lines as text.
class RequestC0537 : public RequestBase, public RequestSingleton<RequestC0537> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, const std::string &vendor,
                       const std::string &invoice);
    double InvoiceTotal() const { return invoiceTotal_; }
    double LinesTotal() const { return linesTotal_; }
    const std::string &LineCount() const { return lineCount_; }
    RequestC0537Record &Record() { return record_; }

private:
    RequestC0537Record record_;
    double invoiceTotal_ = 0, linesTotal_ = 0;
    std::string lineCount_;
};
