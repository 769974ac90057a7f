/*
 * Pages through order log entries and works on single ones. The paged lists, C0525 and C0535, fill
 * their record between BeginPage and EndPage from members stored beforehand. The C0526 methods
 * take everything as arguments: Begin empties the record and writes the action and the entry's
 * key, the method adds its own fields, and Exchange sends the result. Entry numbers arrive as text
 * and pass through LogEntryNumber in both C0525 and C0526.
 */
#include "client/requests/acquisitions/order_log_requests.h"

#include <cctype>

// The length must be exactly fifteen: "000000000000042" gives 42, but "42" gives 0. Since fifteen
// zeros also give 0, a caller cannot tell that text from an invalid one.
int32_t LogEntryNumber(const std::string &recSequence) {
    if (recSequence.size() != 15) return 0;
    int64_t value = 0;
    for (char c : recSequence) {
        // The cast is needed because isdigit is undefined for a negative char, which a non-ASCII
        // byte can be.
        if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
        value = value * 10 + (c - '0');
        // Testing after each digit keeps value small enough that the next multiplication cannot
        // overflow 64 bits. "000002147483647" still passes, while "000002147483648" gives 0
        // instead of a wrapped negative number.
        if (value > INT32_MAX) return 0;
    }
    return static_cast<int32_t>(value);
}

// ---- C0525 ----

void RequestC0525::SetKey(const std::string &library, int32_t docNumber, int32_t orderSequence,
                          int32_t copySequence, const std::string &recSequence,
                          const std::string &sequenceType, const std::string &filter) {
    library_ = library;
    docNumber_ = docNumber;
    orderSequence_ = orderSequence;
    copySequence_ = copySequence;
    recSequence_ = recSequence;
    sequenceType_ = sequenceType;
    filter_ = filter;
}

RequestResult RequestC0525::ClearParams(RequestResult &out, int32_t start, int32_t count) {
    BeginPage(out, record_, "", library_, start, count);
    C0525Message &m = record_.Msg();
    SetRequestField(m.sequence_type, 1, sequenceType_);
    m.doc_number = docNumber_;
    m.copy_order_sequence = orderSequence_;
    m.copy_sequence = copySequence_;
    m.rec_sequence = LogEntryNumber(recSequence_);
    SetRequestField(m.filter, 100, filter_);
    m.start = start;
    m.no_lines = count;
    // Nothing from the reply is kept for the next page, so the key stays as SetKey left it and
    // only start and count change between pages.
    return EndPage(out, record_, library_, m.dsp, m.no_lines, m.total_no_lines, m.line_number);
}

// ---- C0526 ----

void RequestC0526::Begin(const char *action, const std::string &library, int32_t docNumber,
                         int32_t orderSequence, const std::string &recSequence,
                         const std::string &sequenceType) {
    // Resetting first keeps texts, dates and numbers of an earlier action out of this one, so
    // methods must set their own fields after Begin, not before.
    record_.Reset();
    FillHeader(record_, action, library);
    C0526Message &m = record_.Msg();
    SetRequestField(m.sequence_type, 1, sequenceType);
    m.doc_number = docNumber;
    m.copy_order_sequence = orderSequence;
    m.rec_sequence = LogEntryNumber(recSequence);
}

RequestResult RequestC0526::Create(RequestResult &out, const std::string &library,
                                   int32_t docNumber, int32_t orderSequence, int32_t copySequence,
                                   int32_t actionDate, const std::string &type,
                                   const std::string &userData, const std::string &sequenceType) {
    // A new entry has no number yet; the empty text becomes record number 0.
    Begin("CREATE", library, docNumber, orderSequence, "", sequenceType);
    C0526Message &m = record_.Msg();
    // Begin does not set the copy sequence, and Create is the one action here that fills it.
    m.copy_sequence = copySequence;
    DateToText(m.action_date, actionDate);
    SetRequestField(m.type, 2, type);
    SetRequestField(m.user_data, 2000, userData);
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

RequestResult RequestC0526::Get(RequestResult &out, const std::string &library, int32_t docNumber,
                                int32_t orderSequence, const std::string &recSequence,
                                const std::string &sequenceType, std::string &systemData,
                                std::string &userData) {
    Begin("GET", library, docNumber, orderSequence, recSequence, sequenceType);
    Exchange(record_, library, false);
    systemData = record_.Msg().system_data;
    userData = record_.Msg().user_data;
    return ResultOf(out, record_);
}

RequestResult RequestC0526::Put(RequestResult &out, const std::string &library, int32_t docNumber,
                                int32_t orderSequence, const std::string &recSequence,
                                const std::string &sequenceType, const std::string &systemData,
                                const std::string &userData) {
    Begin("PUT", library, docNumber, orderSequence, recSequence, sequenceType);
    SetRequestField(record_.Msg().system_data, 2000, systemData);
    SetRequestField(record_.Msg().user_data, 2000, userData);
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

RequestResult RequestC0526::ResetActionDate(RequestResult &out, const std::string &library,
                                            int32_t docNumber, int32_t orderSequence,
                                            const std::string &recSequence,
                                            const std::string &sequenceType, int kind) {
    Begin(kind == 1 ? "RESET-DATE" : "RESET-TRIG", library, docNumber, orderSequence, recSequence,
          sequenceType);
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

// ---- C0535 ----

RequestResult RequestC0535::ClearParams(RequestResult &out, int32_t start, int32_t count) {
    BeginPage(out, record_, "", library_, start, count);
    C0535Message &m = record_.Msg();
    // Keeps the line number of the previous reply from going out with this request.
    m.line_number = 0;
    m.start = start;
    m.no_lines = count;
    return EndPage(out, record_, library_, m.dsp, m.no_lines, m.total_no_lines, m.line_number);
}
