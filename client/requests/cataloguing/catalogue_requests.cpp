#include "client/requests/cataloguing/catalogue_requests.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/requests/cataloguing/catalogue_support.h"

using cataloguing::CopyText;
using cataloguing::IsYes;
using cataloguing::Offline;
using cataloguing::SplitLines;

bool RequestOfflineMode() {
    const char *value = std::getenv("OffLine");
    return value != nullptr && value[0] == 'Y';
}

// ---- C0201 ----

RequestResult RequestC0201::Send(RequestResult &out, const std::string &library, bool newFile) {
    if (RequestOfflineMode()) return Offline(*this, out);
    record_.Reset();
    FillHeader(record_, newFile ? "NEW" : "", library);
    if (Exchange(record_, library, false) == 0) {
        CopyText(filename_date_, 100, record_.Msg().filename_date);
        CopyText(filename_, 255, record_.Msg().filename);
    }
    const MessageHeader &h = record_.Header();
    return SetResultWithText(out, h.error_code, h.error_control_id, h.error_alpha, h.error_text,
                             h.message_text);
}

// ---- C0202 ----

RequestResult RequestC0202::Send(RequestResult &out, const std::string &library,
                                 int32_t recordNumber, bool opac) {
    if (RequestOfflineMode()) return Offline(*this, out);
    record_.Reset();
    FillHeader(record_, opac ? "OPAC" : "", library);
    C0202Message &m = record_.Msg();
    m.doc_number = recordNumber;
    if (Exchange(record_, library, false) == 0) {
        RecordToFlat(m.record, *flat_);
        locked_ = IsYes(m.lock_status);
        level_ = IsYes(m.level_status);
        own_ = IsYes(m.own_status);
        CopyText(bar_text_, 200, m.bar_text);
    }
    return ResultOf(out, record_);
}

// ---- C0203 ----

RequestResult RequestC0203::Update(RequestResult &out, const std::string &library, bool check) {
    return Send(out, library, check ? Kind::UpdateCheck : Kind::Update, "");
}
RequestResult RequestC0203::Replace(RequestResult &out, const std::string &library) {
    return Send(out, library, Kind::Replace, "");
}
RequestResult RequestC0203::Sort(RequestResult &out, const std::string &library) {
    return Send(out, library, Kind::Sort, "");
}
RequestResult RequestC0203::Check(RequestResult &out, const std::string &library) {
    return Send(out, library, Kind::Check, "");
}
RequestResult RequestC0203::CheckCat(RequestResult &out, const std::string &library) {
    return Send(out, library, Kind::CheckCat, "");
}
RequestResult RequestC0203::GetBar(RequestResult &out, const std::string &library) {
    return Send(out, library, Kind::GetBar, "");
}
RequestResult RequestC0203::Fix(RequestResult &out, const std::string &library,
                                const std::string &script) {
    return Send(out, library, Kind::Fix, script);
}

RequestResult RequestC0203::Send(RequestResult &out, const std::string &library, Kind kind,
                                 const std::string &text) {
    if (RequestOfflineMode()) return Offline(*this, out);
    record_.Reset();
    char action[IFC_W_ACTION + 1] = {};
    switch (kind) {
    case Kind::Update: CopyText(action, IFC_W_ACTION, "UPDATE"); break;
    case Kind::UpdateCheck: CopyText(action, IFC_W_ACTION, "UPDATE-CHK"); break;
    case Kind::Replace: CopyText(action, IFC_W_ACTION, "REPLACE"); break;
    case Kind::Sort: CopyText(action, IFC_W_ACTION, "SORT"); break;
    case Kind::Check: CopyText(action, IFC_W_ACTION, "CHECK"); break;
    case Kind::CheckCat: CopyText(action, IFC_W_ACTION, "CHECK-CAT"); break;
    case Kind::GetBar: CopyText(action, IFC_W_ACTION, "GET-BAR"); break;
    case Kind::Fix:
        std::snprintf(action, sizeof action, "FIX  %.5s", text.c_str());
        break;
    }
    FillHeader(record_, action, library);
    C0203Message &m = record_.Msg();
    m.rec_doc_pos = rec_doc_pos;
    FlatToRecord(*flat_, m.record);
    if (Exchange(record_, library, false) == 0) {
        bool returnsRecord = kind == Kind::Update || kind == Kind::UpdateCheck ||
                             kind == Kind::Replace || kind == Kind::Sort || kind == Kind::Fix;
        if (returnsRecord) RecordToFlat(m.record, *flat_);
        last_catalogued_ = IsYes(m.last_cat_status);
        if (kind == Kind::Fix) CopyText(fix_library_, 5, m.fix_library);
        // An update names the check messages that kept it from storing (none when it stored):
        // the caller reads them of this reply, not of the check before.
        if (kind == Kind::Check || kind == Kind::UpdateCheck || kind == Kind::Update) {
            number_count_ = cataloguing::ReadCheckNumbers(m.buf_error, numbers_, kNumbers);
            CopyText(buf_error_repl_, 2000, m.buf_error_repl);
            CopyText(buf_error_pos_, 720, m.buf_error_pos);
        }
        CopyText(check_type_, 20, m.check_type);
        CopyText(bar_text_, 200, m.bar_text);
    }
    return ResultOf(out, record_);
}

// ---- C0204 ----

RequestResult RequestC0204::Print(RequestResult &out, const std::string &library,
                                  const std::string &printString, const ParameterBlock &block) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0204Message &m = record_.Msg();
    m.print_id = block.print_id;
    for (int i = 0; i < 10; ++i)
        CopyText(m.print_params[i], 10, block.parameters[i]);
    size_t comma = printString.find(',');
    SetRequestField(m.print_type, 5, printString.substr(0, comma));
    if (comma != std::string::npos) SetRequestField(m.print_rest, 100, printString.substr(comma + 1));
    FlatToRecord(*flat_, m.record);
    if (Exchange(record_, library, false) == 0) CopyText(prtfile_, 100, m.prtfile);
    return ResultOf(out, record_);
}

// ---- C0205 ----

RequestResult RequestC0205::Jump(RequestResult &out, const std::string &library,
                                 int32_t sequence) {
    return send(out, library, "JUMP", sequence, "");
}

RequestResult RequestC0205::Send(RequestResult &out, const std::string &library,
                                 int32_t sequence, const std::string &text, char marker) {
    char action[IFC_W_ACTION + 1] = {};
    if (marker == '$')
        CopyText(action, IFC_W_ACTION, "INDEX");
    else if (marker == '_')
        CopyText(action, IFC_W_ACTION, "JUMP");
    else if (marker >= 'a' && marker <= 'z')
        std::snprintf(action, sizeof action, "TARGET:%c", marker);
    return send(out, library, action, sequence, text);
}

RequestResult RequestC0205::send(RequestResult &out, const std::string &library,
                                 const char *action, int32_t sequence, const std::string &text) {
    if (RequestOfflineMode()) return Offline(*this, out);
    record_.Reset();
    FillHeader(record_, action, library);
    C0205Message &m = record_.Msg();
    m.sequence = sequence;
    SetRequestField(m.client_code, 5, text);
    if (Exchange(record_, library, false) == 0) {
        CopyText(reply_text_, 2000, m.reply_text);
        CopyText(reply_code_, 5, m.reply_code);
    }
    return ResultOf(out, record_);
}

// ---- C0206 ----

RequestResult RequestC0206::Send(RequestResult &out, const std::string &library,
                                 int32_t recordNumber) {
    if (RequestOfflineMode()) return Offline(*this, out);
    record_.Reset();
    FillHeader(record_, "", library);
    C0206Message &m = record_.Msg();
    m.doc_number = recordNumber;
    if (Exchange(record_, library, false) == 0) {
        CopyText(link_library_, 5, m.link_library);
        link_doc_number_ = m.link_doc_number;
    }
    return ResultOf(out, record_);
}

// ---- C0207 ----

RequestResult RequestC0207::Send(RequestResult &out, const std::string &library,
                                 int32_t recordNumber) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0207Message &m = record_.Msg();
    m.doc_number = recordNumber;
    if (Exchange(record_, library, false) == 0) {
        CopyText(bib_library_, 5, m.bib_library);
        doc_number_ = m.bib_doc_number;
        select_current_ = IsYes(m.select_current);
        int32_t n = 0;
        while (n < kCodes && m.hol_libraries[n][0] != '\0') {
            CopyText(codes_[n], 5, m.hol_libraries[n]);
            ++n;
        }
        code_count_ = n;
    }
    const MessageHeader &h = record_.Header();
    return SetResultWithText(out, h.error_code, h.error_control_id, h.error_alpha, h.error_text,
                             h.message_text);
}

// ---- C0208 ----

void RequestC0208::writeCommon(const std::string &library, const char *action) {
    record_.Reset();
    FillHeader(record_, action, library);
    C0208Message &m = record_.Msg();
    SetRequestField(m.base, 20, library);
    CopyText(m.spare_flag, 1, option ? "Y" : "N");
    m.spare_number = 0;
}

void RequestC0208::takeLines() {
    C0208Message &m = record_.Msg();
    line_count_ = SplitLines(m.scan_lines, nullptr, m.no_lines, lines_, kLines);
}

RequestResult RequestC0208::Text(RequestResult &out, const std::string &library,
                                 const std::string &indexCode, char marker,
                                 const std::string &startText, const std::string &extraText) {
    if (RequestOfflineMode()) return Offline(*this, out);
    writeCommon(library, "TEXT");
    C0208Message &m = record_.Msg();
    char markerText[2] = {marker, '\0'};
    CopyText(m.spare_flag_2, 1, markerText);
    SetRequestField(m.scan_index, 5, indexCode);
    SetRequestField(m.scan_text, 2000, startText);
    SetRequestField(m.spare_text_2, 500, extraText);
    m.lines_before = 1;
    m.lines_after = 15;
    if (Exchange(record_, library, false) == 0) {
        takeLines();
        lines_before_ = m.lines_before;
        lines_after_ = m.lines_after;
        CopyText(back_key_, 2000, m.first_entry);
        CopyText(forward_key_, 2000, m.last_entry);
        has_back_ = back_key_[0] != '\0';
        has_forward_ = forward_key_[0] != '\0';
        marker_ = m.spare_flag_2[0] != '\0' ? m.spare_flag_2[0] : ' ';
        CopyText(index_code_, 5, m.scan_index);
    }
    return ResultOf(out, record_);
}

RequestResult RequestC0208::Seq(RequestResult &out, const std::string &library, bool forward) {
    if (RequestOfflineMode()) return Offline(*this, out);
    writeCommon(library, "SEQ");
    C0208Message &m = record_.Msg();
    char markerText[2] = {marker_, '\0'};
    CopyText(m.spare_flag_2, 1, markerText);
    CopyText(m.scan_index, 5, index_code_);
    CopyText(m.start_entry, 2000, forward ? forward_key_ : back_key_);
    m.lines_before = forward ? 0 : 15;
    m.lines_after = forward ? 16 : 1;
    if (Exchange(record_, library, false) == 0) {
        takeLines();
        if (forward) {
            CopyText(forward_key_, 2000, m.last_entry);
            has_forward_ = forward_key_[0] != '\0';
        } else {
            CopyText(back_key_, 2000, m.first_entry);
            has_back_ = back_key_[0] != '\0';
        }
    }
    return ResultOf(out, record_);
}

// ---- C0209 ----

RequestResult RequestC0209::Send(RequestResult &out, const std::string &library,
                                 const std::string &checkType, const int32_t *numbers,
                                 int32_t count, const std::string &replacements,
                                 const std::string &positions) {
    if (RequestOfflineMode()) return Offline(*this, out);
    record_.Reset();
    FillHeader(record_, "", library);
    C0209Message &m = record_.Msg();
    SetRequestField(m.check_type, 20, checkType);
    SetRequestField(m.buf_error, 162, cataloguing::CheckNumbersField(numbers, count));
    SetRequestField(m.buf_error_rpl, 2000, replacements);
    SetRequestField(m.buf_error_pos, 720, positions);
    if (Exchange(record_, library, false) == 0) {
        mandatory_ = IsYes(m.mandatory);
        line_count_ = SplitLines(m.msgdata, nullptr, m.no_lines, lines_, kLines);
    }
    return ResultOf(out, record_);
}

void RequestC0209::CopyFrom(const RequestC0209 &other) {
    if (&other == this) return;
    RequestC0209Record &from = const_cast<RequestC0209 &>(other).record_;
    std::memcpy(record_.Wire(), from.Wire(), static_cast<size_t>(record_.Size()));
    record_.Unpack();
    mandatory_ = other.mandatory_;
    std::fill(std::begin(lines_), std::end(lines_), nullptr);
    line_count_ = SplitLines(record_.Msg().msgdata, nullptr, other.line_count_, lines_, kLines);
    result_ = other.result_;
}

// ---- C0210 ----

RequestResult RequestC0210::Send(RequestResult &out, const std::string &library,
                                 int32_t sequence, const std::string &text) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0210Message &m = record_.Msg();
    m.acc_sequence = sequence;
    SetRequestField(m.acc_library, 5, text);
    if (Exchange(record_, library, false) == 0) {
        CopyText(reply_field_, 5, m.acc_library);
        int32_t n = 0;
        while (n < kNumbers && m.acc_sequences[n] != 0) {
            numbers_[n] = m.acc_sequences[n];
            ++n;
        }
        number_count_ = n;
    }
    return ResultOf(out, record_);
}

// ---- C0211 ----

RequestResult RequestC0211::Send(RequestResult &out, const std::string &library,
                                 const std::string &tag, const std::string &text) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0211Message &m = record_.Msg();
    SetRequestField(m.tag, 5, tag);
    SetRequestField(m.text, 2000, text);
    if (Exchange(record_, library, false) == 0) CopyText(reply_text_, 2000, m.text);
    return ResultOf(out, record_);
}

// ---- C0212 ----

RequestResult RequestC0212::Get(RequestResult &out, const std::string &library,
                                int32_t recordNumber, const std::string &mode) {
    record_.Reset();
    return send(out, library, "GET", recordNumber, mode);
}

RequestResult RequestC0212::Put(RequestResult &out, const std::string &library,
                                int32_t recordNumber, const std::string &mode) {
    ClearReplyErrors(record_);
    return send(out, library, "PUT", recordNumber, mode);
}

RequestResult RequestC0212::send(RequestResult &out, const std::string &library,
                                 const char *action, int32_t recordNumber,
                                 const std::string &mode) {
    FillHeader(record_, action, library);
    C0212Message &m = record_.Msg();
    m.doc_number = recordNumber;
    SetRequestField(m.owner_mode, 3, mode);
    Exchange(record_, library, false);
    const MessageHeader &h = record_.Header();
    return SetResultWithText(out, h.error_code, h.error_control_id, h.error_alpha, h.error_text,
                             h.message_text);
}

// ---- C0213 ----

RequestResult RequestC0213::Send(RequestResult &out, const std::string &library,
                                 const std::string &conversion, const std::string &fileName) {
    if (RequestOfflineMode()) return Offline(*this, out);
    record_.Reset();
    FillHeader(record_, "", library);
    C0213Message &m = record_.Msg();
    SetRequestField(m.conversion, 40, conversion);
    SetRequestField(m.file_name, 100, fileName);
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

// ---- C0214 ----

RequestResult RequestC0214::Delete(RequestResult &out, const std::string &library,
                                   const std::string &target, int32_t recordNumber) {
    return send(out, library, "DELETE", 0, target, recordNumber);
}
RequestResult RequestC0214::InsertList(RequestResult &out, const std::string &library,
                                       const std::string &target, int32_t recordNumber) {
    return send(out, library, "INSERT", 1, target, recordNumber);
}
RequestResult RequestC0214::Insert(RequestResult &out, const std::string &library,
                                   const std::string &target, int32_t recordNumber) {
    return send(out, library, "INSERT", 2, target, recordNumber);
}
RequestResult RequestC0214::ReplaceList(RequestResult &out, const std::string &library,
                                        const std::string &target, int32_t recordNumber) {
    return send(out, library, "REPLACE", 1, target, recordNumber);
}
RequestResult RequestC0214::Replace(RequestResult &out, const std::string &library,
                                    const std::string &target, int32_t recordNumber) {
    return send(out, library, "REPLACE", 2, target, recordNumber);
}

RequestResult RequestC0214::send(RequestResult &out, const std::string &library,
                                 const char *action, int32_t mode, const std::string &target,
                                 int32_t recordNumber) {
    if (RequestOfflineMode()) return Offline(*this, out);
    record_.Reset();
    FillHeader(record_, action, library);
    C0214Message &m = record_.Msg();
    SetRequestField(m.target, 20, target);
    m.doc_number = recordNumber;
    m.mode = mode;
    if (Exchange(record_, library, false) == 0) {
        if (mode == 1)
            CopyText(text_.get(), kText, m.list_text);
        else
            RecordToFlat(m.record, *flat_);
    }
    return ResultOf(out, record_);
}

// ---- C0215 ----

void RequestC0215::SetParams(const std::string &library, const std::string &sortType,
                             int32_t recordNumber, int32_t itemSequence) {
    library_ = library;
    sort_type_ = sortType;
    doc_number_ = recordNumber;
    item_sequence_ = itemSequence;
}

RequestResult RequestC0215::ClearParams(RequestResult &out, int32_t firstLine, int32_t count) {
    RequestWithParams::ClearParams(out, firstLine, count);
    first_line = nullptr;
    record_.Reset();
    FillHeader(record_, "", library_);
    C0215Message &m = record_.Msg();
    m.doc_number = doc_number_;
    m.item_sequence = item_sequence_;
    SetRequestField(m.sort_type, 20, sort_type_);
    m.first_line = firstLine;
    m.line_count = count;
    int32_t status = Exchange(record_, library_, false);
    if (status == 0 || status == 91 || status == 92) {
        current_line = m.current_line;
        second_count = m.total_lines;
        line_count = SplitLines(m.lines, &first_line, m.line_count, lines, kLines);
    } else {
        line_count = 0; // the cleared pointers are not lines
    }
    return ResultOf(out, record_);
}

// ---- C0216 ----

RequestResult RequestC0216::Init(RequestResult &out, const std::string &library,
                                 int32_t recordNumber) {
    return Send(out, library, Kind::Init, recordNumber, 0);
}
RequestResult RequestC0216::Get(RequestResult &out, const std::string &library,
                                int32_t recordNumber, int32_t itemSequence) {
    return Send(out, library, Kind::Get, recordNumber, itemSequence);
}
RequestResult RequestC0216::New(RequestResult &out, const std::string &library,
                                int32_t recordNumber) {
    return Send(out, library, Kind::New, recordNumber, 0);
}
RequestResult RequestC0216::Replace(RequestResult &out, const std::string &library,
                                    int32_t recordNumber, int32_t itemSequence) {
    return Send(out, library, Kind::Replace, recordNumber, itemSequence);
}
RequestResult RequestC0216::Correct(RequestResult &out, const std::string &library,
                                    int32_t recordNumber, int32_t itemSequence) {
    return Send(out, library, Kind::Correct, recordNumber, itemSequence);
}
RequestResult RequestC0216::Delete(RequestResult &out, const std::string &library,
                                   int32_t recordNumber, int32_t itemSequence) {
    return Send(out, library, Kind::Delete, recordNumber, itemSequence);
}

RequestResult RequestC0216::Send(RequestResult &out, const std::string &library, Kind kind,
                                 int32_t recordNumber, int32_t itemSequence) {
    const char *action = "";
    switch (kind) {
    case Kind::Init: action = "INIT"; break;
    case Kind::Get: action = "GET"; break;
    case Kind::New: action = "NEW"; break;
    case Kind::Replace: action = "REPLACE"; break;
    case Kind::Correct: action = "CORRECT"; break;
    case Kind::Delete: action = "DELETE"; break;
    }
    if (kind == Kind::Init || kind == Kind::Get || kind == Kind::Delete)
        record_.Reset();
    else
        ClearReplyErrors(record_);
    FillHeader(record_, action, library);
    C0216Message &m = record_.Msg();
    m.doc_number = recordNumber;
    m.item_sequence = itemSequence;
    Exchange(record_, library, false);
    const MessageHeader &h = record_.Header();
    return SetResultWithText(out, h.error_code, h.error_control_id, h.error_alpha, h.error_text,
                             h.message_text);
}

// ---- C0217 ----

RequestResult RequestC0217::Send(RequestResult &out, const std::string &library,
                                 int32_t recordNumber, int32_t itemSequence) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0217Message &m = record_.Msg();
    m.doc_number = recordNumber;
    m.item_sequence = itemSequence;
    if (Exchange(record_, library, false) == 0) CopyText(item_text_, 200, m.item_text);
    return ResultOf(out, record_);
}

// ---- C0218 ----

void RequestC0218::SetParams(const std::string &library, int32_t recordNumber) {
    library_ = library;
    doc_number_ = recordNumber;
}

RequestResult RequestC0218::ClearParams(RequestResult &out, int32_t firstLine, int32_t count) {
    RequestWithParams::ClearParams(out, firstLine, count);
    first_line = nullptr;
    record_.Reset();
    FillHeader(record_, "", library_);
    C0218Message &m = record_.Msg();
    m.doc_number = doc_number_;
    m.first_line = firstLine;
    m.line_count = count;
    int32_t status = Exchange(record_, library_, false);
    if (status == 0 || status == 91 || status == 92)
        line_count = SplitLines(m.lines, &first_line, count, lines, kLines);
    else
        line_count = 0; // the cleared pointers are not lines
    return ResultOf(out, record_);
}

// ---- C1002 ----

RequestResult RequestC1002::Send(RequestResult &out, const std::string &library,
                                 int32_t recordNumber, int32_t number) {
    ClearReplyErrors(record_);
    FillHeader(record_, "PUT", library);
    C1002Message &m = record_.Msg();
    m.doc_number = recordNumber;
    std::snprintf(m.reserved_code, sizeof m.reserved_code, "%03d", std::clamp(number, 0, 999));
    if (Exchange(record_, library, false) == 0) CopyText(url_, 1000, m.url);
    return ResultOf(out, record_);
}
