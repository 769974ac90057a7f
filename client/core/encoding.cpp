// Text encodings of the client (rules in encoding.h).
#include "client/core/encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

constexpr char16_t kBlank = u' ';
constexpr char16_t kReplacement = 0xFFFD;
constexpr uint32_t kLastCodePoint = 0x10FFFF;

bool IsHigh(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLow(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Decodes length bytes into UTF-16 with the rules of Utf8ToUtf16, without a limit.
std::u16string DecodeUtf8(const char *text, size_t length) {
    std::u16string units;
    units.reserve(length);
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    size_t at = 0;
    while (at < length) {
        uint32_t code = 0;
        int size = 1;
        int left = length - at > 6 ? 6 : static_cast<int>(length - at);
        if (Utf8DecodeChar(bytes + at, left, code, size) == 0 || code > kLastCodePoint) {
            units.push_back(kBlank);
        } else if (code > 0xFFFF) {
            units.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(code));
        }
        at += static_cast<size_t>(size);
    }
    return units;
}

// The system converter's name of a code page, or null.
std::string CodePageName(int codePage) {
    if (codePage == 0 || codePage == 65001) return "UTF-8";
    if (codePage == 1200) return "UTF-16LE";
    if ((codePage >= 1250 && codePage <= 1258) || codePage == 874 || codePage == 932 ||
        codePage == 936 || codePage == 949 || codePage == 950)
        return "CP" + std::to_string(codePage);
    if (codePage >= 28591 && codePage <= 28606) return "ISO-8859-" + std::to_string(codePage - 28590);
    return {};
}

// One conversion descriptor, closed when it goes out of scope.
class Converter {
public:
    Converter(const std::string &to, const std::string &from)
        : cd_(to.empty() || from.empty() ? reinterpret_cast<iconv_t>(-1)
                                         : ::iconv_open(to.c_str(), from.c_str())) {}
    ~Converter() {
        if (ok()) ::iconv_close(cd_);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts input whole. At a piece the target refuses (EILSEQ) or a piece cut at the end
    // (EINVAL), onRefused(input position) gives the replacement's bytes in the target and how
    // many input bytes it stands for.
    template <typename Refused>
    std::string Run(const std::string &input, Refused onRefused) {
        std::string out;
        char buffer[4096];
        char *in = const_cast<char *>(input.data());
        size_t inLeft = input.size();
        while (inLeft > 0) {
            char *to = buffer;
            size_t toLeft = sizeof buffer;
            size_t rc = ::iconv(cd_, &in, &inLeft, &to, &toLeft);
            out.append(buffer, static_cast<size_t>(to - buffer));
            if (rc != static_cast<size_t>(-1) || errno == E2BIG) continue;
            // What the converter holds back (a base letter that a combining mark might still
            // join) comes before the replacement.
            Flush(out);
            size_t skip = 1;
            out += onRefused(static_cast<size_t>(in - input.data()), skip);
            skip = skip > inLeft ? inLeft : skip;
            in += skip;
            inLeft -= skip;
        }
        Flush(out);
        return out;
    }

private:
    // Writes out what the converter holds and returns it to its initial state.
    void Flush(std::string &out) {
        char buffer[64];
        char *to = buffer;
        size_t toLeft = sizeof buffer;
        ::iconv(cd_, nullptr, nullptr, &to, &toLeft);
        out.append(buffer, static_cast<size_t>(to - buffer));
    }

    iconv_t cd_;
};

std::string UnitsAsBytes(const std::u16string &units) {
    std::string bytes;
    bytes.reserve(units.size() * 2);
    for (char16_t u : units) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    return bytes;
}

std::u16string BytesAsUnits(const std::string &bytes) {
    std::u16string units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                       static_cast<unsigned char>(bytes[i + 1]) << 8);
    return units;
}

KeyboardLanguageSource keyboardSource = nullptr;

} // namespace

int Utf8DecodeChar(const unsigned char *bytes, int left, uint32_t &codePoint, int &length) {
    length = 1;
    codePoint = 0;
    if (bytes == nullptr || left < 1) return 0;
    unsigned char lead = bytes[0];
    int size;
    uint32_t value;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if (lead >= 0xC0 && lead <= 0xDF) {
        size = 2, value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3, value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF7) {
        size = 4, value = lead & 0x07;
    } else if (lead >= 0xF8 && lead <= 0xFB) {
        size = 5, value = lead & 0x03;
    } else if (lead >= 0xFC && lead <= 0xFD) {
        size = 6, value = lead & 0x01;
    } else {
        return 0;
    }
    if (left < size) return 0;
    for (int i = 1; i < size; ++i) {
        if ((bytes[i] & 0xC0) != 0x80) return 0;
        value = value << 6 | (bytes[i] & 0x3F);
    }
    codePoint = value;
    length = size;
    return 1;
}

void Utf8EncodeChar(uint32_t codePoint, unsigned char *out, int &length) {
    if (codePoint < 0x80) {
        out[0] = static_cast<unsigned char>(codePoint);
        length = 1;
        return;
    }
    // The shortest form: payload bits per length, and the lead's marker bits.
    static const struct {
        uint32_t limit;
        unsigned char marker;
    } forms[] = {{0x800, 0xC0}, {0x10000, 0xE0}, {0x200000, 0xF0}, {0x4000000, 0xF8}, {0x80000000u, 0xFC}};
    int size = 2;
    unsigned char marker = 0xC0;
    for (const auto &form : forms) {
        marker = form.marker;
        if (codePoint < form.limit) break;
        ++size;
    }
    if (size > 6) size = 6, marker = 0xFC, codePoint &= 0x7FFFFFFF; // 31 bits at most
    for (int i = size - 1; i > 0; --i) {
        out[i] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
        codePoint >>= 6;
    }
    out[0] = static_cast<unsigned char>(marker | codePoint);
    length = size;
}

void Utf8Append(std::string &text, uint32_t codePoint) {
    unsigned char out[6];
    int n = 0;
    Utf8EncodeChar(codePoint, out, n);
    text.append(reinterpret_cast<const char *>(out), size_t(n));
}

int Utf8ToUtf16(char16_t *out, const char *text, int n) {
    if (out == nullptr) return 0;
    if (text == nullptr) {
        out[0] = 0;
        return 1;
    }
    const std::u16string units = DecodeUtf8(text, std::strlen(text));
    size_t limit = n < 0 ? 0 : static_cast<size_t>(n);
    size_t written = 0;
    for (size_t i = 0; i < units.size(); ++i) {
        size_t need = IsHigh(units[i]) && i + 1 < units.size() && IsLow(units[i + 1]) ? 2 : 1;
        if (written + need > limit) {
            out[written] = 0;
            return 0;
        }
        out[written++] = units[i];
        if (need == 2) out[written++] = units[++i];
    }
    out[written] = 0;
    return 1;
}

int Utf16ToUtf8(char *out, const char16_t *text, int n) {
    if (out == nullptr) return 0;
    int written = 0;
    for (const char16_t *u = text; u != nullptr && *u != 0; ++u) {
        unsigned char bytes[6];
        int size = 0;
        Utf8EncodeChar(*u, bytes, size);
        if (n > 0 && written + size > n) {
            out[written] = '\0';
            return 0;
        }
        std::memcpy(out + written, bytes, static_cast<size_t>(size));
        written += size;
    }
    out[written] = '\0';
    return 1;
}

int Utf8Length(const char16_t *text) {
    int total = 0;
    for (const char16_t *u = text; u != nullptr && *u != 0; ++u)
        total += *u < 0x80 ? 1 : (*u < 0x800 ? 2 : 3);
    return total;
}

std::string Utf8Cut(std::string text, size_t n) {
    if (text.size() <= n) return text;
    size_t at = n;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    text.resize(at);
    return text;
}

int Utf8ToCodePage(int codePage, const char *text, int length, char *out, int outSize,
                   const char *defaultChar, bool *usedDefault) {
    if (usedDefault != nullptr) *usedDefault = false;
    if (out == nullptr || text == nullptr) return 0;
    size_t size = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
    size_t room = outSize < 0 ? size * 3 + 1 : static_cast<size_t>(outSize);
    if (outSize > 0) out[0] = '\0';
    Converter converter(CodePageName(codePage), "UTF-16LE");
    if (!converter.ok()) return 0;
    std::u16string units = DecodeUtf8(text, size);
    units.push_back(0); // the terminator, in the code page's own width
    const std::string input = UnitsAsBytes(units);
    const std::string fallback = defaultChar != nullptr && defaultChar[0] != '\0' ? defaultChar : "?";
    std::string converted = converter.Run(input, [&](size_t at, size_t &skip) {
        // A character the code page lacks: a whole surrogate pair, or one unit.
        char16_t unit = units[at / 2];
        skip = IsHigh(unit) && at / 2 + 1 < units.size() && IsLow(units[at / 2 + 1]) ? 4 : 2;
        if (usedDefault != nullptr) *usedDefault = true;
        return fallback;
    });
    if (converted.size() > room) {
        if (room > 0) out[0] = '\0';
        return 0;
    }
    std::memcpy(out, converted.data(), converted.size());
    return static_cast<int>(converted.size());
}

int CodePageToUtf8(int codePage, const char *text, int length, char *out, int limit) {
    if (out == nullptr) return -1;
    Converter converter("UTF-16LE", CodePageName(codePage));
    if (!converter.ok() || text == nullptr) {
        return -1;
    }
    size_t size;
    if (length >= 0) {
        size = static_cast<size_t>(length);
    } else if (codePage == 1200) { // a terminated text of 16-bit units
        size = 0;
        while (text[size] != 0 || text[size + 1] != 0) size += 2;
    } else {
        size = std::strlen(text);
    }
    const std::string input(text, size); // out may be the input's buffer
    const std::string replacement = UnitsAsBytes(std::u16string(1, kReplacement));
    std::u16string units = BytesAsUnits(converter.Run(input, [&](size_t, size_t &skip) {
        skip = 1;
        return replacement;
    }));
    int count = static_cast<int>(units.size());
    // A converted zero (a terminator inside length) ends the text, as it ends a C string.
    Utf16ToUtf8(out, units.c_str(), limit);
    return count;
}

std::string Utf8ToAnsi(const char *text) { return text == nullptr ? std::string() : std::string(text); }

void AnsiToUtf8InPlace(std::string &) {}

int KeyboardCodePageFor(int primary, int sub) {
    switch (primary) {
    case 1: case 41: return 1256;
    case 2: case 25: case 34: case 35: case 47: return 1251;
    case 4: // Chinese: Taiwan, Hong Kong and Macau traditional, the PRC and Singapore simplified
        if (sub == 1 || sub == 3 || sub == 5) return 950;
        if (sub == 2 || sub == 4) return 936;
        return 949;
    case 5: case 14: case 21: case 24: case 27: case 28: case 36: return 1250;
    case 8: return 1253;
    case 13: return 1255;
    case 17: return 932;
    case 18: return 949;
    case 26: return sub == 1 || sub == 2 ? 1250 : 1251; // Croatian and Serbian Latin: Latin 2
    case 31: return 1254;
    case 37: case 38: case 39: return 1257;
    case 23: case 30: case 40: case 42: case 43: case 44: case 46: case 48: case 49: case 50:
    case 51: case 52: case 53: case 55: case 58: case 59: case 60: case 61: case 63: case 64:
        return 0;
    default: return primary >= 1 && primary <= 65 ? 1252 : 0;
    }
}

void SetKeyboardLanguageSource(KeyboardLanguageSource source) { keyboardSource = source; }

int KeyboardCodePage() {
    int primary = 0, sub = 0;
    if (keyboardSource == nullptr || !keyboardSource(primary, sub)) return 0;
    return KeyboardCodePageFor(primary, sub);
}
