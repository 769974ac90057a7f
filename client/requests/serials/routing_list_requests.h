// The routing lists of a subscription and their members: the routing lists of a title as a
// paged list (C0305), those of one subscription and their new order (C0340), one routing list
// (C0311), its printout (C0320), the members of one list and their new order (C0312) and one
// member (C0313). A routing list is named by the title's record number, the subscription's
// copy sequence and the list's two-digit routing sequence.
//
// Client record sizes (header 2255, then the layouts of the codec tables):
//   C0305 52313  record number 9, copy 5, routing sequence 2, sort key 20 (2271), current line
//                6 (2291), first line 6, lines 4 (2303), total 6, list 50000 (2313)
//   C0340 52507  record number 9, copy 5, sequence 3, routing sequence 2 (2272), sort key 20,
//                current line 6 (2294), entries 4 (2300), list 50000 (2304), order count 3
//                (52304), 100 routing sequences of 2 (52307)
//   C0311 18547  record number 9, copy 5, routing sequence 2 (2269), unused 4, 16000, 4 and 1,
//                user 12 (18280), budget 50, status 2 (18342), loan days 2, loan flag 1, note
//                200 (18347)
//   C0320  2473  print id 2, print file 100 (reply), printer names 10 x 10, record number 9
//                (2457), copy 5, routing sequence 2
//   C0312 53479  record number 9, copy 5, routing sequence 2, entries 4 (2271), list 50000
//                (2275), order count 4 (52275), 100 member keys of 12 (52279)
//   C0313  3500  record number 9, copy 5, routing sequence 2, member key 12 (2271), 100 member
//                keys of 12 (2283), one character (3483), user 12 (3484), position 2 (3496),
//                group 2 (3498)
#pragma once

#include <string>
#include <vector>

#include "client/requests/serials/issue_requests.h"
#include "client/requests/serials/routing_requests.h"
#include "client/requests/serials/serials_support.h"
#include "server/codecs/gen/routing.h"

constexpr int32_t kRecordSizeC0305 = 52313;
constexpr int32_t kRecordSizeC0340 = 52507;
constexpr int32_t kRecordSizeC0311 = 18547;
constexpr int32_t kRecordSizeC0320 = 2473;
constexpr int32_t kRecordSizeC0312 = 53479;
constexpr int32_t kRecordSizeC0313 = 3500;
/// The places of a new order (C0340's routing sequences, C0312's member keys).
constexpr int32_t kRoutingOrder = 100;
/// The member rows C0312 keeps: the heading and 199 members.
constexpr int32_t kRoutingMemberRows = 200;

/// A new order as it travels after the list area: the count, then kRoutingOrder places of
/// width each; the places beyond the count are empty (blanks) or zeros.
struct RoutingOrder {
    std::vector<std::string> entries; // digits, at most kRoutingOrder
    /// Appends digits unless kRoutingOrder are there; false when not kept.
    bool Add(const std::string &digits);
    void Clear() { entries.clear(); }
    /// The count of countWidth digits at wire + offset, then the places.
    void Put(char *wire, int32_t offset, size_t countWidth, size_t width, bool zeros) const;
};

struct RequestC0305Record : SerialRecord<C0305Message> {
    RequestC0305Record() : SerialRecord(CDC_DescC0305, "C0305", kRecordSizeC0305) {}
};
struct RequestC0340Record : SerialRecord<C0340Message> {
    RequestC0340Record() : SerialRecord(CDC_DescC0340, "C0340", kRecordSizeC0340) {}
    int Pack() override;
    /// A reset empties the order too.
    void Reset() {
        SerialRecord::Reset();
        order.Clear();
    }
    RoutingOrder order; // the routing sequences for "SORT"
};
struct RequestC0311Record : SerialRecord<C0311Message> {
    RequestC0311Record() : SerialRecord(CDC_DescC0311, "C0311", kRecordSizeC0311) {}
};
struct RequestC0320Record : SerialRecord<C0320Message> {
    RequestC0320Record() : SerialRecord(CDC_DescC0320, "C0320", kRecordSizeC0320) {}
};
/// The member keys travel as their digits, right-aligned and zero-filled in 12 (a patron number
/// of more digits than the message's number holds goes out whole).
struct RequestC0312Record : SerialRecord<C0312Message> {
    RequestC0312Record() : SerialRecord(CDC_DescC0312, "C0312", kRecordSizeC0312) {}
    int Pack() override;
    /// A reset empties the order too.
    void Reset() {
        SerialRecord::Reset();
        order.Clear();
    }
    RoutingOrder order; // the member keys for "SORT"
};
struct RequestC0313Record : SerialRecord<C0313Message> {
    RequestC0313Record() : SerialRecord(CDC_DescC0313, "C0313", kRecordSizeC0313) {}
    int Pack() override;
    void Reset() {
        SerialRecord::Reset();
        member_key.clear();
    }
    std::string member_key; // digits, or empty for none
};

/// The routing lists of every subscription of a title, a page at a time; the current line
/// points at the routing list set by SetPosition (Server's first line when none). Server
/// sends at most 40 lines a page.
class RequestC0305 : public SerialPagedList, public RequestSingleton<RequestC0305> {
public:
    /// The title; clears the position.
    void SetRecord(const std::string &library, int32_t docNumber);
    /// The routing list the current line is to point at.
    void SetPosition(int32_t copySequence, int32_t routingSequence);
    void SetParams(const std::string &library, int32_t docNumber) {
        SetRecord(library, docNumber);
    }
    RequestResult FetchRows(RequestResult &out, int32_t firstLine, int32_t count) override;
    RequestC0305Record &Record() { return record_; }

private:
    RequestC0305Record record_;
    std::string library_;
    int32_t docNumber_ = 0, copySequence_ = 0, routingSequence_ = 0;
};

/// The routing lists of one subscription in one reply (row 0 the heading), and their new
/// order. List starts from a blank record and keeps the rows of a reply of 0 (as many as the
/// reply holds); Sort sends the record as it stands with the order AddSequence built.
class RequestC0340 : public RequestBase, public RequestSingleton<RequestC0340> {
public:
    RequestResult List(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t copySequence, int32_t sequence, int32_t routingSequence);
    /// Appends a routing sequence (1 to 99) to the new order unless it holds 100; false when
    /// not kept.
    bool AddSequence(int32_t routingSequence);
    void ClearSequences() { record_.order.Clear(); }
    /// Server numbers the lists of the order 1, 2, 3 ...; -457 when one does not exist.
    RequestResult Sort(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t copySequence);
    RequestResult Get(RequestResult &out, const std::string &library, int32_t docNumber,
                      int32_t copySequence, int32_t sequence, int32_t routingSequence) {
        return List(out, library, docNumber, copySequence, sequence, routingSequence);
    }
    void ClearOrder() { ClearSequences(); }
    bool AddToOrder(int32_t routingSequence) { return AddSequence(routingSequence); }

    RequestC0340Record &Record() { return record_; }
    int32_t SequenceCount() const { return static_cast<int32_t>(record_.order.entries.size()); }
    int32_t RowCount() const { return rows_.Count(); }
    const char *Row(int32_t i) const { return rows_.Row(i); }
    int32_t CurrentLine() const { return currentLine_; }

private:
    RequestC0340Record record_;
    SerialRows rows_;
    int32_t currentLine_ = 0;
};

/// One routing list: GET and DELETE (members first, then the list) start from a blank record;
/// NEW and REPLACE send the fields the screen wrote into the record (user, budget, status, loan
/// days, loan flag, note). NEW sends routing sequence 0 and Server answers the new one in the
/// record.
class RequestC0311 : public RequestBase, public RequestSingleton<RequestC0311> {
public:
    enum class Mode { Get = 1, New = 2, Replace = 4, Delete = 5 };
    RequestResult SendMode(RequestResult &out, Mode mode, const std::string &library,
                           int32_t docNumber, int32_t copySequence, int32_t routingSequence);
    RequestResult Get(RequestResult &out, const std::string &library, int32_t docNumber,
                      int32_t copySequence, int32_t routingSequence) {
        return SendMode(out, Mode::Get, library, docNumber, copySequence, routingSequence);
    }
    RequestResult New(RequestResult &out, const std::string &library, int32_t docNumber,
                      int32_t copySequence) {
        return SendMode(out, Mode::New, library, docNumber, copySequence, 0);
    }
    RequestResult Replace(RequestResult &out, const std::string &library, int32_t docNumber,
                          int32_t copySequence, int32_t routingSequence) {
        return SendMode(out, Mode::Replace, library, docNumber, copySequence, routingSequence);
    }
    RequestResult Delete(RequestResult &out, const std::string &library, int32_t docNumber,
                         int32_t copySequence, int32_t routingSequence) {
        return SendMode(out, Mode::Delete, library, docNumber, copySequence, routingSequence);
    }
    RequestC0311Record &Record() { return record_; }

private:
    RequestC0311Record record_;
};

/// The printout of one routing list into a server print file; its name is kept from a reply
/// of 0 (114: no such routing list).
class RequestC0320 : public RequestBase, public RequestSingleton<RequestC0320> {
public:
    RequestResult Print(RequestResult &out, const std::string &library, int32_t docNumber,
                        int32_t copySequence, int32_t routingSequence,
                        const RequestPrintParams &print);
    RequestC0320Record &Record() { return record_; }
    const char *PrintFile() const { return printFile_; }

private:
    RequestC0320Record record_;
    char printFile_[101] = {};
};

/// The members of one routing list in one reply (row 0 the heading, then a line per member
/// with its place and patron number), at most kRoutingMemberRows rows kept from a reply of 0;
/// and their new order: Sort sends the record as it stands with the keys AddKey collected,
/// and Server gives the n-th key's member the place n.
class RequestC0312 : public RequestBase, public RequestSingleton<RequestC0312> {
public:
    RequestResult List(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t copySequence, int32_t routingSequence);
    /// Appends a member key (the patron number of its line, 1 to 12 digits) unless 100 are
    /// there; false when not kept.
    bool AddKey(const std::string &key);
    void ClearKeys() { record_.order.Clear(); }
    RequestResult Sort(RequestResult &out, const std::string &library, int32_t docNumber,
                       int32_t copySequence, int32_t routingSequence);
    RequestResult Get(RequestResult &out, const std::string &library, int32_t docNumber,
                      int32_t copySequence, int32_t routingSequence) {
        return List(out, library, docNumber, copySequence, routingSequence);
    }
    void ClearOrder() { ClearKeys(); }
    bool AddToOrder(const std::string &key) { return AddKey(key); }

    RequestC0312Record &Record() { return record_; }
    int32_t KeyCount() const { return static_cast<int32_t>(record_.order.entries.size()); }
    int32_t RowCount() const { return rows_.Count(); }
    const char *Row(int32_t i) const { return rows_.Row(i); }

private:
    RequestC0312Record record_;
    SerialRows rows_;
};

/// One member of a routing list, found by its key (the member's patron number; for NEW the new
/// member's user, or empty to take the user the dialog wrote into the record). GET starts from
/// a blank record; NEW, DELETE and MODIFY send the record as GET and the dialog left it. A key
/// that is not 1 to 12 digits is refused here with kRoutUserIdNotNumber and the text
/// "RoutUserIdNotNumber", nothing sent. Server answers 114 when the routing list does not
/// exist.
class RequestC0313 : public RequestBase, public RequestSingleton<RequestC0313> {
public:
    enum class Mode { Get = 1, New = 2, Delete = 3, Modify = 5 };
    RequestResult SendMode(RequestResult &out, Mode mode, const std::string &library,
                           int32_t docNumber, int32_t copySequence, int32_t routingSequence,
                           const std::string &memberKey);
    RequestResult Get(RequestResult &out, const std::string &library, int32_t docNumber,
                      int32_t copySequence, int32_t routingSequence, const std::string &key) {
        return SendMode(out, Mode::Get, library, docNumber, copySequence, routingSequence, key);
    }
    RequestResult New(RequestResult &out, const std::string &library, int32_t docNumber,
                      int32_t copySequence, int32_t routingSequence, const std::string &key) {
        return SendMode(out, Mode::New, library, docNumber, copySequence, routingSequence, key);
    }
    RequestResult Delete(RequestResult &out, const std::string &library, int32_t docNumber,
                         int32_t copySequence, int32_t routingSequence, const std::string &key) {
        return SendMode(out, Mode::Delete, library, docNumber, copySequence, routingSequence,
                        key);
    }
    RequestResult Modify(RequestResult &out, const std::string &library, int32_t docNumber,
                         int32_t copySequence, int32_t routingSequence, const std::string &key) {
        return SendMode(out, Mode::Modify, library, docNumber, copySequence, routingSequence,
                        key);
    }
    RequestC0313Record &Record() { return record_; }

private:
    RequestC0313Record record_;
};
