/*
 * Fills the request records of the item, trigger and invoice screens, exchanges them with Server
 * and takes the replies into the request objects. The paged lists work in two steps: SetParams
 * stores the key, then ClearParams resets the record, writes header, key and page bounds, and on
 * an accepted code hands the list text to TakeListPage. The other requests do all of it in one
 * Send. A reply lies in the object's own record, so the next call on that object replaces it.
 */
#include "client/shared/item_view_requests.h"

#include <algorithm>
#include <cstdio>

#include "client/shared/item_requests.h"
#include "client/shared/request_fields.h"

using RequestFields::ClearErrors;
using RequestFields::SetField;
using RequestFields::TakeListPage;

// ---- C0137, C0133 ----

void RequestC0137::SetParams(const std::string &library, int32_t daysBack, int32_t daysForward,
                             const std::string &department) {
    // The cuts and limits keep each value inside its record field: 5 characters, 3 digits, 3
    // digits and 10 characters. Days back of 1200 become 999, and -5 becomes 0.
    library_ = library.substr(0, 5);
    back_ = std::clamp(daysBack, 0, 999);
    forward_ = std::clamp(daysForward, 0, 999);
    department_ = department.substr(0, 10);
}

RequestResult RequestC0137::ClearParams(RequestResult &out, int32_t firstLine, int32_t count) {
    RequestWithParams::ClearParams(out, firstLine, count);
    record_.Reset();
    FillHeader(record_, "", library_);
    C0137Message &m = record_.Msg();
    m.days_back = back_;
    m.days_ahead = forward_;
    SetField(m.department, 10, department_);
    m.start = std::max(firstLine, 0);
    // A negative count becomes 0 and one above kLines is cut to it. The same field brings back the
    // number of lines in the reply, so it is read again after Exchange.
    m.no_lines = std::clamp(count, 0, kLines);
    if (Exchange(record_, library_, false) == 0) {
        second_count = m.total_no_lines;
        lineNumber_ = m.line_number;
        // no_lines counts the caption: the caption and no_lines - 1 lines.
        TakeListPage(*this, m.listdsp, std::clamp(m.no_lines, 0, kLines + 1));
    }
    return ResultOf(out, record_);
}

void RequestC0133::SetParams(const std::string &library, int32_t document, int32_t sequence) {
    library_ = library.substr(0, 5);
    document_ = document;
    sequence_ = sequence;
}

RequestResult RequestC0133::ClearParams(RequestResult &out, int32_t firstLine, int32_t count) {
    RequestWithParams::ClearParams(out, firstLine, count);
    record_.Reset();
    FillHeader(record_, "", library_);
    C0133Message &m = record_.Msg();
    m.doc_number = document_;
    m.sequence = sequence_;
    m.start = std::max(firstLine, 0);
    m.no_lines = std::clamp(count, 0, kLines);
    if (Exchange(record_, library_, false) == 0) {
        second_count = m.total_no_lines;
        lineNumber_ = m.line_number;
        // Here no_lines leaves the caption out, unlike in C0137, so one is added after the clamp:
        // a reply of 20 lines makes 21 texts, where C0137 would already report 21.
        TakeListPage(*this, m.listdsp, std::clamp(m.no_lines, 0, kLines) + 1);
    }
    return ResultOf(out, record_);
}

// ---- C0122 ----

void RequestC0122::SetParams(const std::string &library, const std::string &sortType,
                             int32_t document, int32_t itemSequence) {
    // The fields of the other two modes are reset as well, so an object last used for a
    // subscription or an order carries neither copy sequence nor order number into a plain item
    // list.
    mode_ = 0;
    library_ = library.substr(0, 5);
    sortType_ = sortType.substr(0, 20);
    document_ = document;
    itemSequence_ = itemSequence;
    orderNumber_.clear();
    copySequence_ = 0;
}

void RequestC0122::SetSubscriptionParams(const std::string &library, const std::string &sortType,
                                         int32_t document, int32_t itemSequence,
                                         int32_t copySequence) {
    // SetParams has to run first: it sets mode 0 and clears the copy sequence, and would undo the
    // two lines below.
    SetParams(library, sortType, document, itemSequence);
    mode_ = 1;
    copySequence_ = copySequence;
}

void RequestC0122::SetOrderParams(const std::string &library, const std::string &sortType,
                                  int32_t document, int32_t itemSequence,
                                  const std::string &orderNumber) {
    SetParams(library, sortType, document, itemSequence);
    mode_ = 2;
    orderNumber_ = orderNumber.substr(0, 30);
}

RequestResult RequestC0122::ClearParams(RequestResult &out, int32_t firstLine, int32_t count) {
    static const char *const kActions[] = {"", "SUBSC", "ORDER"};
    RequestWithParams::ClearParams(out, firstLine, count);
    record_.Reset();
    // mode_ indexes kActions, so it must stay 0, 1 or 2; the three setters store no other value.
    FillHeader(record_, kActions[mode_], library_);
    C0122Message &m = record_.Msg();
    m.doc_number = document_;
    m.item_sequence = itemSequence_;
    SetField(m.order_number, 30, orderNumber_);
    m.copy_sequence = copySequence_;
    SetField(m.sort_type, 20, sortType_);
    m.start = std::max(firstLine, 0);
    m.no_lines = std::clamp(count, 0, kLines);
    int32_t code = Exchange(record_, library_, false);
    if (code == 0 || code == 91 || code == 92) {
        second_count = m.total_no_lines;
        lineNumber_ = m.line_number;
        TakeListPage(*this, m.reply, std::clamp(m.no_lines, 0, kLines) + 1);
    }
    return ResultOf(out, record_);
}

// ---- C0146, C0148, C0139 ----

template <class Record>
RequestResult ItemListRequest<Record>::ClearParams(RequestResult &out, int32_t firstLine,
                                                   int32_t count) {
    RequestWithParams::ClearParams(out, firstLine, count);
    record_.Reset();
    FillHeader(record_, "", library_);
    auto &m = record_.Msg();
    m.doc_number = document_;
    m.item_sequence = itemSequence_;
    m.start = std::max(firstLine, 0);
    m.no_lines = std::clamp(count, 0, kLines);
    int32_t code = Exchange(record_, library_, false);
    if (code == 0 || code == 91 || code == 92) {
        second_count = m.total_no_lines;
        lineNumber_ = m.line_number;
        TakeListPage(*this, m.listdsp, std::clamp(m.no_lines, 0, kLines) + 1);
    }
    return ResultOf(out, record_);
}

// ClearParams of the template is defined in this source, so each record type needs its
// instantiation here; a further list request without one would fail to link.
template class ItemListRequest<RequestC0146Record>;
template class ItemListRequest<RequestC0148Record>;
template class ItemListRequest<RequestC0139Record>;

// ---- C0134 ----

RequestResult RequestC0134::Send(RequestResult &out, const std::string &library,
                                 int32_t document, int32_t sequence, int kind) {
    static const char *const kActions[] = {"GET", "NEW", "REPLACE", "DELETE"};
    // Checked before the record is touched, since kind - 1 indexes the four actions: 1 is GET and
    // 4 is DELETE. A refused kind leaves the trigger fields as they were.
    if (kind < 1 || kind > 4)
        return SetResult(out, kItemRequestRefused, 0, "", "Unknown trigger operation");
    // NEW and REPLACE send the fields already in the record, so for them only the errors of the
    // former exchange are cleared; blanking would wipe what the caller entered through Trigger().
    if (kind == 1 || kind == 4)
        record_.Blank();
    else
        ClearErrors(record_.Header());
    FillHeader(record_, kActions[kind - 1], library);
    C0134Message &m = record_.Msg();
    m.doc_number = document;
    m.sequence = kind == 2 ? 0 : sequence;
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

RequestResult RequestC0134::Get(RequestResult &out, const std::string &library,
                                int32_t document, int32_t sequence) {
    return Send(out, library, document, sequence, 1);
}
RequestResult RequestC0134::New(RequestResult &out, const std::string &library,
                                int32_t document) {
    return Send(out, library, document, 0, 2);
}
RequestResult RequestC0134::Replace(RequestResult &out, const std::string &library,
                                    int32_t document, int32_t sequence) {
    return Send(out, library, document, sequence, 3);
}
RequestResult RequestC0134::Delete(RequestResult &out, const std::string &library,
                                   int32_t document, int32_t sequence) {
    return Send(out, library, document, sequence, 4);
}

// ---- C0149 ----

RequestResult RequestC0149::Send(RequestResult &out, const std::string &library,
                                 int32_t document, int32_t itemSequence) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0149Message &m = record_.Msg();
    m.doc_number = document;
    m.item_sequence = itemSequence;
    if (Exchange(record_, library, false) == 0) {
        const DataBuffer &b = m.infodsp;
        // The text ends at the last character that is neither blank nor NUL: a length of 6 holding
        // AB and four blanks gives n = 2. Missing data or blanks alone give n = 0, and info
        // becomes empty without b.data being passed on.
        size_t n = b.data != nullptr ? std::min<size_t>(b.length, 50000) : 0;
        while (n > 0 && (b.data[n - 1] == ' ' || b.data[n - 1] == '\0'))
            --n;
        info.assign(n > 0 ? b.data : "", n);
    }
    return ResultOf(out, record_);
}

// ---- C0159 ----

RequestResult RequestC0159::Send(RequestResult &out, const std::string &library,
                                 int32_t document, int32_t orderSequence,
                                 const std::string &orderNumber, int32_t start) {
    // Done before the exchange, so a restarted list counts from 1 even when the call fails.
    if (start == 1)
        next_start = 1;
    record_.Reset();
    FillHeader(record_, "", library);
    C0159Message &m = record_.Msg();
    m.doc_number = document;
    m.order_sequence = orderSequence;
    SetField(m.order_number, 30, orderNumber);
    m.start = start;
    if (Exchange(record_, library, false) == 0) {
        more = m.have_more[0] == 'Y';
        // The entries the count names, as far as the data holds them.
        int32_t want = std::clamp(m.no_lines, 0, 9999);
        entries.assign(static_cast<size_t>(want), nullptr);
        int32_t kept = 0;
        if (want > 0 && m.dsp.data != nullptr)
            kept = SplitList(m.dsp.data, static_cast<int32_t>(m.dsp.length), want, entries.data(),
                             want);
        entries.resize(static_cast<size_t>(kept));
        entry_count = kept;
        // The caption among the entries is not a line: with next_start 1, a piece of 41 entries
        // moves it to 41. The sum builds on next_start and not on start, so callers pass
        // next_start to stay in step. An empty piece leaves it unchanged instead of moving it back
        // by one.
        if (kept > 0)
            next_start += kept - 1;
    }
    return ResultOf(out, record_);
}

// ---- C0105 ----

RequestResult RequestC0105::Send(RequestResult &out, const std::string &library,
                                 const std::string &barcode) {
    record_.Reset();
    FillHeader(record_, "", library);
    SetField(record_.Msg().barcode, 30, barcode);
    if (Exchange(record_, library, false) == 0) {
        // The numbers are copied out because the next Send resets the record.
        doc_number = record_.Msg().doc_number;
        item_sequence = record_.Msg().item_sequence;
        spare_number = record_.Msg().spare_number;
    }
    return ResultOf(out, record_);
}
