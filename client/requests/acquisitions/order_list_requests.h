// The paged lists of the acquisitions client that Server keeps as numbered sets or that no
// program serves: the new and cancelled orders found by criteria (C0517), the titles found by a
// free text for a multi-order (C0530), and the EDI error list (C0534).
//
// Client wire lengths (header 2255): C0517 52426  C0530 52407  C0534 52293.
// C0517 and C0530 send the set number of their last good page with every page, also after a
// new query, and take the reply's. C0530 and C0534 have no handler on Server: it answers them
// with the header alone and message 99, which leaves the kept values.
#pragma once

#include <cstdint>
#include <string>

#include "client/requests/acquisitions/acquisition_requests.h"
#include "server/codecs/gen/order.h"

constexpr int32_t kRecordSizeC0517 = 52426;
constexpr int32_t kRecordSizeC0530 = 52407;
constexpr int32_t kRecordSizeC0534 = 52293;

/// The order list's record: a fixed-field table in Server's form, its dates as texts.
struct RequestC0517Record : RequestRecord<C0517Message> {
    RequestC0517Record() : RequestRecord(CDC_DescC0517, "C0517", kRecordSizeC0517) {}
    /// An empty query: the codec's clear leaves the table's fields, so they are emptied too.
    void Reset();
    /// No date goes out as "00000000".
    int Pack() override {
        ZeroEmptyDates({Msg().odt_from, Msg().odt_to});
        return RequestRecordBase::Pack();
    }
};
struct RequestC0530Record : RequestRecord<C0530Message> {
    RequestC0530Record() : RequestRecord(CDC_DescC0530, "C0530", kRecordSizeC0530) {}
};
struct RequestC0534Record : RequestRecord<C0534Message> {
    RequestC0534Record() : RequestRecord(CDC_DescC0534, "C0534", kRecordSizeC0534) {}
};

/// The orders in "NEW", "VC" or "LC" that the criteria find, paged (Server sends at most 40
/// lines a page); Server stores them as a set, which a deletion of chosen positions names.
class RequestC0517 : public AcquisitionPage, public RequestSingleton<RequestC0517> {
public:
    /// The criteria (dates YYYYMMDD or 0, empty texts: any); sends nothing and keeps the set
    /// number of the last page.
    void SetQuery(const std::string &library, int32_t dateFrom, int32_t dateTo,
                  const std::string &orderGroup, const std::string &vendorCode,
                  const std::string &orderType, const std::string &materialType);
    /// The order views' name of SetQuery.
    void SetFilter(const std::string &library, int32_t dateFrom, int32_t dateTo,
                   const std::string &orderGroup, const std::string &vendorCode,
                   const std::string &orderType, const std::string &materialType) {
        SetQuery(library, dateFrom, dateTo, orderGroup, vendorCode, orderType, materialType);
    }
    /// The page from start (0 counts as 1), count lines asked for.
    RequestResult ClearParams(RequestResult &out, int32_t start, int32_t count) override;
    RequestResult FetchRows(RequestResult &out, int32_t start, int32_t count) override {
        return ClearParams(out, start, count);
    }
    RequestResult FetchLines(RequestResult &out, int32_t start, int32_t count) {
        return ClearParams(out, start, count);
    }
    /// The number of the set Server stored for the last good page.
    const std::string &SetNumber() const { return setNumber_; }
    int32_t LineNumber() const { return lineNumber_; }
    RequestC0517Record &Record() { return record_; }

private:
    RequestC0517Record record_;
    std::string setNumber_, library_, orderGroup_, vendorCode_, orderType_, materialType_;
    int32_t dateFrom_ = 0, dateTo_ = 0;
};

/// The titles a free text finds, paged, for the multi-order dialog; the set number travels as
/// C0517's does.
class RequestC0530 : public AcquisitionPage, public RequestSingleton<RequestC0530> {
public:
    /// Sends nothing; the set number of the last page stays.
    void SetKey(const std::string &library, const std::string &searchText) {
        library_ = library;
        searchText_ = searchText;
    }
    /// The multi-order dialog's name of SetKey.
    void SetSearch(const std::string &library, const std::string &searchText) {
        SetKey(library, searchText);
    }
    RequestResult ClearParams(RequestResult &out, int32_t start, int32_t count) override;
    RequestResult FetchRows(RequestResult &out, int32_t start, int32_t count) override {
        return ClearParams(out, start, count);
    }
    RequestResult FetchLines(RequestResult &out, int32_t start, int32_t count) {
        return ClearParams(out, start, count);
    }
    const std::string &SetNumber() const { return setNumber_; }
    int32_t LineNumber() const { return lineNumber_; }
    RequestC0530Record &Record() { return record_; }

private:
    RequestC0530Record record_;
    std::string setNumber_, library_, searchText_;
};

/// The EDI error list, positioned by a number and filtered by a one-character type, paged.
class RequestC0534 : public AcquisitionPage, public RequestSingleton<RequestC0534> {
public:
    /// Sends nothing.
    void SetQuery(const std::string &library, int32_t searchNumber, const std::string &type) {
        library_ = library;
        searchNumber_ = searchNumber;
        type_ = type;
    }
    /// The EDI error view's name of SetQuery.
    void SetFilter(const std::string &library, int32_t searchNumber, const std::string &type) {
        SetQuery(library, searchNumber, type);
    }
    RequestResult ClearParams(RequestResult &out, int32_t start, int32_t count) override;
    RequestResult FetchRows(RequestResult &out, int32_t start, int32_t count) override {
        return ClearParams(out, start, count);
    }
    RequestResult FetchLines(RequestResult &out, int32_t start, int32_t count) {
        return ClearParams(out, start, count);
    }
    /// The number as the last good page gave it back (the view shows it).
    int32_t SearchNumber() const { return searchNumber_; }
    /// The line of the page that holds the entry of the number (1 = first).
    int32_t LineNumber() const { return lineNumber_; }
    RequestC0534Record &Record() { return record_; }

private:
    RequestC0534Record record_;
    std::string library_, type_;
    int32_t searchNumber_ = 0;
};
