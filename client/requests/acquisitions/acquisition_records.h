// The request records of the acquisitions client's order codes: the order created (C0501), a
// title's orders (C0502), the order record (C0503), an order found by an index term (C0505),
// the order's figures (C0506), a vendor's defaults (C0507) and an arrival (C0515). Each is the
// code's codec table (the one Server runs) beside a wire buffer of the client's length for the
// code; Reset, Pack and Unpack are those of RequestRecordBase.
//
// Client wire lengths (header 2255):
//   C0501  2287  C0502 52392  C0503  4770  C0505  2310  C0506  2738  C0507  2521
//   C0515  2556
// C0503 and C0507 are fixed-field tables in Server's form: their dates and C0503's letter type
// travel as texts, so the record offers them as numbers through accessors. A date is a number
// on the wire: an empty one goes out as "00000000", no date.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "client/requests/request_base.h"
#include "server/codecs/gen/arrival.h"
#include "server/codecs/gen/order.h"
#include "server/codecs/gen/orderlog.h"

constexpr int32_t kRecordSizeC0501 = 2287;
constexpr int32_t kRecordSizeC0502 = 52392;
constexpr int32_t kRecordSizeC0503 = 4770;
constexpr int32_t kRecordSizeC0505 = 2310;
constexpr int32_t kRecordSizeC0506 = 2738;
constexpr int32_t kRecordSizeC0507 = 2521;
constexpr int32_t kRecordSizeC0515 = 2556;

/// A number held as a text of digits (a date, a letter type): 0 for an empty or broken one.
int32_t NumberOfText(const char *text);
/// The date as eight digits, or an empty text for 0 or a value that is not eight digits.
void DateToText(char (&text)[9], int32_t date);
/// Every empty date text as "00000000", the wire's form of no date.
void ZeroEmptyDates(std::initializer_list<char *> dates);
/// Before a page fetch: no pointer into the last page outlives the record's reset (it may move
/// the list field's area).
void DropPage(RequestWithParams &page);
/// A page split in place within its list field: the heading, then at most 50 lines of the
/// announced count; a length below 4 or the field's end stops the walk. total: the list's.
void TakePage(RequestWithParams &page, DataBuffer &list, int32_t announced, int32_t total);
/// A reply text field's content, at most most characters, trailing blanks and NULs cut.
std::string TrimmedText(const DataBuffer &field, size_t most);
/// The entries of a list field as owned texts: at most `most` of the `announced`, never read
/// past the field (a length below 4 or the field's end stops the walk). out is replaced.
void TakeEntries(DataBuffer &field, int32_t announced, int32_t most, std::vector<std::string> &out);

struct RequestC0501Record : RequestRecord<C0501Message> {
    RequestC0501Record() : RequestRecord(CDC_DescC0501, "C0501", kRecordSizeC0501) {}
};
struct RequestC0502Record : RequestRecord<C0502Message> {
    RequestC0502Record() : RequestRecord(CDC_DescC0502, "C0502", kRecordSizeC0502) {}
};

/// The order record: the order form's editing buffer.
struct RequestC0503Record : RequestRecord<C0503Message> {
    RequestC0503Record() : RequestRecord(CDC_DescC0503, "C0503", kRecordSizeC0503) {}
    /// An empty order: the codec's clear leaves the fixed fields, so they are emptied too.
    void Reset() {
        Msg() = {};
        RequestRecordBase::Reset();
    }
    // The order's fields by their names on the order form.
    double &price() { return Msg().f133; }
    double &local_price() { return Msg().f134; }
    double &listed_price() { return Msg().f132; }
    double &terms_percent() { return Msg().f204_p; }
    int32_t &budget_period() { return Msg().f146; }
    int32_t &no_units() { return Msg().f129; }
    /// The letter type travels as two digits ("05").
    int32_t letter_type() const;
    void set_letter_type(int32_t type);
    int32_t expected_arrival_date() const { return NumberOfText(Msg().f127); }
    void set_expected_arrival_date(int32_t date) { DateToText(Msg().f127, date); }
    /// The dates as numbers: an empty one goes out as zero digits.
    int Pack() override {
        C0503Message &m = Msg();
        ZeroEmptyDates({m.f002, m.f104, m.f003, m.f105, m.f127, m.f143, m.f144, m.f145});
        return RequestRecordBase::Pack();
    }
};

struct RequestC0505Record : RequestRecord<C0505Message> {
    RequestC0505Record() : RequestRecord(CDC_DescC0505, "C0505", kRecordSizeC0505) {}
};
struct RequestC0506Record : RequestRecord<C0506Message> {
    RequestC0506Record() : RequestRecord(CDC_DescC0506, "C0506", kRecordSizeC0506) {}
};

/// A vendor's defaults for an order.
struct RequestC0507Record : RequestRecord<C0507Message> {
    RequestC0507Record() : RequestRecord(CDC_DescC0507, "C0507", kRecordSizeC0507) {}
    void Reset() {
        Msg() = {};
        RequestRecordBase::Reset();
    }
    const char *order_delivery_type() const { return Msg().f211; }
    const char *delivery_type() const { return Msg().term_code; }
    int32_t expected_arrival_date() const { return NumberOfText(Msg().due_date); }
    const char *currency() const { return Msg().cu1_a; }
    const char *terms_sign() const { return Msg().f204_s; }
    double terms_percent() const { return Msg().f204_p; }
    int32_t letter_type() const { return NumberOfText(Msg().f212_a); }
    const char *send_method() const { return Msg().f212_b; }
    const char *vendor_contact() const { return Msg().f103; }
    int Pack() override {
        ZeroEmptyDates({Msg().start_date, Msg().due_date});
        return RequestRecordBase::Pack();
    }
};

/// The arrival record: the arrival form's editing buffer.
struct RequestC0515Record : RequestRecord<C0515Message> {
    RequestC0515Record() : RequestRecord(CDC_DescC0515, "C0515", kRecordSizeC0515) {}
};
