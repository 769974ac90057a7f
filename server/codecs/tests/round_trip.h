// Round trips of request codecs for the codec tests. A message is written, read by the other
// side and written again, and every wire text is compared with a golden body built from the
// code's layout. Reads get a copy of exactly the message's bytes, so a read past its end trips
// the address sanitizer, and every cut of a message must read without passing its end.
//
// Two ways to state a case over the same primitives:
//   - codec_test::MakeTrip / Row: typed, the sides fill and check the message structure;
//   - trip::Case / trip::Run: by field label through the code's descriptor (top-level rows,
//     group entries as "name[3]" or "group[3].name", fixed-field rows by name), so one table
//     serves every code.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "server/codecs/codec.h"
#include "server/codecs/tests/codec_support.h"
#include "server/foundation/mem.h"

namespace codec_test {

// A received message in storage of exactly its size.
struct Received {
    std::unique_ptr<char[]> bytes;
    int32_t size;
    explicit Received(const std::string &s)
        : bytes(new char[s.empty() ? 1 : s.size()]), size(static_cast<int32_t>(s.size())) {
        std::memcpy(bytes.get(), s.data(), s.size());
    }
};

// Replaces a data area's content.
inline void SetData(DataBuffer *area, const std::string &text) {
    MEM_DataClear(area);
    ASSERT_EQ(MEM_DataMove(area, static_cast<uint32_t>(text.size()), text.data()), 0);
}

inline std::string DataText(const DataBuffer &area) {
    return area.data != nullptr ? std::string(area.data, area.length) : std::string();
}

// A money field: the amount in minor units, zero-padded.
inline std::string Money(long long minor, int width) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%0*lld", width, minor);
    return std::string(buf).substr(0, static_cast<size_t>(width));
}

// A fixed-field table's wire form from its layout ("X20 N9 M14 X200*5": kind, width and an
// optional repetition per row) and the values of some rows (1-based); the other rows empty.
inline std::string Table(const std::string &layout, const std::map<int, std::string> &values,
                         size_t *rows = nullptr) {
    std::istringstream in(layout);
    std::string item, out;
    int row = 0;
    while (in >> item) {
        size_t star = item.find('*');
        size_t width = std::stoul(item.substr(1, star));
        int times = star == std::string::npos ? 1 : std::stoi(item.substr(star + 1));
        for (int t = 0; t < times; ++t) {
            auto v = values.find(++row);
            if (v != values.end()) {
                EXPECT_EQ(v->second.size(), width) << "row " << row;
                out += v->second;
            } else {
                out += std::string(width, item[0] == 'X' ? ' ' : '0');
            }
        }
    }
    if (rows != nullptr) *rows = static_cast<size_t>(row);
    return out;
}

// Equal byte strings; else the first difference with some context on either side.
inline testing::AssertionResult SameBytes(const std::string &got, const std::string &want) {
    if (got == want) return testing::AssertionSuccess();
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i])
        ++i;
    size_t from = i > 30 ? i - 30 : 0;
    return testing::AssertionFailure()
           << "lengths " << got.size() << " and " << want.size() << ", first difference at " << i
           << " (body offset " << static_cast<long>(i) - IFC_HDR_LEN << ")\n  got:  ["
           << got.substr(from, 70) << "]\n  want: [" << want.substr(from, 70) << "]";
}

// What a print writes to standard output.
inline std::string Trace(const std::function<void()> &print) {
    testing::internal::CaptureStdout();
    print();
    return testing::internal::GetCapturedStdout();
}

// A code's typed operations with the front-end flag as argument. A code whose own operations
// take no flag runs them with flag 0; with flag 1 the engine runs its descriptor's front-end
// modes, as a client program does. Codes that no front end writes have front_end false.
template <typename M> struct Ops {
    void (*ini)(M *);
    std::function<int(int32_t &, char *&, M *, int)> get;
    std::function<int(int32_t &, char *&, M *, int)> put;
    bool front_end;
    M *(*stat)(); // the static structure the server reads into, for codes that have one
};

template <typename M>
Ops<M> PlainOps(void (*ini)(M *), int (*get)(int32_t &, char *&, M *),
                int (*put)(int32_t &, char *&, M *), const CodecDesc *desc, bool frontEnd,
                M *(*stat)() = nullptr) {
    return Ops<M>{ini,
                  [get, desc](int32_t &n, char *&p, M *m, int flag) {
                      return flag == 0 ? get(n, p, m) : CDC_Get(n, p, *desc, m, flag);
                  },
                  [put, desc](int32_t &n, char *&p, M *m, int flag) {
                      return flag == 0 ? put(n, p, m) : CDC_Put(n, p, *desc, m, flag);
                  },
                  frontEnd, stat};
}

// Codes whose operations take the flag.
#define KV_FLAGGED(C)                                                                              \
    codec_test::Ops<C##Message> {                                                                  \
        IFC_Ini##C, IFC_Get##C, IFC_Put##C, true, nullptr                                          \
    }
// Codes whose operations take none: a front end writes and reads through the engine.
#define KV_CODEC(C)                                                                                \
    codec_test::PlainOps<C##Message>(IFC_Ini##C, IFC_Get##C, IFC_Put##C, &CDC_Desc##C, true)
// The same, the server reading into the code's static structure.
#define KV_STATIC(C)                                                                               \
    codec_test::PlainOps<C##Message>(IFC_Ini##C, IFC_Get##C, IFC_Put##C, &CDC_Desc##C, true,       \
                                     IFC_GetReq##C)
// Codes that only the server writes and reads.
#define KV_PLAIN(C)                                                                                \
    codec_test::PlainOps<C##Message>(IFC_Ini##C, IFC_Get##C, IFC_Put##C, &CDC_Desc##C, false)

// One read over a copy of exactly the given bytes; the message is cleared first.
template <typename M>
int ReadBack(const Ops<M> &ops, const std::string &wire, M *msg, int flag, int32_t *left) {
    Received in(wire);
    ops.ini(msg);
    int32_t n = in.size;
    char *p = in.bytes.get();
    int rc = ops.get(n, p, msg, flag);
    EXPECT_GE(n, 0);
    EXPECT_EQ(p + n, in.bytes.get() + wire.size()) << "cursor and counter disagree";
    *left = n;
    return rc;
}

// Writes a message; the written text.
template <typename M> std::string WriteOut(const Ops<M> &ops, M *msg, int flag, Wire &w) {
    int32_t n = 0;
    char *p = w.begin();
    EXPECT_EQ(ops.put(n, p, msg, flag), 0);
    EXPECT_EQ(p, w.begin() + n);
    return w.text(n);
}

// A typed round trip of one code.
struct Trip {
    const char *code;
    std::function<void()> run;
};

template <typename M> struct TripCase {
    std::function<void(M *)> request;             // front end fills the request
    std::string request_body;                     // what arrives after the header
    std::function<void(const M *)> check_request; // what the server read (optional)
    std::function<void(M *)> reply;               // the server's work
    std::string reply_body;                       // the server's reply after the header
    std::function<void(const M *)> check_reply;   // what the other side reads back (optional)
    int32_t reply_left = 0; // characters of the reply a front end leaves unread; -1 unchecked
    // Each side writes again what it read: the server the request with flag 1, the front end
    // the reply (its fields set once more) with flag 0; both must give the golden bodies, so
    // every field came across.
    bool echo = false;
    int32_t request_left = 0; // characters of the request the server leaves unread; -1 unchecked
};

// The trip: the front end writes the request (codes with a front end), the server clears,
// reads, works and writes the reply, the other side reads it back; then every cut of both
// messages is read.
template <typename M> void RunTrip(const char *code, const Ops<M> &ops, const TripCase<M> &spec) {
    SCOPED_TRACE(code);
    std::string request = HeaderWire(code) + spec.request_body;
    Wire w;
    if (ops.front_end) {
        auto fe = std::make_unique<M>();
        ops.ini(fe.get());
        FillHeader(&fe->header, code);
        if (spec.request) spec.request(fe.get());
        EXPECT_TRUE(SameBytes(WriteOut(ops, fe.get(), 1, w), request)) << "front-end request";
    }
    auto heap = std::make_unique<M>();
    M *srv = ops.stat != nullptr ? ops.stat() : heap.get();
    int32_t left = -1;
    if (spec.echo) {
        EXPECT_EQ(ReadBack(ops, request, srv, 0, &left), 0);
        EXPECT_TRUE(SameBytes(WriteOut(ops, srv, 1, w).substr(IFC_HDR_LEN), spec.request_body))
            << "request as the server read it";
    }
    EXPECT_EQ(ReadBack(ops, request, srv, 0, &left), 0);
    if (spec.request_left >= 0) EXPECT_EQ(left, spec.request_left) << "the server's read";
    EXPECT_STREQ(srv->header.user_name, "CLERK");
    EXPECT_STREQ(srv->header.library, "ABC50");
    EXPECT_EQ(srv->header.error_code, 0);
    if (spec.check_request) spec.check_request(srv);
    spec.reply(srv);
    srv->header.error_code = 20;
    srv->header.error_control_id = 7;
    std::strcpy(srv->header.error_text, "Text of the error");
    Wire out;
    std::string reply = WriteOut(ops, srv, 0, out);
    EXPECT_TRUE(SameBytes(reply, HeaderWire(code) + spec.reply_body)) << "server reply";

    auto back = std::make_unique<M>();
    EXPECT_EQ(ReadBack(ops, reply, back.get(), ops.front_end ? 1 : 0, &left), 0);
    if (ops.front_end) {
        if (spec.reply_left >= 0) EXPECT_EQ(left, spec.reply_left) << "the front end's read";
        EXPECT_STREQ(back->header.user_name, "CLERK");
        EXPECT_EQ(back->header.error_code, 20);
        EXPECT_EQ(back->header.error_control_id, 7);
        EXPECT_STREQ(back->header.error_text, "Text of the error");
    }
    if (spec.check_reply) spec.check_reply(back.get());
    if (spec.echo) {
        spec.reply(back.get());
        EXPECT_TRUE(SameBytes(WriteOut(ops, back.get(), 0, out).substr(IFC_HDR_LEN), spec.reply_body))
            << "reply as the front end read it";
    } else {
        WriteOut(ops, back.get(), 0, out); // leaves nothing allocated or registered behind
    }
    // Every cut reads inside the data and gives no error (empty and zero fields past it); a
    // golden row's codes read every cut with result 0.
    auto cuts = [&](const std::string &wire, int flag) {
        size_t step = wire.size() > 6000 ? 97 : 1;
        for (size_t len = 0; len <= wire.size(); len += step) {
            auto m = std::make_unique<M>();
            int32_t l = -1;
            int rc = ReadBack(ops, wire.substr(0, len), m.get(), flag, &l);
            if (spec.echo)
                EXPECT_EQ(rc, 0) << "cut at " << len;
            else
                EXPECT_GE(rc, 0) << "cut at " << len;
            int32_t k = 0;
            char *q = out.begin();
            ops.put(k, q, m.get(), 0);
        }
    };
    cuts(request, 0);
    if (ops.front_end) cuts(reply, 1);
}

template <typename M> Trip MakeTrip(const char *code, Ops<M> ops, TripCase<M> spec) {
    return Trip{code, [code, ops, spec] { RunTrip<M>(code, ops, spec); }};
}

// A golden row: request and reply fill functions and the two golden bodies, checked with echo.
template <typename M>
Trip Row(const char *code, Ops<M> ops, std::type_identity_t<std::function<void(M *)>> request,
         std::type_identity_t<std::function<void(M *)>> reply, std::string requestBody,
         std::string replyBody) {
    TripCase<M> spec;
    spec.request = std::move(request);
    spec.request_body = std::move(requestBody);
    spec.reply = std::move(reply);
    spec.reply_body = std::move(replyBody);
    spec.request_left = -1;
    spec.reply_left = -1;
    spec.echo = true;
    return MakeTrip<M>(code, std::move(ops), std::move(spec));
}

} // namespace codec_test

// ---- Cases by field label ----

namespace trip {

// A fixed-field table written by hand: "X200 N9 ..." gives kind and width of each row, values
// go by row number from 1 (numbers in decimal).
inline std::string TableOfValues(const std::string &cols,
                                 const std::map<int, std::string> &values) {
    std::istringstream in(cols);
    std::string col, out;
    for (int row = 1; in >> col; ++row) {
        int width = std::stoi(col.substr(1));
        auto it = values.find(row);
        if (col[0] == 'X')
            out += codec_test::T(it != values.end() ? it->second : "", static_cast<size_t>(width));
        else if (width > 0)
            out += codec_test::N(it != values.end() ? std::stol(it->second) : 0, width);
    }
    return out;
}

using codec_test::SameBytes;
using codec_test::Table;
using codec_test::FillHeader;
using codec_test::HeaderWire;

// The named operations of one code, with the front-end flag as argument for every code. A
// code without the flag argument runs its named operations with flag 0; with flag 1 the
// engine runs the table's front-end modes, as a client program sending the request does.
struct Codec {
    const char *code = nullptr;
    const CodecDesc *desc = nullptr;
    std::function<void *()> make;
    std::function<void(void *)> destroy;
    std::function<int(int32_t &, char *&, void *, int)> get, put;
    std::function<void(void *)> ini;
    std::function<void(const void *)> disp;
};

template <typename M>
std::function<int(int32_t &, char *&, void *, int)> Op(int (*op)(int32_t &, char *&, M *, int)) {
    return [op](int32_t &n, char *&p, void *m, int flag) {
        return op(n, p, static_cast<M *>(m), flag);
    };
}

template <typename M>
std::function<int(int32_t &, char *&, void *, int)> Op(int (*op)(int32_t &, char *&, M *),
                                                       const CodecDesc *desc, bool reading) {
    return [op, desc, reading](int32_t &n, char *&p, void *m, int flag) {
        if (flag == 0) return op(n, p, static_cast<M *>(m));
        return reading ? CDC_Get(n, p, *desc, m, flag) : CDC_Put(n, p, *desc, m, flag);
    };
}

template <typename M, typename G, typename P>
Codec Make(const char *code, const CodecDesc &desc, G get, P put, void (*ini)(M *),
           void (*disp)(const M *)) {
    Codec c;
    c.code = code;
    c.desc = &desc;
    c.make = [] { return static_cast<void *>(new M()); };
    c.destroy = [](void *m) { delete static_cast<M *>(m); };
    if constexpr (std::is_invocable_v<G, int32_t &, char *&, M *, int>) {
        c.get = Op<M>(get);
        c.put = Op<M>(put);
    } else {
        c.get = Op<M>(get, &desc, true);
        c.put = Op<M>(put, &desc, false);
    }
    c.ini = [ini](void *m) { ini(static_cast<M *>(m)); };
    c.disp = [disp](const void *m) { disp(static_cast<const M *>(m)); };
    return c;
}

#define TRIP_CODEC(C)                                                                              \
    trip::Make<C##Message>(#C, CDC_Desc##C, IFC_Get##C, IFC_Put##C, IFC_Ini##C, IFC_Disp##C)

// Where a field lives.
struct Loc {
    uint8_t kind = 0; // CK_TEXT, CK_UTF, CK_NUM, CK_MONEY or CK_DATA
    int32_t width = 0;
    int32_t dec = 2;
    size_t offset = 0;
    bool found = false;
};

inline std::string NoBlanks(const std::string &s) {
    std::string r;
    for (char ch : s)
        if (ch != ' ') r += ch;
    return r;
}

inline Loc Find(const CodecDesc &d, const std::string &name) {
    Loc loc;
    std::string want = NoBlanks(name);
    for (int i = 0; i < d.nrows; ++i) {
        const CodecRow &r = d.rows[i];
        if (r.kind == CK_GROUP) {
            for (int k = 1; k <= r.nrows; ++k) {
                const CodecRow &x = d.rows[i + k];
                for (int32_t e = 0; e < r.cap; ++e) {
                    char label[160];
                    std::snprintf(label, sizeof label, x.label, e);
                    if (NoBlanks(label) == want)
                        return {x.kind, x.width, x.dec,
                                x.offset + static_cast<size_t>(e) * x.stride, true};
                }
            }
            i += r.nrows;
            continue;
        }
        if (r.kind == CK_FIX || r.label == nullptr || name != r.label) continue;
        return {r.kind, r.width, r.dec, r.offset, true};
    }
    for (int i = 0; i < d.nfix; ++i) {
        if (name != d.fixinfo[i].label) continue;
        char k = d.fix[i].kind;
        return {static_cast<uint8_t>(k == 'X'   ? CK_TEXT
                                     : k == 'N' ? CK_NUM
                                                : CK_MONEY),
                d.fix[i].width, 2, d.fixinfo[i].offset, true};
    }
    return loc;
}

inline char *At(void *m, size_t off) {
    return static_cast<char *>(m) + off;
}

inline void Set(const CodecDesc &d, void *m, const std::string &name, const std::string &value) {
    Loc l = Find(d, name);
    ASSERT_TRUE(l.found) << d.code << ": no field " << name;
    switch (l.kind) {
    case CK_TEXT:
    case CK_UTF: {
        char *t = At(m, l.offset);
        std::memset(t, 0, static_cast<size_t>(l.width) + 1);
        std::memcpy(t, value.data(), std::min(value.size(), static_cast<size_t>(l.width)));
        break;
    }
    case CK_NUM:
        *reinterpret_cast<int32_t *>(At(m, l.offset)) = static_cast<int32_t>(std::stol(value));
        break;
    case CK_MONEY:
        *reinterpret_cast<double *>(At(m, l.offset)) = std::stod(value);
        break;
    case CK_DATA: {
        DataBuffer *b = reinterpret_cast<DataBuffer *>(At(m, l.offset));
        MEM_DataClear(b);
        ASSERT_EQ(MEM_DataMove(b, static_cast<uint32_t>(value.size()), value.data()), 0);
        break;
    }
    default:
        FAIL() << d.code << ": field " << name << " of an unexpected kind";
    }
}

// The value as text: numbers in decimal, money with its decimals, data areas their bytes.
inline std::string Get(const CodecDesc &d, const void *m, const std::string &name) {
    Loc l = Find(d, name);
    if (!l.found) return "<no field " + name + ">";
    const char *p = static_cast<const char *>(m) + l.offset;
    char buf[64];
    switch (l.kind) {
    case CK_TEXT:
    case CK_UTF:
        return std::string(p, strnlen(p, static_cast<size_t>(l.width) + 1));
    case CK_NUM:
        return std::to_string(*reinterpret_cast<const int32_t *>(p));
    case CK_MONEY:
        std::snprintf(buf, sizeof buf, "%.*f", l.dec, *reinterpret_cast<const double *>(p));
        return buf;
    case CK_DATA: {
        const DataBuffer *b = reinterpret_cast<const DataBuffer *>(p);
        return b->data != nullptr ? std::string(b->data, b->length) : std::string();
    }
    default:
        return "<kind>";
    }
}

inline std::string Empty(const CodecDesc &d, const std::string &name) {
    Loc l = Find(d, name);
    if (l.kind == CK_NUM) return "0";
    if (l.kind == CK_MONEY) return l.dec == 0 ? "0" : "0." + std::string(l.dec, '0');
    return "";
}

// Frees what a message structure may hold (data areas, lists) and the structure itself.
inline void Destroy(const Codec &c, void *m) {
    const CodecDesc &d = *c.desc;
    for (int i = 0; i < d.nrows; ++i) {
        const CodecRow &r = d.rows[i];
        if (r.kind == CK_DATA) MEM_DataFree(reinterpret_cast<DataBuffer *>(At(m, r.offset)));
        if (r.kind == CK_IDLIST || r.kind == CK_SLOTS)
            LST_Free(reinterpret_cast<IdList *>(At(m, r.offset)));
    }
    c.destroy(m);
}

struct Msg {
    const Codec &c;
    void *m;
    explicit Msg(const Codec &codec) : c(codec), m(codec.make()) { c.ini(m); }
    ~Msg() { Destroy(c, m); }
    Msg(const Msg &) = delete;
    Msg &operator=(const Msg &) = delete;
    MessageHeader *header() { return static_cast<MessageHeader *>(m); }
};

struct Field {
    std::string name, value;
};

struct Case {
    const char *what;
    Codec codec;
    int flag; // the writer's flag; the other side reads
    std::vector<Field> set;
    std::string body;        // golden body after the header
    std::vector<Field> back; // what the reader gets; other fields of set read empty
    int32_t unread;          // characters the reader leaves
};

// Writes the case's fields with the writer's flag; returns the whole message.
inline std::string Write(const Case &c, Msg &w) {
    FillHeader(w.header(), c.codec.code);
    for (const Field &f : c.set)
        Set(*c.codec.desc, w.m, f.name, f.value);
    codec_test::Wire wire(300000);
    int32_t n = 0;
    char *p = wire.begin();
    EXPECT_EQ(c.codec.put(n, p, w.m, c.flag), 0) << c.what;
    EXPECT_EQ(p, wire.begin() + n) << c.what;
    return wire.text(n);
}

// Reads a copy of exactly the data; returns what is unread.
inline int32_t Read(const Codec &c, const std::string &data, void *m, int flag) {
    codec_test::Received exact(data);
    int32_t left = exact.size;
    char *q = exact.bytes.get();
    c.get(left, q, m, flag);
    EXPECT_GE(left, 0) << c.code;
    EXPECT_EQ(q, exact.bytes.get() + (exact.size - left)) << c.code;
    return left;
}

inline void Run(const Case &c) {
    SCOPED_TRACE(c.what);
    const CodecDesc &d = *c.codec.desc;
    Msg w(c.codec);
    std::string wire = Write(c, w);
    EXPECT_TRUE(SameBytes(wire, HeaderWire(c.codec.code) + c.body));

    int reader = c.flag == 1 ? 0 : 1;
    Msg r(c.codec);
    EXPECT_EQ(Read(c.codec, wire, r.m, reader), c.unread);
    EXPECT_STREQ(r.header()->user_name, "CLERK");
    if (reader == 1) {
        EXPECT_EQ(r.header()->error_code, 20);
        EXPECT_STREQ(r.header()->error_text, "Text of the error");
    } else {
        EXPECT_EQ(r.header()->error_code, 0); // a server does not read the reply's message
    }
    for (const Field &f : c.set) {
        std::string want = Empty(d, f.name);
        for (const Field &b : c.back)
            if (b.name == f.name) want = b.value;
        EXPECT_EQ(Get(d, r.m, f.name), want) << c.codec.code << " " << f.name;
    }
    for (const Field &b : c.back)
        EXPECT_EQ(Get(d, r.m, b.name), b.value) << c.codec.code << " " << b.name;
}

// Reads every cut of the message (all cuts in the header's last characters and the body, or a
// spread of them for long bodies): never past the end, never an error.
inline void Cuts(const Case &c) {
    SCOPED_TRACE(c.what);
    Msg w(c.codec);
    std::string wire = Write(c, w);
    int reader = c.flag == 1 ? 0 : 1;
    size_t step = wire.size() > 6000 ? (wire.size() - 2200) / 400 + 1 : 1;
    std::vector<size_t> cuts = {0, 1, 100};
    for (size_t k = 2200; k <= wire.size(); k += step)
        cuts.push_back(k);
    for (size_t k = wire.size() > 8 ? wire.size() - 8 : 0; k <= wire.size(); ++k)
        cuts.push_back(k);
    for (size_t cut : cuts) {
        Msg r(c.codec);
        Read(c.codec, wire.substr(0, cut), r.m, reader);
    }
}

// The trace print to standard output.
inline std::string Trace(const Codec &c, const void *m) {
    testing::internal::CaptureStdout();
    c.disp(m);
    return testing::internal::GetCapturedStdout();
}

// ---- Cases whose message also carries an id list ----

// The id list of a code's message, or none for codes without one.
using ListOf = IdList *(*)(void *m, const char *code);

// A case plus the writer's list and what the reader's list holds afterwards.
struct ListCase {
    Case c;
    std::vector<int32_t> ids, back_ids;
};

inline void FillList(ListOf of, void *m, const std::vector<int32_t> &ids, const char *code) {
    IdList *l = of(m, code);
    if (l == nullptr) return;
    if (l->ids == nullptr) LST_Alloc(l, 0);
    for (int32_t id : ids)
        LST_Put(l, id);
}

inline std::vector<int32_t> TakeList(ListOf of, void *m, const char *code) {
    IdList *l = of(m, code);
    if (l == nullptr) return {};
    std::vector<int32_t> v(l->ids, l->ids + (l->ids != nullptr ? l->count : 0));
    LST_Free(l);
    return v;
}

// Written with the case's flag and compared with the golden body, read by the other side. The
// write releases the list, or with frontEndKeeps keeps it when written with flag 1.
inline void RunListCase(const ListCase &k, ListOf of, bool frontEndKeeps = false) {
    const Case &c = k.c;
    SCOPED_TRACE(c.what);
    Msg w(c.codec);
    FillList(of, w.m, k.ids, c.codec.code);
    std::string wire = Write(c, w);
    EXPECT_TRUE(SameBytes(wire, HeaderWire(c.codec.code) + c.body));
    IdList *kept = of(w.m, c.codec.code);
    if (kept != nullptr) {
        EXPECT_EQ(kept->ids != nullptr, frontEndKeeps && c.flag == 1);
    }
    TakeList(of, w.m, c.codec.code);

    int reader = c.flag == 1 ? 0 : 1;
    Msg r(c.codec);
    EXPECT_EQ(Read(c.codec, wire, r.m, reader), c.unread);
    EXPECT_STREQ(r.header()->user_name, "CLERK");
    EXPECT_EQ(r.header()->error_code, reader == 1 ? 20 : 0);
    for (const Field &f : c.set) {
        std::string want = Empty(*c.codec.desc, f.name);
        for (const Field &b : c.back)
            if (b.name == f.name) want = b.value;
        EXPECT_EQ(Get(*c.codec.desc, r.m, f.name), want) << f.name;
    }
    for (const Field &b : c.back)
        EXPECT_EQ(Get(*c.codec.desc, r.m, b.name), b.value) << b.name;
    EXPECT_EQ(TakeList(of, r.m, c.codec.code), k.back_ids);
}

// Cuts of the written message read inside the data: every 100th below 2200 characters, then a
// spread (every character for short messages) and every one of the last 40.
inline void CutListCase(const ListCase &k, ListOf of) {
    const Case &c = k.c;
    SCOPED_TRACE(c.what);
    Msg w(c.codec);
    FillList(of, w.m, k.ids, c.codec.code);
    std::string wire = Write(c, w);
    TakeList(of, w.m, c.codec.code);
    int reader = c.flag == 1 ? 0 : 1;
    size_t size = wire.size();
    size_t step = size > 20000 ? 97 : (size > 6000 ? 7 : 1);
    std::vector<size_t> cuts = {0, 1, size};
    for (size_t cut = 100; cut < 2200 && cut < size; cut += 100)
        cuts.push_back(cut);
    for (size_t cut = 2200; cut < size; cut += step)
        cuts.push_back(cut);
    for (size_t cut = size > 40 ? size - 40 : 0; cut < size; ++cut)
        cuts.push_back(cut);
    for (size_t cut : cuts) {
        Msg r(c.codec);
        Read(c.codec, wire.substr(0, cut), r.m, reader);
        TakeList(of, r.m, c.codec.code);
    }
}

} // namespace trip
