// The request classes of the acquisitions client's order codes: an order created or copied
// (C0501), the orders of a title paged (C0502), the order record read, checked and stored
// (C0503), an order found by an index term (C0505), its figures (C0506), a vendor's defaults
// (C0507) and one arrival of an order (C0515). The order information (C0504) and the order
// index browse (C0509) are the shared item views' classes (client/shared).
//
// Every send takes the out RequestResult first and returns it. Reply values are taken only on
// error_code 0 (C0502 also on 91 and 92); a transport failure or a server message leaves them.
#pragma once

#include <cstdint>
#include <string>

#include "client/requests/acquisitions/acquisition_records.h"

/// A new order for a title ("NEW") or a copy of one of its orders ("DUP").
class RequestC0501 : public RequestBase, public RequestSingleton<RequestC0501> {
public:
    /// mode 1 "NEW", 2 "DUP".
    RequestResult Send(RequestResult &out, const std::string &library, int mode,
                       int32_t docNumber, int32_t sequence, const std::string &orderType,
                       const std::string &numberPrefix);
    RequestResult New(RequestResult &out, const std::string &library, int32_t docNumber,
                      const std::string &orderType, const std::string &numberPrefix);
    RequestResult Duplicate(RequestResult &out, const std::string &library, int32_t docNumber,
                            int32_t sequence, const std::string &numberPrefix);
    /// The order views' name of Duplicate.
    RequestResult Dup(RequestResult &out, const std::string &library, int32_t docNumber,
                      int32_t sequence, const std::string &numberPrefix) {
        return Duplicate(out, library, docNumber, sequence, numberPrefix);
    }

    int32_t Sequence() const { return sequence_; }
    int32_t TotalLines() const { return total_; }
    int32_t LineNumber() const { return line_; }
    RequestC0501Record &Record() { return record_; }

private:
    RequestC0501Record record_;
    int32_t sequence_ = 0, total_ = 0, line_ = 0;
};

/// The frame of the paged classes' page fetch: the base's clear, no pointer into the last
/// page, the record reset and its header before the caller writes its query; after the call
/// the page taken on 0, 91 and 92 (heading, at most 50 lines, the total and the line number).
class AcquisitionPage : public RequestWithParams {
public:
    /// Whether the last fetch took its page (status 0, 91 or 92).
    bool PageTaken() const { return pageTaken_; }

protected:
    void BeginPage(RequestResult &out, RequestRecordBase &record, const char *action,
                   const std::string &library, int32_t start, int32_t count);
    RequestResult EndPage(RequestResult &out, RequestRecordBase &record,
                          const std::string &library, DataBuffer &list, const int32_t &lines,
                          const int32_t &total, const int32_t &line);
    int32_t lineNumber_ = 0;
    bool pageTaken_ = false;
};

/// The orders of a title, one line each: the order list's paged line source.
class RequestC0502 : public AcquisitionPage, public RequestSingleton<RequestC0502> {
public:
    /// The title and the order to position on (0: none); sends nothing.
    void SetKey(const std::string &library, int32_t docNumber, int32_t sequence);
    /// The order views' name of SetKey.
    void SetOrder(const std::string &library, int32_t docNumber, int32_t sequence) {
        SetKey(library, docNumber, sequence);
    }
    /// The page from start (0 counts as 1), count lines asked for (Server sends at most 40).
    RequestResult ClearParams(RequestResult &out, int32_t start, int32_t count) override;
    RequestResult FetchRows(RequestResult &out, int32_t start, int32_t count) override {
        return ClearParams(out, start, count);
    }
    RequestResult FetchLines(RequestResult &out, int32_t start, int32_t count) {
        return ClearParams(out, start, count);
    }

    /// The line of the keyed order in the list (1 = first, 0 = not in it).
    int32_t LineNumber() const { return lineNumber_; }
    RequestC0502Record &Record() { return record_; }

private:
    RequestC0502Record record_;
    std::string library_;
    int32_t docNumber_ = 0, sequence_ = 0;
};

/// The order record: read ("GET"), checked and priced without storing ("CORRECT"), stored
/// ("REPLACE"). Its record is the order form's editing buffer.
class RequestC0503 : public RequestBase, public RequestSingleton<RequestC0503> {
public:
    /// mode 1 "GET" (the record reset first), 2 "CORRECT", 3 "REPLACE" (sent as it stands).
    RequestResult Send(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t sequence, int mode);
    RequestResult Get(RequestResult &out, const std::string &library, int32_t docNumber,
                      int32_t sequence) {
        return Send(out, library, docNumber, sequence, 1);
    }
    RequestResult Correct(RequestResult &out, const std::string &library, int32_t docNumber,
                          int32_t sequence) {
        return Send(out, library, docNumber, sequence, 2);
    }
    RequestResult Replace(RequestResult &out, const std::string &library, int32_t docNumber,
                          int32_t sequence) {
        return Send(out, library, docNumber, sequence, 3);
    }

    int32_t LineNumber() const { return lineNumber_; }
    int32_t TotalLines() const { return total_; }
    /// Set by the first read that answers "Y"; never cleared.
    bool OrderUnitFlag() const { return orderUnit_; }
    bool RecheckFlag() const { return recheck_; }
    RequestC0503Record &Record() { return record_; }

private:
    RequestC0503Record record_;
    int32_t lineNumber_ = 0, total_ = 0;
    bool orderUnit_ = false, recheck_ = false;
};

/// The order an index term names: blank for one, "M" for several, "N" for none.
class RequestC0505 : public RequestBase, public RequestSingleton<RequestC0505> {
public:
    RequestResult Send(RequestResult &out, const std::string &library,
                       const std::string &indexCode, const std::string &indexText);
    /// The order views' name of Send.
    RequestResult Find(RequestResult &out, const std::string &library,
                       const std::string &indexCode, const std::string &indexText) {
        return Send(out, library, indexCode, indexText);
    }
    int32_t DocNumber() const { return docNumber_; }
    int32_t Sequence() const { return sequence_; }
    const std::string &Status() const { return status_; }
    RequestC0505Record &Record() { return record_; }

private:
    RequestC0505Record record_;
    int32_t docNumber_ = 0, sequence_ = 0;
    std::string status_;
};

/// The figures of an order ("ORDER"), or only its title's line ("DOC", sequence -1).
class RequestC0506 : public RequestBase, public RequestSingleton<RequestC0506> {
public:
    RequestResult Send(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t sequence);
    /// The order views' name of Send.
    RequestResult Order(RequestResult &out, const std::string &library, int32_t docNumber,
                        int32_t sequence) {
        return Send(out, library, docNumber, sequence);
    }
    RequestC0506Record &Record() { return record_; }

private:
    RequestC0506Record record_;
};

/// A vendor's defaults for an order. Also made as private objects: the order form compares
/// two replies.
class RequestC0507 : public RequestBase, public RequestSingleton<RequestC0507> {
public:
    /// action: the order's type letter ("S" takes the vendor's serial delivery default).
    RequestResult Send(RequestResult &out, const std::string &library,
                       const std::string &vendorCode, int32_t openDate,
                       const std::string &deliveryType, const std::string &orderDeliveryType,
                       const std::string &action, const std::string &subLibrary,
                       const std::string &orderUnit);
    /// The order views' name of Send.
    RequestResult GetDefaults(RequestResult &out, const std::string &library,
                              const std::string &vendorCode, int32_t openDate,
                              const std::string &deliveryType,
                              const std::string &orderDeliveryType, const std::string &action,
                              const std::string &subLibrary, const std::string &orderUnit) {
        return Send(out, library, vendorCode, openDate, deliveryType, orderDeliveryType, action,
                    subLibrary, orderUnit);
    }
    RequestC0507Record &Record() { return record_; }

private:
    RequestC0507Record record_;
};

/// The print choice an arrival notice goes to: the printout's number and ten printer entries.
struct RequestPrintChoice {
    int32_t print_id = 0;
    std::string setup[10];
};
/// The ten printer entries as Server reads them: ten characters each, one after the other.
std::string PrintBlock(const RequestPrintChoice &print);

/// One arrival of an order. Its record is the arrival form's editing buffer.
class RequestC0515 : public RequestBase, public RequestSingleton<RequestC0515> {
public:
    /// mode 1 "GET", 2 "NEW", 3 "REPLACE", 4 "CORRECT", 5 "DELETE" (others: no action word);
    /// 1 and 5 reset the record first, the others send it as the form filled it.
    RequestResult Send(RequestResult &out, const std::string &library, int mode,
                       int32_t docNumber, int32_t sequence, int32_t lineNumber,
                       const RequestPrintChoice *print);
    RequestResult Get(RequestResult &out, const std::string &library, int32_t docNumber,
                      int32_t sequence, int32_t lineNumber) {
        return Send(out, library, 1, docNumber, sequence, lineNumber, nullptr);
    }
    RequestResult New(RequestResult &out, const std::string &library, int32_t docNumber,
                      int32_t sequence, const RequestPrintChoice *print = nullptr) {
        return Send(out, library, 2, docNumber, sequence, 0, print);
    }
    RequestResult Replace(RequestResult &out, const std::string &library, int32_t docNumber,
                          int32_t sequence, int32_t lineNumber) {
        return Send(out, library, 3, docNumber, sequence, lineNumber, nullptr);
    }
    RequestResult Correct(RequestResult &out, const std::string &library, int32_t docNumber,
                          int32_t sequence, int32_t lineNumber) {
        return Send(out, library, 4, docNumber, sequence, lineNumber, nullptr);
    }
    RequestResult Delete(RequestResult &out, const std::string &library, int32_t docNumber,
                         int32_t sequence, int32_t lineNumber) {
        return Send(out, library, 5, docNumber, sequence, lineNumber, nullptr);
    }
    RequestC0515Record &Record() { return record_; }

private:
    RequestC0515Record record_;
};
