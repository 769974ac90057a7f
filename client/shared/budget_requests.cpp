#include "client/shared/budget_requests.h"

#include <algorithm>
#include <cstdio>

namespace {

void setField(char *field, size_t width, const std::string &text) {
    std::snprintf(field, width + 1, "%.*s", static_cast<int>(width), text.c_str());
}

// The ten printer names, each blank-padded to 10, as the one 100-character field.
void setPrinters(char *field, const PrintSelection &selection) {
    std::string names;
    for (const std::string &p : selection.printers) {
        std::string name = p.substr(0, 10);
        names += name + std::string(10 - name.size(), ' ');
    }
    setField(field, 100, names);
}

// The result fields of a record that is sent again without a reset.
void clearResult(RequestRecordBase &record) {
    MessageHeader &h = record.Header();
    h.error_code = 0;
    h.error_control_id = 0;
    h.error_alpha[0] = '\0';
    h.error_text[0] = '\0';
    h.message_text[0] = '\0';
}

} // namespace

// ---- C0120 ----

RequestResult RequestC0120::Send(RequestResult &out, const char *action, bool blank,
                                 const std::string &library, const std::string &budget) {
    if (blank)
        record_.Blank();
    else
        clearResult(record_);
    FillHeader(record_, action, library);
    setField(record_.Msg().f100, 50, budget);
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

RequestResult RequestC0120::Get(RequestResult &out, const std::string &library,
                                const std::string &budget) {
    return Send(out, "GET", true, library, budget);
}
RequestResult RequestC0120::New(RequestResult &out, const std::string &library,
                                const std::string &budget) {
    return Send(out, "NEW", false, library, budget);
}
RequestResult RequestC0120::Replace(RequestResult &out, const std::string &library,
                                    const std::string &budget) {
    return Send(out, "REPLACE", false, library, budget);
}
RequestResult RequestC0120::Delete(RequestResult &out, const std::string &library,
                                   const std::string &budget) {
    return Send(out, "DELETE", true, library, budget);
}
RequestResult RequestC0120::Children(RequestResult &out, const std::string &library,
                                     const std::string &budget) {
    return Send(out, "CHILDREN", true, library, budget);
}

// ---- C0126 ----

void RequestC0126::SetParams(const std::string &library, const std::string &budget,
                             const std::string &filter) {
    library_ = library.substr(0, 5);
    budget_ = budget.substr(0, 50);
    filter_ = filter.substr(0, 100);
}

RequestResult RequestC0126::ClearParams(RequestResult &out, int32_t firstLine, int32_t count) {
    RequestWithParams::ClearParams(out, firstLine, count);
    record_.Reset();
    FillHeader(record_, "", library_);
    C0126Message &m = record_.Msg();
    setField(m.budget_number, 50, budget_);
    setField(m.filter, 100, filter_);
    m.start = firstLine;
    m.no_lines = std::clamp(count, 0, kLines);
    if (Exchange(record_, library_, false) == 0) {
        second_count = m.total_no_lines;
        lineNumber_ = m.line_number;
        // The caption, then the page's lines, each cut at the room and at the data.
        char *rows[kLines + 1] = {};
        int32_t want = std::clamp(m.no_lines, 0, kLines);
        int32_t kept = 0;
        if (m.dsp.data != nullptr)
            kept = SplitList(m.dsp.data, static_cast<int32_t>(m.dsp.length), want + 1, rows,
                             kLines + 1);
        first_line = kept > 0 ? rows[0] : nullptr;
        line_count = kept > 1 ? kept - 1 : 0;
        for (int32_t i = 0; i < kLines; ++i)
            lines[i] = i < line_count ? rows[i + 1] : nullptr;
    }
    return ResultOf(out, record_);
}

// ---- C0128, C0130 ----

RequestResult RequestC0128::Send(RequestResult &out, const std::string &library,
                                 const std::string &budget, const std::string &filter,
                                 const PrintSelection &selection) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0128Message &m = record_.Msg();
    m.print_id = selection.number;
    setPrinters(m.printer_name, selection);
    setField(m.budget_number, 50, budget);
    setField(m.filter, 100, filter);
    if (Exchange(record_, library, false) == 0)
        printFile_ = m.prtfile;
    return ResultOf(out, record_);
}

RequestResult RequestC0130::Send(RequestResult &out, const std::string &library,
                                 const std::string &keyValue, const std::string &keyName,
                                 const PrintSelection &selection) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0130Message &m = record_.Msg();
    m.print_id = selection.number;
    setPrinters(m.printer_name, selection);
    setField(m.key_type, 15, keyName);
    setField(m.budget_number, 50, keyValue);
    if (Exchange(record_, library, false) == 0)
        printFile_ = m.printfile;
    return ResultOf(out, record_);
}
