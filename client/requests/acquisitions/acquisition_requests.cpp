#include "client/requests/acquisitions/acquisition_requests.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

bool isYes(const char *flag) {
    return std::toupper(static_cast<unsigned char>(flag[0])) == 'Y';
}

} // namespace

// ---- Record helpers ----

void DropPage(RequestWithParams &page) {
    page.first_line = nullptr;
    for (char *&line : page.lines)
        line = nullptr;
}

void TakePage(RequestWithParams &page, DataBuffer &list, int32_t announced, int32_t total) {
    char *rows[RequestWithParams::kLines + 1] = {};
    int32_t wanted = std::clamp(announced, 0, RequestWithParams::kLines) + 1;
    int32_t kept = SplitListField(list, wanted, rows, RequestWithParams::kLines + 1);
    page.first_line = kept > 0 ? rows[0] : nullptr;
    for (int32_t i = 1; i < kept; ++i)
        page.lines[i - 1] = rows[i];
    page.line_count = std::max(kept - 1, 0);
    page.second_count = total;
}

int32_t NumberOfText(const char *text) {
    int32_t value = 0;
    if (text == nullptr || text[0] == '\0') return 0;
    for (const char *c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9' || value > 99999999) return 0;
        value = value * 10 + (*c - '0');
    }
    return value;
}

void DateToText(char (&text)[9], int32_t date) {
    if (date <= 0 || date > 99999999) {
        text[0] = '\0';
        return;
    }
    std::snprintf(text, sizeof text, "%08d", static_cast<int>(date));
}

void ZeroEmptyDates(std::initializer_list<char *> dates) {
    for (char *date : dates)
        if (date[0] == '\0') std::memcpy(date, "00000000", 9);
}

std::string TrimmedText(const DataBuffer &field, size_t most) {
    size_t n = field.data != nullptr ? std::min<size_t>(field.length, most) : 0;
    while (n > 0 && (field.data[n - 1] == ' ' || field.data[n - 1] == '\0'))
        --n;
    return std::string(n > 0 ? field.data : "", n);
}

int32_t RequestC0503Record::letter_type() const { return NumberOfText(Msg().f121); }

void RequestC0503Record::set_letter_type(int32_t type) {
    if (type < 0 || type > 99) type = 0;
    std::snprintf(Msg().f121, sizeof Msg().f121, "%02d", static_cast<int>(type));
}

// ---- C0501 ----

RequestResult RequestC0501::Send(RequestResult &out, const std::string &library, int mode,
                                 int32_t docNumber, int32_t sequence,
                                 const std::string &orderType, const std::string &numberPrefix) {
    record_.Reset();
    FillHeader(record_, mode == 1 ? "NEW" : mode == 2 ? "DUP" : "", library);
    C0501Message &m = record_.Msg();
    m.doc_number = docNumber;
    m.sequence = sequence;
    SetRequestField(m.order_type, 1, orderType);
    SetRequestField(m.order_number_suffix, 5, numberPrefix);
    if (Exchange(record_, library, false) == 0) {
        sequence_ = m.sequence;
        total_ = m.total_no_lines;
        line_ = m.line_number;
    }
    return ResultOf(out, record_);
}

RequestResult RequestC0501::New(RequestResult &out, const std::string &library,
                                int32_t docNumber, const std::string &orderType,
                                const std::string &numberPrefix) {
    return Send(out, library, 1, docNumber, 0, orderType, numberPrefix);
}

RequestResult RequestC0501::Duplicate(RequestResult &out, const std::string &library,
                                      int32_t docNumber, int32_t sequence,
                                      const std::string &numberPrefix) {
    return Send(out, library, 2, docNumber, sequence, "", numberPrefix);
}

// ---- C0502 ----

void RequestC0502::SetKey(const std::string &library, int32_t docNumber, int32_t sequence) {
    library_ = library;
    docNumber_ = docNumber;
    sequence_ = sequence;
}

void AcquisitionPage::BeginPage(RequestResult &out, RequestRecordBase &record, const char *action,
                                const std::string &library, int32_t start, int32_t count) {
    RequestWithParams::ClearParams(out, start, count);
    DropPage(*this);
    record.Reset();
    FillHeader(record, action, library);
}

RequestResult AcquisitionPage::EndPage(RequestResult &out, RequestRecordBase &record,
                                       const std::string &library, DataBuffer &list,
                                       const int32_t &lines, const int32_t &total,
                                       const int32_t &line) {
    int32_t code = Exchange(record, library, false);
    pageTaken_ = code == 0 || code == 91 || code == 92;
    if (pageTaken_) {
        TakePage(*this, list, lines, total);
        lineNumber_ = line;
    }
    return ResultOf(out, record);
}

RequestResult RequestC0502::ClearParams(RequestResult &out, int32_t start, int32_t count) {
    BeginPage(out, record_, "", library_, start, count);
    C0502Message &m = record_.Msg();
    m.doc_number = docNumber_;
    m.sequence = sequence_;
    m.title_alpha[0] = '\0'; // sent blank
    m.start = start;
    m.no_lines = count;
    return EndPage(out, record_, library_, m.dsp, m.no_lines, m.total_no_lines, m.line_number);
}

// ---- C0503 ----

RequestResult RequestC0503::Send(RequestResult &out, const std::string &library,
                                 int32_t docNumber, int32_t sequence, int mode) {
    if (mode == 1)
        record_.Reset();
    else
        ClearReplyErrors(record_);
    FillHeader(record_, mode == 1 ? "GET" : mode == 2 ? "CORRECT" : mode == 3 ? "REPLACE" : "",
               library);
    C0503Message &m = record_.Msg();
    m.bib_link = docNumber;
    m.sequence = sequence;
    if (Exchange(record_, library, false) == 0) {
        lineNumber_ = m.line_number;
        total_ = m.total_no_lines;
        if (mode == 1) {
            if (isYes(m.extra_8)) orderUnit_ = true;
            if (isYes(m.extra_9)) recheck_ = true;
        }
    }
    return ResultOf(out, record_);
}

// ---- C0505 ----

RequestResult RequestC0505::Send(RequestResult &out, const std::string &library,
                                 const std::string &indexCode, const std::string &indexText) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0505Message &m = record_.Msg();
    SetRequestField(m.index_code, 5, indexCode);
    SetRequestField(m.index_text, 35, indexText);
    if (Exchange(record_, library, false) == 0) {
        docNumber_ = m.doc_number;
        sequence_ = m.sequence;
        status_ = m.status;
    }
    return ResultOf(out, record_);
}

// ---- C0506 ----

RequestResult RequestC0506::Send(RequestResult &out, const std::string &library,
                                 int32_t docNumber, int32_t sequence) {
    record_.Reset();
    bool titleOnly = sequence == -1;
    FillHeader(record_, titleOnly ? "DOC" : "ORDER", library);
    C0506Message &m = record_.Msg();
    m.doc_number = docNumber;
    m.sequence = titleOnly ? 0 : sequence;
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

// ---- C0507 ----

RequestResult RequestC0507::Send(RequestResult &out, const std::string &library,
                                 const std::string &vendorCode, int32_t openDate,
                                 const std::string &deliveryType,
                                 const std::string &orderDeliveryType, const std::string &action,
                                 const std::string &subLibrary, const std::string &orderUnit) {
    record_.Reset();
    FillHeader(record_, action.c_str(), library);
    C0507Message &m = record_.Msg();
    SetRequestField(m.vendor_code, 20, vendorCode);
    SetRequestField(m.extra_2, 5, subLibrary);
    SetRequestField(m.extra_3, 5, orderUnit);
    DateToText(m.start_date, openDate);
    SetRequestField(m.f211, 2, orderDeliveryType);
    SetRequestField(m.term_code, 2, deliveryType);
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

// ---- C0515 ----

std::string PrintBlock(const RequestPrintChoice &print) {
    std::string block;
    for (const std::string &entry : print.setup) {
        std::string e = entry.substr(0, 10);
        e.resize(10, ' ');
        block += e;
    }
    return block;
}

RequestResult RequestC0515::Send(RequestResult &out, const std::string &library, int mode,
                                 int32_t docNumber, int32_t sequence, int32_t lineNumber,
                                 const RequestPrintChoice *print) {
    static const char *const words[] = {"GET", "NEW", "REPLACE", "CORRECT", "DELETE"};
    if (mode == 1 || mode == 5)
        record_.Reset();
    else
        ClearReplyErrors(record_);
    FillHeader(record_, mode >= 1 && mode <= 5 ? words[mode - 1] : "", library);
    C0515Message &m = record_.Msg();
    m.doc_number = docNumber;
    m.sequence = sequence;
    m.line_number = lineNumber;
    if (print != nullptr) {
        SetRequestField(m.reserved_text, 100, PrintBlock(*print));
        m.print_id = print->print_id;
    }
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

// ---- Lists kept as copies ----

void TakeEntries(DataBuffer &field, int32_t announced, int32_t most, std::vector<std::string> &out) {
    out.clear();
    int32_t wanted = std::clamp(announced, 0, most);
    if (wanted == 0) return;
    std::vector<char *> rows(static_cast<size_t>(wanted));
    int32_t kept = SplitListField(field, wanted, rows.data(), wanted);
    for (int32_t i = 0; i < kept; ++i)
        out.emplace_back(rows[static_cast<size_t>(i)]);
}
