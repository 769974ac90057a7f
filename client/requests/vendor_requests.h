// The request classes of the shared vendor and budget dialogs: the vendor list (C0113), the
// vendor record (C0114), a vendor's five addresses (C0143), the check before the vendor form
// opens (C0167), a vendor's order units (C0166), the budget list (C0116) and a budget's
// balance as HTML (C0115).
//
// Client record sizes (header 2255):
//   C0113 52488  list_flag 1, list_start 20, filters 5 + 3 + 200; reply have_more 1,
//                no_lines 3, the list (50000)
//   C0114  3957  the vendor record's fixed-field table (49 fields, 1702)
//   C0143  7446  vendor_code 20, copy_vendor_code 20, flag 1, the five addresses
//   C0167  2261  six one-character switches
//   C0166 52278  key 20; reply no_lines 3, the list (50000)
//   C0116 52771  list_start 500, filters 5 + 4 + 2 + 1; reply have_more 1, no_lines 3, list
//   C0115 52324  key_type 15, budget_number 50; reply no_lines 4, the text (50000)
#pragma once

#include <string>

#include "client/requests/request_base.h"
#include "server/codecs/gen/budget.h"
#include "server/codecs/gen/c01.h"
#include "server/codecs/gen/vendor.h"

constexpr int32_t kRecordSizeC0113 = 52488;
constexpr int32_t kRecordSizeC0114 = 3957;
constexpr int32_t kRecordSizeC0143 = 7446;
constexpr int32_t kRecordSizeC0167 = 2261;
constexpr int32_t kRecordSizeC0166 = 52278;
constexpr int32_t kRecordSizeC0116 = 52771;
constexpr int32_t kRecordSizeC0115 = 52324;

struct RequestC0113Record : RequestRecord<C0113Message> {
    RequestC0113Record() : RequestRecord(CDC_DescC0113, "C0113", kRecordSizeC0113) {}
};
struct RequestC0114Record : RequestRecord<C0114Message> {
    RequestC0114Record() : RequestRecord(CDC_DescC0114, "C0114", kRecordSizeC0114) {}
    /// The reset of the send cycle: the codec's clear leaves the fixed fields, so they are
    /// emptied here too.
    void Blank() {
        Msg() = {};
        Reset();
    }
};
struct RequestC0143Record : RequestRecord<C0143Message> {
    RequestC0143Record() : RequestRecord(CDC_DescC0143, "C0143", kRecordSizeC0143) {}
    /// The reset of the send cycle: the codec's clear leaves the fixed fields, so they are
    /// emptied here too.
    void Blank() {
        Msg() = {};
        Reset();
    }
};
struct RequestC0167Record : RequestRecord<C0167Message> {
    RequestC0167Record() : RequestRecord(CDC_DescC0167, "C0167", kRecordSizeC0167) {}
};
struct RequestC0166Record : RequestRecord<C0166Message> {
    RequestC0166Record() : RequestRecord(CDC_DescC0166, "C0166", kRecordSizeC0166) {}
};
struct RequestC0116Record : RequestRecord<C0116Message> {
    RequestC0116Record() : RequestRecord(CDC_DescC0116, "C0116", kRecordSizeC0116) {}
};
struct RequestC0115Record : RequestRecord<C0115Message> {
    RequestC0115Record() : RequestRecord(CDC_DescC0115, "C0115", kRecordSizeC0115) {}
};

/// The action field of a vendor request: the word in the first nine characters, blank-padded,
/// and the vendor kind letter ("A", "I", "B" or " ") as the tenth.
std::string VendorAction(const std::string &word, char vendorKind);

/// The vendor list, by code, name, keywords, a single vendor or continued from a key.
class RequestC0113 : public RequestBase, public RequestSingleton<RequestC0113> {
public:
    static constexpr int32_t kRows = 500;
    /// kind 1 "CODE", 2 "NAME", 3 "KEYWORDS", 4 "SINGLE", 5 "CONT-CODE", 6 "CONT-NAME".
    RequestResult List(RequestResult &out, const std::string &library,
                       const std::string &startKey, int kind);

    void SetSubLibraryFilter(const std::string &text) { subLibrary_ = text; }
    void SetCurrencyFilter(const std::string &text) { currency_ = text; }
    void SetStatusFilter(const std::string &text) { status_ = text; }
    void SetVendorType(char kind) { vendorKind_ = kind; }
    const std::string &GetSubLibraryFilter() const { return subLibrary_; }
    const std::string &GetCurrencyFilter() const { return currency_; }
    const std::string &GetStatusFilter() const { return status_; }
    char GetVendorType() const { return vendorKind_; }

    int32_t RowCount() const { return rowCount_; }
    const char *Row(int32_t i) const { return rows_[i]; }
    bool More() const { return more_; }
    bool First() const { return first_; }
    RequestC0113Record &Record() { return record_; }

private:
    RequestC0113Record record_;
    std::string subLibrary_, currency_, status_;
    char vendorKind_ = ' ';
    int32_t rowCount_ = 0;
    char *rows_[kRows] = {};
    bool more_ = false;
    bool first_ = false;
};

/// The vendor record: read, created, replaced and deleted, as a whole ("-V") or the part a
/// sub-key names ("-S").
class RequestC0114 : public RequestBase, public RequestSingleton<RequestC0114> {
public:
    /// 1 "GET-V", 2 "NEW-V", 3 "REPLACE-V", 4 "DELETE-V", 5 "GET-S", 6 "NEW-S",
    /// 7 "REPLACE-S", 8 "DELETE-S", 9 "GET-V-SA"; 1, 4, 5, 8 and 9 reset the record first,
    /// the others send what it holds.
    RequestResult Send(RequestResult &out, const std::string &library,
                       const std::string &vendorCode, int type, const std::string &subKey,
                       const std::string &flag);
    RequestResult Get(RequestResult &out, const std::string &library,
                      const std::string &vendorCode, const std::string &subKey);
    RequestResult GetVendorSA(RequestResult &out, const std::string &library,
                              const std::string &vendorCode);
    RequestResult New(RequestResult &out, const std::string &library,
                      const std::string &vendorCode, const std::string &subKey,
                      const std::string &flag);
    RequestResult Replace(RequestResult &out, const std::string &library,
                          const std::string &vendorCode, const std::string &subKey);
    RequestResult Delete(RequestResult &out, const std::string &library,
                         const std::string &vendorCode, const std::string &subKey);
    /// Blanks the record before a new vendor's fields are filled.
    void Init() { record_.Blank(); }
    void SetVendorType(char kind) { vendorKind_ = kind; }
    char GetVendorType() const { return vendorKind_; }
    /// Fields 002 and 003 (eight characters of text on the wire) as the numbers the dialogs
    /// use: 0 for a field that is empty or not all digits; set as eight zero-filled digits.
    int32_t Number002() const { return NumberOf(record_.Msg().f002); }
    int32_t Number003() const { return NumberOf(record_.Msg().f003); }
    void SetNumber002(int32_t value) { SetNumberOf(record_.Msg().f002, value); }
    void SetNumber003(int32_t value) { SetNumberOf(record_.Msg().f003, value); }
    RequestC0114Record &Record() { return record_; }
    const RequestC0114Record &Record() const { return record_; }

private:
    static int32_t NumberOf(const char *field);
    static void SetNumberOf(char *field, int32_t value);

    RequestC0114Record record_;
    char vendorKind_ = ' ';
};

/// The five addresses of a vendor: read, written back and copied from another vendor.
class RequestC0143 : public RequestBase, public RequestSingleton<RequestC0143> {
public:
    /// type 1 "GET" (reset) or 3 "REPLACE" (the addresses as the record holds them).
    RequestResult Send(RequestResult &out, const std::string &library,
                       const std::string &vendorCode, int type);
    RequestResult Get(RequestResult &out, const std::string &library,
                      const std::string &vendorCode);
    RequestResult Replace(RequestResult &out, const std::string &library,
                          const std::string &vendorCode);
    RequestResult Duplicate(RequestResult &out, const std::string &library,
                            const std::string &sourceVendorCode,
                            const std::string &targetVendorCode);
    /// 0 before a call; after a successful one 1 for "Y" and 2 for "A" (either case), else 0.
    int AddressState() const { return state_; }
    RequestC0143Record &Record() { return record_; }

private:
    RequestC0143Record record_;
    int state_ = 0;
};

/// The check before the vendor form opens: the record goes unchanged, only the result counts.
class RequestC0167 : public RequestBase, public RequestSingleton<RequestC0167> {
public:
    RequestResult Send(RequestResult &out, const std::string &library);
    RequestC0167Record &Record() { return record_; }

private:
    RequestC0167Record record_;
};

/// The order units of a vendor.
class RequestC0166 : public RequestBase, public RequestSingleton<RequestC0166> {
public:
    static constexpr int32_t kRows = 1000;
    RequestResult Send(RequestResult &out, const std::string &library,
                       const std::string &vendorCode);
    int32_t RowCount() const { return rowCount_; }
    const char *Row(int32_t i) const { return rows_[i]; }
    RequestC0166Record &Record() { return record_; }

private:
    RequestC0166Record record_;
    int32_t rowCount_ = 0;
    char *rows_[kRows] = {};
};

/// The budget list with its filters.
class RequestC0116 : public RequestBase, public RequestSingleton<RequestC0116> {
public:
    static constexpr int32_t kRows = 500;
    /// The body of the five lists: list_start the key ("GROUP": "key year status" with "%"
    /// for an empty year when a filter is set); only "LIST" sends the four filters.
    RequestResult Send(RequestResult &out, const std::string &library, const std::string &key,
                       const std::string &action);
    RequestResult List(RequestResult &out, const std::string &library, const std::string &key) {
        return Send(out, library, key, "LIST");
    }
    RequestResult ListSingle(RequestResult &out, const std::string &library,
                             const std::string &key) {
        return Send(out, library, key, "SINGLE");
    }
    RequestResult ListKeywords(RequestResult &out, const std::string &library,
                               const std::string &key) {
        return Send(out, library, key, "KEYWORDS");
    }
    RequestResult ListWildcard(RequestResult &out, const std::string &library,
                               const std::string &key) {
        return Send(out, library, key, "WILDCARD");
    }
    RequestResult ListGroup(RequestResult &out, const std::string &library,
                            const std::string &key) {
        return Send(out, library, key, "GROUP");
    }

    void SetSubLibraryFilter(const std::string &text) { subLibrary_ = text; }
    void SetYearFilter(const std::string &text) { year_ = text; }
    void SetStatusFilter(const std::string &text) { status_ = text; }
    void SetAuthorizedFilter(const std::string &text) { authorized_ = text; }
    const std::string &GetSubLibraryFilter() const { return subLibrary_; }
    const std::string &GetYearFilter() const { return year_; }
    const std::string &GetStatusFilter() const { return status_; }
    const std::string &GetAuthorizedFilter() const { return authorized_; }

    int32_t RowCount() const { return rowCount_; }
    const char *Row(int32_t i) const { return rows_[i]; }
    bool More() const { return more_; }
    RequestC0116Record &Record() { return record_; }

private:
    RequestC0116Record record_;
    std::string subLibrary_, year_, status_, authorized_;
    int32_t rowCount_ = 0;
    char *rows_[kRows] = {};
    bool more_ = false;
};

/// The balance of a budget as an HTML text.
class RequestC0115 : public RequestBase, public RequestSingleton<RequestC0115> {
public:
    static constexpr size_t kText = 50000;
    RequestResult GetHtml(RequestResult &out, const std::string &library,
                          const std::string &budgetNumber, const std::string &keyType);
    /// The text of the latest successful call.
    const std::string &Html() const { return html_; }
    RequestC0115Record &Record() { return record_; }

private:
    RequestC0115Record record_;
    std::string html_;
};
