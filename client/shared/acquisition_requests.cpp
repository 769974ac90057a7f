/*
 * Each request here follows one path: prepare a record member, let FillHeader add the action word
 * and library, write the message fields, call Exchange, and copy reply values into public members
 * when it returns 0. ResultOf then turns the record into the caller's result, whether or not the
 * exchange succeeded. The record lives as long as its request object, so a Send starts either with
 * a reset or with ClearErrors, which keeps what the caller filled in. Two records override Pack to
 * write a text field over bytes already packed.
 */
#include "client/shared/acquisition_requests.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/requests/field_codec.h"
#include "client/shared/request_fields.h"

using RequestFields::ClearErrors;
using RequestFields::SetField;
using RequestFields::SetPrinters;

namespace {

// Offsets in the wire buffer of the fields written over the packed record.
constexpr int32_t kRateOffset = IFC_HDR_LEN + 3 + 6 + 50 + 8;
// With the header in front, the value starts 62 bytes into the body, just as the rate above starts
// 67 bytes in. A change to the width of an earlier field must be carried into these sums, or Pack
// writes over the wrong bytes.
constexpr int32_t kValueOffset = IFC_HDR_LEN + 6 + 6 + 50;

// The field must hold nine bytes, eight digits and the terminator: 512 becomes "00000512". A zero
// or negative date empties the field instead of sending zeros.
void setDate(char *field, int32_t date) {
    if (date <= 0)
        field[0] = '\0';
    else
        std::snprintf(field, 9, "%08d", date);
}

// The list's lines, cut at the room, at no_lines and at the data.
int32_t splitLines(DataBuffer &data, int32_t count, char **lines, int32_t room) {
    // The whole array is cleared before the early return, so an empty reply leaves no pointers
    // from an earlier list behind.
    for (int32_t i = 0; i < room; ++i)
        lines[i] = nullptr;
    if (data.data == nullptr || count <= 0)
        return 0;
    return SplitList(data.data, static_cast<int32_t>(data.length), count, lines, room);
}

} // namespace

// A rate of 1.25 becomes 1250000, is padded with blanks to twelve characters and ends as
// "000001250000". The format rounds, so 0.1234567 travels as 123457. Twelve is only a minimum
// width: a rate of 1000000 gives thirteen digits and falls back to zeros.
std::string CurrencyRateText(double rate) {
    char text[64];
    std::snprintf(text, sizeof text, "%12.0f", rate * 1000000.0);
    std::string s = text;
    for (char &c : s)
        if (c == ' ')
            c = '0';
    return s.size() == 12 ? s : std::string(12, '0');
}

// The base must pack first, because its output covers the same bytes and would otherwise wipe out
// the text. When it fails, the buffer is left alone and its code is passed on.
int RequestC0127Record::Pack() {
    int rc = RequestRecord::Pack();
    if (rc == 0)
        FieldCodec::PutFixed(Wire(), kValueOffset, value.c_str(), 15);
    return rc;
}

// The order matters as in the record above: the packed ratio is written first, then replaced by
// the twelve characters of rate_text.
int RequestC0119Record::Pack() {
    int rc = RequestRecord::Pack();
    if (rc == 0)
        FieldCodec::PutFixed(Wire(), kRateOffset, rate_text.c_str(), 12);
    return rc;
}

// ---- C0129 ----

RequestResult RequestC0129::Send(RequestResult &out, const std::string &library) {
    // Only the old errors are cleared. A Reset here would discard the transfer the caller has just
    // filled in.
    ClearErrors(record_.Header());
    FillHeader(record_, "", library);
    // The return value is not needed, as no reply field is copied; the outcome reaches the caller
    // through ResultOf.
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

// ---- C0127 ----

RequestResult RequestC0127::Send(RequestResult &out, const char *action,
                                 const std::string &library, const std::string &budget,
                                 const std::string &value) {
    ClearErrors(record_.Header());
    FillHeader(record_, action, library);
    SetField(record_.Msg().extra_3, 50, budget);
    // The value is kept beside the message, not in it, until Pack writes it to the wire.
    record_.value = value;
    // After a failed exchange both numbers keep what an earlier call left, so the result has to be
    // looked at before they are used.
    if (Exchange(record_, library, false) == 0) {
        first_number = record_.Msg().extra_1;
        second_number = record_.Msg().extra_2;
    }
    return ResultOf(out, record_);
}

RequestResult RequestC0127::Get(RequestResult &out, const std::string &library,
                                const std::string &budget, const std::string &value) {
    return Send(out, "GET", library, budget, value);
}

// The empty value is not 15 characters long, so an "ADD" carries fifteen zeros in that field.
RequestResult RequestC0127::Add(RequestResult &out, const std::string &library,
                                const std::string &budget) {
    return Send(out, "ADD", library, budget, "");
}

// ---- C0119 ----

RequestResult RequestC0119::Send(RequestResult &out, const std::string &library,
                                 const std::string &code, const std::string &name, int32_t date,
                                 double rate, int32_t unit, int kind) {
    const char *action = nullptr;
    switch (kind) {
    case 1: action = "ADD-C"; break;
    case 2: action = "MODIFY-C"; break;
    case 3: action = "DELETE-C"; break;
    case 10: action = "ADD-R"; break;
    case 20: action = "MODIFY-R"; break;
    case 30: action = "DELETE-R"; break;
    default:
        // The refusal comes before Reset, so an unknown kind leaves the record as it was and sends
        // nothing.
        return SetResult(out, kItemRequestRefused, 0, "", "Unknown currency operation");
    }
    record_.Reset();
    FillHeader(record_, action, library);
    C0119Message &m = record_.Msg();
    SetField(m.currency_code, 3, code);
    m.currency_units = unit;
    SetField(m.currency_name, 50, name);
    setDate(m.ratio_date, date);
    // The number and its text form are set from the same rate; the text is what remains in the
    // buffer after Pack.
    m.ratio = rate;
    record_.rate_text = CurrencyRateText(rate);
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

// The three currency calls pass date 0 and rate 0.0, which travel as an empty date and twelve
// zeros. The rate calls further down pass an empty name and unit 0 instead.
RequestResult RequestC0119::AddCurrency(RequestResult &out, const std::string &library,
                                        const std::string &code, const std::string &name,
                                        int32_t unit) {
    return Send(out, library, code, name, 0, 0.0, unit, 1);
}
RequestResult RequestC0119::ModifyCurrency(RequestResult &out, const std::string &library,
                                           const std::string &code, const std::string &name,
                                           int32_t unit) {
    return Send(out, library, code, name, 0, 0.0, unit, 2);
}
RequestResult RequestC0119::DeleteCurrency(RequestResult &out, const std::string &library,
                                           const std::string &code) {
    return Send(out, library, code, "", 0, 0.0, 0, 3);
}
RequestResult RequestC0119::AddRate(RequestResult &out, const std::string &library,
                                    const std::string &code, int32_t date, double rate) {
    return Send(out, library, code, "", date, rate, 0, 10);
}
RequestResult RequestC0119::ModifyRate(RequestResult &out, const std::string &library,
                                       const std::string &code, int32_t date, double rate) {
    return Send(out, library, code, "", date, rate, 0, 20);
}
RequestResult RequestC0119::DeleteRate(RequestResult &out, const std::string &library,
                                       const std::string &code, int32_t date) {
    return Send(out, library, code, "", date, 0.0, 0, 30);
}

// ---- C0118 ----

RequestResult RequestC0118::Send(RequestResult &out, const std::string &library, int32_t date) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0118Message &m = record_.Msg();
    setDate(m.ratio_date, date);
    // The list members change only on success. A reply with more than kLines lines is cut there,
    // and line_count is the number returned by the split.
    if (Exchange(record_, library, false) == 0) {
        line_count = splitLines(m.curlst, m.no_lines, lines, kLines);
        // The request's date field is read again after the exchange, so ratio_date follows what
        // the record holds then; an empty field gives 0.
        ratio_date = std::atoi(m.ratio_date);
    }
    return ResultOf(out, record_);
}

// ---- C0132 ----

RequestResult RequestC0132::Send(RequestResult &out, const std::string &library,
                                 const std::string &vendor) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0132Message &m = record_.Msg();
    SetField(m.vendor_code, 20, vendor);
    if (Exchange(record_, library, false) == 0) {
        setting_code = m.term_code;
        setting_number = m.term_value;
    }
    return ResultOf(out, record_);
}

// ---- C0162 ----

RequestResult RequestC0162::Send(RequestResult &out, const std::string &library,
                                 int32_t document, int32_t sequence) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0162Message &m = record_.Msg();
    m.doc_number = document;
    m.order_sequence = sequence;
    if (Exchange(record_, library, false) == 0)
        line_count = splitLines(m.dsp, m.no_lines, lines, kLines);
    return ResultOf(out, record_);
}

// ---- C0163 ----

RequestResult RequestC0163::Exchange163(RequestResult &out, const char *action,
                                        const std::string &library, int32_t document,
                                        int32_t sequence, int32_t claim, bool print) {
    // Nothing is reset here: claim fields already in the record go out with the request. Print,
    // Send and their callers therefore decide beforehand whether the record is blanked or kept.
    FillHeader(record_, action, library);
    C0163Message &m = record_.Msg();
    m.doc_number = document;
    m.ord_sequence = sequence;
    m.claim_sequence = claim;
    SetField(m.sw_print, 1, print ? "Y" : "N");
    if (Exchange(record_, library, false) == 0)
        print_file_name = m.printfile;
    return ResultOf(out, record_);
}

// The caller's claim is kept and only the print fields are replaced. The claim sequence goes out
// as 0, since a new claim has no number to pass in.
RequestResult RequestC0163::Print(RequestResult &out, const std::string &library,
                                  int32_t document, int32_t sequence,
                                  const PrintSelection &selection, bool print) {
    ClearErrors(record_.Header());
    C0163Message &m = record_.Msg();
    m.print_id = selection.number;
    SetPrinters(m.printer_name, selection);
    // Emptied so that the file name of an earlier letter does not go out with this request.
    m.printfile[0] = '\0';
    return Exchange163(out, "NEW", library, document, sequence, 0, print);
}

RequestResult RequestC0163::Send(RequestResult &out, const std::string &library,
                                 int32_t document, int32_t sequence, int32_t claim, bool print,
                                 int kind) {
    // Blank has to run before Exchange163, which writes the order and claim numbers into the
    // record; afterwards it would erase them. "REPLACE" keeps the record because the caller's
    // claim is its content.
    switch (kind) {
    case 1:
        record_.Blank();
        return Exchange163(out, "GET", library, document, sequence, claim, false);
    case 2:
        ClearErrors(record_.Header());
        record_.Msg().printfile[0] = '\0';
        return Exchange163(out, "REPLACE", library, document, sequence, claim, print);
    case 3:
        record_.Blank();
        return Exchange163(out, "DELETE", library, document, sequence, claim, false);
    default:
        return SetResult(out, kItemRequestRefused, 0, "", "Unknown claim operation");
    }
}

RequestResult RequestC0163::Get(RequestResult &out, const std::string &library,
                                int32_t document, int32_t sequence, int32_t claim) {
    return Send(out, library, document, sequence, claim, false, 1);
}
RequestResult RequestC0163::Replace(RequestResult &out, const std::string &library,
                                    int32_t document, int32_t sequence, int32_t claim,
                                    bool print) {
    return Send(out, library, document, sequence, claim, print, 2);
}
RequestResult RequestC0163::Delete(RequestResult &out, const std::string &library,
                                   int32_t document, int32_t sequence, int32_t claim) {
    return Send(out, library, document, sequence, claim, false, 3);
}

// ---- C0504 ----

RequestResult RequestC0504::Html(RequestResult &out, const std::string &library, int32_t document,
                                 int32_t sequence) {
    record_.Reset();
    FillHeader(record_, "HTML", library);
    C0504Message &m = record_.Msg();
    m.doc_number = document;
    m.sequence = sequence;
    if (Exchange(record_, library, false) == 0) {
        const DataBuffer &b = m.reply;
        // A missing buffer counts as length 0, and a longer text is cut at 50000 before the
        // trailing blanks and zero bytes are dropped: "ABC", two blanks and a zero byte leave 3
        // characters.
        size_t n = b.data != nullptr ? std::min<size_t>(b.length, 50000) : 0;
        while (n > 0 && (b.data[n - 1] == ' ' || b.data[n - 1] == '\0'))
            --n;
        // With n at 0 the data pointer may be null, so an empty literal is passed instead. A blank
        // reply thus empties info, while a failed exchange leaves the previous text.
        info.assign(n > 0 ? b.data : "", n);
    }
    return ResultOf(out, record_);
}

// ---- C0508 ----

RequestResult RequestC0508::Send(RequestResult &out, const std::string &library, int kind,
                                 int32_t document, int32_t sequence,
                                 const PrintSelection &selection) {
    record_.Reset();
    FillHeader(record_, kind == 1 ? "P-VENDOR" : kind == 2 ? "P-INFO" : kind == 3 ? "P-CANCEL" : "",
               library);
    C0508Message &m = record_.Msg();
    m.print_id = selection.number;
    RequestFields::SetPrinters(m.reserved_text, selection);
    m.doc_number = document;
    m.sequence = sequence;
    m.prtfile[0] = '\0';
    // Cleared before the exchange, so after a failure the name is empty and not that of an earlier
    // printout.
    print_file_name.clear();
    if (Exchange(record_, library, false) == 0) {
        // The length is bounded by the field, because a name that fills it has no terminator.
        // Padding blanks are then removed.
        std::string name(m.prtfile, ::strnlen(m.prtfile, sizeof m.prtfile));
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        print_file_name = name;
    }
    return ResultOf(out, record_);
}
