#include "client/requests/serials/issue_requests.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

bool listAnswer(int32_t code) { return code == 0 || code == 91 || code == 92; }

} // namespace

// ---- C0306 ----

RequestResult RequestC0306::Arrive(RequestResult &out, const std::string &library,
                                   const std::string &groupKey, int32_t docNumber,
                                   int32_t itemSequence, const RequestPrintParams &print,
                                   bool flag) {
    record_.Reset();
    FillHeader(record_, "ARRIVE", library);
    C0306Message &m = record_.Msg();
    SetYesNo(m.select_flag, flag);
    SetRequestField(m.issue_key, 20, groupKey);
    m.doc_number = docNumber;
    m.item_sequence = itemSequence;
    SetSerialPrint(m.print_id, m.printer_name, print);
    if (Exchange(record_, library, false) == 0) rows_.Take(m.list_lines, m.no_lines);
    return ResultOf(out, record_);
}

RequestResult RequestC0306::Unarrive(RequestResult &out, const std::string &library,
                                     const std::string &groupKey, int32_t docNumber,
                                     int32_t itemSequence, bool flag) {
    record_.Reset();
    FillHeader(record_, "UNARRIVE", library);
    C0306Message &m = record_.Msg();
    SetYesNo(m.select_flag, flag);
    SetRequestField(m.issue_key, 20, groupKey);
    m.doc_number = docNumber;
    m.item_sequence = itemSequence;
    if (Exchange(record_, library, false) == 0) rows_.Take(m.list_lines, m.no_lines);
    return ResultOf(out, record_);
}

RequestResult RequestC0306::Labels(RequestResult &out, const std::string &library,
                                   const std::string &groupKey, int32_t docNumber,
                                   int32_t itemSequence, const RequestPrintParams &print) {
    record_.Reset();
    FillHeader(record_, "LABELS", library);
    C0306Message &m = record_.Msg();
    SetSerialPrint(m.print_id, m.printer_name, print);
    SetRequestField(m.issue_key, 20, groupKey);
    m.doc_number = docNumber;
    m.item_sequence = itemSequence;
    const int32_t code = Exchange(record_, library, false);
    if (code == 0 || code == 99) std::snprintf(printFile_, sizeof printFile_, "%s", m.printfile);
    return ResultOf(out, record_);
}

RequestResult RequestC0306::Keys(RequestResult &out, const std::string &library,
                                 const std::string &groupKey, int32_t docNumber,
                                 int32_t itemSequence, const std::string &kind) {
    const char *action = kind.empty() ? "KEYS" : kind == "U" ? "KEYS-U" : kind == "A" ? "KEYS-A" : "";
    record_.Reset();
    FillHeader(record_, action, library);
    C0306Message &m = record_.Msg();
    SetRequestField(m.issue_key, 20, groupKey);
    m.doc_number = docNumber;
    m.item_sequence = itemSequence;
    int32_t received = 0;
    Exchange(record_, library, false, received);
    // Taken whatever the answer: after a failure the fields hold what the buffer held.
    keyCount_ = ReadIssueKeys(record_.Wire(), kC0306Keys, received, keys_);
    return ResultOf(out, record_);
}

// ---- Paged lists ----

void SerialPagedList::TakePage(int32_t code, const DataBuffer &area, int32_t current,
                               int32_t present, int32_t total) {
    // A failed page has no lines (the clear left the count asked for beside null lines).
    if (!listAnswer(code)) {
        line_count = 0;
        return;
    }
    currentLine_ = current;
    second_count = total;
    // The heading, then at most kLines lines; the count is what the area holds.
    int32_t wanted = std::clamp(present, 0, kLines) + 1;
    int32_t kept = page_.Take(area, wanted, kLines + 1);
    first_line = kept > 0 ? const_cast<char *>(page_.Row(0)) : nullptr;
    line_count = std::max(0, kept - 1);
    for (int32_t i = 0; i < kLines; ++i)
        lines[i] = i < line_count ? const_cast<char *>(page_.Row(i + 1)) : nullptr;
}

// ---- C0308 ----

void RequestC0308::SetItems(const std::string &library, const std::string &sortCode,
                            const std::string &text, int32_t docNumber, int32_t itemSequence) {
    library_ = library;
    sortCode_ = sortCode;
    text_ = text;
    docNumber_ = docNumber;
    itemSequence_ = itemSequence;
    mode_ = 0;
}

void RequestC0308::SetExpected(const std::string &library, const std::string &text,
                               int32_t docNumber, int32_t itemSequence) {
    SetItems(library, "", text, docNumber, itemSequence);
    mode_ = 1;
}

RequestResult RequestC0308::FetchRows(RequestResult &out, int32_t firstLine, int32_t count) {
    ClearParams(out, firstLine, count);
    record_.Reset();
    FillHeader(record_, mode_ == 1 ? "EXPECTED" : "", library_);
    C0308Message &m = record_.Msg();
    m.doc_number = docNumber_;
    m.item_sequence = itemSequence_;
    SetRequestField(m.spare_text, 1000, text_);
    SetRequestField(m.sort_key, 20, sortCode_);
    m.start = firstLine;
    m.no_lines = count;
    const int32_t code = Exchange(record_, library_, false);
    TakePage(code, m.list_lines, m.line_number, m.no_lines, m.total_no_lines);
    return ResultOf(out, record_);
}

// ---- C0302 ----

void RequestC0302::SetGroups(const std::string &library, const std::string &sortCode,
                             const std::string &groupKey, int32_t docNumber,
                             int32_t itemSequence) {
    library_ = library;
    sortCode_ = sortCode;
    groupKey_ = groupKey;
    docNumber_ = docNumber;
    itemSequence_ = itemSequence;
}

RequestResult RequestC0302::FetchRows(RequestResult &out, int32_t firstLine, int32_t count) {
    ClearParams(out, firstLine, count);
    record_.Reset();
    FillHeader(record_, "", library_);
    C0302Message &m = record_.Msg();
    m.doc_number = docNumber_;
    m.item_sequence = itemSequence_;
    // The table names the sort code group_key and the grouping key group_mode.
    SetRequestField(m.group_key, 20, sortCode_);
    SetRequestField(m.group_mode, 20, groupKey_);
    m.start = firstLine;
    m.no_lines = count;
    const int32_t code = Exchange(record_, library_, false);
    TakePage(code, m.list_lines, m.line_number, m.no_lines, m.total_no_lines);
    return ResultOf(out, record_);
}

// ---- C0307 ----

RequestResult RequestC0307::SendMode(RequestResult &out, Mode mode, const std::string &library,
                                     const std::string &groupKey, int32_t docNumber,
                                     int32_t itemSequence) {
    static const char *const kWords[] = {"GET", "NEW", "REPLACE", "DUPLICATE"};
    if (mode == Mode::Get)
        record_.Reset();
    else
        ClearReplyErrors(record_);
    FillHeader(record_, kWords[static_cast<int>(mode)], library);
    C0307Message &m = record_.Msg();
    SetRequestField(m.issue_key, 20, groupKey);
    m.doc_number = docNumber;
    m.item_sequence = itemSequence;
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

RequestResult RequestC0307::Delete(RequestResult &out, const std::string &library,
                                   const std::string &groupKey, int32_t docNumber,
                                   int32_t itemSequence, bool flag) {
    ClearReplyErrors(record_);
    FillHeader(record_, "DELETE", library);
    C0307Message &m = record_.Msg();
    SetYesNo(m.spare_flag, flag);
    SetRequestField(m.issue_key, 20, groupKey);
    m.doc_number = docNumber;
    m.item_sequence = itemSequence;
    if (Exchange(record_, library, false) == 0) rows_.Take(m.issue_lines, m.spare_number);
    return ResultOf(out, record_);
}

char *RequestC0307::ChangeFlag(const std::string &ref) {
    const CodecDesc &d = record_.Desc();
    char *base = reinterpret_cast<char *>(&record_.Header());
    for (int32_t i = 0; i + 1 < d.nfix; ++i)
        if (d.fix[i].ref != nullptr && ref == d.fix[i].ref && d.fix[i + 1].ref == nullptr &&
            d.fix[i + 1].kind == 'X' && d.fix[i + 1].width == 1)
            return base + d.fixinfo[i + 1].offset;
    return nullptr;
}

void RequestC0307::ClearChangeFlags() {
    const CodecDesc &d = record_.Desc();
    for (int32_t i = 0; i + 1 < d.nfix; ++i)
        if (d.fix[i].ref != nullptr) {
            char *flag = ChangeFlag(d.fix[i].ref);
            if (flag != nullptr) flag[0] = '\0';
        }
}
