#include "client/requests/serials/pattern_requests.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Where C0338's $3 and C0342's option characters and $y stand on the wire.
constexpr int32_t kC0338Subfield3 = 5600;
constexpr int32_t kC0342Options = 5882;
constexpr int32_t kC0342Regularity = 5884;
constexpr int32_t kRegularityWidth = 1000;

} // namespace

// ---- Records ----

int RequestC0338Record::Pack() {
    if (subfield_3 > 0)
        std::snprintf(Msg().f863_3, sizeof Msg().f863_3, "%08d", subfield_3 % 100000000);
    else
        Msg().f863_3[0] = '\0';
    return RequestRecordBase::Pack();
}

int RequestC0338Record::Unpack() {
    int rc = RequestRecordBase::Unpack();
    const std::string digits = Msg().f863_3;
    subfield_3 = IsNumberText(digits, 8) ? std::atoi(digits.c_str()) : 0;
    return rc;
}

// The codec writes $y at the options' place; the client's layout puts the two options there
// and $y after them.
int RequestC0342Record::Pack() {
    int rc = RequestRecordBase::Pack();
    char *w = Wire();
    w[kC0342Options] = option_1[0] != '\0' ? option_1[0] : ' ';
    w[kC0342Options + 1] = option_2[0] != '\0' ? option_2[0] : ' ';
    const size_t n = strnlen(Msg().f853_y, kRegularityWidth);
    std::memset(w + kC0342Regularity, ' ', kRegularityWidth);
    std::memcpy(w + kC0342Regularity, Msg().f853_y, n);
    return rc;
}

int RequestC0342Record::Unpack() {
    int rc = RequestRecordBase::Unpack();
    const char *w = Wire();
    option_1[0] = w[kC0342Options] != ' ' ? w[kC0342Options] : '\0';
    option_2[0] = w[kC0342Options + 1] != ' ' ? w[kC0342Options + 1] : '\0';
    size_t n = kRegularityWidth;
    while (n > 0 && (w[kC0342Regularity + n - 1] == ' ' || w[kC0342Regularity + n - 1] == '\t'))
        --n;
    std::memcpy(Msg().f853_y, w + kC0342Regularity, n);
    Msg().f853_y[n] = '\0';
    return rc;
}

// ---- C0336 ----

RequestResult RequestC0336::Send(RequestResult &out, const std::string &library,
                                 int32_t docNumber, const std::string &flag,
                                 int32_t secondNumber, int32_t issueLevel) {
    record_.Reset();
    FillHeader(record_, issueLevel != 0 ? "LEVEL-X" : "PATTERN", library);
    C0336Message &m = record_.Msg();
    m.doc_number = docNumber;
    m.spare_number = secondNumber;
    m.copy_sequence = issueLevel;
    SetRequestField(m.spare_flag, 1, flag);
    if (Exchange(record_, library, false) == 0) {
        const DataBuffer &xml = m.xml_data;
        const size_t n = xml.data != nullptr ? std::min<size_t>(xml.length, kListArea) : 0;
        text_.assign(n != 0 ? xml.data : "", n);
        while (!text_.empty() && (text_.back() == ' ' || text_.back() == '\t'))
            text_.pop_back();
    }
    return ResultOf(out, record_);
}

// ---- C0316 ----

RequestResult RequestC0316::Send(RequestResult &out, const std::string &library,
                                 int32_t docNumber, const std::string &patternLibrary,
                                 int32_t patternNumber, const std::string &flag,
                                 int32_t secondNumber, int32_t issueLevel) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0316Message &m = record_.Msg();
    m.doc_number = docNumber;
    SetRequestField(m.spare_code, 5, patternLibrary);
    m.spare_number = patternNumber;
    SetRequestField(m.spare_flag, 1, flag);
    m.spare_number_2 = secondNumber;
    m.copy_sequence = issueLevel;
    Exchange(record_, library, false);
    const MessageHeader &h = record_.Header();
    return SetResultWithText(out, h.error_code, h.error_control_id, h.error_alpha, h.error_text,
                             h.message_text);
}

// ---- C0338 ----

RequestResult RequestC0338::level(RequestResult &out, const char *action, bool reset,
                                  const std::string &library, int32_t docNumber,
                                  const std::string &character, int32_t secondNumber,
                                  int32_t issueLevel) {
    if (reset)
        record_.Reset();
    else
        ClearReplyErrors(record_);
    FillHeader(record_, action, library);
    C0338Message &m = record_.Msg();
    m.doc_number = docNumber;
    m.spare_2 = secondNumber;
    m.copy_sequence = issueLevel;
    SetRequestField(m.spare_4, 1, character);
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

RequestResult RequestC0338::Get(RequestResult &out, const std::string &library,
                                int32_t docNumber, const std::string &character,
                                int32_t secondNumber, int32_t issueLevel) {
    return level(out, "GET", true, library, docNumber, character, secondNumber, issueLevel);
}

RequestResult RequestC0338::Delete(RequestResult &out, const std::string &library,
                                   int32_t docNumber, const std::string &character,
                                   int32_t secondNumber, int32_t issueLevel) {
    return level(out, "DELETE", true, library, docNumber, character, secondNumber, issueLevel);
}

RequestResult RequestC0338::Replace(RequestResult &out, const std::string &library,
                                    int32_t docNumber, const std::string &character,
                                    int32_t secondNumber, int32_t issueLevel) {
    return level(out, "REPLACE", false, library, docNumber, character, secondNumber,
                 issueLevel);
}

RequestResult RequestC0338::New(RequestResult &out, const std::string &library,
                                int32_t docNumber, const std::string &character,
                                int32_t secondNumber, int32_t issueLevel) {
    return level(out, "NEW", false, library, docNumber, character, secondNumber, issueLevel);
}

RequestResult RequestC0338::Move(RequestResult &out, const std::string &library,
                                 int32_t docNumber, const std::string &character,
                                 int32_t secondNumber, int32_t issueLevel,
                                 const std::string &secondCharacter, int32_t furtherNumber,
                                 int32_t targetLevel) {
    C0338Message &m = record_.Msg();
    m.spare_5 = furtherNumber;
    m.target_copy_sequence = targetLevel;
    SetRequestField(m.spare_7, 1, secondCharacter);
    return level(out, "MOVE", false, library, docNumber, character, secondNumber, issueLevel);
}

RequestResult RequestC0338::Template(RequestResult &out, const std::string &library,
                                     const std::string &five, const std::string &text) {
    record_.Reset();
    FillHeader(record_, "TEMPLATE", library);
    C0338Message &m = record_.Msg();
    SetRequestField(m.spare_9, 5, five);
    SetRequestField(m.spare_10, 2000, text);
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

// ---- C0342 ----

void RequestC0342::pattern(const char *action, bool reset, const std::string &library,
                           int32_t docNumber, const std::string &five, int32_t recordNumber) {
    if (reset)
        record_.Reset();
    else
        ClearReplyErrors(record_);
    FillHeader(record_, action, library);
    C0342Message &m = record_.Msg();
    m.doc_number = docNumber;
    SetRequestField(m.spare_2, 5, five);
    m.spare_3 = recordNumber;
}

RequestResult RequestC0342::Get(RequestResult &out, const std::string &library,
                                int32_t docNumber, const std::string &five,
                                int32_t recordNumber) {
    recordNumber_ = recordNumber;
    pattern("GET", true, library, docNumber, five, recordNumber);
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

RequestResult RequestC0342::Replace(RequestResult &out, const std::string &library,
                                    int32_t docNumber, const std::string &five,
                                    int32_t recordNumber) {
    recordNumber_ = recordNumber;
    pattern("REPLACE", false, library, docNumber, five, recordNumber);
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

RequestResult RequestC0342::New(RequestResult &out, const std::string &library,
                                int32_t docNumber, const std::string &five,
                                int32_t recordNumber) {
    pattern("NEW", false, library, docNumber, five, recordNumber);
    if (Exchange(record_, library, false) == 0) recordNumber_ = record_.Msg().spare_3;
    return ResultOf(out, record_);
}

RequestResult RequestC0342::Template(RequestResult &out, const std::string &library,
                                     const std::string &five, const std::string &text) {
    record_.Reset();
    FillHeader(record_, "TEMPLATE", library);
    C0342Message &m = record_.Msg();
    SetRequestField(m.spare_5, 5, five);
    SetRequestField(m.spare_6, 2000, text);
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

// ---- C0322 ----

RequestResult RequestC0322::Send(RequestResult &out, const std::string &library,
                                 int32_t docNumber) {
    record_.Reset();
    FillHeader(record_, "", library);
    record_.Msg().doc_number = docNumber;
    if (Exchange(record_, library, false) == 0)
        std::snprintf(location_, sizeof location_, "%s", record_.Msg().pattern_source);
    return ResultOf(out, record_);
}

// ---- The pattern lists ----

void PatternListSetup::Set(const std::string &lib, const std::string &text20,
                           const std::string &c, int32_t doc, int32_t copy, int32_t seq,
                           int32_t modeSelector) {
    library = lib;
    text = text20;
    character = c;
    docNumber = doc;
    copySequence = copy;
    sequence = seq;
    mode = modeSelector;
    filterText1.clear();
    filterText2.clear();
    filterNumber1 = filterNumber2 = filterNumber3 = 0;
}

void PatternPagedList::SetRecord(const std::string &library, const std::string &text,
                                 const std::string &character, int32_t docNumber) {
    setup_.Set(library, text, character, docNumber, 0, 0, 0);
}

void PatternPagedList::SetSubscription(const std::string &library, const std::string &text,
                                       const std::string &character, int32_t docNumber,
                                       int32_t copySequence, int32_t sequence) {
    setup_.Set(library, text, character, docNumber, copySequence, sequence, 1);
}

void RequestC0319::SetFilter(const std::string &text1, int32_t number1,
                             const std::string &text2, int32_t number2) {
    setup_.filterText1 = text1;
    setup_.filterNumber1 = number1;
    setup_.filterText2 = text2;
    setup_.filterNumber2 = number2;
}

RequestResult RequestC0319::FetchRows(RequestResult &out, int32_t firstLine, int32_t count) {
    return FetchPattern(record_, out, firstLine, count, [this](C0319Message &m) {
        SetRequestField(m.spare_code_2, 5, setup_.filterText2);
    });
}

void RequestC0329::SetFilter(const std::string &text1, int32_t number1,
                             const std::string &text2, int32_t number2, int32_t number3) {
    setup_.filterText1 = text1;
    setup_.filterNumber1 = number1;
    setup_.filterText2 = text2;
    setup_.filterNumber2 = number2;
    setup_.filterNumber3 = number3;
}

RequestResult RequestC0329::FetchRows(RequestResult &out, int32_t firstLine, int32_t count) {
    return FetchPattern(record_, out, firstLine, count, [this](C0329Message &m) {
        SetRequestField(m.spare_flag_2, 1, setup_.filterText2);
        m.spare_count = setup_.filterNumber3;
    });
}

void RequestC0324::SetRecord(const std::string &library, int32_t docNumber,
                             const std::string &character, int32_t number,
                             int32_t subscription) {
    library_ = library;
    docNumber_ = docNumber;
    character_ = character;
    number_ = number;
    subscription_ = subscription;
}

RequestResult RequestC0324::FetchRows(RequestResult &out, int32_t firstLine, int32_t count) {
    ClearParams(out, firstLine, count);
    // The reset leaves the record block empty: two zero numbers, length 0, no text.
    record_.Reset();
    FillHeader(record_, "", library_);
    C0324Message &m = record_.Msg();
    m.doc_number = docNumber_;
    SetRequestField(m.spare_flag, 1, character_);
    m.spare_number = number_;
    m.copy_sequence = subscription_;
    m.start = firstLine;
    m.no_lines = count;
    const int32_t code = Exchange(record_, library_, false);
    TakePage(code, m.list_lines, m.line_number, m.no_lines, m.total_no_lines);
    return ResultOf(out, record_);
}

// ---- C0343 ----

RequestResult RequestC0343::send(RequestResult &out, const char *action,
                                 const std::string &library, int32_t docNumber,
                                 int32_t copySequence, int32_t sequence) {
    library_[0] = '\0';
    recordNumber_ = 0;
    record_.Reset();
    FillHeader(record_, action, library);
    C0343Message &m = record_.Msg();
    m.doc_number = docNumber;
    m.copy_sequence = copySequence;
    m.sequence = sequence;
    if (Exchange(record_, library, false) == 0) {
        std::snprintf(library_, sizeof library_, "%s", m.hol_library);
        recordNumber_ = m.bib_doc_number;
        number_ = m.line_number;
        rows_.Take(m.list_lines, m.no_lines, kListEntries);
    }
    return ResultOf(out, record_);
}

RequestResult RequestC0343::All(RequestResult &out, const std::string &library, bool check,
                                int32_t docNumber) {
    return send(out, check ? "CHK-ALL" : "ALL", library, docNumber, 0, 0);
}

RequestResult RequestC0343::Subscription(RequestResult &out, const std::string &library,
                                         bool check, int32_t docNumber, int32_t copySequence,
                                         int32_t sequence) {
    return send(out, check ? "CHK-SUBSC" : "SUBSC", library, docNumber, copySequence, sequence);
}

// ---- C0344 ----

RequestResult RequestC0344::send(RequestResult &out, const char *action,
                                 const std::string &library) {
    FillHeader(record_, action, library);
    C0344Message &m = record_.Msg();
    if (Exchange(record_, library, false) == 0)
        rows_.Take(m.list_lines, m.no_lines, kListEntries);
    return ResultOf(out, record_);
}

RequestResult RequestC0344::List(RequestResult &out, const std::string &library) {
    record_.Reset();
    return send(out, "LIST", library);
}

RequestResult RequestC0344::FileList(RequestResult &out, const std::string &librarySource,
                                     const std::string &kind, const std::string &name) {
    const std::string library = librarySource.substr(0, librarySource.find_first_of(" \t,;"));
    record_.Reset();
    C0344Message &m = record_.Msg();
    SetRequestField(m.template_name, 200, name);
    SetRequestField(m.template_kind, 5, kind);
    return send(out, "FILE-LIST", library);
}
