// Byte translation tables and UTF-8 transliteration tables (file format in trl.h).
#include "server/foundation/trl.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "server/foundation/bio.h"
#include "server/foundation/charset.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"

namespace {

constexpr size_t kNameLen = 19;        // significant characters of a table name
constexpr int kLineLen = 100;          // characters of a table file line that are read
constexpr int kMaxSeq = 8;             // bytes of a source or target sequence
constexpr size_t kSeqStep = 20;        // sequence list growth, in entries
constexpr int kTruMax = 2000;          // target entries of a transliteration table
constexpr uint32_t kTruCodes = 0xFFFF; // code values U+0000..U+FFFE have an index entry

// ---- Tables ----

struct SeqEntry {
    uint8_t srcLen;
    uint8_t src[kMaxSeq];
    uint8_t tgtLen;
    uint8_t tgt[kMaxSeq];
};

struct TrlTable {
    std::string name;
    uint8_t map[256];
    std::vector<SeqEntry> seq;
    bool check = true; // list targets must be exactly one UTF-8 character
};

struct TruTarget {
    uint8_t len;
    uint8_t bytes[kMaxSeq];
};

struct TruTable {
    std::string name;
    std::vector<uint16_t> index;          // per code value: 0 none, else target number + 1
    std::unique_ptr<TruTarget[]> targets; // kTruMax entries, reserved with the first one
    int count = 0;
    int pass = 0; // characters without entry: 0 dropped, 1 ASCII passed, 2 all passed
};

std::vector<std::unique_ptr<TrlTable>> gTrl;
std::vector<std::unique_ptr<TruTable>> gTru;
int gProtype = '\\';
// Staging storage of TRL_Staged and TRU_Staged (and so of TRL_Buf and TRU_Buf): the room
// grows and stays, so that a result is written straight into it; used is the result's length.
// The room is never empty, so that an empty result has storage too.
struct Stage {
    std::vector<char> room;
    size_t used = 0;
    size_t size() const { return used; }
    const char *data() const { return room.data(); }
    void clear() { used = 0; }
    // Room for n more bytes (may throw std::bad_alloc).
    void need(size_t n) {
        if (room.size() - used >= n) return;
        size_t grown = room.size() * 2;
        if (grown < used + n) grown = used + n;
        room.resize(grown < 256 ? 256 : grown);
    }
};
Stage gStage;

std::string TableName(const char *name) {
    return std::string(name).substr(0, kNameLen);
}

// Looked up for every value that is translated: the name is compared in place (its first
// kNameLen characters, as TableName keeps them), without making a key.
template <class T> T *Find(std::vector<std::unique_ptr<T>> &list, const char *name) {
    if (name == nullptr) return nullptr;
    const size_t n = strnlen(name, kNameLen);
    for (auto &t : list)
        if (t->name.size() == n && memcmp(t->name.data(), name, n) == 0) return t.get();
    return nullptr;
}

template <class T> void Remove(std::vector<std::unique_ptr<T>> &list, const char *name) {
    if (name == nullptr) return;
    std::string key = TableName(name);
    for (auto it = list.begin(); it != list.end(); ++it) {
        if ((*it)->name == key) {
            list.erase(it);
            return;
        }
    }
}

// ---- Reading table files ----

// Reads the next line of the file, keeping at most kLineLen characters without its line end;
// false at the end of the file.
bool ReadLine(BioFile *file, std::string &line) {
    char piece[kLineLen + 1];
    line.clear();
    bool any = false;
    while (BIO_GetLine(file, piece, sizeof piece) == 0) {
        any = true;
        size_t n = strlen(piece);
        bool ended = n > 0 && piece[n - 1] == '\n';
        if (ended) --n;
        if (line.size() < static_cast<size_t>(kLineLen))
            line.append(piece, std::min(n, kLineLen - line.size()));
        if (ended) break;
    }
    while (!line.empty() && line.back() == '\r')
        line.pop_back();
    return any;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsSep(char c) {
    return c == ' ' || c == '\t';
}

// One decimal value at p (advanced past it); values above 255 are reported as 256.
int ReadValue(const char *&p) {
    int v = 0;
    while (IsDigit(*p)) {
        if (v <= 255) v = v * 10 + (*p - '0');
        ++p;
    }
    return v > 255 ? 256 : v;
}

// Values joined by "+" at p, at most kMaxSeq of them kept; p is left after the last one.
std::vector<int> ReadValues(const char *&p) {
    std::vector<int> values;
    for (;;) {
        int v = ReadValue(p);
        if (values.size() < static_cast<size_t>(kMaxSeq)) values.push_back(v);
        if (*p == '+' && IsDigit(p[1])) {
            ++p;
            continue;
        }
        return values;
    }
}

// A byte sequence of a translation table: a value above 255 counts as 0, a 0 ends it (counted).
int ToTrlSeq(const std::vector<int> &values, uint8_t out[kMaxSeq]) {
    int n = 0;
    for (int v : values) {
        uint8_t b = v > 255 ? 0 : static_cast<uint8_t>(v);
        out[n++] = b;
        if (b == 0) break;
    }
    return n;
}

bool IsOneUtf8Char(const uint8_t *bytes, int n) {
    uint32_t code = 0;
    return n > 0 && UTF_ChrToUnicode(reinterpret_cast<const char *>(bytes), n, &code) == n;
}

// Inserts e before the run of entries at the end of the list that share its first byte.
void InsertSeq(TrlTable &t, const SeqEntry &e) {
    size_t j = t.seq.size();
    while (j > 0 && t.seq[j - 1].src[0] == e.src[0])
        --j;
    if (t.seq.size() == t.seq.capacity()) t.seq.reserve(t.seq.size() + kSeqStep);
    t.seq.insert(t.seq.begin() + static_cast<std::ptrdiff_t>(j), e);
}

void TrlLine(TrlTable &t, const std::string &line) {
    const char *p = line.c_str();
    SeqEntry e{};
    e.srcLen = static_cast<uint8_t>(ToTrlSeq(ReadValues(p), e.src));
    while (IsSep(*p))
        ++p;
    if (!IsDigit(*p)) return; // no target: not a mapping
    e.tgtLen = static_cast<uint8_t>(ToTrlSeq(ReadValues(p), e.tgt));

    uint8_t first = e.src[0];
    if (e.srcLen == 1 && e.tgtLen == 1 && t.map[first] != 255) {
        t.map[first] = e.tgt[0];
        return;
    }
    uint8_t m = t.map[first];
    if (e.srcLen > 1 && m != 0 && m != 255 && m != gProtype) {
        // The byte's own translation stays reachable as a one-byte list entry.
        SeqEntry own{};
        own.srcLen = 1;
        own.src[0] = first;
        own.tgtLen = 1;
        own.tgt[0] = m;
        InsertSeq(t, own);
    }
    t.map[first] = 255;
    InsertSeq(t, e);
}

void TruLine(TruTable &t, const std::string &line) {
    const char *p = line.c_str();
    std::vector<int> src = ReadValues(p);
    uint8_t bytes[kMaxSeq];
    int n = 0;
    for (int v : src) {
        if (v == 0 || v > 255) return;
        bytes[n++] = static_cast<uint8_t>(v);
    }
    uint32_t code = 0;
    if (UTF_ChrToUnicode(reinterpret_cast<const char *>(bytes), n, &code) != n) return;
    if (code >= kTruCodes) return;
    if (!IsSep(*p)) return;
    ++p; // exactly one separator
    std::vector<int> tgt;
    if (IsDigit(*p)) {
        tgt = ReadValues(p);
    } else {
        while (IsSep(*p))
            ++p;
        if (!IsDigit(*p)) return;
        tgt.push_back(ReadValue(p)); // more blanks: the first value alone is read
    }
    if (t.count >= kTruMax) return;
    TruTarget target{};
    for (int v : tgt) {
        if (v > 255) return;
        if (v == 0) {
            target.len = 0;
            break;
        }
        target.bytes[target.len++] = static_cast<uint8_t>(v);
    }
    if (!t.targets) t.targets.reset(new TruTarget[kTruMax]);
    t.targets[t.count] = target;
    t.index[code] = static_cast<uint16_t>(++t.count);
}

// ---- Output ----

// Output into a fixed room.
struct FixedOut {
    char *dst;
    int room;
    int written = 0;
    int Left() const { return room - written; }
    void Put(const void *bytes, int n) {
        memcpy(dst + written, bytes, static_cast<size_t>(n));
        written += n;
    }
    // Room for n bytes (n <= Left()), taken by Commit.
    char *Room(int) { return dst + written; }
    void Commit(int n) { written += n; }
};

// Output into the staging storage. Most pieces are one byte: those go in without a call.
struct StageOut {
    StageOut() {
        gStage.clear();
        gStage.need(1);
    }
    int Left() const { return 0x7FFFFFFF - static_cast<int>(gStage.used); }
    void Put(const void *bytes, int n) {
        gStage.need(static_cast<size_t>(n));
        char *w = gStage.room.data() + gStage.used;
        if (n == 1)
            *w = *static_cast<const char *>(bytes);
        else
            memcpy(w, bytes, static_cast<size_t>(n));
        gStage.used += static_cast<size_t>(n);
    }
    char *Room(int n) {
        gStage.need(static_cast<size_t>(n));
        return gStage.room.data() + gStage.used;
    }
    void Commit(int n) { gStage.used += static_cast<size_t>(n); }
};

template <class Out>
void Translate(const TrlTable &t, const char *text, int len, int mode, Out &out) {
    const uint8_t *s = reinterpret_cast<const uint8_t *>(text);
    const int marker = (mode & TRL_DECODE) ? gProtype : -1;
    int i = 0;
    while (i < len) {
        uint8_t c = s[i];
        // A run of bytes that map to one byte each (most text) is translated in one piece.
        if (c != marker && t.map[c] != 0 && t.map[c] != 255) {
            int j = i + 1;
            while (j < len && s[j] != marker && t.map[s[j]] != 0 && t.map[s[j]] != 255)
                ++j;
            int n = out.Left() < j - i ? out.Left() : j - i; // what does not fit is lost
            if (n > 0) {
                char *w = out.Room(n);
                for (int k = 0; k < n; ++k)
                    w[k] = static_cast<char>(t.map[s[i + k]]);
                out.Commit(n);
            }
            i = j;
            continue;
        }
        int consumed = 1;
        const uint8_t *at = s + i;
        int avail = len - i;
        uint8_t decoded = 0;
        if ((mode & TRL_DECODE) && c == gProtype) {
            int v = -1;
            if (len - i > 3 && IsDigit(static_cast<char>(s[i + 1])) &&
                IsDigit(static_cast<char>(s[i + 2])) && IsDigit(static_cast<char>(s[i + 3])))
                v = (s[i + 1] - '0') * 100 + (s[i + 2] - '0') * 10 + (s[i + 3] - '0');
            if (v < 0 || v > 255) { // not a code: the marker stands for itself
                if (out.Left() >= 1) out.Put(&c, 1);
                ++i;
                continue;
            }
            decoded = static_cast<uint8_t>(v);
            c = decoded;
            consumed = 4;
            at = &decoded; // the code's byte is translated alone
            avail = 1;
        }
        uint8_t m = t.map[c];
        if (m != 0 && m != 255) {
            if (out.Left() >= 1) out.Put(&m, 1);
            i += consumed;
            continue;
        }
        if (m == 255) {
            const SeqEntry *hit = nullptr;
            for (const SeqEntry &e : t.seq) {
                if (e.srcLen <= avail && memcmp(e.src, at, e.srcLen) == 0) {
                    hit = &e;
                    break;
                }
            }
            if (hit != nullptr) {
                i += at == &decoded ? consumed : hit->srcLen;
                if (hit->tgtLen > 0 && hit->tgtLen <= out.Left() &&
                    (!t.check || IsOneUtf8Char(hit->tgt, hit->tgtLen)))
                    out.Put(hit->tgt, hit->tgtLen);
                continue;
            }
        }
        if ((mode & TRL_MARK) && out.Left() > 3) {
            char code[8];
            snprintf(code, sizeof code, "%c%03d", static_cast<char>(gProtype), c);
            out.Put(code, 4);
        }
        i += consumed;
    }
}

template <class Out> void Transliterate(const TruTable &t, const char *text, int len, Out &out) {
    int i = 0;
    while (i < len) {
        uint32_t code = static_cast<unsigned char>(text[i]);
        // A run of characters below 0x80 without an entry, passed as they are, goes in one piece.
        if (code < 0x80 && t.pass != 0 && t.index[code] == 0) {
            int j = i + 1;
            while (j < len && static_cast<unsigned char>(text[j]) < 0x80 &&
                   t.index[static_cast<unsigned char>(text[j])] == 0)
                ++j;
            const int n = out.Left() < j - i ? out.Left() : j - i;
            if (n > 0) {
                std::memcpy(out.Room(n), text + i, static_cast<size_t>(n));
                out.Commit(n);
            }
            if (n < j - i) return; // the piece that does not fit ends the text
            i = j;
            continue;
        }
        // A byte below 0x80 is its own character (as UTF_ChrToUnicode reads it), without a call.
        int n = code < 0x80 ? 1 : UTF_ChrToUnicode(text + i, len - i, &code);
        if (n < 0) {
            ++i;
            continue;
        }
        const void *piece = nullptr;
        int pieceLen = 0;
        uint16_t entry = code < kTruCodes ? t.index[code] : 0;
        if (entry != 0) {
            piece = t.targets[entry - 1].bytes;
            pieceLen = t.targets[entry - 1].len;
        } else if (t.pass == 2 || (t.pass == 1 && n == 1)) {
            piece = text + i;
            pieceLen = n;
        }
        if (pieceLen > 0) {
            if (pieceLen > out.Left()) return;
            out.Put(piece, pieceLen);
        }
        i += n;
    }
}

// Hands the staging storage to the caller as new storage; its length, or -1.
int HandOver(char **out, int *outLen) {
    *out = static_cast<char *>(MEM_Alloc(gStage.size() + 1));
    if (*out == nullptr) {
        *outLen = 0;
        gStage.clear();
        return -1;
    }
    memcpy(*out, gStage.data(), gStage.size());
    (*out)[gStage.size()] = '\0';
    *outLen = static_cast<int>(gStage.size());
    gStage.clear();
    return *outLen;
}

// Loads a table file line by line; false when it cannot be opened.
template <class Fn> bool ReadTableFile(const char *file, Fn &&onLine) {
    BioFile f;
    BIO_Init(&f);
    if (BIO_Open(&f, file, 'I', 'T') != 0) return false;
    std::string line;
    bool mapping = false;
    while (ReadLine(&f, line)) {
        if (!onLine(line, mapping)) break;
        if (!line.empty() && IsDigit(line[0])) mapping = true;
    }
    BIO_Close(&f);
    return true;
}

} // namespace

// ---- Byte translation tables ----

int TRL_Open(const char *name, const char *file) {
    if (name == nullptr || file == nullptr) return -1;
    try {
        auto t = std::make_unique<TrlTable>();
        t->name = TableName(name);
        for (int b = 0; b < 256; ++b)
            t->map[b] = static_cast<uint8_t>(b);
        bool opened = ReadTableFile(file, [&](const std::string &line, bool mapping) {
            if (!mapping && line.compare(0, 11, "LETPASS=ALL") == 0) t->check = false;
            if (!line.empty() && IsDigit(line[0])) TrlLine(*t, line);
            return true;
        });
        if (!opened) return -1;
        gTrl.push_back(std::move(t));
    } catch (const std::bad_alloc &) {
        return -1;
    }
    return 0;
}

void TRL_Close(const char *name) {
    Remove(gTrl, name);
}

int TRL_Text(const char *src, char *dst, int srcLen, int room, const char *name, int mode) {
    const TrlTable *t = Find(gTrl, name);
    if (t == nullptr || src == nullptr || dst == nullptr || srcLen <= 0 || room <= 0) return 0;
    FixedOut out{dst, room};
    Translate(*t, src, srcLen, mode, out);
    return out.written;
}

int TRL_Staged(const char *src, const char **out, int srcLen, int *outLen, const char *name,
               int mode) {
    *out = nullptr;
    *outLen = 0;
    const TrlTable *t = Find(gTrl, name);
    if (t == nullptr) return 0;
    try {
        StageOut stage;
        if (src != nullptr && srcLen > 0) Translate(*t, src, srcLen, mode, stage);
    } catch (const std::bad_alloc &) {
        gStage.clear();
        return -1;
    }
    *out = gStage.data();
    *outLen = static_cast<int>(gStage.size());
    return *outLen;
}

int TRL_Buf(const char *src, char **out, int srcLen, int *outLen, const char *name, int mode) {
    const char *staged = nullptr;
    *out = nullptr;
    int rc = TRL_Staged(src, &staged, srcLen, outLen, name, mode);
    if (rc < 0 || staged == nullptr) return rc;
    return HandOver(out, outLen);
}

void TRL_SetProtypeChar(int c) {
    if (c > 32 && c <= 255) gProtype = c;
}

int TRL_GetProtypeChar() {
    return gProtype;
}

int TRL_IsoText(const char *text, int len, char *out, int *room) {
    static int useTable = -1; // decided on the first call
    if (useTable < 0) {
        const char *file = PAR_GetString(PAR_MAINSET, "Templates", "ISOSet");
        useTable = file != nullptr && file[0] != '\0' && TRL_Open("ISOSet", file) == 0 ? 1 : 0;
    }
    if (useTable == 0) return ISO_StrToUtf(text, len, out, room);
    if (*room < 1) {
        *room = 0;
        return 0;
    }
    int n = TRL_Text(text, out, len, *room - 1, "ISOSet", TRL_PLAIN);
    out[n] = '\0';
    *room = n;
    return n;
}

// ---- Transliteration tables ----

int TRU_Open(const char *name, const char *file) {
    if (name == nullptr || file == nullptr) return -1;
    try {
        auto t = std::make_unique<TruTable>();
        t->name = TableName(name);
        t->index.assign(kTruCodes, 0);
        bool opened = ReadTableFile(file, [&](const std::string &line, bool mapping) {
            if (!mapping && line.compare(0, 8, "LETPASS=") == 0) {
                if (line.compare(8, 3, "ALL") == 0)
                    t->pass = 2;
                else if (line.compare(8, 5, "ASCII") == 0)
                    t->pass = 1;
            }
            if (!line.empty() && IsDigit(line[0])) TruLine(*t, line);
            return t->count < kTruMax;
        });
        if (!opened) return -1;
        gTru.push_back(std::move(t));
    } catch (const std::bad_alloc &) {
        return -1;
    }
    return 0;
}

void TRU_Close(const char *name) {
    Remove(gTru, name);
}

int TRU_Text(const char *src, char *dst, int srcLen, int room, const char *name) {
    const TruTable *t = Find(gTru, name);
    if (t == nullptr || src == nullptr || dst == nullptr || srcLen <= 0 || room <= 1) return 0;
    FixedOut out{dst, room - 1}; // one byte of the room stays free
    Transliterate(*t, src, srcLen, out);
    return out.written;
}

int TRU_Staged(const char *src, const char **out, int srcLen, int *outLen, const char *name) {
    *out = nullptr;
    *outLen = 0;
    const TruTable *t = Find(gTru, name);
    if (t == nullptr) return 0;
    try {
        StageOut stage;
        if (src != nullptr && srcLen > 0) Transliterate(*t, src, srcLen, stage);
    } catch (const std::bad_alloc &) {
        gStage.clear();
        return -1;
    }
    *out = gStage.data();
    *outLen = static_cast<int>(gStage.size());
    return *outLen;
}

int TRU_Buf(const char *src, char **out, int srcLen, int *outLen, const char *name) {
    const char *staged = nullptr;
    *out = nullptr;
    int rc = TRU_Staged(src, &staged, srcLen, outLen, name);
    if (rc < 0 || staged == nullptr) return rc;
    return HandOver(out, outLen);
}
