// The patron request classes of the shared dialogs: patron search (C0107), the global patron
// record (C0121), a patron's address list (C0124), one address (C0125) and the identifier
// check and verification (C0106).
//
// Client record sizes (header 2255):
//   C0107 52282  bor_filter 1, list_start 20, alpha 1; reply have_more 1, no_lines 4, list
//   C0121  3639  the patron record's fixed-field table (38 fields, 1384)
//   C0124 52271  id 12; reply no_lines 4, the list (50000)
//   C0125  2726  the address record's fixed-field table (16 fields, 471)
//   C0106  2302  key 20, id 12, verification 15
// Record ids travel as 12 digits and are handed to callers as that text.
#pragma once

#include <string>

#include "client/requests/request_base.h"
#include "server/codecs/gen/address.h"
#include "server/codecs/gen/c01.h"

constexpr int32_t kRecordSizeC0107 = 52282;
constexpr int32_t kRecordSizeC0121 = 3639;
constexpr int32_t kRecordSizeC0124 = 52271;
constexpr int32_t kRecordSizeC0125 = 2726;
constexpr int32_t kRecordSizeC0106 = 2302;

struct RequestC0107Record : RequestRecord<C0107Message> {
    RequestC0107Record() : RequestRecord(CDC_DescC0107, "C0107", kRecordSizeC0107) {}
};
struct RequestC0121Record : RequestRecord<C0121Message> {
    RequestC0121Record() : RequestRecord(CDC_DescC0121, "C0121", kRecordSizeC0121) {}
    /// The reset of the send cycle: the codec's clear leaves the fixed fields, so they are
    /// emptied here too.
    void Blank() {
        Msg() = {};
        Reset();
    }
};
struct RequestC0124Record : RequestRecord<C0124Message> {
    RequestC0124Record() : RequestRecord(CDC_DescC0124, "C0124", kRecordSizeC0124) {}
};
struct RequestC0125Record : RequestRecord<C0125Message> {
    RequestC0125Record() : RequestRecord(CDC_DescC0125, "C0125", kRecordSizeC0125) {}
    /// The reset of the send cycle: the codec's clear leaves the fixed fields, so they are
    /// emptied here too.
    void Blank() {
        Msg() = {};
        Reset();
    }
};
struct RequestC0106Record : RequestRecord<C0106Message> {
    RequestC0106Record() : RequestRecord(CDC_DescC0106, "C0106", kRecordSizeC0106) {}
};

/// A 12-character record id as its number (0 for a text that is not a number).
int32_t PatronRecordNumber(const std::string &recordId);
/// A record number as the 12-digit record id.
std::string PatronRecordId(int32_t number);

/// Patron search by identifier, barcode or name; keeps the search last run so that the dialog
/// can continue it.
class RequestC0107 : public RequestBase, public RequestSingleton<RequestC0107> {
public:
    static constexpr int32_t kRows = 500;
    /// The body of the eight searches: the action word is in the record already.
    RequestResult Send(RequestResult &out, const std::string &library, char filter,
                       const std::string &key);
    RequestResult FindByIdent(RequestResult &out, const std::string &library, char filter,
                              const std::string &key, int full);
    RequestResult FindByRIdent(RequestResult &out, const std::string &library, char filter,
                               const std::string &key, int full);
    RequestResult FindByBarcode(RequestResult &out, const std::string &library, char filter,
                                const std::string &key, int full);
    RequestResult FindByRBarcode(RequestResult &out, const std::string &library, char filter,
                                 const std::string &key, int full);
    RequestResult FindByName(RequestResult &out, const std::string &library, char filter,
                             const std::string &key, int full);
    RequestResult FindByRName(RequestResult &out, const std::string &library, char filter,
                              const std::string &key, int full);
    RequestResult FindByNameX(RequestResult &out, const std::string &library, char filter,
                              const std::string &key, int full);
    RequestResult FindByRNameX(RequestResult &out, const std::string &library, char filter,
                               const std::string &key, int full);

    bool IsIdentKey() const { return action_.find("IDENT") != std::string::npos; }
    bool IsBarcodeKey() const { return action_.find("BARCODE") != std::string::npos; }
    bool IsNameKey() const { return action_.find("NAME") != std::string::npos; }

    int32_t RowCount() const { return rowCount_; }
    const char *Row(int32_t i) const { return rows_[i]; }
    const std::string &Library() const { return library_; }
    char Filter() const { return filter_; }
    const std::string &Key() const { return key_; }
    const std::string &Action() const { return action_; }
    int Full() const { return full_; }
    int FullMore() const { return fullMore_; }
    int BriefMore() const { return briefMore_; }
    RequestC0107Record &Record() { return record_; }

private:
    RequestResult Find(RequestResult &out, const char *word, const std::string &library,
                       char filter, const std::string &key, int full);

    RequestC0107Record record_;
    int32_t rowCount_ = 0;
    char *rows_[kRows] = {};
    std::string library_, key_, action_;
    char filter_ = 'U';
    int full_ = 1, fullMore_ = 1, briefMore_ = 1;
};

/// The global patron record: read, created, replaced, corrected, and deleted in two steps.
class RequestC0121 : public RequestBase, public RequestSingleton<RequestC0121> {
public:
    /// type 1 GET, 2 NEW, 3 REPLACE, 4 DELETE, 5 CORRECT.
    RequestResult Send(RequestResult &out, const std::string &library,
                       const std::string &recordId, int type);
    RequestResult Get(RequestResult &out, const std::string &library,
                      const std::string &recordId) {
        return Send(out, library, recordId, 1);
    }
    RequestResult New(RequestResult &out, const std::string &library,
                      const std::string &recordId) {
        return Send(out, library, recordId, 2);
    }
    RequestResult Replace(RequestResult &out, const std::string &library,
                          const std::string &recordId) {
        return Send(out, library, recordId, 3);
    }
    RequestResult Correct(RequestResult &out, const std::string &library,
                          const std::string &recordId) {
        return Send(out, library, recordId, 5);
    }
    /// "DELETE" with "N" in the fifth flag: the checks alone, nothing deleted.
    RequestResult CheckDelete(RequestResult &out, const std::string &library,
                              const std::string &recordId);
    /// "DELETE" with "Y" in the fifth flag.
    RequestResult Delete(RequestResult &out, const std::string &library,
                         const std::string &recordId);
    void Init() { record_.Blank(); }

    bool HasCash() const { return hasCash_; }
    bool IsRoutingLeader() const { return routingLeader_; }
    bool HasLoans() const { return hasLoans_; }
    bool HasRequests() const { return hasRequests_; }
    bool Any() const { return any_; }
    const std::string &DeleteMode() const { return deleteMode_; }
    RequestC0121Record &Record() { return record_; }

private:
    RequestC0121Record record_;
    bool hasCash_ = false, routingLeader_ = false, hasLoans_ = false, hasRequests_ = false;
    bool any_ = false;
    std::string deleteMode_ = "N";
};

/// The addresses of a patron.
class RequestC0124 : public RequestBase, public RequestSingleton<RequestC0124> {
public:
    static constexpr int32_t kRows = 100;
    RequestResult Send(RequestResult &out, const std::string &library,
                       const std::string &recordId);
    int32_t RowCount() const { return rowCount_; }
    const char *Row(int32_t i) const { return rows_[i]; }
    RequestC0124Record &Record() { return record_; }

private:
    RequestC0124Record record_;
    int32_t rowCount_ = 0;
    char *rows_[kRows] = {};
};

/// One address of a patron.
class RequestC0125 : public RequestBase, public RequestSingleton<RequestC0125> {
public:
    /// type 1 GET, 2 NEW, 3 REPLACE, 4 CORRECT, 5 DELETE; GET and DELETE reset the record.
    RequestResult Send(RequestResult &out, const std::string &library,
                       const std::string &recordId, int32_t sequence, int type);
    RequestResult Get(RequestResult &out, const std::string &library,
                      const std::string &recordId, int32_t sequence) {
        return Send(out, library, recordId, sequence, 1);
    }
    RequestResult New(RequestResult &out, const std::string &library,
                      const std::string &recordId, int32_t sequence) {
        return Send(out, library, recordId, sequence, 2);
    }
    RequestResult Replace(RequestResult &out, const std::string &library,
                          const std::string &recordId, int32_t sequence) {
        return Send(out, library, recordId, sequence, 3);
    }
    RequestResult Correct(RequestResult &out, const std::string &library,
                          const std::string &recordId, int32_t sequence) {
        return Send(out, library, recordId, sequence, 4);
    }
    RequestResult Delete(RequestResult &out, const std::string &library,
                         const std::string &recordId, int32_t sequence) {
        return Send(out, library, recordId, sequence, 5);
    }
    void Init() { record_.Blank(); }
    const std::string &RecordId() const { return recordId_; }
    int32_t Sequence() const { return sequence_; }
    RequestC0125Record &Record() { return record_; }

private:
    RequestC0125Record record_;
    std::string recordId_;
    int32_t sequence_ = 0;
};

/// A patron key turned into the patron's record id, and a patron's verification checked.
class RequestC0106 : public RequestBase, public RequestSingleton<RequestC0106> {
public:
    RequestResult CheckId(RequestResult &out, const std::string &library,
                          const std::string &key);
    RequestResult Verify(RequestResult &out, const std::string &library,
                         const std::string &recordId, const std::string &verification);
    /// The record id answered by the latest successful CheckId.
    const std::string &RecordId() const { return recordId_; }
    RequestC0106Record &Record() { return record_; }

private:
    RequestC0106Record record_;
    std::string recordId_;
};
