/*
 * Turns display, printout, locate and correction calls into request records, sends each one with
 * Exchange and breaks the reply into lines and texts. For the paged classes, a Select method only
 * stores what is wanted; ClearParams then builds the request from it, sends it and takes one page.
 * The other classes build and send in a single call through a private or shared method. Split
 * lines are pointers into the reply fields of the object's own record_, not copies, so they last
 * only until that record is reset or refilled. ResultOf reports the outcome, and reply values are
 * taken over only after an accepted code.
 */
#include "client/requests/display_requests.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "server/foundation/lst.h"
#include "server/foundation/mem.h"

namespace {

// The number of the width characters at at; 0 when the line is shorter or they are no number.
int32_t numberAt(const std::string &line, size_t at, size_t width) {
    // The start is tested first because the subtraction is unsigned: with a line of 10 characters
    // and at 12, 10 - 12 would wrap to a huge value and pass the width test.
    if (at > line.size() || line.size() - at < width) return 0;
    const char *first = line.data() + at;
    const char *last = first + width;
    // from_chars does not skip blanks itself, so right-aligned numbers need this. An all-blank
    // field leaves nothing to parse and ends as 0.
    while (first < last && *first == ' ')
        ++first;
    int32_t value = 0;
    auto [ptr, ec] = std::from_chars(first, last, value);
    // The whole width must be used up: "     1234" gives 1234, but "1234     " stops at the first
    // trailing blank and gives 0.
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

// With start position 0, rfind can match only at the beginning, so this is a prefix test that does
// not scan the rest of the text.
bool startsWith(const std::string &text, const char *word) { return text.rfind(word, 0) == 0; }

// Splits a list field in place: its first entry into first (when given), then up to room
// entries into rows; the number of rows.
int32_t splitWithFirst(DataBuffer &field, char **first, int32_t count, char **rows,
                       int32_t room) {
    // A field without data leaves *first untouched, so callers set their first-line pointer to
    // null beforehand.
    if (field.data == nullptr) return 0;
    char *heading = nullptr;
    int32_t n = SplitListWithFirst(field.data, static_cast<int32_t>(field.length), &heading,
                                   count, rows, room);
    // The heading goes through a local pointer, so the caller's one changes only when a first
    // entry was really found.
    if (heading != nullptr) *first = heading;
    return n;
}

// Bytes before the body in the client layout; body offsets are added to it to reach a place in the
// wire buffer.
constexpr size_t kHeaderSize = 2255;

} // namespace

// The tests are independent and not a chain of else branches, so kinds combine: a text that starts
// with DUMMY_LINK and contains LKR_LINK gives 1 + 4 = 5. A text with none of the words gives 0.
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

// ---- C1005 ----

int RequestC1005Record::Pack() {
    // The base goes first because the digits below are patched into the buffer it has written; in
    // the other order its zeros would overwrite them.
    int rc = RequestRecordBase::Pack();
    // The slots Server reads from body offset 54; the write put zeros there.
    char digits[16];
    // Stopping at kMaxDocs as well as at the vector's end keeps the writes inside the 4000 x 9 =
    // 36000 bytes of slots, since numbers is public and may hold more.
    for (size_t i = 0; i < numbers.size() && i < static_cast<size_t>(RequestC1005::kMaxDocs); ++i) {
        // The clamp guarantees exactly nine digits: 42 becomes "000000042" and -1 becomes
        // "000000000".
        std::snprintf(digits, sizeof digits, "%09d", std::clamp(numbers[i], 0, 999999999));
        // Offset 54 is the sum of the fields before the slots: 20 + 20 + 6 + 2 + 6. The slot for i
        // = 2 starts at 2255 + 54 + 18 = 2327. Only nine bytes are copied, because the terminating
        // zero would fall into the next slot.
        std::memcpy(Wire() + kHeaderSize + 54 + 9 * i, digits, 9);
    }
    return rc;
}

void RequestC1005::SelectSet(const std::string &library, const std::string &base,
                             int32_t setNumber, int32_t kind) {
    library_ = library.substr(0, 5);
    base_ = base.substr(0, 20);
    action_ = "SET";
    setNumber_ = setNumber;
    kind_ = kind;
    // Numbers left from an earlier SelectRecords would otherwise go out with the set request.
    numbers_.clear();
}

void RequestC1005::SelectRecords(const std::string &library, const std::string &base,
                                 int32_t count, const int32_t *numbers, int32_t kind) {
    library_ = library.substr(0, 5);
    base_ = base.substr(0, 20);
    action_ = "DOCS";
    setNumber_ = 0;
    kind_ = kind;
    // Clamped before the range is formed: a negative count becomes an empty selection and 5000
    // becomes 4000. The numbers are copied, so the caller's array need not outlive this call.
    count = std::clamp(count, 0, kMaxDocs);
    numbers_.assign(numbers, numbers + count);
}

// Sends the stored selection and takes one page. On a code other than 0, 91 or 92, the current
// line and the sort, library and set texts keep the values of the last accepted page.
RequestResult RequestC1005::ClearParams(RequestResult &out, int32_t firstLine, int32_t count) {
    RequestWithParams::ClearParams(out, firstLine, count);
    // splitWithFirst writes this only when it finds a heading, so without the reset a pointer into
    // the previous reply could remain.
    first_line = nullptr;
    record_.Reset();
    FillHeader(record_, action_.c_str(), library_);
    C1005Message &m = record_.Msg();
    SetRequestField(m.base, 20, base_);
    m.set_number = setNumber_;
    m.reserved_number = kind_;
    m.number_documents = static_cast<int32_t>(numbers_.size());
    // The numbers travel beside the message, and RequestC1005Record::Pack writes them into the
    // slots. They must be set before Exchange and agree with number_documents, which is 0 for a
    // set.
    record_.numbers = numbers_;
    m.start = firstLine;
    m.no_lines = line_count;
    int32_t code = Exchange(record_, library_, false);
    if (code == 0 || code == 91 || code == 92) {
        second_count = m.total_no_lines;
        currentLine_ = m.line_number;
        sortText_ = m.sort_text;
        setLibrary_ = m.set_base;
        setText_ = m.query;
        // The count comes from the reply, so it is held to the room of the lines array before it
        // is used for splitting.
        int32_t wanted = std::clamp(m.no_lines, 0, static_cast<int32_t>(kLines));
        line_count = splitWithFirst(m.reply, &first_line, wanted, lines, kLines);
    }
    return ResultOf(out, record_);
}

namespace {

// The title's lines of an item list (C1022, C1027): at most the class's room, none past the
// field's end.
template <class Request, class Message>
void takeBibLines(Request &r, Message &m) {
    r.bib_first_line = nullptr;
    // Slots past the new count become null instead of keeping pointers into an earlier page's
    // field.
    std::fill(std::begin(r.bib_lines), std::end(r.bib_lines), nullptr);
    int32_t bib = std::clamp(m.no_lines_bib, 0, Request::kBibLines);
    r.bib_line_count =
        splitWithFirst(m.bibdata, &r.bib_first_line, bib, r.bib_lines, Request::kBibLines);
}

// A page of an item list (C1022, C1027): the counts, the title, the data lines and the title's
// lines.
template <class Request, class Message>
void takeItemPage(Request &r, Message &m, int32_t &lineNumber, std::string &titleAlpha,
                  std::string &title) {
    // A template, because the two message types share field names but not a type. The last three
    // targets are private members of the request classes, which a free function can reach only by
    // reference.
    r.second_count = m.total_no_lines;
    lineNumber = m.line_number;
    titleAlpha = m.title_alpha;
    title = m.title;
    int32_t wanted = std::clamp(m.no_lines, 0, static_cast<int32_t>(Request::kLines));
    r.line_count = splitWithFirst(m.data, &r.first_line, wanted, r.lines, Request::kLines);
    takeBibLines(r, m);
}

} // namespace

// ---- C1022 ----

void RequestC1022::Select(const std::string &library, int32_t recordNumber,
                          const std::string &subLibrary) {
    // Nothing is sent here; the library and sub-library are cut to the five characters of their
    // fields, and the next page fetch uses them.
    library_ = library.substr(0, 5);
    recordNumber_ = recordNumber;
    subLibrary_ = subLibrary.substr(0, 5);
}

RequestResult RequestC1022::ClearParams(RequestResult &out, int32_t firstLine, int32_t count) {
    RequestWithParams::ClearParams(out, firstLine, count);
    first_line = nullptr;
    record_.Reset();
    FillHeader(record_, "", library_);
    C1022Message &m = record_.Msg();
    m.doc_number = recordNumber_;
    SetRequestField(m.sub_library, 5, subLibrary_);
    // These three are public members the caller sets, and they go out with each fetch. The reply's
    // holding numbers are stored apart, in totalHol_ and currentHol_, so moving on in a series
    // means setting current_hol_num before fetching again.
    m.format_num = format_num;
    m.current_hol_num = current_hol_num;
    m.total_hol_num = total_hol_num;
    m.start = firstLine;
    m.no_lines = line_count;
    // Only code 0 counts as a page here, unlike in C1005 and C1031, which also accept 91 and 92.
    if (Exchange(record_, library_, false) == 0) {
        takeItemPage(*this, m, lineNumber_, titleAlpha_, title_);
        dataType_ = m.data_type;
        totalHol_ = m.total_hol_num;
        currentHol_ = m.current_hol_num;
    }
    return ResultOf(out, record_);
}

// ---- C1027 ----

void RequestC1027::Select(const std::string &library, int32_t recordNumber,
                          const std::string &subLibrary) {
    library_ = library.substr(0, 5);
    recordNumber_ = recordNumber;
    subLibrary_ = subLibrary.substr(0, 5);
}

// Follows the same steps as the C1022 fetch and shares its page reader, but sends no format or
// holding numbers and takes none back.
RequestResult RequestC1027::ClearParams(RequestResult &out, int32_t firstLine, int32_t count) {
    RequestWithParams::ClearParams(out, firstLine, count);
    first_line = nullptr;
    record_.Reset();
    FillHeader(record_, "", library_);
    C1027Message &m = record_.Msg();
    m.doc_number = recordNumber_;
    SetRequestField(m.sub_library, 5, subLibrary_);
    m.start = firstLine;
    m.no_lines = line_count;
    if (Exchange(record_, library_, false) == 0)
        takeItemPage(*this, m, lineNumber_, titleAlpha_, title_);
    return ResultOf(out, record_);
}

// ---- C1031 ----

void RequestC1031::Select(const std::string &library, int32_t setNumber) {
    library_ = library.substr(0, 5);
    // Trimmed after the cut, because the text may go on past the library: "ABC  rest" is first cut
    // to "ABC  " and then becomes "ABC".
    while (!library_.empty() && library_.back() == ' ')
        library_.pop_back();
    setNumber_ = setNumber;
}

RequestResult RequestC1031::ClearParams(RequestResult &out, int32_t firstLine, int32_t count) {
    RequestWithParams::ClearParams(out, firstLine, count);
    first_line = nullptr;
    record_.Reset();
    FillHeader(record_, "", library_);
    C1031Message &m = record_.Msg();
    m.set_number = setNumber_;
    m.start = firstLine;
    m.no_lines = line_count;
    int32_t code = Exchange(record_, library_, false);
    if (code == 0 || code == 91 || code == 92) {
        second_count = m.total_lines;
        currentLine_ = m.current_line;
        int32_t wanted = std::clamp(m.no_lines, 0, static_cast<int32_t>(kLines));
        line_count = splitWithFirst(m.lines, &first_line, wanted, lines, kLines);
        // A new array of the entries the field holds, at most no_entries (an entry takes at
        // least its four digits).
        int32_t claimed = std::clamp(m.no_entries, 0, 20000 / 4);
        // The cap is 20000 / 4 = 5000, so a reply that claims 9999 entries still allocates only
        // 5000 pointers.
        std::vector<char *> entries(static_cast<size_t>(claimed), nullptr);
        int32_t kept = m.entries.data != nullptr
                           ? SplitList(m.entries.data, static_cast<int32_t>(m.entries.length),
                                       claimed, entries.data(), claimed)
                           : 0;
        // Shrunk to the entries really found, so that EntryCount never covers a null left over
        // from the claimed size.
        entries.resize(static_cast<size_t>(kept));
        entries_.swap(entries);
    }
    return ResultOf(out, record_);
}

// ---- C1016 ----

RequestResult RequestC1016::Locate(RequestResult &out, const std::string &library,
                                   const std::string &base, int32_t recordNumber,
                                   const Z00Record *record) {
    // A null record means the stored record recordNumber is to be located; otherwise the given
    // record's own data is sent. A record without data counts as length 0.
    size_t used = record != nullptr && record->doc_data.data != nullptr ? record->doc_data.length : 0;
    const char *data = used > 0 ? record->doc_data.data : "";
    // Trailing blanks are dropped before the size test, so 46000 characters of which the last 2000
    // are blank count as 44000 and are accepted.
    while (used > 0 && data[used - 1] == ' ')
        --used;
    // Refused before record_ is touched, so the previous query and reply stay as they were.
    if (used > kMaxData)
        return SetResult(out, kRequestRefused, 0, "",
                         "The record is too long to be located: at most 45000 characters");
    record_.Reset();
    FillHeader(record_, "", library);
    C1016Message &m = record_.Msg();
    // The request names a single source: the number of a stored record, or 0 when the record
    // itself goes along with its number inside m.record.
    m.doc_number = record != nullptr ? 0 : recordNumber;
    SetRequestField(m.locate_base, 20, base);
    MEM_DataClear(&m.record.doc_data);
    if (record != nullptr) {
        m.record.doc_number = record->doc_number;
        m.record.doc_nr_lines = record->doc_nr_lines;
        // The length sent is the trimmed one and must match the number of bytes moved into
        // doc_data below.
        m.record.doc_dlen = static_cast<int32_t>(used);
        if (used > 0) MEM_DataMove(&m.record.doc_data, static_cast<uint32_t>(used), data);
    } else {
        m.record.doc_number = m.record.doc_nr_lines = m.record.doc_dlen = 0;
    }
    if (Exchange(record_, library, false) == 0) {
        queryAlpha_ = m.locate_alpha[0] != '\0' && m.locate_alpha[0] != ' ' ? m.locate_alpha : "L";
        // Built from pointer and length, so the data need not end in a zero byte.
        std::string query = m.locate_request.data != nullptr
                                ? std::string(m.locate_request.data, m.locate_request.length)
                                : std::string();
        query = query.substr(0, 500);
        // The trim comes after the cut to 500, so blanks that the cut leaves at the end go too. A
        // query of blanks only becomes empty.
        size_t end = query.find_last_not_of(' ');
        query.resize(end == std::string::npos ? 0 : end + 1);
        query_.swap(query);
    }
    return ResultOf(out, record_);
}

RequestResult RequestC1016::Send(RequestResult &out, const std::string &library,
                                 const std::string &base, int32_t recordNumber) {
    return Locate(out, library, base, recordNumber, nullptr);
}

RequestResult RequestC1016::SendRecord(RequestResult &out, const std::string &library,
                                       const std::string &base, const Z00Record &record) {
    return Locate(out, library, base, 0, &record);
}

// ---- C1013 ----

std::string RequestC1013::FormatField(const std::string &formatCode) {
    std::string code = formatCode;
    while (!code.empty() && code.back() == ' ')
        code.pop_back();
    while (!code.empty() && code.front() == ' ')
        code.erase(0, 1);
    // At most nine digits are treated as a number, which keeps atoi within the range of int; a
    // longer run of digits is returned as text.
    if (!code.empty() && code.size() <= 9 && code.find_first_not_of("0123456789") == std::string::npos) {
        char format[8];
        // Examples: " 3 " gives "003", "0012" gives "012" and "1234" is held at "999".
        std::snprintf(format, sizeof format, "%03d", std::clamp(std::atoi(code.c_str()), 0, 999));
        return format;
    }
    return code;
}

namespace {
// Gives a numeric format the same three-digit form that FormatField gives a numeric code, so both
// kinds of overload send equal fields: 7 becomes "007" and -5 becomes "000".
std::string numberField(int32_t formatNumber) {
    char format[8];
    std::snprintf(format, sizeof format, "%03d", std::clamp(formatNumber, 0, 999));
    return format;
}
}  // namespace

// Common end of the six print methods. The action decides how numbers is read: record numbers when
// it is empty, positions in the set for SETENTRY and SETENTRYR, and no numbers at all for SET.
RequestResult RequestC1013::Send(RequestResult &out, const char *action,
                                 const std::string &library, const int32_t *numbers,
                                 int32_t count, int32_t setNumber, const std::string &format,
                                 const std::string &printFlag, const std::string &printText,
                                 const std::string &printHeader, const RequestPrintParams &params) {
    record_.Reset();
    FillHeader(record_, action, library);
    C1013Message &m = record_.Msg();
    m.print_id = params.number;
    for (int i = 0; i < 10; ++i)
        SetRequestField(m.devices[i], 10, params.devices[i]);
    m.set_number = setNumber;
    count = std::clamp(count, 0, kMaxDocs);
    m.number_docs = count;
    // The list is emptied before it is built and must stay filled until Exchange has returned; it
    // is freed again after that.
    LST_Free(&m.doc_number);
    if (count > 0 && LST_Alloc(&m.doc_number, static_cast<uint32_t>(count)) == 0)
        for (int32_t i = 0; i < count; ++i)
            LST_Put(&m.doc_number, numbers[i]);
    SetRequestField(m.format_number, 3, format);
    SetRequestField(m.print_mode, 1, printFlag);
    SetRequestField(m.email_address, 100, printText);
    SetRequestField(m.subject, 200, printHeader);
    // A failed printout keeps the file name of the last successful one.
    if (Exchange(record_, library, false) == 0) printFile_ = m.prtfile;
    LST_Free(&m.doc_number);
    return ResultOf(out, record_);
}

RequestResult RequestC1013::PrintRecords(RequestResult &out, const std::string &library,
                                         const int32_t *numbers, int32_t count,
                                         int32_t formatNumber, const std::string &printFlag,
                                         const std::string &printText,
                                         const std::string &printHeader,
                                         const RequestPrintParams &params) {
    // The empty action and set number 0 mark a plain list of record numbers.
    return Send(out, "", library, numbers, count, 0, numberField(formatNumber), printFlag, printText,
                printHeader, params);
}

RequestResult RequestC1013::PrintRecords(RequestResult &out, const std::string &library,
                                         const int32_t *numbers, int32_t count,
                                         const std::string &formatCode, const std::string &printFlag,
                                         const std::string &printText,
                                         const std::string &printHeader,
                                         const RequestPrintParams &params) {
    return Send(out, "", library, numbers, count, 0, FormatField(formatCode), printFlag, printText,
                printHeader, params);
}

RequestResult RequestC1013::PrintSetEntries(RequestResult &out, const std::string &library,
                                            const int32_t *entries, int32_t count,
                                            int32_t setNumber, bool reverse,
                                            int32_t formatNumber, const std::string &printFlag,
                                            const std::string &printText,
                                            const std::string &printHeader,
                                            const RequestPrintParams &params) {
    return Send(out, reverse ? "SETENTRYR" : "SETENTRY", library, entries, count, setNumber,
                numberField(formatNumber), printFlag, printText, printHeader, params);
}

RequestResult RequestC1013::PrintSetEntries(RequestResult &out, const std::string &library,
                                            const int32_t *entries, int32_t count,
                                            int32_t setNumber, bool reverse,
                                            const std::string &formatCode,
                                            const std::string &printFlag,
                                            const std::string &printText,
                                            const std::string &printHeader,
                                            const RequestPrintParams &params) {
    return Send(out, reverse ? "SETENTRYR" : "SETENTRY", library, entries, count, setNumber,
                FormatField(formatCode), printFlag, printText, printHeader, params);
}

RequestResult RequestC1013::PrintSet(RequestResult &out, const std::string &library,
                                     int32_t setNumber, int32_t formatNumber,
                                     const std::string &printFlag, const std::string &printText,
                                     const std::string &printHeader,
                                     const RequestPrintParams &params) {
    // The null pointer is never read, because the list is built only for a count above 0.
    return Send(out, "SET", library, nullptr, 0, setNumber, numberField(formatNumber), printFlag,
                printText, printHeader, params);
}

RequestResult RequestC1013::PrintSet(RequestResult &out, const std::string &library,
                                     int32_t setNumber, const std::string &formatCode,
                                     const std::string &printFlag, const std::string &printText,
                                     const std::string &printHeader,
                                     const RequestPrintParams &params) {
    return Send(out, "SET", library, nullptr, 0, setNumber, FormatField(formatCode), printFlag,
                printText, printHeader, params);
}

// ---- C1001 ----

void RequestC1001::Select(const std::string &library, int32_t recordNumber,
                          int32_t formatNumber) {
    library_ = library.substr(0, 5);
    recordNumber_ = recordNumber;
    // Both Select overloads reduce the format to the same text field, so the page fetch need not
    // know which one was called.
    format_ = numberField(formatNumber);
}

void RequestC1001::Select(const std::string &library, int32_t recordNumber,
                          const std::string &formatCode) {
    library_ = library.substr(0, 5);
    recordNumber_ = recordNumber;
    format_ = RequestC1013::FormatField(formatCode);
}

RequestResult RequestC1001::ClearParams(RequestResult &out, int32_t firstLine, int32_t count) {
    RequestWithParams::ClearParams(out, firstLine, count);
    // Stays null for this class: the reply has no heading, and its first entry goes to lines[0].
    // That is why the plain SplitList is used below.
    first_line = nullptr;
    record_.Reset();
    FillHeader(record_, "", library_);
    C1001Message &m = record_.Msg();
    m.doc_number = recordNumber_;
    SetRequestField(m.format_number, 3, format_);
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
    // The word is 8 characters long, so with the word at position 10 the number is read from
    // positions 18 to 26. A line that ends earlier gives 0.
    return at == std::string::npos ? 0 : numberAt(line, at + 8, 9);
}

bool RequestC1001::IsAccLinkMarked(const std::string &line) {
    size_t at = line.find("ACC_LINK");
    // 17 is the 8 characters of the word plus the 9 digits, so the mark directly follows the
    // number. The size test comes first because the line may end with the number.
    return at != std::string::npos && at + 17 < line.size() && line[at + 17] == 'Y';
}

int32_t RequestC1001::LkrLinkNumber(const std::string &line, std::string &library) {
    // Cleared before the search, so the caller does not keep the library of an earlier line when
    // the word is missing.
    library.clear();
    size_t at = line.find("LKR_LINK");
    if (at == std::string::npos) return 0;
    library = textAt(line, at + 8, 5);
    // The number follows the 8 characters of the word and the 5 of the library: with the word at
    // 0, the library is at 8 to 12 and the number at 13 to 21.
    return numberAt(line, at + 13, 9);
}

// Positions are fixed and the link word itself is not checked. Each part is tested for length on
// its own, so a text of 20 characters still gives its 9-digit number, while the library is empty
// and the second number 0.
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
    // A wrong count is refused, not cut as in the printout, so a correction is not applied to only
    // part of the chosen records. The lines of the last reply stay available.
    if (count > kRecords || count < 0)
        return SetResult(out, kRequestRefused, 0, "",
                         "At most 100 records can be corrected at once");
    record_.Reset();
    FillHeader(record_, action, library);
    C1029Message &m = record_.Msg();
    SetRequestField(m.correction, 2000, text);
    // All 100 slots are written: with a count of 3, slots 3 to 99 are 0, and numbers is not read
    // past its third entry.
    for (int i = 0; i < kRecords; ++i)
        m.record_numbers[i] = i < count ? numbers[i] : 0;
    m.line_count = 0;
    if (Exchange(record_, library, false) == 0) {
        // Without the lower bound, a negative count would turn into an enormous size in the
        // conversion to size_t.
        std::vector<char *> lines(static_cast<size_t>(std::max(m.line_count, 0)), nullptr);
        int32_t kept = m.lines.data != nullptr
                           ? SplitList(m.lines.data, static_cast<int32_t>(m.lines.length),
                                       m.line_count, lines.data(), m.line_count)
                           : 0;
        lines.resize(static_cast<size_t>(kept)); // the field ended first
        // Replaced as a whole and only on success. The pointers lead into m.lines, so callers must
        // copy any text they want to keep beyond the next request.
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
    // Sends the same fields as Correct; the action alone decides whether the correction is
    // applied.
    return Send(out, "UPDATE", library, numbers, count, text);
}

// ---- C1032 ----

RequestResult RequestC1032::Send(RequestResult &out, const char *action,
                                 const std::string &library, int32_t recordNumber) {
    // There is deliberately no Reset here: Correct and Put must send the texts and error fields
    // already in record_, and a reset would lose the edits made through Record().
    FillHeader(record_, action, library);
    record_.Msg().record_number = recordNumber;
    // The return value is not needed, because ResultOf reads the outcome from record_.
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}

RequestResult RequestC1032::Get(RequestResult &out, const std::string &library,
                                int32_t recordNumber) {
    // Only Get starts from an empty record, so nothing of the record edited before goes out with
    // it.
    record_.Reset();
    return Send(out, "GET", library, recordNumber);
}

RequestResult RequestC1032::Correct(RequestResult &out, const std::string &library,
                                    int32_t recordNumber) {
    // Relies on record_ still holding the reply of a Get for the same record, with the edits on
    // top; only the header and the record number are set anew.
    return Send(out, "CORRECT", library, recordNumber);
}

RequestResult RequestC1032::Put(RequestResult &out, const std::string &library,
                                int32_t recordNumber) {
    return Send(out, "PUT", library, recordNumber);
}
