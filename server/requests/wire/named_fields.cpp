// Requests from named fields and replies by field (named_fields.h).
#include "server/requests/wire/named_fields.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "server/codecs/fields.h"

namespace {

// Room for a request record, as WIRE_Pack gives it.
constexpr size_t kRecordRoom = 400000;

// A message structure of one code, released with it.
struct Message {
    // The message is allocated when a Message is built and dropped in the destructor, so an early
    // return on a bad field releases it too. A fresh one holds the code's cleared values, which
    // WIRE_PackNamed sends for fields not given and WIRE_FieldList prints.
    const CodecCode &code;
    void *msg;
    explicit Message(const CodecCode &c) : code(c), msg(CDC_NewMessage(c)) {}
    ~Message() { CDC_DropMessage(code, msg); }
    // A copy would hold the same msg pointer, and the two destructors would drop it twice.
    Message(const Message &) = delete;
    Message &operator=(const Message &) = delete;
    // The cast relies on the message structure beginning with its MessageHeader.
    MessageHeader *header() { return static_cast<MessageHeader *>(msg); }
};

// Asks for the rows by number until CDC_FieldAt returns non-zero, so the list keeps the layout's
// order; the grouping in WIRE_ShowReply depends on that.
std::vector<CodecField> fieldsOf(const CodecDesc &d) {
    std::vector<CodecField> out;
    CodecField f;
    for (int i = 0; CDC_FieldAt(d, i, &f) == 0; ++i)
        out.push_back(f);
    return out;
}

// One line per value: control characters (a line feed too) written as \xNN.
std::string printable(const std::string &value) {
    std::string out;
    // Read as unsigned char, bytes from 0x80 up do not turn negative and fall below 0x20: UTF-8
    // text passes unchanged, while a line feed becomes \x0a.
    for (unsigned char ch : value) {
        if (ch < 0x20 || ch == 0x7f) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02x", ch);
            out += esc;
        } else {
            out += static_cast<char>(ch);
        }
    }
    return out;
}

// Window lines: each line begins with its length in four digits, the digits counted.
bool windowLines(const std::string &text, std::vector<std::string> &lines) {
    lines.clear();
    size_t at = 0;
    while (at < text.size()) {
        if (text.size() - at < 4) return false;
        int n = 0;
        for (size_t k = 0; k < 4; ++k) {
            char ch = text[at + k];
            if (ch < '0' || ch > '9') return false;
            n = n * 10 + (ch - '0');
        }
        // A length below 4 would make the subtraction in the next line wrap round, and a length of
        // 0 would never move at forward.
        if (n < 4 || at + static_cast<size_t>(n) > text.size()) return false;
        lines.push_back(text.substr(at + 4, static_cast<size_t>(n) - 4));
        at += static_cast<size_t>(n);
    }
    return !lines.empty();
}

// A window line's text after its length as its columns: a column count (3 digits) and a kind
// letter, then per column its length (4 digits, the 13 characters of its head counted), width
// (3), alignment (1) and 5 characters of attributes, then its value; what follows the last
// column is the line's supplement. The values trimmed, joined by " | ", the supplement in
// brackets; the text as it is when it is not of that form.
std::string windowColumns(const std::string &line) {
    // Reads n digits at at into v; false when they would run past the end of the line or one is no
    // digit.
    auto digits = [&](size_t at, size_t n, int &v) {
        if (at + n > line.size()) return false;
        v = 0;
        for (size_t k = at; k < at + n; ++k) {
            if (line[k] < '0' || line[k] > '9') return false;
            v = v * 10 + (line[k] - '0');
        }
        return true;
    };
    int columns = 0;
    if (!digits(0, 3, columns) || columns < 1 || line.size() < 4) return line;
    std::string out;
    // The first column starts after the three digits of the count and the kind letter.
    size_t at = 4;
    for (int c = 0; c < columns; ++c) {
        int n = 0;
        // With n below 13 the value's length, n - 13, would wrap round. For "0024050L01000Smith,
        // John" n is 24, which leaves 11 characters: "Smith, John".
        if (!digits(at, 4, n) || n < 13 || at + static_cast<size_t>(n) > line.size()) return line;
        std::string value = line.substr(at + 13, static_cast<size_t>(n) - 13);
        // For a value all of blanks find_last_not_of gives npos, and npos + 1 is 0, so the whole
        // value is erased.
        value.erase(value.find_last_not_of(' ') + 1);
        out += (c > 0 ? " | " : "") + value;
        at += static_cast<size_t>(n);
    }
    if (at < line.size()) out += " [" + line.substr(at) + "]";
    return out;
}

std::string kindName(uint8_t kind) {
    switch (kind) {
    case CK_TEXT: return "text";
    case CK_UTF: return "text";
    case CK_NUM: return "number";
    case CK_MONEY: return "money";
    case CK_DATA: return "data";
    case CK_IDLIST:
    case CK_SLOTS: return "numbers";
    case CK_Z00: return "record";
    default: return "?";
    }
}

// Expects the text as CDC_FieldText writes it. An amount counts as empty when it has nothing but
// zeros and points, such as "0.00"; a "0" in a text or data field is a value.
bool emptyValue(const CodecField &f, const std::string &v) {
    if (v.empty()) return true;
    if (f.kind == CK_NUM) return v == "0";
    if (f.kind == CK_MONEY) return v.find_first_not_of("0.") == std::string::npos;
    return false;
}

// "name" of a field with entry (0 up) in the user's numbering: member[N] or group[N].member.
std::string entryName(const CodecField &f, int entry) {
    if (f.group < 0) return f.name;
    std::string name = f.name;
    size_t dot = name.find('.');
    std::string n = "[" + std::to_string(entry + 1) + "]";
    return dot == std::string::npos ? name + n : name.substr(0, dot) + n + name.substr(dot);
}

// Splits "name", "name[N]" or "group[N].member" into the field name and the entry (0 up,
// -1 when none was named); false when the form is not one of those.
bool splitName(const std::string &given, std::string &name, int &entry) {
    entry = -1;
    size_t open = given.find('[');
    if (open == std::string::npos) {
        name = given;
        return !name.empty();
    }
    size_t close = given.find(']', open);
    // Refuses empty brackets and more than five digits; the limit keeps n at 99999 or less, so the
    // sum below cannot overflow.
    if (close == std::string::npos || close == open + 1 || close - open > 6) return false;
    int n = 0;
    for (size_t k = open + 1; k < close; ++k) {
        if (given[k] < '0' || given[k] > '9') return false;
        n = n * 10 + (given[k] - '0');
    }
    if (n < 1) return false;
    std::string after = given.substr(close + 1);
    if (!after.empty() && after[0] != '.') return false;
    name = given.substr(0, open) + after;
    entry = n - 1;
    // False for a form such as "[1]", which has no name before the bracket.
    return open > 0;
}

// Puts the result of CDC_SetField into words. given is the name as the user typed it, entry
// included, so the message points at the argument that was wrong.
std::string setError(const CodecCode &c, const CodecField &f, const std::string &given,
                     const std::string &value, int rc) {
    std::string where = std::string(c.code) + " field " + given;
    switch (rc) {
    case CDC_E_ENTRY:
        return where + ": its group carries " + std::to_string(f.entries) + " entries";
    case CDC_E_LONG:
        if (f.kind == CK_IDLIST || f.kind == CK_SLOTS)
            return where + " takes at most " + std::to_string(f.most) + " numbers of " +
                   std::to_string(f.width) + " digits";
        // A data field of width 0 has no fixed width, so its limit is taken from most instead.
        if (f.kind == CK_DATA && f.width == 0)
            return where + " takes at most " + std::to_string(f.most) + " characters, not " +
                   std::to_string(value.size());
        return where + " takes at most " + std::to_string(f.width) + " characters, not " +
               std::to_string(value.size()) + (f.kind == CK_MONEY ? " digits" : "");
    case CDC_E_NUMBER:
        return where + (f.kind == CK_MONEY ? " takes an amount" : " takes a number") + ", not '" +
               printable(value) + "'";
    default:
        return where + " is a record part that cannot be given as text";
    }
}

} // namespace

// Checks code and action, fills a cleared message with the header and the given fields in their
// order, then lets the code's own front function encode it. Each mistake returns before record is
// touched, so the caller's string keeps its former content.
std::string WIRE_PackNamed(const WireLogin &login, const std::string &code,
                           const std::string &action, const std::vector<std::string> &fields,
                           std::string &record) {
    const CodecCode *c = CDC_FindCode(code.c_str());
    if (c == nullptr) return code + " is no request code of the tables";
    if (action.size() > IFC_W_ACTION)
        return "the action takes at most " + std::to_string(IFC_W_ACTION) + " characters";
    Message m(*c);
    WIRE_FillHeader(login, code, action, m.header());
    for (const std::string &given : fields) {
        // The first "=" ends the name, so a value may contain more of them: query=WTI=computer
        // sets query to "WTI=computer".
        size_t eq = given.find('=');
        std::string name;
        int entry = -1;
        if (eq == std::string::npos || !splitName(given.substr(0, eq), name, entry))
            return "'" + printable(given) + "' is no field=value";
        std::string label = given.substr(0, eq), value = given.substr(eq + 1);
        CodecField f;
        if (CDC_FindField(*c->desc, name.c_str(), &f) != 0)
            return code + " has no field " + name;
        if (!f.request)
            return code + " field " + name +
                   (f.reply ? " is not sent in a request, only in the reply" : " is not sent by a client");
        // A group field needs an entry and a single field must not have one; without these two
        // checks the 0 passed to CDC_SetField below would silently stand for the first entry.
        if (f.group >= 0 && entry < 0)
            return code + " field " + name + " repeats: name an entry, " +
                   entryName(f, 0) + "=...";
        if (f.group < 0 && entry >= 0) return code + " field " + name + " does not repeat";
        int rc = CDC_SetField(*c->desc, m.msg, f, entry < 0 ? 0 : entry, value.c_str());
        if (rc != 0) return setError(*c, f, label, value, rc);
    }
    std::vector<char> buffer(kRecordRoom);
    char *cursor = buffer.data();
    int32_t length = 0;
    // The window is declared 100 bytes smaller than the buffer. outer has to go back through
    // IFC_CloseWindow, which also reports an overrun, so the window is closed before any result is
    // looked at.
    IfcWindow outer = IFC_OpenWindow(cursor, static_cast<int32_t>(buffer.size()) - 100);
    int rc = c->front(length, cursor, m.msg);
    bool overran = IFC_CloseWindow(outer);
    if (rc == CDC_E_TOOLONG || overran) return "the request does not fit one message";
    record.assign(buffer.data(), static_cast<size_t>(length));
    return "";
}

// Prints the header lines, decodes the record through the code's layout into a Message, then walks
// the fields in order. Whatever was decoded before a failure is still shown, followed by the
// reader's result and the bytes it left.
std::string WIRE_ShowReply(const std::string &code, const WireReply &reply) {
    std::string out = "error_code: " + std::to_string(reply.header.error_code) + "\n";
    if (reply.header.error_text[0] != '\0')
        out += "error_text: " + printable(reply.header.error_text) + "\n";
    if (reply.header.action[0] != '\0')
        out += "action: " + printable(reply.header.action) + "\n";
    const CodecCode *c = CDC_FindCode(code.c_str());
    std::string record = reply.record();
    // Codes of the old layout have a header of another length; an unknown code is taken to have
    // the usual one.
    int32_t headerLength = c != nullptr && c->desc->header == CDC_HDR_OLD ? IFC_OLDHDR_LEN
                                                                          : IFC_HDR_LEN;
    if (static_cast<int32_t>(record.size()) <= headerLength) return out;
    if (c == nullptr) return out + "rest: " + printable(record.substr(IFC_HDR_LEN)) + "\n";

    // The reader gets exactly the reply's bytes.
    std::unique_ptr<char[]> bytes(new char[record.size()]);
    std::memcpy(bytes.get(), record.data(), record.size());
    Message m(*c);
    int32_t remaining = static_cast<int32_t>(record.size());
    char *cursor = bytes.get();
    // remaining and cursor are moved on by the reader; after it they mark the bytes the layout did
    // not cover, printed as "rest" at the end.
    int rc = CDC_GetWritten(remaining, cursor, *c->desc, m.msg, c->flag);

    std::vector<CodecField> fields = fieldsOf(*c->desc);
    auto show = [&](const CodecField &f, int entry) {
        std::string name = entryName(f, entry);
        // Tested before the text is fetched; the fixed ten asterisks do not give away the value's
        // length either.
        if (f.secret) {
            out += name + ": **********\n";
            return;
        }
        std::string value = CDC_FieldText(*c->desc, m.msg, f, entry);
        std::vector<std::string> lines;
        // A value that is neither window lines nor has a line feed is printed as one plain "name:
        // value" line below.
        if ((f.kind == CK_DATA || f.kind == CK_Z00) &&
            (windowLines(value, lines) || value.find('\n') != std::string::npos)) {
            bool window = windowLines(value, lines);
            // A failed windowLines can leave the lines it had read so far; without the clear they
            // would be shown in place of the text's own.
            if (!window) lines.clear();
            if (lines.empty()) {
                // Lines of text; a line feed at the end opens no further line.
                size_t at = 0;
                while (at < value.size()) {
                    size_t end = value.find('\n', at);
                    if (end == std::string::npos) end = value.size();
                    lines.push_back(value.substr(at, end - at));
                    at = end + 1;
                }
            }
            for (size_t k = 0; k < lines.size(); ++k)
                out += name + "[" + std::to_string(k + 1) + "]: " +
                       printable(window ? windowColumns(lines[k]) : lines[k]) + "\n";
            return;
        }
        out += name + ": " + printable(value) + "\n";
    };
    for (size_t i = 0; i < fields.size(); ++i) {
        const CodecField &f = fields[i];
        if (f.group < 0) {
            if (f.reply) show(f, 0);
            continue;
        }
        // A group: its members entry by entry; without a count, up to the last entry in use.
        size_t last = i;
        // The members of a group stand next to each other in the field list, so the run with the
        // same group number is the whole group.
        while (last + 1 < fields.size() && fields[last + 1].group == f.group)
            ++last;
        int entries = CDC_FieldEntries(*c->desc, m.msg, f);
        // A negative countoff means the group stores no count, so unused entries are cut from the
        // end. With entries 1 and 3 of 10 in use, 10 down to 4 go and the empty entry 2 is still
        // shown.
        if (c->desc->rows[f.group].countoff < 0) {
            while (entries > 0) {
                bool used = false;
                for (size_t k = i; k <= last && !used; ++k)
                    used = !emptyValue(fields[k],
                                       CDC_FieldText(*c->desc, m.msg, fields[k], entries - 1));
                if (used) break;
                --entries;
            }
        }
        for (int e = 0; e < entries; ++e)
            for (size_t k = i; k <= last; ++k)
                if (fields[k].reply) show(fields[k], e);
        // Together with the loop's own ++i this goes on with the first field after the group.
        i = last;
    }
    if (rc < 0) out += "read: stopped with " + std::to_string(rc) + "\n";
    if (remaining > 0)
        out += "rest: " + printable(std::string(cursor, static_cast<size_t>(remaining))) + "\n";
    return out;
}

// Describes the fields from a fresh message, so the last column shows what is sent when a field is
// left out. Fields in neither request nor reply are left out of the list.
std::string WIRE_FieldList(const std::string &code) {
    const CodecCode *c = CDC_FindCode(code.c_str());
    if (c == nullptr) return "";
    Message m(*c);
    std::string out = std::string(c->code) + " " + c->title + "\n";
    char line[256];
    std::snprintf(line, sizeof line, "%-34s %-7s %6s  %-8s %s\n", "field", "kind", "width", "in",
                  "cleared to");
    out += line;
    for (const CodecField &f : fieldsOf(*c->desc)) {
        if (!f.request && !f.reply) continue;
        std::string name = f.name;
        if (f.group >= 0) {
            std::string n = "[1-" + std::to_string(f.entries) + "]";
            size_t dot = name.find('.');
            name = dot == std::string::npos ? name + n : name.substr(0, dot) + n + name.substr(dot);
        }
        std::string width = f.width == 0 ? "rest" : std::to_string(f.width);
        std::string in = f.request && f.reply ? "both" : f.request ? "request" : "reply";
        std::string note;
        if (f.secret) note = "(secret)";
        else {
            // Entry 0 stands for all entries of a group here.
            std::string v = CDC_FieldText(*c->desc, m.msg, f, 0);
            if (!emptyValue(f, v)) note = "'" + printable(v) + "'";
        }
        if (f.counts) note += note.empty() ? "(counts entries)" : " (counts entries)";
        std::snprintf(line, sizeof line, "%-34s %-7s %6s  %-8s %s", name.c_str(),
                      kindName(f.kind).c_str(), width.c_str(), in.c_str(), note.c_str());
        // The padded "in" column leaves blanks at the end when there is no note; they are cut off
        // before the line feed is added.
        std::string l = line;
        while (!l.empty() && l.back() == ' ')
            l.pop_back();
        out += l + "\n";
    }
    return out;
}

// Two blanks stand before each code, since kv_send prints this list straight after the "request
// codes:" line of its usage.
std::string WIRE_CodeList() {
    std::string out;
    for (int i = 0; i < CDC_CODE_COUNT; ++i)
        out += std::string("  ") + CDC_Codes[i].code + "  " + CDC_Codes[i].title + "\n";
    return out;
}
