// The secret fields of a payload (secrets.h).
#include "server/codecs/secrets.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "server/codecs/codec.h"
#include "server/foundation/ifc.h"

namespace {

constexpr int32_t PASSWORD_OFFSET = 100 + 38; // header user_password in the payload
constexpr int32_t PASSWORD_WIDTH = 10;

struct Span {
    int32_t offset;
    int32_t width;
};

struct SecretLayout {
    std::vector<Span> spans;
    int32_t mask_from; // mask from here to the end of the payload; -1 for none
};

int rowMode(const CodecRow &row, bool request) {
    return request ? row.w1 : row.w0;
}

// A secret row, or a fixed-field table with a secret row, among rows [from, to).
bool hasSecretFrom(const CodecDesc &desc, int from, int to) {
    for (int i = from; i < to; ++i) {
        if ((desc.rows[i].flags & CDC_F_SECRET) != 0) return true;
        if (desc.rows[i].kind == CK_FIX && desc.fixinfo != nullptr)
            for (int32_t f = 0; f < desc.nfix; ++f)
                if (desc.fixinfo[f].secret) return true;
    }
    return false;
}

int32_t fixWidth(const FixedField *table) {
    int32_t w = 0;
    for (const FixedField *f = table; f != nullptr && f->value != nullptr; ++f)
        w += f->width;
    return w;
}

// Walks rows [first, last) from pos; adds the secret spans; false (pos at the place) when a
// row's length depends on the content.
bool walkRows(const CodecDesc &desc, int first, int last, int32_t &pos, bool request,
              std::vector<Span> &spans) {
    const CodecRow *rows = desc.rows;
    for (int i = first; i < last; ++i) {
        const CodecRow &row = rows[i];
        int mode = rowMode(row, request);
        if (row.kind == CK_GROUP) {
            int entryFirst = i + 1;
            int entryLast = i + 1 + row.nrows;
            if (entryLast > last) entryLast = last;
            if (mode != CDC_NONE) {
                if (row.count <= 0) return false; // entries counted by a field
                for (int e = 0; e < row.count; ++e)
                    if (!walkRows(desc, entryFirst, entryLast, pos, request, spans)) return false;
            }
            i = entryLast - 1;
            continue;
        }
        if (mode == CDC_NONE) continue;
        int32_t width = 0;
        switch (row.kind) {
        case CK_TEXT:
        case CK_UTF:
        case CK_NUM:
        case CK_MONEY:
        case CK_FILL:
        case CK_SKIP:
            width = row.width;
            break;
        case CK_CONST:
            width = row.width > 0
                        ? row.width
                        : (row.aux != nullptr ? static_cast<int32_t>(std::strlen(row.aux)) : 0);
            break;
        case CK_DATA:
            if (row.width <= 0) {
                if ((row.flags & CDC_F_SECRET) != 0) return false;
                return true; // runs to the end: nothing behind it
            }
            width = row.width;
            break;
        case CK_SLOTS:
            width = row.width * row.count;
            break;
        case CK_FIX:
            width = fixWidth(desc.fix);
            if (desc.fixinfo != nullptr) {
                int32_t at = pos;
                for (int32_t f = 0; f < desc.nfix; ++f) {
                    if (desc.fixinfo[f].secret) spans.push_back({at, desc.fix[f].width});
                    at += desc.fix[f].width;
                }
            }
            break;
        default: // lists, flat records, hand-written steps
            return false;
        }
        if ((row.flags & CDC_F_SECRET) != 0) spans.push_back({pos, width});
        pos += width;
    }
    return true;
}

SecretLayout buildLayout(const CodecDesc &desc, bool request) {
    SecretLayout layout{{}, -1};
    int32_t pos = 100 + (desc.header == CDC_HDR_OLD ? IFC_OLDHDR_LEN : IFC_HDR_LEN);
    if (!walkRows(desc, 0, desc.nrows, pos, request, layout.spans) &&
        hasSecretFrom(desc, 0, desc.nrows))
        layout.mask_from = pos;
    return layout;
}

const SecretLayout &layoutOf(const CodecDesc *desc, bool request) {
    static std::unordered_map<const CodecDesc *, SecretLayout> cache[2];
    auto &c = cache[request ? 1 : 0];
    auto it = c.find(desc);
    if (it == c.end()) it = c.emplace(desc, buildLayout(*desc, request)).first;
    return it->second;
}

void maskSpan(char *payload, int32_t length, int32_t offset, int32_t width) {
    if (offset >= length || width <= 0) return;
    if (offset + width > length) width = length - offset;
    std::memset(payload + offset, '*', static_cast<size_t>(width));
}

bool upperIs(char c, char want) {
    return std::toupper(static_cast<unsigned char>(c)) == want;
}

// A batch parameter of a command line that carries a secret: a name ending in PASS,
// PASSWORD or PWD, then "=". The length of name and "=" at p (from, the line's start), or 0.
int32_t secretParameter(const char *p, int32_t left, bool start) {
    if (!start) return 0;
    int32_t n = 0;
    while (n < left && n < 15 && std::isalnum(static_cast<unsigned char>(p[n])) != 0)
        ++n;
    if (n == left || p[n] != '=') return 0;
    for (const char *tail : {"PASSWORD", "PASS", "PWD"}) {
        int32_t t = static_cast<int32_t>(std::strlen(tail));
        if (n < t) continue;
        bool match = true;
        for (int32_t i = 0; i < t && match; ++i)
            match = upperIs(p[n - t + i], tail[i]);
        if (match) return n + 1;
    }
    return 0;
}

bool mailChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' ||
           c == '_' || c == '+';
}

// The fields after the header: the values of secret batch parameters (PASS= ...) and every
// e-mail address are masked, whatever request carries them.
void maskBody(char *payload, int32_t length) {
    int32_t from = 100 + IFC_HDR_LEN;
    for (int32_t i = from; i < length; ++i) {
        bool start = i == from || payload[i - 1] == ' ' || payload[i - 1] == '\t';
        int32_t name = secretParameter(payload + i, length - i, start);
        if (name > 0) {
            int32_t v = i + name;
            if (v < length && payload[v] == '"') {
                ++v;
                while (v < length && payload[v] != '"' && static_cast<unsigned char>(payload[v]) >= 32)
                    payload[v++] = '*';
            } else {
                while (v < length && static_cast<unsigned char>(payload[v]) > 32)
                    payload[v++] = '*';
            }
            i = v;
            continue;
        }
        if (payload[i] != '@') continue;
        int32_t a = i, b = i + 1;
        while (a > from && mailChar(payload[a - 1]))
            --a;
        bool dot = false;
        while (b < length && mailChar(payload[b])) {
            dot = dot || payload[b] == '.';
            ++b;
        }
        if (a == i || b == i + 1 || !dot) continue;
        std::memset(payload + a, '*', static_cast<size_t>(b - a));
        i = b;
    }
}

} // namespace

void CDC_MaskSecrets(char *payload, int32_t length, const CodecDesc *layout, int request) {
    maskSpan(payload, length, PASSWORD_OFFSET, PASSWORD_WIDTH);
    maskBody(payload, length);
    if (layout == nullptr) return;
    const SecretLayout &l = layoutOf(layout, request != 0);
    for (const Span &s : l.spans)
        maskSpan(payload, length, s.offset, s.width);
    if (l.mask_from >= 0) maskSpan(payload, length, l.mask_from, length - l.mask_from);
}

// The bytes of text[0..length) a masked copy needs: up to the last non-blank and to the end
// of every mask that may be written over blanks behind it (the header's password, the
// layout's secret fields, and with a body behind the header all of it).
int32_t CDC_SecretReach(const char *text, int32_t length, const CodecDesc *layout, int request) {
    if (length > 100 + IFC_HDR_LEN) return length;
    int32_t reach = IFC_TrimmedLength(text, length);
    auto cover = [&](int32_t offset, int32_t width) {
        if (offset >= length || width <= 0) return;
        reach = std::max(reach, std::min(length, offset + width));
    };
    cover(PASSWORD_OFFSET, PASSWORD_WIDTH);
    if (layout != nullptr) {
        const SecretLayout &l = layoutOf(layout, request != 0);
        for (const Span &span : l.spans)
            cover(span.offset, span.width);
        if (l.mask_from >= 0) cover(l.mask_from, length - l.mask_from);
    }
    return reach;
}
