// The patron request classes of the desk and the patron views: the patron check (C0404), the
// patron summary (C0438), the local patron record (C0439), the patron by key (C0463), the
// patron picture (C0464) and the registration of a new patron (C0468).
//
// Client record sizes (header 2255, then the layouts of the codec tables):
//   C0404 12435  id 12, over_permission 1, item_on_hold 1, override list 162, line count 4,
//                display lines 10000 (at 2435)
//   C0438 72380  id 12, sublibrary 5, "100" 20, "206" 1, borrower flag 1, sign 1, balance 10,
//                sign 1, second amount 10, line count 4, e-mail 60, local records' lines
//                20000 (at 2380), patron information 50000 (at 22380)
//   C0439  3777  the local record's 37 fields
//   C0463  2777  key 20, barcode 20, bor_id 12, name 100, title 10, bar_text 200, picture 100,
//                e-mail 60
//   C0464  2477  id 12, file name 100, extension 10, picture file name 100
//   C0468  3247  the registration's 26 fields
#pragma once

#include <string>
#include <vector>

#include "client/requests/circulation/circulation_support.h"
#include "client/requests/request_base.h"
#include "server/codecs/gen/loan.h"
#include "server/codecs/gen/patron.h"

constexpr int32_t kRecordSizeC0404 = 12435;
constexpr int32_t kRecordSizeC0438 = 72380;
constexpr int32_t kRecordSizeC0439 = 3777;
constexpr int32_t kRecordSizeC0463 = 2777;
constexpr int32_t kRecordSizeC0464 = 2477;
constexpr int32_t kRecordSizeC0468 = 3247;

struct RequestC0404Record : RequestRecord<C0404Message> {
    RequestC0404Record() : RequestRecord(CDC_DescC0404, "C0404", kRecordSizeC0404) {}
};
struct RequestC0438Record : RequestRecord<C0438Message> {
    RequestC0438Record() : RequestRecord(CDC_DescC0438, "C0438", kRecordSizeC0438) {}
};
/// The local patron record: the patron views fill it after a GET and send it with PUT.
struct RequestC0439Record : RequestRecord<C0439Message> {
    RequestC0439Record() : RequestRecord(CDC_DescC0439, "C0439", kRecordSizeC0439) {}
};
struct RequestC0463Record : RequestRecord<C0463Message> {
    RequestC0463Record() : RequestRecord(CDC_DescC0463, "C0463", kRecordSizeC0463) {}
};
struct RequestC0464Record : RequestRecord<C0464Message> {
    RequestC0464Record() : RequestRecord(CDC_DescC0464, "C0464", kRecordSizeC0464) {}
};
/// The registration record: the dialog resets it and fills its fields before New.
struct RequestC0468Record : RequestRecord<C0468Message> {
    RequestC0468Record() : RequestRecord(CDC_DescC0468, "C0468", kRecordSizeC0468) { Reset(); }
    /// Every field empty, the fixed-field rows too (the codec's clear leaves them).
    void Reset();
    /// The date "105" travels as eight digits: an empty or non-digit date as "00000000".
    int Pack() override;
};

/// The patron check before lending, and its repetitions with the overridden checks.
class RequestC0404 : public RequestBase, public RequestSingleton<RequestC0404> {
public:
    RequestResult Check(RequestResult &out, const std::string &library,
                        const std::string &patronId);
    /// "RECHECK" and "CHECK-DUP" carry the object's override list.
    RequestResult Recheck(RequestResult &out, const std::string &library,
                          const std::string &patronId);
    RequestResult CheckDup(RequestResult &out, const std::string &library,
                           const std::string &patronId);
    RequestResult CheckDuplicates(RequestResult &out, const std::string &library,
                                  const std::string &patronId) {
        return CheckDup(out, library, patronId);
    }
    void ClearOverrides() { overrides_.Clear(); }
    void MergeOverrides(const OverrideList &given) { overrides_.Merge(given); }
    const OverrideList &Overrides() const { return overrides_; }

    bool ItemOnHold() const { return itemOnHold_; }
    bool OverPermission() const { return overPermission_; }
    /// The reply's override list (the failed checks).
    const OverrideList &ReplyOverrides() const { return replyOverrides_; }
    int32_t LineCount() const { return lineCount_; }
    const std::vector<std::string> &Lines() const { return lines_; }
    RequestC0404Record &Record() { return record_; }

private:
    RequestResult Send(RequestResult &out, const char *word, bool withOverrides,
                       const std::string &library, const std::string &patronId);
    RequestC0404Record record_;
    OverrideList overrides_, replyOverrides_;
    bool itemOnHold_ = false, overPermission_ = false;
    int32_t lineCount_ = 0;
    std::vector<std::string> lines_;
};

/// The patron summary: the local record's borrower flag (with "LOANPER"), balance, e-mail,
/// the list of local records and the patron information.
class RequestC0438 : public RequestBase, public RequestSingleton<RequestC0438> {
public:
    /// sublibrary empty: Server's current one.
    RequestResult Send(RequestResult &out, const std::string &library,
                       const std::string &patronId, const std::string &sublibrary,
                       bool loanPermissions);
    int32_t Id() const { return id_; }
    /// The patron may borrow in the sublibrary (asked with loan permissions).
    bool LoanPermission() const { return loanPermission_; }
    bool OverPermission() const { return overPermission_; }
    /// Positive: the patron owes.
    double Balance() const { return balance_; }
    double SecondAmount() const { return secondAmount_; }
    const std::string &Email() const { return email_; }
    const std::string &Information() const { return information_; }
    int32_t LineCount() const { return lineCount_; }
    const std::vector<std::string> &Lines() const { return lines_; }
    RequestC0438Record &Record() { return record_; }

private:
    RequestC0438Record record_;
    int32_t id_ = 0, lineCount_ = 0;
    bool loanPermission_ = false, overPermission_ = false;
    double balance_ = 0, secondAmount_ = 0;
    std::string email_, information_;
    std::vector<std::string> lines_;
};

/// The local patron record of a sublibrary: read, store, defaults, renewal, deletion.
class RequestC0439 : public RequestBase, public RequestSingleton<RequestC0439> {
public:
    RequestResult Get(RequestResult &out, const std::string &library,
                      const std::string &patronId, const std::string &sublibrary);
    RequestResult RenewGet(RequestResult &out, const std::string &library,
                           const std::string &patronId, const std::string &sublibrary);
    /// yes 1 sends "Y" in the first client flag, anything else "N"; the record as filled.
    RequestResult Put(RequestResult &out, const std::string &library,
                      const std::string &patronId, const std::string &sublibrary, int yes);
    RequestResult RenewPut(RequestResult &out, const std::string &library,
                           const std::string &patronId, const std::string &sublibrary);
    /// "DEL" asking first: a patron with cash, loans or holds answers C, L or H.
    RequestResult Delete(RequestResult &out, const std::string &library,
                         const std::string &patronId, const std::string &sublibrary);
    /// "DEL" confirmed: the record goes whatever the patron holds.
    RequestResult DeleteConfirmed(RequestResult &out, const std::string &library,
                                  const std::string &patronId, const std::string &sublibrary);
    RequestResult DeleteTrial(RequestResult &out, const std::string &library,
                              const std::string &patronId, const std::string &sublibrary) {
        return Delete(out, library, patronId, sublibrary);
    }
    RequestResult DeleteForced(RequestResult &out, const std::string &library,
                               const std::string &patronId, const std::string &sublibrary) {
        return DeleteConfirmed(out, library, patronId, sublibrary);
    }
    RequestResult PutDefault(RequestResult &out, const std::string &library,
                             const std::string &patronId, const std::string &sublibrary);

    int32_t Id() const { return id_; }
    const std::string &Sublibrary() const { return sublibrary_; }
    /// After a "DEL": Server answered, and what the patron still holds.
    bool Answered() const { return answered_; }
    bool HasCash() const { return hasCash_; }
    bool HasLoans() const { return hasLoans_; }
    bool HasHolds() const { return hasHolds_; }
    RequestC0439Record &Record() { return record_; }

private:
    RequestResult Send(RequestResult &out, const char *word, bool reset, const char *first,
                       const char *second, const std::string &library,
                       const std::string &patronId, const std::string &sublibrary);
    RequestC0439Record record_;
    int32_t id_ = 0;
    std::string sublibrary_;
    bool answered_ = false, hasCash_ = false, hasLoans_ = false, hasHolds_ = false;
};

/// The patron of a typed or read key.
class RequestC0463 : public RequestBase, public RequestSingleton<RequestC0463> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, const std::string &key);
    const std::string &Barcode() const { return barcode_; }
    const std::string &BorId() const { return borId_; }
    const std::string &Name() const { return name_; }
    const std::string &Title() const { return title_; }
    const std::string &BarText() const { return barText_; }
    const std::string &PictureFileName() const { return picture_; }
    const std::string &Email() const { return email_; }
    RequestC0463Record &Record() { return record_; }

private:
    RequestC0463Record record_;
    std::string barcode_, borId_, name_, title_, barText_, picture_, email_;
};

/// The patron's picture: a file uploaded to Server stored as his picture, or removed.
class RequestC0464 : public RequestBase, public RequestSingleton<RequestC0464> {
public:
    /// The extensions a picture may have (lower case).
    static bool PictureExtension(const std::string &extension);
    /// An extension that is not a picture's is refused (1) without a call.
    RequestResult Store(RequestResult &out, const std::string &library,
                        const std::string &patronId, const std::string &fileName,
                        const std::string &extension);
    RequestResult Update(RequestResult &out, const std::string &library,
                         const std::string &patronId, const std::string &fileName,
                         const std::string &extension) {
        return Store(out, library, patronId, fileName, extension);
    }
    RequestResult Delete(RequestResult &out, const std::string &library,
                         const std::string &patronId);
    const std::string &PictureFileName() const { return picture_; }
    RequestC0464Record &Record() { return record_; }

private:
    RequestC0464Record record_;
    std::string picture_;
};

/// The registration of a new patron (and the correction of one), from the record the dialog
/// filled.
class RequestC0468 : public RequestBase, public RequestSingleton<RequestC0468> {
public:
    RequestResult New(RequestResult &out, const std::string &library,
                      const std::string &patronId);
    RequestResult Correct(RequestResult &out, const std::string &library,
                          const std::string &patronId);
    /// The reply's plain-verification mark; true before the first call.
    bool PlainVerification() const { return plain_; }
    RequestC0468Record &Record() { return record_; }

private:
    RequestResult Send(RequestResult &out, const char *word, const std::string &library,
                       const std::string &patronId);
    RequestC0468Record record_;
    bool plain_ = true;
};
