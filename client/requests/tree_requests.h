// The request classes of the overview tree: the tree of a record (C1507), the children of one
// node (C1501) and the information text of a node (C1502). A node's key (library, record number
// and blanks) is handed back unchanged.
//
// Client record sizes (header 2255):
//   C1507 94270  src_doc_number 9, selected_line 2, reply_no_lines 4, 800 lines of 115
//   C1501 18669  node key 100, node type 10, reply_no_lines 4, 100 lines of 163
//   C1502 52365  node key 100, node type 10, information text 50000
// The line counts a class hands out are bounded by the record's room (800 and 100).
#pragma once

#include <cstdint>
#include <string>

#include "client/requests/request_base.h"
#include "server/codecs/gen/tree.h"

constexpr int32_t kRecordSizeC1507 = 94270;
constexpr int32_t kRecordSizeC1501 = 18669;
constexpr int32_t kRecordSizeC1502 = 52365;

struct RequestC1507Record : RequestRecord<C1507Message> {
    RequestC1507Record() : RequestRecord(CDC_DescC1507, "C1507", kRecordSizeC1507) {}
};
struct RequestC1501Record : RequestRecord<C1501Message> {
    RequestC1501Record() : RequestRecord(CDC_DescC1501, "C1501", kRecordSizeC1501) {}
};
struct RequestC1502Record : RequestRecord<C1502Message> {
    RequestC1502Record() : RequestRecord(CDC_DescC1502, "C1502", kRecordSizeC1502) {}
};

/// The tree of nodes around a record.
class RequestC1507 : public RequestBase, public RequestSingleton<RequestC1507> {
public:
    static constexpr int32_t kLines = 800;
    RequestResult Send(RequestResult &out, const std::string &library, int32_t recordNumber);
    /// The lines of the last reply in tree order, at most the record's room; none after a
    /// failed call.
    int32_t LineCount() const;
    const C1507Message::LinesEntry &Line(int32_t i) const { return record_.Msg().lines[i]; }
    /// The line to select, from 1; 0 for none.
    int32_t SelectedLine() const { return record_.Msg().selected_line; }
    RequestC1507Record &Record() { return record_; }

private:
    RequestC1507Record record_;
};

/// The children of one node.
class RequestC1501 : public RequestBase, public RequestSingleton<RequestC1501> {
public:
    static constexpr int32_t kLines = 100;
    RequestResult Send(RequestResult &out, const std::string &library,
                       const std::string &nodeType, const std::string &nodeKey);
    /// The child lines of the last reply, at most the record's room; none after a failure.
    int32_t LineCount() const;
    const C1501Message::LinesEntry &Line(int32_t i) const { return record_.Msg().lines[i]; }
    RequestC1501Record &Record() { return record_; }

private:
    RequestC1501Record record_;
};

/// The information text of one node, kept until the next successful call.
class RequestC1502 : public RequestBase, public RequestSingleton<RequestC1502> {
public:
    static constexpr size_t kText = 50000;
    RequestResult Send(RequestResult &out, const std::string &library,
                       const std::string &nodeType, const std::string &nodeKey);
    const std::string &Text() const { return text_; }
    RequestC1502Record &Record() { return record_; }

private:
    RequestC1502Record record_;
    std::string text_;
};
