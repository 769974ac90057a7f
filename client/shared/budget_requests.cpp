/*
 * Fills, sends and reads back the budget requests, each of which keeps its record in the request
 * object between calls. Every call ends in ResultOf on that record, whether or not the exchange
 * went through, so the caller learns of a failure from the result. The C0120 actions share one
 * Send, and what differs is whether the record is emptied first. A C0126 page uses the texts
 * stored by SetParams, which therefore has to run before the first page is asked for.
 */
#include "client/shared/budget_requests.h"

#include <algorithm>
#include <cstdio>

#include "client/shared/request_fields.h"

using RequestFields::ClearErrors;
using RequestFields::SetField;
using RequestFields::SetPrinters;
using RequestFields::TakeListPage;

// ---- C0120 ----

RequestResult RequestC0120::Send(RequestResult &out, const char *action, bool blank,
                                 const std::string &library, const std::string &budget) {
    // Without blank, the fields the caller filled in through Budget() must survive, so the
    // header's errors are cleared and the message is left as it is.
    if (blank)
        record_.Blank();
    else
        ClearErrors(record_.Header());
    FillHeader(record_, action, library);
    // Set after the blanking, which would wipe it; it also overrides a code the caller left in the
    // record.
    SetField(record_.Msg().f100, 50, budget);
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
    // The texts are cut to the widths of the record's fields and kept, so each further page
    // repeats the same search.
    library_ = library.substr(0, 5);
    budget_ = budget.substr(0, 50);
    filter_ = filter.substr(0, 100);
}

// Fetches a page as well as clearing: the base class drops the old page first, then the record is
// rebuilt from the stored texts.
RequestResult RequestC0126::ClearParams(RequestResult &out, int32_t firstLine, int32_t count) {
    RequestWithParams::ClearParams(out, firstLine, count);
    record_.Reset();
    FillHeader(record_, "", library_);
    C0126Message &m = record_.Msg();
    SetField(m.budget_number, 50, budget_);
    SetField(m.filter, 100, filter_);
    m.start = firstLine;
    // A negative count asks for 0 lines, one above kLines for kLines.
    m.no_lines = std::clamp(count, 0, kLines);
    // After a failed exchange lineNumber_ still belongs to the last page that arrived. The reply's
    // own count is clamped before 1 is added for the caption, so a reply of 0 lines still takes
    // one entry and none takes more than kLines + 1.
    if (Exchange(record_, library_, false) == 0) {
        second_count = m.total_no_lines;
        lineNumber_ = m.line_number;
        // The caption, then the page's lines.
        TakeListPage(*this, m.dsp, std::clamp(m.no_lines, 0, kLines) + 1);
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
    SetPrinters(m.printer_name, selection);
    SetField(m.budget_number, 50, budget);
    SetField(m.filter, 100, filter);
    // The file name is replaced on success alone; after a failure PrintFileName still gives the
    // earlier one, so look at the result first.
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
    SetPrinters(m.printer_name, selection);
    SetField(m.key_type, 15, keyName);
    // The value travels in budget_number whatever kind of key it is; key_type tells Server how to
    // read it, so with "SUB-KEY" this field holds a sub-key.
    SetField(m.budget_number, 50, keyValue);
    if (Exchange(record_, library, false) == 0)
        printFile_ = m.printfile;
    return ResultOf(out, record_);
}
