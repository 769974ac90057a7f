#include "client/requests/display_requests.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {

void setField(char *field, size_t width, const std::string &text) {
    std::snprintf(field, width + 1, "%.*s", static_cast<int>(width), text.c_str());
}

// The number of the width characters at at; 0 when the line is shorter or they are no number.
int32_t numberAt(const std::string &line, size_t at, size_t width) {
    if (at > line.size() || line.size() - at < width) return 0;
    const char *first = line.data() + at;
    const char *last = first + width;
    while (first < last && *first == ' ')
        ++first;
    int32_t value = 0;
    auto [ptr, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && ptr == last ? value : 0;
}

// width characters at at without trailing blanks; empty when the line is shorter.
std::string textAt(const std::string &line, size_t at, size_t width) {
    if (at > line.size() || line.size() - at < width) return "";
    std::string text = line.substr(at, width);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

bool startsWith(const std::string &text, const char *word) { return text.rfind(word, 0) == 0; }

} // namespace

int LinkTypeFlags(const std::string &descriptor) {
    int flags = 0;
    if (startsWith(descriptor, "DUMMY_LINK")) flags |= 1;
    if (descriptor.find("ACC_LINK") != std::string::npos) flags |= 2;
    if (descriptor.find("LKR_LINK") != std::string::npos) flags |= 4;
    if (startsWith(descriptor, "EXTERNAL_LINK")) flags |= 8;
    if (startsWith(descriptor, "SET_LINK")) flags |= 16;
    if (startsWith(descriptor, "SUB_LIB_ITEM")) flags |= 32;
    if (startsWith(descriptor, "GLOBAL_ITEM")) flags |= 64;
    return flags;
}

// ---- C1001 ----

void RequestC1001::Select(const std::string &library, int32_t recordNumber,
                          int32_t formatNumber) {
    library_ = library.substr(0, 5);
    recordNumber_ = recordNumber;
    formatNumber_ = formatNumber;
}

RequestResult RequestC1001::ClearParams(RequestResult &out, int32_t firstLine, int32_t count) {
    RequestWithParams::ClearParams(out, firstLine, count);
    first_line = nullptr;
    record_.Reset();
    FillHeader(record_, "", library_);
    C1001Message &m = record_.Msg();
    m.doc_number = recordNumber_;
    // Three digits where Server reads a text of 3.
    char format[8];
    std::snprintf(format, sizeof format, "%03d", std::clamp(formatNumber_, 0, 999));
    setField(m.format_number, 3, format);
    m.start = firstLine;
    m.number_lines = line_count;
    if (Exchange(record_, library_, false) == 0) {
        second_count = m.total_number_lines;
        int32_t wanted = std::clamp(m.number_lines, 0, static_cast<int32_t>(kLines));
        line_count = m.fulldsp.data != nullptr
                         ? SplitList(m.fulldsp.data, static_cast<int32_t>(m.fulldsp.length),
                                     wanted, lines, kLines)
                         : 0;
    }
    return ResultOf(out, record_);
}

int32_t RequestC1001::AccLinkNumber(const std::string &line) {
    size_t at = line.find("ACC_LINK");
    return at == std::string::npos ? 0 : numberAt(line, at + 8, 9);
}

bool RequestC1001::IsAccLinkMarked(const std::string &line) {
    size_t at = line.find("ACC_LINK");
    return at != std::string::npos && at + 17 < line.size() && line[at + 17] == 'Y';
}

int32_t RequestC1001::LkrLinkNumber(const std::string &line, std::string &library) {
    library.clear();
    size_t at = line.find("LKR_LINK");
    if (at == std::string::npos) return 0;
    library = textAt(line, at + 8, 5);
    return numberAt(line, at + 13, 9);
}

int32_t RequestC1001::ParseLink(const std::string &link, std::string &library,
                                int32_t &number) {
    library = textAt(link, 17, 5);
    number = numberAt(link, 22, 2);
    return numberAt(link, 8, 9);
}

void RequestC1001::LinkText(const std::string &line, std::string &text) {
    text = line.size() > 13 ? line.substr(13) : "";
}

// ---- C1029 ----

RequestResult RequestC1029::Send(RequestResult &out, const char *action,
                                 const std::string &library, const int32_t *numbers, int count,
                                 const std::string &text) {
    if (count > kRecords || count < 0)
        return SetResult(out, kRequestRefused, 0, "",
                         "At most 100 records can be corrected at once");
    record_.Reset();
    FillHeader(record_, action, library);
    C1029Message &m = record_.Msg();
    setField(m.correction, 2000, text);
    for (int i = 0; i < kRecords; ++i)
        m.record_numbers[i] = i < count ? numbers[i] : 0;
    m.line_count = 0;
    if (Exchange(record_, library, false) == 0) {
        std::vector<char *> lines(static_cast<size_t>(std::max(m.line_count, 0)), nullptr);
        int32_t kept = m.lines.data != nullptr
                           ? SplitList(m.lines.data, static_cast<int32_t>(m.lines.length),
                                       m.line_count, lines.data(), m.line_count)
                           : 0;
        lines.resize(static_cast<size_t>(kept)); // the field ended first
        lines_.swap(lines);
    }
    return ResultOf(out, record_);
}

RequestResult RequestC1029::Get(RequestResult &out, const std::string &library,
                                const int32_t *numbers, int count) {
    return Send(out, "GET", library, numbers, count, "");
}

RequestResult RequestC1029::Correct(RequestResult &out, const std::string &library,
                                    const int32_t *numbers, int count, const std::string &text) {
    return Send(out, "CORRECT", library, numbers, count, text);
}

RequestResult RequestC1029::Update(RequestResult &out, const std::string &library,
                                   const int32_t *numbers, int count, const std::string &text) {
    return Send(out, "UPDATE", library, numbers, count, text);
}

// ---- C1032 ----

RequestResult RequestC1032::Send(RequestResult &out, const char *action,
                                 const std::string &library, int32_t recordNumber) {
    FillHeader(record_, action, library);
    record_.Msg().record_number = recordNumber;
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

RequestResult RequestC1032::Get(RequestResult &out, const std::string &library,
                                int32_t recordNumber) {
    record_.Reset();
    return Send(out, "GET", library, recordNumber);
}

RequestResult RequestC1032::Correct(RequestResult &out, const std::string &library,
                                    int32_t recordNumber) {
    return Send(out, "CORRECT", library, recordNumber);
}

RequestResult RequestC1032::Put(RequestResult &out, const std::string &library,
                                int32_t recordNumber) {
    return Send(out, "PUT", library, recordNumber);
}
