/*
 * Builds the requests for hold, item, loan and routing lists, sends them and keeps what the
 * replies bring for the getters. A call fills the class's own record, hands it to Exchange and,
 * when the reply code is accepted, reads the lists from the raw reply at fixed offsets; the byte
 * count Exchange reports goes to the reading helpers as their limit. ResultOf then forms the
 * return value from the same record. Record and members are reused by the class's next call. C0414
 * stands apart: Setup must come before FetchPage, and its page lines are split inside the reply
 * buffer.
 */
#include "client/requests/circulation/list_requests.h"

#include <algorithm>

namespace {

// Wire offsets (header included) of the reply fields read as the reply came.
constexpr int32_t kC0405More = 2286, kC0405Count = 2287, kC0405Lines = 2291;
// The offsets follow from the field widths: the four-digit count at 3115 ends where the lines
// start at 3119, and 3119 plus the room of 10000 gives 13119, the record size in the header. A
// change of layout has to move them together.
constexpr int32_t kC0406Barcode = 2274, kC0406Name = 2316, kC0406Count = 3115,
                  kC0406Lines = 3119, kC0406Room = 10000;
constexpr int32_t kC0412State = 2270;
// Three counts of 6, 4 and 4 digits stand at 2306, 2312 and 2316, so the title lines begin at
// 2320; their room of 2000 ends at 4320, where the heading and page lines begin.
constexpr int32_t kC0414Counts = 2306, kC0414Title = 2320, kC0414TitleRoom = 2000,
                  kC0414Lines = 4320;
constexpr int32_t kC0415Counts = 2270, kC0415Lines = 2278;
constexpr int32_t kC0436Counts = 2300, kC0436Lines = 2308;
constexpr int32_t kC0448File = 2257;
constexpr int32_t kC0454Barcode = 2274, kC0454Counts = 2304, kC0454Lines = 2312;
// 17 texts of 50 characters from 2282 on end at 3132, the full size of the record.
constexpr int32_t kC0460Lines = 2282, kC0460Width = 50;
constexpr int32_t kC0465More = 2271, kC0465Count = 2272, kC0465Lines = 2276;
constexpr int32_t kC0470Text = 2274;
// Room of the line block that ends several records: for C0415, 2278 + 50000 gives its size of
// 52278. A quarter of it, 12500, is the cap on entries passed to SplitEntries.
constexpr int32_t kBlock = 50000;

// The two line lists that follow each other in one block: one walk over both counts, the
// first count's entries the title lines, the rest the hold lines.
TitleAndHoldLines titleAndHolds(const char *wire, int32_t countsAt, int32_t linesAt,
                                int32_t received) {
    // Negative counts become 0. A title count of -1 would otherwise turn into a huge size_t at the
    // split below and make every entry a title line.
    int32_t titles = std::max(WireNumber(wire, countsAt, 4, received), 0);
    int32_t holds = std::max(WireNumber(wire, countsAt + 4, 4, received), 0);
    // The block is split in one go because the reply gives no offset for the first hold line: it
    // starts wherever the last title line ends.
    std::vector<std::string> all =
        SplitEntries(wire, linesAt, kBlock, received, titles + holds, kBlock / 4);
    TitleAndHoldLines lines;
    // The split point is held to the entries that were really found. With counts 3 and 2 and five
    // entries, 0 to 2 are title lines and 3 to 4 hold lines; if only two entries came, both are
    // title lines and the hold list is empty, instead of an iterator past the end.
    size_t split = std::min(all.size(), static_cast<size_t>(titles));
    lines.title.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(split));
    lines.holds.assign(all.begin() + static_cast<std::ptrdiff_t>(split), all.end());
    return lines;
}

// A list of count entries of the block at linesAt (room 50000).
std::vector<std::string> blockLines(const char *wire, int32_t countAt, int32_t linesAt,
                                    int32_t received) {
    // Here the count goes to SplitEntries as read, while titleAndHolds raises negative counts to 0
    // because it also needs them for its split point.
    return SplitEntries(wire, linesAt, kBlock, received, WireNumber(wire, countAt, 4, received),
                        kBlock / 4);
}

} // namespace

// ---- C0405 ----

RequestResult RequestC0405::Send(RequestResult &out, const char *word,
                                 const std::string &library, const std::string &patronId,
                                 const HoldKey &key) {
    // Emptied before the exchange, so that a failed call can't show the previous patron's holds or
    // offer a further page of them.
    haveMore_ = false;
    lines_.clear();
    record_.Reset();
    FillHeader(record_, word, library);
    C0405Message &m = record_.Msg();
    m.id = BorrowerNumber(patronId);
    m.doc_number = key.docNumber;
    m.item_sequence = key.itemSequence;
    m.sequence = key.sequence;
    int32_t received = 0;
    // Flag and lines come from the raw reply, with received as the limit, so a reply shorter than
    // the record isn't read beyond what arrived.
    if (Exchange(record_, library, false, received) == 0) {
        haveMore_ = WireChar(record_.Wire(), kC0405More, received) == 'Y';
        lines_ = blockLines(record_.Wire(), kC0405Count, kC0405Lines, received);
    }
    return ResultOf(out, record_);
}

// To page through the holds, call first without a key, then, while HaveMore is true, with the key
// of the last line shown. Each call replaces the lines, so a caller that shows several pages has
// to keep the earlier ones itself.
RequestResult RequestC0405::List(RequestResult &out, const std::string &library,
                                 const std::string &patronId, const std::string &key) {
    // An empty key sends a default HoldKey and doesn't go through the text parser.
    RequestResult result =
        Send(out, "LIST", library, patronId, key.empty() ? HoldKey() : HoldKey::FromText(key));
    return result;
}

RequestResult RequestC0405::Line(RequestResult &out, const std::string &library,
                                 int32_t docNumber, int32_t itemSequence, int32_t sequence) {
    RequestResult result = Send(out, "LINE", library, "", HoldKey{docNumber, itemSequence, sequence});
    // A single line has no next page, so the flag is dropped whatever the reply said; otherwise a
    // caller could go on paging from a LINE call.
    haveMore_ = false;
    return result;
}

RequestResult RequestC0405::LineByKey(RequestResult &out, const std::string &library,
                                      const std::string &key) {
    HoldKey k = HoldKey::FromText(key);
    return Line(out, library, k.docNumber, k.itemSequence, k.sequence);
}

// ---- C0406 ----

RequestResult RequestC0406::Send(RequestResult &out, const std::string &library,
                                 int32_t docNumber, int32_t itemSequence, int32_t sequence) {
    // Only the title lines are emptied here. Name and Barcode keep the values of the last reply of
    // 0, so look at the result before taking them as those of the hold just asked for.
    titleLines_.clear();
    record_.Reset();
    FillHeader(record_, "", library);
    C0406Message &m = record_.Msg();
    m.doc_number = docNumber;
    m.item_sequence = itemSequence;
    m.sequence = sequence;
    int32_t received = 0;
    if (Exchange(record_, library, false, received) == 0) {
        const char *wire = record_.Wire();
        barcode_ = WireText(wire, kC0406Barcode, 30, received);
        name_ = WireText(wire, kC0406Name, 100, received);
        titleLines_ = SplitEntries(wire, kC0406Lines, kC0406Room, received,
                                   WireNumber(wire, kC0406Count, 4, received), kC0406Room / 4);
    }
    return ResultOf(out, record_);
}

RequestResult RequestC0406::SendByKey(RequestResult &out, const std::string &library,
                                      const std::string &key) {
    HoldKey k = HoldKey::FromText(key);
    return Send(out, library, k.docNumber, k.itemSequence, k.sequence);
}

// ---- C0412 ----

RequestResult RequestC0412::Send(RequestResult &out, const std::string &library,
                                 int32_t docNumber, int32_t itemSequence) {
    // A blank is none of the states N, S and Y, so a failed exchange can't pass for an item
    // without holds.
    holdStatus_ = ' ';
    record_.Reset();
    FillHeader(record_, "", library);
    record_.Msg().doc_number = docNumber;
    record_.Msg().item_sequence = itemSequence;
    int32_t received = 0;
    if (Exchange(record_, library, false, received) == 0)
        holdStatus_ = WireChar(record_.Wire(), kC0412State, received);
    return ResultOf(out, record_);
}

// ---- C0414 ----

void RequestC0414::Setup(int32_t mode, const std::string &library, const std::string &sortType,
                         int32_t docNumber, int32_t itemSequence) {
    // Nothing is sent here; the values wait for FetchPage, which puts them into each page's
    // request. Mode 1 asks for items, and any other value, the initial 0 included, for loans.
    mode_ = mode;
    library_ = library;
    sortType_ = sortType;
    docNumber_ = docNumber;
    itemSequence_ = itemSequence;
}

RequestResult RequestC0414::FetchPage(RequestResult &out, int32_t firstLine, int32_t count) {
    // The qualified name is essential: this class overrides ClearParams to call FetchPage, so an
    // unqualified call would come back here without end.
    RequestWithParams::ClearParams(out, firstLine, count);
    // This pointer leads into the reply buffer of the page before, which the reset and the next
    // exchange overwrite. For the same reason a page's lines hold only until the next FetchPage;
    // copy what has to last longer.
    first_line = nullptr;
    titleLines_.clear();
    record_.Reset();
    FillHeader(record_, mode_ == 1 ? "ITEM" : "LOAN", library_);
    C0414Message &m = record_.Msg();
    m.doc_number = docNumber_;
    m.item_sequence = itemSequence_;
    SetRequestField(m.sort_type, 20, sortType_);
    m.start = firstLine;
    // line_count still holds the number of lines wanted, as the base call left it. It has to be
    // read before it is set to 0 after the exchange, where it starts to mean the lines received.
    m.no_lines = line_count;
    int32_t received = 0;
    int32_t code = Exchange(record_, library_, false, received);
    // Stays 0 if the code isn't accepted or the reply ends before the page lines, so the page then
    // counts as empty.
    line_count = 0;
    if (code == 0 || code == 91 || code == 92) {
        char *wire = record_.Wire();
        // m refers to the message inside the record, so after the exchange it shows the reply's
        // value; the request never set this field.
        lineNumber_ = m.line_number;
        second_count = WireNumber(wire, kC0414Counts, 6, received);
        loans_ = WireNumber(wire, kC0414Counts + 6, 4, received);
        titleLines_ = SplitEntries(wire, kC0414Title, kC0414TitleRoom, received,
                                   WireNumber(wire, kC0414Counts + 10, 4, received),
                                   kC0414TitleRoom / 4);
        // The heading, then the page's lines, split in place within the reply (one character
        // kept for the last terminator).
        int32_t end = std::min(received, record_.Size() - 1);
        // Four characters before the counts, at 2302, stands the number of lines wanted. It is
        // read back from the reply and held between 0 and kLines, the room of the lines array, so
        // a larger number can't fill more entries than there are.
        int32_t wanted = std::clamp(WireNumber(wire, kC0414Counts - 4, 4, received), 0,
                                    static_cast<int32_t>(kLines));
        // A reply that stops at or before 4320 has neither heading nor page lines. The test keeps
        // the length passed on positive and leaves first_line null.
        if (end > kC0414Lines)
            line_count = SplitListWithFirst(wire + kC0414Lines, end - kC0414Lines, &first_line,
                                            wanted, lines, kLines);
    }
    return ResultOf(out, record_);
}

// ---- C0415, C0436, C0454 ----

RequestResult RequestC0415::Send(RequestResult &out, const std::string &library,
                                 int32_t docNumber, int32_t itemSequence) {
    // Title and hold lines are replaced as a pair, so a failed call can't leave one list of an
    // earlier item beside an empty other one.
    lines_ = TitleAndHoldLines();
    record_.Reset();
    FillHeader(record_, "", library);
    record_.Msg().doc_number = docNumber;
    record_.Msg().item_sequence = itemSequence;
    int32_t received = 0;
    if (Exchange(record_, library, false, received) == 0)
        lines_ = titleAndHolds(record_.Wire(), kC0415Counts, kC0415Lines, received);
    return ResultOf(out, record_);
}

RequestResult RequestC0436::Send(RequestResult &out, const char *word,
                                 const std::string &library, int32_t docNumber,
                                 int32_t itemSequence) {
    // Barcode and lines are emptied, the item key is not: after a failed call DocNumber and
    // ItemSequence still name the last item answered with 0.
    barcode_.clear();
    lines_ = TitleAndHoldLines();
    record_.Reset();
    FillHeader(record_, word, library);
    C0436Message &m = record_.Msg();
    m.doc_number = docNumber;
    m.item_sequence = itemSequence;
    int32_t received = 0;
    if (Exchange(record_, library, false, received) == 0) {
        // The key is taken from the reply's message, not from the arguments, so it is the item the
        // server answered for.
        docNumber_ = m.doc_number;
        itemSequence_ = m.item_sequence;
        barcode_ = m.barcode;
        lines_ = titleAndHolds(record_.Wire(), kC0436Counts, kC0436Lines, received);
    }
    return ResultOf(out, record_);
}

RequestResult RequestC0436::Return(RequestResult &out, const std::string &library,
                                   int32_t docNumber, int32_t itemSequence) {
    // Return and Util differ in the action word alone and write to the same members, so the later
    // call replaces the results of the earlier one.
    return Send(out, "RETURN", library, docNumber, itemSequence);
}

RequestResult RequestC0436::Util(RequestResult &out, const std::string &library,
                                 int32_t docNumber, int32_t itemSequence) {
    return Send(out, "UTIL", library, docNumber, itemSequence);
}

RequestResult RequestC0454::Send(RequestResult &out, const std::string &library,
                                 int32_t docNumber, int32_t itemSequence) {
    barcode_.clear();
    // Set to 0 with the barcode and lines, so that no hold sequence of an earlier item is left to
    // be paired with this one.
    holdSequence_ = 0;
    lines_ = TitleAndHoldLines();
    record_.Reset();
    FillHeader(record_, "", library);
    C0454Message &m = record_.Msg();
    m.doc_number = docNumber;
    m.item_sequence = itemSequence;
    int32_t received = 0;
    if (Exchange(record_, library, false, received) == 0) {
        docNumber_ = m.doc_number;
        itemSequence_ = m.item_sequence;
        holdSequence_ = m.hold_sequence;
        barcode_ = WireText(record_.Wire(), kC0454Barcode, 30, received);
        // Counts at 2304 and 2308 and a block from 2312 on; the barcode of 30 characters from 2274
        // ends just where the counts begin.
        lines_ = titleAndHolds(record_.Wire(), kC0454Counts, kC0454Lines, received);
    }
    return ResultOf(out, record_);
}

// ---- C0448 ----

RequestResult RequestC0448::Send(RequestResult &out, const char *word,
                                 const std::string &library, int32_t id, int32_t docNumber,
                                 int32_t itemSequence, int32_t sequence,
                                 const std::string &note, const PrintSettings &print) {
    // Starts from a blank record, so the patron id or item key of the letter before can't slip
    // into this one.
    record_.Reset();
    FillHeader(record_, word, library);
    C0448Message &m = record_.Msg();
    SetPrintFields(m.print_id, m.printer_names, m.prtfile, print);
    m.id = id;
    m.doc_number = docNumber;
    m.item_sequence = itemSequence;
    m.sequence = sequence;
    SetRequestField(m.note_1, 100, note);
    int32_t received = 0;
    // The file name is replaced on a reply of 0 only; after any other code PrintFile still gives
    // the name of an earlier letter.
    if (Exchange(record_, library, false, received) == 0)
        printFile_ = WireText(record_.Wire(), kC0448File, 100, received);
    return ResultOf(out, record_);
}

RequestResult RequestC0448::DeleteHold(RequestResult &out, const std::string &library,
                                       int32_t docNumber, int32_t itemSequence,
                                       int32_t sequence, const std::string &note,
                                       const PrintSettings &print) {
    // The four public calls name either an item or a patron, never both: here the id is 0 and the
    // hold's full key is set.
    return Send(out, "HOLD", library, 0, docNumber, itemSequence, sequence, note, print);
}

RequestResult RequestC0448::DeleteHoldOfPatron(RequestResult &out, const std::string &library,
                                               const std::string &patronId,
                                               const std::string &note,
                                               const PrintSettings &print) {
    // The reverse of DeleteHold: the patron's number is set and the three parts of the key are 0.
    return Send(out, "HOLD", library, BorrowerNumber(patronId), 0, 0, 0, note, print);
}

RequestResult RequestC0448::Schedule(RequestResult &out, const std::string &library,
                                     int32_t docNumber, int32_t itemSequence,
                                     const std::string &note, const PrintSettings &print) {
    // A schedule is named by document and item alone, so the hold sequence goes out as 0.
    return Send(out, "SCHED", library, 0, docNumber, itemSequence, 0, note, print);
}

RequestResult RequestC0448::ScheduleOfPatron(RequestResult &out, const std::string &library,
                                             const std::string &patronId,
                                             const std::string &note,
                                             const PrintSettings &print) {
    return Send(out, "SCHED", library, BorrowerNumber(patronId), 0, 0, 0, note, print);
}

// ---- C0460 ----

RequestResult RequestC0460::Send(RequestResult &out, const char *word,
                                 const std::string &library) {
    // There is no reset here because Bor and Item have already put their keys into the record; a
    // reset at this point would send a request without them. A new caller of Send must reset and
    // fill the record first in the same way.
    FillHeader(record_, word, library);
    decorations_.fill("");
    int32_t received = 0;
    // Text i starts at 2282 + 50 * i: text 4 at 2482 and the last, 16, at 3082, which ends with
    // the record at 3132.
    if (Exchange(record_, library, false, received) == 0)
        for (int32_t i = 0; i < kDecorations; ++i)
            decorations_[static_cast<size_t>(i)] =
                WireText(record_.Wire(), kC0460Lines + i * kC0460Width, kC0460Width, received);
    return ResultOf(out, record_);
}

RequestResult RequestC0460::Bor(RequestResult &out, const std::string &library,
                                const std::string &patronId) {
    // The reset also clears the item key that an earlier Item call left in the shared record.
    record_.Reset();
    record_.Msg().id = BorrowerNumber(patronId);
    return Send(out, "BOR", library);
}

RequestResult RequestC0460::Item(RequestResult &out, const std::string &library,
                                 int32_t docNumber, int32_t itemSequence) {
    record_.Reset();
    record_.Msg().doc_number = docNumber;
    record_.Msg().item_sequence = itemSequence;
    return Send(out, "ITEM", library);
}

std::string RequestC0460::Decoration(int32_t index) const {
    // Indexes such as -1 or 17 give an empty text, just like a decoration the server left blank,
    // so a caller can't tell the two apart.
    if (index < 0 || index >= kDecorations) return "";
    return decorations_[static_cast<size_t>(index)];
}

// ---- C0465 ----

RequestResult RequestC0465::List(RequestResult &out, const std::string &library,
                                 const std::string &patronId, int32_t lastShown) {
    haveMore_ = false;
    lines_.clear();
    record_.Reset();
    FillHeader(record_, "LIST", library);
    C0465Message &m = record_.Msg();
    m.id = BorrowerNumber(patronId);
    // The start is the line after the last one shown: 20 asks from 21. Without its own case -1
    // would send 0 where the first line is 1.
    m.start = lastShown == -1 ? 1 : lastShown + 1;
    int32_t received = 0;
    if (Exchange(record_, library, false, received) == 0) {
        haveMore_ = WireChar(record_.Wire(), kC0465More, received) == 'Y';
        lines_ = blockLines(record_.Wire(), kC0465Count, kC0465Lines, received);
    }
    return ResultOf(out, record_);
}

// ---- C0470 ----

RequestResult RequestC0470::Send(RequestResult &out, const std::string &library,
                                 int32_t docNumber, int32_t itemSequence, int32_t sequence) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0470Message &m = record_.Msg();
    m.doc_number = docNumber;
    m.item_sequence = itemSequence;
    m.sequence = sequence;
    int32_t received = 0;
    // The block runs from 2274 to the record's end, 2274 + 50000 = 52274. The cast is there
    // because kTextRoom is a size_t and the offsets are int32_t; 50000 fits both.
    if (Exchange(record_, library, false, received) == 0)
        text_ = WireBlock(record_.Wire(), kC0470Text, static_cast<int32_t>(kTextRoom), received);
    return ResultOf(out, record_);
}
