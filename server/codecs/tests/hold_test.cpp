// Hold codecs: golden round trips of every code, the hold fields read and written in place in
// the shared hold record, the deletion table, fixed fills, short messages and traces.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "server/codecs/gen/fix.h"
#include "server/codecs/gen/hold.h"
#include "server/codecs/tests/codec_support.h"
#include "server/codecs/tests/round_trip.h"

using namespace codec_test;

namespace {

// Every hold field a message can carry, with a value of its own.
struct HoldValue {
    // Lookup key for Value and CheckHold, and the label printed in failures. It must match the
    // spelling used in kFilterNames and kRequestHold.
    const char *name;
    // A byte offset rather than a member pointer, so one table can drive both the filling and the
    // checking of text and numeric members.
    size_t offset; // in HoldRecord
    // Null marks a numeric row. H, FillHold and CheckHold branch on this, so a text row needs a
    // non-null string here.
    const char *text;
    // Read when text is null; the text rows carry 0 here.
    int32_t number; // filter.copy
};
// The name is the tests' own key and the member is the spelling in HoldRecord. The two often
// differ, as with "title" and f203, so a row that pairs them wrongly would check the wrong field.
#define HV(name, member, text, number)                                                             \
    HoldValue {                                                                                    \
        name, offsetof(HoldRecord, member), text, number                                           \
    }
// No two rows share a value and none is empty or zero. Two neighbours of equal width that changed
// places are therefore noticed, for example request_date 20261202 and end_request_date 20261203,
// and a carried field can't be mistaken for a cleared one.
const HoldValue kHold[] = {
    HV("status", f100, "A", 0),
    HV("sub_library", sub_library, "MAIN1", 0),
    HV("open_date", f101, "20261201", 0),
    HV("request_date", f103, "20261202", 0),
    HV("end_request_date", f104, "20261203", 0),
    HV("hold_date", f105, "20261204", 0),
    HV("end_hold_date", f106, "20261205", 0),
    HV("note_1", f200, "Note one", 0),
    HV("note_2", f201, "Note two", 0),
    HV("item_status", f110, "IS", 0),
    HV("bor_status", f111, "BS", 0),
    HV("author", f202, "Author, A.", 0),
    HV("title", f203, "A title", 0),
    HV("pages", f204, "12 p.", 0),
    HV("collection", f205, "COLL1", 0),
    HV("pickup_location", f206, "PICK1", 0),
    HV("recall_type", f208, "R1", 0),
    HV("priority", f207, "07", 0),
    HV("rush_request", f209, "Y", 0),
    HV("print_status", f219, "P", 0),
    HV("exact_request", f220, "E", 0),
    HV("filter.sub_library", f210, "FSUB1", 0),
    HV("filter.item_status", f211, "FI", 0),
    HV("filter.process_status", f212, "FP", 0),
    HV("filter.collection", f213, "FCOL1", 0),
    HV("filter.copy", f214, nullptr, 12345),
    HV("filter.year", f215, "2026", 0),
    HV("filter.volume", f216, "Vol. 3", 0),
    HV("filter.part", f217, "Part 2", 0),
    HV("filter.issue_number", f218, "Issue 9", 0),
};

// The search is linear and compares whole names. An unknown name records a non-fatal failure and
// yields the first row, so callers still get a valid reference and the test runs on to its other
// checks.
const HoldValue &Value(const std::string &name) {
    for (const HoldValue &v : kHold)
        if (name == v.name) return v;
    ADD_FAILURE() << "no hold field " << name;
    return kHold[0];
}

// A hold field on the wire at the width of the code's table.
std::string H(const std::string &name, int width) {
    // The width comes from the caller because codes differ in it: title is H("title", 50) in C0406
    // and H("title", 100) in C0421. The one numeric row goes through N, so filter.copy at width 5
    // is exactly the digits 12345.
    const HoldValue &v = Value(name);
    return v.text != nullptr ? T(v.text, static_cast<size_t>(width)) : N(v.number, width);
}

// The nine item filters at their widths, as C0419, C0421 and C0425 carry them.
std::string Filters() {
    // The widths add up to 5 + 2 + 2 + 5 + 5 + 9 + 15 + 15 + 20 = 78 characters. The order is part
    // of the layout, so a filter can't be moved here without moving it on the wire.
    return H("filter.sub_library", 5) + H("filter.item_status", 2) + H("filter.process_status", 2) +
           H("filter.collection", 5) + H("filter.copy", 5) + H("filter.year", 9) +
           H("filter.volume", 15) + H("filter.part", 15) + H("filter.issue_number", 20);
}
// This has to stay above kRequestHold, whose initializer reads it: objects in one source file that
// are initialized at run time are set up in the order of their definitions.
const std::vector<std::string> kFilterNames = {
    "filter.sub_library", "filter.item_status", "filter.process_status",
    "filter.collection",  "filter.copy",        "filter.year",
    "filter.volume",      "filter.part",        "filter.issue_number"};

// The cast to char comes before the addition because the offset counts bytes; adding it to a
// HoldRecord pointer would step over whole records.
char *At(HoldRecord *rec, const HoldValue &v) {
    return reinterpret_cast<char *>(rec) + v.offset;
}

// Writes all 30 rows, whichever code is under test. Codes that carry fewer fields thus have values
// at hand that must not turn up on the other side.
void FillHold(HoldRecord *rec) {
    // A fatal assertion leaves just this helper, with nothing written, and the caller goes on. The
    // identity matters because CheckHold reads through HOLD_GetRec, not through the message's own
    // pointer.
    ASSERT_EQ(rec, HOLD_GetRec()) << "the message points at the shared hold record";
    for (const HoldValue &v : kHold) {
        // strcpy also writes the terminator, so a text in kHold has to be shorter than its member.
        // The numeric row is stored as an int32_t at its offset.
        if (v.text != nullptr)
            std::strcpy(At(rec, v), v.text);
        else
            *reinterpret_cast<int32_t *>(At(rec, v)) = v.number;
    }
}

// The shared hold record holds exactly the carried fields; every other one is empty.
void CheckHold(std::vector<std::string> carried) {
    // A set makes the order and any repeats in the list irrelevant. A name that is not in kHold
    // matches no row, so the field it was meant for would be expected empty.
    std::set<std::string> in(carried.begin(), carried.end());
    HoldRecord *rec = HOLD_GetRec();
    for (const HoldValue &v : kHold) {
        bool c = in.count(v.name) > 0;
        // Fields outside the list are compared with "" or 0 instead of being skipped. As the
        // messages share one record, this is what catches a value left behind by an earlier
        // message.
        if (v.text != nullptr)
            EXPECT_STREQ(At(rec, v), c ? v.text : "") << v.name;
        else
            EXPECT_EQ(*reinterpret_cast<int32_t *>(At(rec, v)), c ? v.number : 0) << v.name;
    }
}

// The first list is taken by value and extended, so callers can pass a shared constant such as
// kRequestHold and keep it unchanged.
std::vector<std::string> Plus(std::vector<std::string> a, const std::vector<std::string> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Hold fields of C0419 and C0425 (and C0421 with hold_date, end_hold_date, status and
// print_status besides).
const std::vector<std::string> kRequestHold =
    Plus({"exact_request", "request_date", "end_request_date", "author", "title", "pages", "note_1",
          "note_2", "sub_library", "collection", "item_status", "bor_status", "pickup_location",
          "recall_type", "priority", "rush_request"},
         kFilterNames);

// Filler for request areas that the reader is expected to pass over. C0429 sends X(100) where
// prtfile stands and then expects prtfile to be empty, which a request of blanks could not show.
std::string X(size_t n) {
    return std::string(n, 'x');
}

// Each trip lists, in order, a fill for the front end or nullptr, the golden request, the check
// after it is read, the fill for the reply, the golden reply and the check after that. The strings
// are spelled out field by field, so a changed width or order in a codec shows up as a text
// difference.
std::vector<Trip> HoldTrips() {
    std::vector<Trip> t;

    // The body is 12 + 9 + 6 + 4 = 31 characters. The six-digit zero stands for a field that the
    // fill below leaves unset: an unset number still takes its full width.
    const std::string c0405req = N(4711, 12) + N(123, 9) + N(0, 6) + N(1, 4);
    t.push_back(MakeTrip<C0405Message>(
        "C0405", KV_FLAGGED(C0405),
        {[](C0405Message *m) {
             m->id = 4711;
             m->doc_number = 123;
             m->sequence = 1;
             std::strcpy(m->have_more, "Y"); // reply field: not written by the front end
         },
         c0405req,
         [](const C0405Message *m) {
             EXPECT_EQ(m->id, 4711);
             EXPECT_EQ(m->sequence, 1);
             EXPECT_STREQ(m->have_more, "");
         },
         [](C0405Message *m) {
             // The reply is the request followed by these fields, so the last check can expect
             // both the id sent earlier and the values set here.
             std::strcpy(m->have_more, "N");
             m->no_lines = 2;
             SetData(&m->hold_data, "0006h10006h2");
         },
         c0405req + "N" + N(2, 4) + "0006h10006h2",
         [](const C0405Message *m) {
             EXPECT_EQ(m->id, 4711);
             EXPECT_STREQ(m->have_more, "N");
             EXPECT_EQ(m->no_lines, 2);
             EXPECT_EQ(DataText(m->hold_data), "0006h10006h2");
         }}));

    // 9 + 6 + 4 = 19 characters, the same key that C0421 starts with. The reply repeats it in
    // front of its own fields.
    const std::string c0406req = N(123, 9) + N(10, 6) + N(1, 4);
    t.push_back(MakeTrip<C0406Message>(
        "C0406", KV_PLAIN(C0406),
        {nullptr, c0406req,
         [](const C0406Message *m) {
             EXPECT_EQ(m->sequence, 1);
             EXPECT_EQ(m->hold, HOLD_GetRec());
             // The request holds just the key, so the shared record must come out empty whatever
             // the trip before it left there.
             CheckHold({});
         },
         [](C0406Message *m) {
             // Fills the record for the reply. Fields not set in this lambda still take their
             // place in the golden reply, as N(0, 2), T("", 200), N(0, 12) and T("", 100).
             FillHold(m->hold);
             std::strcpy(m->barcode, "BC-1");
             m->id = 4711;
             std::strcpy(m->name, "Patron, Pat");
             m->hold_group = 5;
             m->hold_sequence = 1;
             m->no_lines = 1;
             SetData(&m->title_lines, "0012ISBD line");
         },
         c0406req + T("BC-1", 30) + N(4711, 12) + T("Patron, Pat", 100) + H("open_date", 8) +
             H("request_date", 8) + H("end_request_date", 8) + H("hold_date", 8) +
             H("end_hold_date", 8) + H("author", 50) + H("title", 50) + H("pages", 30) +
             H("note_1", 50) + H("note_2", 50) + N(0, 2) + H("status", 1) + H("print_status", 1) +
             N(5, 7) + N(1, 3) + H("pickup_location", 5) + H("recall_type", 2) + H("priority", 2) +
             H("rush_request", 1) + H("exact_request", 1) + Filters() + T("", 200) +
             H("sub_library", 5) + H("collection", 5) + H("item_status", 2) + H("bor_status", 2) +
             N(0, 12) + T("", 100) + N(1, 4) + "0012ISBD line",
         [](const C0406Message *m) {
             // The key survives while barcode and the hold fields come out empty, although the
             // reply string carries values for them.
             EXPECT_EQ(m->doc_number, 123);
             EXPECT_STREQ(m->barcode, "");
             CheckHold({});
         }}));

    // The reply ends in two one-character fields. The fill sets just hold_state, so the other is
    // written as a blank.
    t.push_back(MakeTrip<C0412Message>(
        "C0412", KV_PLAIN(C0412),
        {nullptr, N(123, 9) + N(10, 6),
         [](const C0412Message *m) { EXPECT_EQ(m->item_sequence, 10); },
         [](C0412Message *m) { std::strcpy(m->hold_state, "S"); }, N(123, 9) + N(10, 6) + "S" + " ",
         [](const C0412Message *m) { EXPECT_STREQ(m->hold_state, ""); }}));

    // Both counts come before both data areas, and the areas follow each other with no padding or
    // separator between them.
    t.push_back(MakeTrip<C0415Message>(
        "C0415", KV_PLAIN(C0415),
        {nullptr, N(123, 9) + N(10, 6),
         [](const C0415Message *m) { EXPECT_EQ(m->doc_number, 123); },
         [](C0415Message *m) {
             m->no_lines_bib = 1;
             m->no_lines_hol = 2;
             SetData(&m->bibdata, "0008bib1");
             SetData(&m->data, "0006h10006h2");
         },
         N(123, 9) + N(10, 6) + N(1, 4) + N(2, 4) + "0008bib1" + "0006h10006h2",
         [](const C0415Message *m) { EXPECT_EQ(m->no_lines_hol, 0); }}));

    // The order is this code's own. Here priority comes before rush_request and bor_status before
    // pickup_location; C0421 swaps the first pair and C0425 the second. Copying a run of fields
    // from one code to another would therefore go wrong.
    const std::string c0419req =
        N(4711, 12) + N(123, 9) + N(0, 6) + H("exact_request", 1) + "Y" + T("Patron, Pat", 100) +
        H("request_date", 8) + H("end_request_date", 8) + H("author", 50) + H("title", 50) +
        H("pages", 30) + H("note_1", 50) + H("note_2", 50) + H("sub_library", 5) +
        H("collection", 5) + H("item_status", 2) + "SS" + H("bor_status", 2) + N(2, 4) +
        H("pickup_location", 5) + H("recall_type", 2) + H("priority", 2) + H("rush_request", 1) +
        Filters();
    // Shared by both directions, because the reply begins with the complete request and must give
    // the same fields back.
    auto c0419check = [](const C0419Message *m) {
        EXPECT_EQ(m->id, 4711);
        EXPECT_EQ(m->doc_number, 123);
        EXPECT_STREQ(m->override, "Y");
        EXPECT_STREQ(m->name, "Patron, Pat");
        EXPECT_STREQ(m->spare_status, "SS");
        EXPECT_EQ(m->no_requests, 2);
        CheckHold(kRequestHold);
    };
    t.push_back(
        MakeTrip<C0419Message>("C0419", KV_FLAGGED(C0419),
                               {[](C0419Message *m) {
                                    // Sets 30 fields, of which kRequestHold names 25. The check
                                    // then expects status, open_date, hold_date, end_hold_date and
                                    // print_status to be empty on the other side.
                                    FillHold(m->hold);
                                    m->id = 4711;
                                    m->doc_number = 123;
                                    std::strcpy(m->override, "Y");
                                    std::strcpy(m->name, "Patron, Pat");
                                    std::strcpy(m->spare_status, "SS");
                                    m->no_requests = 2;
                                    std::strcpy(m->buf_error, "not written by the front end");
                                },
                                c0419req,
                                [=](const C0419Message *m) {
                                    // The lambda holds a copy of c0419check. The trips run after
                                    // HoldTrips has returned, so a capture by reference would
                                    // refer to a local that is gone.
                                    c0419check(m);
                                    EXPECT_STREQ(m->buf_error, "");
                                    // The read gave the hold table's rows their current lengths.
                                    const FixedField *fix = HOLD_GetFix();
                                    // Compares addresses: row 16 has to point at f203 inside the
                                    // shared record itself.
                                    EXPECT_EQ(fix[16].value, HOLD_GetRec()->f203);
                                    // The length counts the text without its padding: "A title" is
                                    // 7 characters, although the field takes 50 on the wire.
                                    EXPECT_EQ(fix[16].length, 7);
                                    EXPECT_EQ(fix[29].length, 5); // filter.copy 12345
                                    EXPECT_EQ(fix[4].length, 0);  // status: not carried
                                },
                                [](C0419Message *m) {
                                    // Fills the field to its full wire width of 162; the copy also
                                    // needs room for the terminator.
                                    std::strcpy(m->buf_error, std::string(162, '0').c_str());
                                    m->no_error_lines = 1;
                                    SetData(&m->error_data, "0012warning1");
                                },
                                c0419req + std::string(162, '0') + N(1, 4) + "0012warning1",
                                [=](const C0419Message *m) {
                                    c0419check(m);
                                    EXPECT_EQ(m->no_error_lines, 1);
                                    EXPECT_EQ(std::string(m->buf_error), std::string(162, '0'));
                                    EXPECT_EQ(DataText(m->error_data), "0012warning1");
                                }}));

    // The whole C0421 request: 9 + 6 + 4 = 19 characters. The server's reply repeats it before
    // c0421rest.
    const std::string key = N(123, 9) + N(10, 6) + N(1, 4);
    // These fields add up to 572 characters, the last 78 of them the filters, so a reply body is
    // 19 + 572 = 591. The size is also passed as the last argument of the trip, taken from the
    // string so that the two can't drift apart.
    const std::string c0421rest =
        "R" + H("exact_request", 1) + T("BC-1", 30) + N(4711, 12) + T("Patron, Pat", 100) +
        H("request_date", 8) + H("end_request_date", 8) + H("hold_date", 8) +
        H("end_hold_date", 8) + H("author", 50) + H("title", 100) + H("pages", 30) +
        H("note_1", 50) + H("note_2", 50) + H("status", 1) + H("print_status", 1) + N(5, 7) +
        N(1, 3) + H("sub_library", 5) + H("collection", 5) + H("item_status", 2) + "SS" +
        H("bor_status", 2) + H("pickup_location", 5) + H("recall_type", 2) + H("rush_request", 1) +
        H("priority", 2) + Filters();
    t.push_back(MakeTrip<C0421Message>("C0421", KV_FLAGGED(C0421),
                                       {[](C0421Message *m) {
                                            FillHold(m->hold); // the front end sends the key only
                                            m->doc_number = 123;
                                            m->item_sequence = 10;
                                            m->sequence = 1;
                                            // Set on the sending side so that the check after the
                                            // read can tell that it was not sent.
                                            std::strcpy(m->barcode, "BC-1");
                                        },
                                        key,
                                        [](const C0421Message *m) {
                                            EXPECT_EQ(m->sequence, 1);
                                            EXPECT_STREQ(m->barcode, "");
                                            CheckHold({});
                                        },
                                        [](C0421Message *m) {
                                            // Needed a second time: the check above has just seen
                                            // the record empty, so the values written for the
                                            // request are gone.
                                            FillHold(m->hold);
                                            std::strcpy(m->flag, "R");
                                            std::strcpy(m->barcode, "BC-1");
                                            m->id = 4711;
                                            std::strcpy(m->name, "Patron, Pat");
                                            m->hold_group = 5;
                                            m->hold_sequence = 1;
                                            std::strcpy(m->spare_status, "SS");
                                        },
                                        key + c0421rest,
                                        [](const C0421Message *m) {
                                            // The key is kept, but id is 0 and the hold fields are
                                            // empty although the reply carries them. C0405 and
                                            // C0419 differ here: their last checks expect the
                                            // reply's values.
                                            EXPECT_EQ(m->sequence, 1);
                                            EXPECT_EQ(m->id, 0);
                                            CheckHold({});
                                        },
                                        static_cast<int32_t>(c0421rest.size())}));

    // Close to the C0419 request, but with barcode before the name, pickup_location before
    // bor_status, and the number of requests after both.
    const std::string c0425req =
        N(4711, 12) + N(123, 9) + N(0, 6) + H("exact_request", 1) + "N" + T("BC-1", 30) +
        T("Patron, Pat", 100) + H("request_date", 8) + H("end_request_date", 8) + H("author", 50) +
        H("title", 50) + H("pages", 30) + H("note_1", 50) + H("note_2", 50) + H("sub_library", 5) +
        H("collection", 5) + H("item_status", 2) + "SS" + H("pickup_location", 5) +
        H("bor_status", 2) + N(3, 4) + H("recall_type", 2) + H("priority", 2) +
        H("rush_request", 1) + Filters();
    // Used unchanged for the request and the reply, since the reply starts with the same text.
    auto c0425check = [](const C0425Message *m) {
        EXPECT_STREQ(m->override, "N");
        EXPECT_STREQ(m->barcode, "BC-1");
        EXPECT_EQ(m->no_requests, 3);
        CheckHold(kRequestHold);
    };
    t.push_back(MakeTrip<C0425Message>(
        "C0425", KV_PLAIN(C0425),
        {nullptr, c0425req, c0425check,
         [](C0425Message *m) {
             m->no_lines = 1;
             m->no_error_lines = 1;
             // data_lines is padded to 10000 characters in the golden reply, because error_lines
             // starts at a fixed place after it. The two areas of C0415 follow each other unpadded
             // instead.
             SetData(&m->data_lines, "0010title");
             SetData(&m->error_lines, "0008warn");
         },
         c0425req + T("", 162) + N(1, 4) + N(1, 4) + T("0010title", 10000) + "0008warn",
         c0425check}));

    // Eight fields of 8, 3, 8, 3, 8, 5, 2 and 2 characters, 39 in all. The Clears test reads the
    // same layout from a shorter body.
    const std::string c0427body =
        "20261201" + T("AW", 3) + "20261231" + T("", 3) + T("", 8) + "MAIN1" + "IS" + "BS";
    auto c0427check = [](const C0427Message *m) {
        EXPECT_STREQ(m->request_date, "20261201");
        // "AW" travels in three characters and comes back without the padding.
        EXPECT_STREQ(m->request_date_status, "AW");
        EXPECT_STREQ(m->end_request_date, "20261231");
        EXPECT_STREQ(m->hold_date, "");
        EXPECT_STREQ(m->sub_library, "MAIN1");
        EXPECT_STREQ(m->bor_status, "BS");
    };
    t.push_back(MakeTrip<C0427Message>("C0427", KV_PLAIN(C0427),
                                       {nullptr, c0427body, c0427check,
                                        [](C0427Message *m) {
                                            m->no_holds = 4;
                                            m->no_deleted_holds = 3;
                                        },
                                        c0427body + N(4, 4) + N(3, 4), c0427check}));

    // The reply holds 162 zeros although the fill never touches that field, so they are what the
    // codec writes by default. The "xxx" area of the request is replaced by the real prtfile.
    t.push_back(MakeTrip<C0429Message>(
        "C0429", KV_PLAIN(C0429),
        {nullptr, N(1, 2) + X(100) + T("PRN1", 100) + N(123, 9) + N(10, 6) + N(1, 4) + "AB",
         [](const C0429Message *m) {
             EXPECT_STREQ(m->prtfile, "");
             EXPECT_STREQ(m->printer_names, "PRN1");
             EXPECT_EQ(m->sequence, 1);
             EXPECT_STREQ(m->spare_flag_1, "A");
             EXPECT_STREQ(m->spare_flag_2, "B");
         },
         [](C0429Message *m) {
             std::strcpy(m->prtfile, "/tmp/print/hold.prt");
             m->no_error_lines = 1;
             SetData(&m->error_lines, "0008warn");
         },
         N(1, 2) + T("/tmp/print/hold.prt", 100) + T("PRN1", 100) + N(123, 9) + N(10, 6) + N(1, 4) +
             "AB" + " " + std::string(162, '0') + N(1, 4) + "0008warn",
         [](const C0429Message *m) { EXPECT_STREQ(m->spare_flag_2, "B"); }}));

    // The 200 filler characters cover two areas of 100. In the reply the first holds prtfile and
    // the second is blank.
    t.push_back(MakeTrip<C0430Message>(
        "C0430", KV_PLAIN(C0430),
        {nullptr, N(2, 2) + X(200) + N(123, 9) + N(10, 6) + N(1, 4),
         [](const C0430Message *m) {
             EXPECT_EQ(m->print_id, 2);
             EXPECT_STREQ(m->prtfile, "");
             EXPECT_EQ(m->sequence, 1);
         },
         [](C0430Message *m) { std::strcpy(m->prtfile, "/tmp/print/slip.prt"); },
         N(2, 2) + T("/tmp/print/slip.prt", 100) + std::string(100, ' ') + N(123, 9) + N(10, 6) +
             N(1, 4),
         [](const C0430Message *m) { EXPECT_EQ(m->item_sequence, 10); }}));

    // barcode is part of the request here, so it is expected in both checks, unlike in C0406 and
    // C0454, where it belongs to the reply.
    t.push_back(MakeTrip<C0436Message>(
        "C0436", KV_PLAIN(C0436),
        {nullptr, N(123, 9) + N(10, 6) + T("BC-1", 30),
         [](const C0436Message *m) { EXPECT_STREQ(m->barcode, "BC-1"); },
         [](C0436Message *m) {
             m->no_lines_bib = 1;
             m->no_lines_hol = 1;
             SetData(&m->bibdata, "0008bib1");
             SetData(&m->holdata, "0006h1");
         },
         N(123, 9) + N(10, 6) + T("BC-1", 30) + N(1, 4) + N(1, 4) + "0008bib1" + "0006h1",
         [](const C0436Message *m) { EXPECT_STREQ(m->barcode, "BC-1"); }}));

    // The reply is shorter than the request: it stops after prtfile, at 2 + 100 = 102 characters
    // against 333. The last check therefore finds note_1 empty.
    t.push_back(MakeTrip<C0448Message>(
        "C0448", KV_PLAIN(C0448),
        {nullptr,
         N(3, 2) + X(100) + T("PRN1", 100) + N(4711, 12) + N(123, 9) + N(10, 6) + N(1, 4) +
             T("Cleared at the desk", 100),
         [](const C0448Message *m) {
             EXPECT_EQ(m->id, 4711);
             EXPECT_EQ(m->sequence, 1);
             EXPECT_STREQ(m->note_1, "Cleared at the desk");
         },
         [](C0448Message *m) { std::strcpy(m->prtfile, "/tmp/print/clear.prt"); },
         N(3, 2) + T("/tmp/print/clear.prt", 100),
         [](const C0448Message *m) { EXPECT_STREQ(m->note_1, ""); }}));

    // The fill sets one of the two line counts; the other is written as 0 and no second data area
    // follows.
    t.push_back(MakeTrip<C0454Message>(
        "C0454", KV_PLAIN(C0454),
        {nullptr, N(123, 9) + N(10, 6) + N(2, 4),
         [](const C0454Message *m) { EXPECT_EQ(m->hold_sequence, 2); },
         [](C0454Message *m) {
             std::strcpy(m->barcode, "BC-1");
             m->no_lines_bib = 1;
             SetData(&m->bibdata, "0008bib1");
         },
         N(123, 9) + N(10, 6) + N(2, 4) + T("BC-1", 30) + N(1, 4) + N(0, 4) + "0008bib1",
         [](const C0454Message *m) { EXPECT_STREQ(m->barcode, ""); }}));

    // The text follows the key directly, with no line count in front of it.
    t.push_back(
        MakeTrip<C0470Message>("C0470", KV_PLAIN(C0470),
                               {nullptr, N(123, 9) + N(10, 6) + N(1, 4),
                                [](const C0470Message *m) { EXPECT_EQ(m->sequence, 1); },
                                [](C0470Message *m) { SetData(&m->dsp, "<TREEINFO/>"); },
                                N(123, 9) + N(10, 6) + N(1, 4) + "<TREEINFO/>",
                                [](const C0470Message *m) { EXPECT_EQ(DataText(m->dsp), ""); }}));

    return t;
}

// Builds one trace line: the label and a space, filled with dots to 20 characters, then the value.
// "priority" gets 11 dots. A longer label is not cut: "end_request_date_status" plus its space is
// 24 characters and gets no dots.
std::string Shown(const std::string &label, const std::string &value) {
    std::string s = label + " ";
    if (s.size() < 20) s.resize(20, '.');
    return s + value + "\n";
}

} // namespace

TEST(HoldCodecs, GoldenRoundTrips) {
    std::vector<Trip> trips = HoldTrips();
    // Guards against a trip being dropped from the list unnoticed. It is non-fatal, so the trips
    // that are there still run.
    EXPECT_EQ(trips.size(), 14u);
    for (const Trip &trip : trips)
        trip.run();
}

// C0421 carries title in 100 characters, the other hold codes in 50.
TEST(HoldCodecs, TitleWidths) {
    const std::string key = N(123, 9) + N(10, 6) + N(1, 4);
    // Adds up to 245: the key of 19, then flag, exact_request, barcode, id, name, four dates and
    // author. Any change to a field before title has to be made here too.
    const size_t titleAt = 19 + 1 + 1 + 30 + 12 + 100 + 4 * 8 + 50; // offset in the C0421 body
    auto c0421 = std::make_unique<C0421Message>();
    // Comes before the next line because the message's hold pointer is used there.
    IFC_IniC0421(c0421.get());
    std::strcpy(c0421->hold->f203, "Short title");
    Wire w;
    int32_t n = 0;
    char *p = w.begin();
    IFC_PutC0421(n, p, c0421.get(), 0);
    // Drops the header, so that the offsets below count from the start of the body.
    std::string body = w.text(n).substr(IFC_HDR_LEN);
    EXPECT_EQ(body.substr(titleAt, 100), T("Short title", 100));
    // Title covers 245 to 344, so pages starts at 345. A title written in 50 characters would pull
    // the later fields forward.
    EXPECT_EQ(body.substr(titleAt + 100, 30), T("", 30)) << "pages follows after 100";

    // 100 characters and the terminator. With a smaller member the full title could not be kept.
    static_assert(sizeof(HoldRecord::f203) >= 101, "the hold record keeps C0421's whole title");

    // A title of 100 characters: C0421 reads and writes it whole.
    const std::string title(100, 't');
    // Swaps 100 characters for 100 others, so the fields behind the title keep their places.
    std::string wire =
        HeaderWire("C0421") + body.substr(0, titleAt) + title + body.substr(titleAt + 100);
    std::vector<char> in(wire.begin(), wire.end());
    // The count includes the header, since p starts at the header too.
    int32_t left = static_cast<int32_t>(in.size());
    p = in.data();
    IFC_IniC0421(c0421.get());
    IFC_GetC0421(left, p, c0421.get(), 0);
    EXPECT_EQ(std::string(HOLD_GetRec()->f203), title);
    // The count and the pointer go back to the start before each write, so the buffer can be
    // reused.
    n = 0;
    p = w.begin();
    IFC_PutC0421(n, p, c0421.get(), 0);
    EXPECT_EQ(w.text(n).substr(IFC_HDR_LEN + titleAt, 100), title);
    // C0406 writes the first 50 of it.
    auto c0406 = std::make_unique<C0406Message>();
    // The pointer is set by hand because IFC_IniC0406 empties the shared record, as the Clears
    // test shows, and would lose the title that was just read.
    c0406->hold = HOLD_GetRec();
    n = 0;
    p = w.begin();
    IFC_PutC0406(n, p, c0406.get());
    // The title starts at 19 + 142 + 40 + 50 = 251 in the C0406 body: key, then barcode, id and
    // name (30 + 12 + 100), five dates and author. The 30 characters after it belong to pages and
    // must be blank, so the rest of the title has not spilled over.
    EXPECT_EQ(w.text(n).substr(IFC_HDR_LEN + 19 + 142 + 5 * 8 + 50, 50 + 30),
              std::string(50, 't') + T("", 30));
}

// The server's own C0421 round trip (the desk writes the whole layout): every hold field in
// place, with the hold table's current lengths.
TEST(HoldCodecs, ServerSideHoldChange) {
    auto m = std::make_unique<C0421Message>();
    IFC_IniC0421(m.get());
    FillHold(m->hold);
    m->id = 4711;
    std::strcpy(m->spare_status, "SS");
    Wire w;
    int32_t n = 0;
    char *p = w.begin();
    // With 0 as the last argument the whole layout is written, not just the key that the front end
    // sends in the round trip.
    IFC_PutC0421(n, p, m.get(), 0);
    std::string wire = w.text(n);
    auto srv = std::make_unique<C0421Message>();
    // Starts at a value the check below rejects, so a read that never sets it can't pass.
    int32_t left = -1;
    ASSERT_EQ(ReadBack(KV_FLAGGED(C0421), wire, srv.get(), 0, &left), 0);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(srv->id, 4711);
    EXPECT_STREQ(srv->spare_status, "SS");
    // 25 fields and these four make 29 of the 30 in kHold. The one left out is open_date, which
    // C0421 does not carry.
    CheckHold(Plus(kRequestHold, {"hold_date", "end_hold_date", "status", "print_status"}));
    const FixedField *fix = HOLD_GetFix();
    EXPECT_EQ(fix[4].length, 1);  // status
    EXPECT_EQ(fix[5].length, 0);  // open_date: not carried
    EXPECT_EQ(fix[0].length, 0);  // links: the handler's
    EXPECT_EQ(fix[10].length, 8); // end_hold_date

    // A request that ends inside the hold fields: the rest of them read empty.
    std::string cut = wire.substr(0, IFC_HDR_LEN + 19 + 1 + 1 + 30 + 12 + 100 + 8 + 3);
    // The body is cut at 174 characters. request_date ends at 171 and is complete;
    // end_request_date gets 3 of its 8 characters, "202", and a length of 3.
    ASSERT_EQ(ReadBack(KV_FLAGGED(C0421), cut, srv.get(), 0, &left), 0);
    EXPECT_EQ(left, 0);
    EXPECT_STREQ(HOLD_GetRec()->f103, "20261202");
    EXPECT_STREQ(HOLD_GetRec()->f104, "202");
    EXPECT_EQ(fix[8].length, 3);
    // The earlier read had put 20261204 here and 12345 in f214, so the empty values show that
    // fields past the end are reset and do not keep their old contents.
    EXPECT_STREQ(HOLD_GetRec()->f105, "");
    EXPECT_EQ(HOLD_GetRec()->f214, 0);
}

// Clears: the hold record, the deletion table and the data areas' empty texts.
TEST(HoldCodecs, Clears) {
    // Marks one text field and bor_link, which is not among the fields in kHold, so the check
    // covers more of the record than the carried fields.
    auto record = [] {
        std::strcpy(HOLD_GetRec()->f100, "B");
        HOLD_GetRec()->bor_link = 9;
    };
    auto cleared = [] { return HOLD_GetRec()->f100[0] == '\0' && HOLD_GetRec()->bor_link == 0; };
    auto c0429 = std::make_unique<C0429Message>();
    auto c0430 = std::make_unique<C0430Message>();
    auto c0448 = std::make_unique<C0448Message>();
    auto c0406 = std::make_unique<C0406Message>();
    const std::vector<std::pair<const char *, std::function<void()>>> holdClears = {
        {"C0429", [&] { IFC_IniC0429(c0429.get()); }},
        {"C0430", [&] { IFC_IniC0430(c0430.get()); }},
        {"C0448", [&] { IFC_IniC0448(c0448.get()); }},
        {"C0406", [&] { IFC_IniC0406(c0406.get()); }},
    };
    for (const auto &c : holdClears) {
        // The record is marked again before each clear; otherwise a code that left it alone would
        // pass on the work of the one before.
        record();
        c.second();
        EXPECT_TRUE(cleared()) << c.first;
    }
    // Data areas are released by hand: the unique_ptr frees the message, not the buffers it points
    // to.
    MEM_DataFree(&c0429->error_lines);
    MEM_DataFree(&c0406->title_lines);

    auto c0415 = std::make_unique<C0415Message>();
    auto c0436 = std::make_unique<C0436Message>();
    auto c0454 = std::make_unique<C0454Message>();
    auto c0419 = std::make_unique<C0419Message>();
    auto c0425 = std::make_unique<C0425Message>();
    IFC_IniC0415(c0415.get());
    IFC_IniC0436(c0436.get());
    IFC_IniC0454(c0454.get());
    IFC_IniC0419(c0419.get());
    IFC_IniC0425(c0425.get());
    // Holds pointers into the messages above, so those have to stay alive until the loop is done.
    const std::vector<std::pair<DataBuffer *, uint32_t>> areas = {
        {&c0415->bibdata, 2000},     {&c0415->data, 48000},       {&c0436->bibdata, 2000},
        {&c0436->holdata, 48000},    {&c0454->bibdata, 2000},     {&c0454->holdata, 48000},
        {&c0419->error_data, 10000}, {&c0425->data_lines, 10000}, {&c0425->error_lines, 10000},
    };
    for (size_t i = 0; i < areas.size(); ++i) {
        DataBuffer *a = areas[i].first;
        EXPECT_EQ(a->size, areas[i].second) << i;
        // Fatal because the next line reads through the pointer.
        ASSERT_NE(a->data, nullptr) << i;
        EXPECT_EQ(a->data[0], '\0') << i;
        EXPECT_EQ(a->length, 0u) << i;
        MEM_DataFree(a);
    }

    // The deletion table: the clear empties it, a read from an empty body sets every row.
    C0427Message *d = IFC_GetReqC0427();
    std::strcpy(d->request_date, "20261201");
    d->no_holds = 3;
    FixedField *fix = IFC_GetFixC0427();
    // A text, a count and a row length are all made non-empty first, so the checks after the clear
    // can fail.
    fix[0].length = 8;
    IFC_IniC0427(d);
    EXPECT_STREQ(d->request_date, "");
    EXPECT_EQ(fix[0].length, 0);
    EXPECT_EQ(d->no_holds, 0);
    // Nine characters of body: a full request_date and one of the three characters of its status.
    std::string wire = HeaderWire("C0427") + "20261201" + "A";
    std::vector<char> in(wire.begin(), wire.end());
    int32_t left = static_cast<int32_t>(in.size());
    char *p = in.data();
    IFC_GetC0427(left, p, d);
    EXPECT_EQ(left, 0);
    // One length per row: 8 for the date, 1 for the partly filled status and 0 for the six rows
    // the body never reached.
    const int lengths[] = {8, 1, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(fix[i].length, lengths[i]) << i;
    EXPECT_STREQ(fix[2].ref, "ERQ<=");
    EXPECT_STREQ(fix[4].ref, "DHO=");
    EXPECT_EQ(fix[5].ref, nullptr);
    // The entry after the eight rows has a null value.
    EXPECT_EQ(fix[8].value, nullptr);
}

TEST(HoldCodecs, Traces) {
    auto c0419 = std::make_unique<C0419Message>();
    IFC_IniC0419(c0419.get());
    FillHold(c0419->hold);
    std::strcpy(c0419->override, "Y");
    // "QQ" occurs in no other value set here, so finding it in a trace can only mean that
    // spare_status was printed.
    std::strcpy(c0419->spare_status, "QQ");
    std::strcpy(c0419->buf_error, "BUF");
    SetData(&c0419->error_data, "0008warn");
    // Taken as text at once, because the fills and clears that follow change the same shared hold
    // record.
    std::string t19 = Trace([&] { IFC_DispC0419(c0419.get()); });
    auto c0421 = std::make_unique<C0421Message>();
    IFC_IniC0421(c0421.get());
    FillHold(c0421->hold);
    std::strcpy(c0421->spare_status, "QQ");
    std::strcpy(c0421->flag, "D");
    std::string t21 = Trace([&] { IFC_DispC0421(c0421.get()); });
    auto c0406 = std::make_unique<C0406Message>();
    IFC_IniC0406(c0406.get());
    FillHold(c0406->hold);
    c0406->sequence = 3;
    std::string t06 = Trace([&] { IFC_DispC0406(c0406.get()); });
    // The message lives inside the lambda, so it has to free its two data areas there, before it
    // goes out of scope.
    std::string t25 = Trace([&] {
        auto m = std::make_unique<C0425Message>();
        IFC_IniC0425(m.get());
        FillHold(m->hold);
        IFC_DispC0425(m.get());
        MEM_DataFree(&m->data_lines);
        MEM_DataFree(&m->error_lines);
    });
    auto c0415 = std::make_unique<C0415Message>();
    IFC_IniC0415(c0415.get());
    // Set so that its absence means something: the trace must not contain "bib1", while the other
    // area's text has to appear.
    SetData(&c0415->bibdata, "0008bib1");
    SetData(&c0415->data, "0006h1");
    std::string t15 = Trace([&] { IFC_DispC0415(c0415.get()); });
    C0427Message *d = IFC_GetReqC0427();
    // IFC_GetReqC0427 hands out storage that the Clears test also writes to, and that test leaves
    // a date in it. Without this clear the expected empty request_date would depend on the order
    // of the tests.
    IFC_IniC0427(d);
    std::strcpy(d->request_date_status, "A");
    d->no_deleted_holds = 2;
    std::string t27 = Trace([&] { IFC_DispC0427(d); });
    auto c0412 = std::make_unique<C0412Message>();
    IFC_IniC0412(c0412.get());
    std::strcpy(c0412->hold_state, "Y");
    std::string t12 = Trace([&] { IFC_DispC0412(c0412.get()); });

    struct Case {
        const char *code;
        // A reference, so the trace strings have to outlive the table of cases.
        const std::string &trace;
        // Joined Shown calls form one search text, which demands that those lines stand next to
        // each other in that order. Separate entries may appear anywhere.
        std::vector<std::string> shown, hidden;
    };
    // Data area lines are spelled out because they have seven dots whatever the length of the
    // label, which Shown would not produce. The newline in "\nid " ties the search to the start of
    // a line, so a longer label ending in "id" does not count.
    const std::vector<Case> cases = {
        {"C0419",
         t19,
         {Shown("item_sequence", "0") + Shown("exact_request", "E") + Shown("name", "") +
              Shown("request_date", "20261202"),
          Shown("item_status", "IS") + Shown("bor_status", "BS") + Shown("no_requests", "0"),
          Shown("priority", "07") + Shown("filter.sub_library", "FSUB1"),
          Shown("filter.copy", "12345"), Shown("buf_error", "BUF"),
          "error_data.data .......0008warn\n"},
         {"override", "QQ", "rush_request", ".leng"}},
        {"C0421",
         t21,
         {Shown("flag", "D") + Shown("exact_request", "E"),
          Shown("end_request_date", "20261203") + Shown("author", "Author, A."),
          Shown("title", "A title"), Shown("rush_request", "Y") + Shown("priority", "07")},
         {"hold_date", "20261204", "QQ", "spare_status"}},
        {"C0406",
         t06,
         {Shown("doc_number", "0") + Shown("item_sequence", "0") + Shown("sequence", "3")},
         {"barcode", "open_date", "title", "filter"}},
        {"C0425", t25, {"message_text ......."}, {"request_date", "filter", "\nid "}},
        {"C0415",
         t15,
         {Shown("no_lines_bib", "0") + Shown("no_lines_hol", "0") + "data.data .......0006h1\n"},
         {"bib1", ".leng"}},
        {"C0427",
         t27,
         {Shown("request_date", "") + Shown("request_date_status", "A") +
          Shown("end_request_date", "") + Shown("end_request_date_status", "") +
          Shown("hold_date", "") + Shown("sub_library", "") + Shown("item_status", "") +
          Shown("bor_status", "") + Shown("no_holds", "0") + Shown("no_deleted_holds", "2")},
         {}},
        {"C0412", t12, {Shown("item_sequence", "0")}, {"hold_state", "spare_flag"}},
    };
    for (const Case &c : cases) {
        // Adds the code to each failure message in this pass, since the checks below are shared by
        // all the cases.
        SCOPED_TRACE(c.code);
        for (const std::string &s : c.shown)
            EXPECT_NE(c.trace.find(s), std::string::npos) << s << "\nin:\n" << c.trace;
        for (const std::string &s : c.hidden)
            EXPECT_EQ(c.trace.find(s), std::string::npos) << s << "\nin:\n" << c.trace;
    }
    // Areas are freed after the comparisons, including title_lines, which this test never filled
    // itself.
    MEM_DataFree(&c0419->error_data);
    MEM_DataFree(&c0406->title_lines);
    MEM_DataFree(&c0415->bibdata);
    MEM_DataFree(&c0415->data);
}
