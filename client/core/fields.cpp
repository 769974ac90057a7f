// Fixed-width fields and terminated texts (rules in fields.h). The field readers and number
// writers are the foundation's codec; what is the client's own is the fill byte of WriteField,
// the tab cut of FieldToString and the string helpers.
#include "client/core/fields.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "client/core/settings.h"
#include "server/foundation/ifc.h"

namespace {

constexpr int kMaxNumberWidth = 19;

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

int NumberWidth(int n) { return n < 0 ? 0 : (n > kMaxNumberWidth ? kMaxNumberWidth : n); }

} // namespace

void WriteField(const char *justification, char fill, char *field, const char *source, int n,
                int sourceLength) {
    if (justification == nullptr || field == nullptr || n <= 0) return;
    if (source == nullptr || sourceLength < 0) sourceLength = 0;
    char how = justification[0];
    if (how == 'L' || how == 'l') {
        int copy = sourceLength < n ? sourceLength : n;
        if (copy > 0) std::memcpy(field, source, static_cast<size_t>(copy));
        std::memset(field + copy, static_cast<unsigned char>(fill), static_cast<size_t>(n - copy));
    } else if (how == 'R' || how == 'r') {
        if (sourceLength >= n) {
            std::memcpy(field, source + (sourceLength - n), static_cast<size_t>(n));
        } else {
            std::memset(field, static_cast<unsigned char>(fill), static_cast<size_t>(n - sourceLength));
            if (sourceLength > 0)
                std::memcpy(field + (n - sourceLength), source, static_cast<size_t>(sourceLength));
        }
    }
}

void StringToField(char *field, const char *text, int n) {
    int32_t written = 0;
    IFC_PutString(written, field, n, text);
}

void FieldToString(char *out, const char *field, int n) {
    if (out == nullptr) return;
    if (field == nullptr || n <= 0) {
        out[0] = '\0';
        return;
    }
    int32_t unread = n;
    IFC_GetString(unread, field, n, out);
    TrimRight(out); // the codec cuts blanks only; a field read back loses its tabs too
}

namespace {

// A number field read by one of the codec's readers, at most 19 characters.
int32_t ReadNumber(const char *field, int n,
                   void (*reader)(int32_t &, const char *&, int, int32_t &)) {
    if (field == nullptr) return 0;
    int width = NumberWidth(n);
    int32_t unread = width, value = 0;
    reader(unread, field, width, value);
    return value;
}

} // namespace

int32_t FieldToInt(const char *field, int n) { return ReadNumber(field, n, IFC_GetInt); }

int32_t FieldToLong(const char *field, int n) { return ReadNumber(field, n, IFC_GetLong); }

double FieldToDouble(const char *field, int n) {
    if (field == nullptr) return 0;
    char copy[kMaxNumberWidth + 1];
    int width = NumberWidth(n);
    std::memcpy(copy, field, static_cast<size_t>(width));
    copy[width] = '\0';
    return std::strtod(copy, nullptr);
}

int IntToField(int32_t value, char *field, int n) {
    int32_t written = 0;
    return IFC_PutInt(written, field, n, value);
}

int LongToField(int32_t value, char *field, int n) {
    int32_t written = 0;
    return IFC_PutLong(written, field, n, value);
}

int IntToFieldTerminated(int32_t value, char *field, int n) {
    int rc = IntToField(value, field, n);
    if (n >= 0) field[n] = '\0';
    return rc;
}

int LongToFieldTerminated(int32_t value, char *field, int n) {
    int rc = LongToField(value, field, n);
    if (n >= 0) field[n] = '\0';
    return rc;
}

void StripNewline(char *text) {
    if (text == nullptr) return;
    size_t length = std::strlen(text);
    if (length > 0 && text[length - 1] == '\n') text[length - 1] = '\0';
}

void TrimRight(char *text) {
    if (text == nullptr) return;
    size_t length = std::strlen(text);
    while (length > 0 && IsSpace(text[length - 1])) --length;
    text[length] = '\0';
}

void TrimLeft(char *text) {
    if (text == nullptr) return;
    size_t first = 0;
    while (IsSpace(text[first])) ++first;
    if (first > 0) std::memmove(text, text + first, std::strlen(text + first) + 1);
}

int CollapseBlanksN(char *text, int length) {
    if (text == nullptr || length <= 0) return 0;
    int out = 0;
    bool pending = false; // a run of blanks seen after some text
    for (int in = 0; in < length; ++in) {
        if (IsSpace(text[in])) {
            pending = out > 0;
            continue;
        }
        if (pending) text[out++] = ' ';
        pending = false;
        text[out++] = text[in];
    }
    std::memset(text + out, ' ', static_cast<size_t>(length - out));
    return out;
}

int CollapseBlanks(char *text) {
    if (text == nullptr) return 0;
    int length = CollapseBlanksN(text, static_cast<int>(std::strlen(text)));
    text[length] = '\0';
    return length;
}

int IsBlank(const char *text) {
    if (text == nullptr) return 1;
    for (; *text != '\0'; ++text)
        if (!IsSpace(*text)) return 0;
    return 1;
}

bool ContainsBlank(const char *text) {
    return text != nullptr && std::strpbrk(text, " \t") != nullptr;
}

void DeleteChars(char *text, int position, int count) {
    if (text == nullptr || position < 0 || count <= 0) return;
    size_t length = std::strlen(text);
    if (static_cast<size_t>(position) >= length) return;
    size_t remove = std::min(static_cast<size_t>(count), length - static_cast<size_t>(position));
    std::memmove(text + position, text + position + remove, length - position - remove + 1);
}

void RemoveBytes(char *buffer, int position, int count, int size) {
    if (buffer == nullptr || position < 0 || count <= 0 || position >= size) return;
    int remove = count < size - position ? count : size - position;
    std::memmove(buffer + position, buffer + position + remove,
                 static_cast<size_t>(size - position - remove));
    std::memset(buffer + size - remove, ' ', static_cast<size_t>(remove));
}

void InsertString(std::string &text, size_t position, std::string_view insert) {
    text.insert(std::min(position, text.size()), insert);
}

std::string ConcatStrings(std::initializer_list<std::string_view> texts) {
    std::string out;
    for (std::string_view t : texts) out += t;
    return out;
}

std::string TrimmedEnd(std::string_view text, std::string_view set) {
    size_t end = text.find_last_not_of(set);
    return std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

std::string TrimmedBothEnds(std::string_view text, std::string_view set) {
    size_t first = text.find_first_not_of(set);
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(set) - first + 1));
}

std::string CollapsedBlanks(std::string_view text) {
    std::string copy(text);
    copy.resize(size_t(CollapseBlanks(copy.data())));
    return copy;
}

std::string FormatUserName(const char *first, const char *second) {
    char setting[11];
    ReadCommonSetting("Username_Format", "FormatStyle", "0", setting, sizeof setting, 1, true);
    int style = setting[0] >= '0' && setting[0] <= '3' ? setting[0] - '0' : 0;
    const std::string a = CollapsedBlanks(first != nullptr ? first : ""),
                      b = CollapsedBlanks(second != nullptr ? second : "");
    // The parts in the style's order, and its separator.
    std::string lead = b, follow;
    const char *separator = "";
    if (style == 1) {
        follow = a;
        separator = ",";
    } else if (style == 3) {
        lead = a;
        follow = b;
    }
    std::string out = lead;
    bool separated = false;
    if (!out.empty() && separator[0] != '\0') {
        out += separator;
        separated = true;
    }
    out += ' ';
    if (!follow.empty()) {
        out += follow;
    } else if (separated) {
        out.erase(out.size() - 2, 1); // the separator, before the blank
    }
    std::vector<char> buffer(out.begin(), out.end());
    buffer.push_back('\0');
    CollapseBlanks(buffer.data());
    return buffer.data();
}

std::string ColorToText(uint32_t color) {
    char text[16];
    std::snprintf(text, sizeof text, "%03u,%03u,%03u", color & 0xFFu, (color >> 8) & 0xFFu,
                  (color >> 16) & 0xFFu);
    return text;
}
