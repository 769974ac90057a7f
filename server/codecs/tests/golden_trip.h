// Golden round trips of request codecs for the tests: a front end writes with flag 1, the
// server reads and answers with flag 0, the front end reads back; every message is also read
// cut short from storage of exactly its size, so a read past its end trips the sanitizer.
#pragma once

#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>
#include "server/codecs/tests/codec_support.h"

using namespace codec_test;

namespace {

// A received message in storage of exactly its size, so that a read past its end trips the
// address sanitizer.
struct Received {
    std::unique_ptr<char[]> bytes;
    int32_t size;
    explicit Received(const std::string &s)
        : bytes(new char[s.empty() ? 1 : s.size()]), size(static_cast<int32_t>(s.size())) {
        std::memcpy(bytes.get(), s.data(), s.size());
    }
};

// A code's operations on the serving side (flag 0) and its descriptor, which the engine runs
// with the front-end flag 1.
template <typename M> struct Codec {
    void (*ini)(M *);
    int (*get)(int32_t &, char *&, M *);
    int (*put)(int32_t &, char *&, M *);
    const CodecDesc *desc;
    M *(*stat)(); // the static structure, for codes that have one
};

#define KV_CODEC(C)                                                                                \
    Codec<C##Message> {                                                                            \
        IFC_Ini##C, IFC_Get##C, IFC_Put##C, &CDC_Desc##C, nullptr                                  \
    }
#define KV_STATIC(C)                                                                               \
    Codec<C##Message> {                                                                            \
        IFC_Ini##C, IFC_Get##C, IFC_Put##C, &CDC_Desc##C, IFC_GetReq##C                            \
    }

std::string Trace(const std::function<void()> &print) {
    testing::internal::CaptureStdout();
    print();
    return testing::internal::GetCapturedStdout();
}

// Replaces a data area's content.
inline void SetData(DataBuffer *area, const std::string &text) {
    MEM_DataClear(area);
    MEM_DataMove(area, static_cast<uint32_t>(text.size()), text.data());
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
        char kind = item[0];
        size_t star = item.find('*');
        int width = std::stoi(item.substr(1, star));
        int times = star == std::string::npos ? 1 : std::stoi(item.substr(star + 1));
        for (int t = 0; t < times; ++t) {
            ++row;
            auto v = values.find(row);
            if (v != values.end()) {
                EXPECT_EQ(v->second.size(), static_cast<size_t>(width)) << "row " << row;
                out += v->second;
            } else {
                out += kind == 'X' ? std::string(static_cast<size_t>(width), ' ')
                                   : std::string(static_cast<size_t>(width), '0');
            }
        }
    }
    if (rows != nullptr) *rows = static_cast<size_t>(row);
    return out;
}

// Reads every cut of a message that matters (empty, inside the first field, halfway, one
// short): the read must stay inside the data and succeed.
template <typename M> void ReadCuts(const Codec<M> &c, const std::string &message, int flag) {
    size_t n = message.size();
    for (size_t cut : {size_t{0}, size_t{1}, size_t{IFC_HDR_LEN}, size_t{IFC_HDR_LEN + 1},
                       (IFC_HDR_LEN + n) / 2, n - 1}) {
        if (cut > n) continue;
        Received r(message.substr(0, cut));
        auto m = std::make_unique<M>();
        c.ini(m.get());
        int32_t left = r.size;
        char *q = r.bytes.get();
        int rc = flag == 0 ? c.get(left, q, m.get()) : CDC_Get(left, q, *c.desc, m.get(), 1);
        EXPECT_EQ(rc, 0) << "cut " << cut << " flag " << flag;
        EXPECT_GE(left, 0);
        EXPECT_EQ(q - r.bytes.get(), r.size - left);
        int32_t out = 0;
        std::vector<char> sink(1 << 20);
        char *p = sink.data();
        c.put(out, p, m.get()); // releases what the clear set up
    }
}

// One code's golden round trip:
//   1. the front end fills the request fields and writes with flag 1: the request body;
//   2. the serving side reads it (flag 0): written again with flag 1 it is the same body;
//   3. the serving side sets the reply fields and writes the reply (flag 0): the reply body;
//   4. the front end reads the reply (flag 1), sets the same reply fields and writes with
//      flag 0: the same reply body, so every request field came back.
template <typename M>
void RoundTrip(const char *code, const Codec<M> &c, const std::function<void(M *)> &request,
               const std::function<void(M *)> &reply, const std::string &requestBody,
               const std::string &replyBody) {
    SCOPED_TRACE(code);
    Wire w;
    auto fe = std::make_unique<M>();
    c.ini(fe.get());
    FillHeader(&fe->header, code);
    request(fe.get());
    int32_t n = 0;
    char *p = w.begin();
    EXPECT_EQ(CDC_Put(n, p, *c.desc, fe.get(), 1), 0);
    ASSERT_EQ(n, static_cast<int32_t>(IFC_HDR_LEN + requestBody.size()));
    EXPECT_EQ(w.text(n), HeaderWire(code) + requestBody);
    std::string sent = w.text(n);
    ReadCuts(c, sent, 0);

    auto heap = std::make_unique<M>();
    M *srv = c.stat != nullptr ? c.stat() : heap.get();
    auto serve = [&] {
        Received r(sent);
        c.ini(srv);
        int32_t left = r.size;
        char *q = r.bytes.get();
        EXPECT_EQ(c.get(left, q, srv), 0);
        EXPECT_EQ(q - r.bytes.get(), r.size - left);
        EXPECT_STREQ(srv->header.library, "ABC50");
    };
    serve();
    n = 0;
    p = w.begin();
    CDC_Put(n, p, *c.desc, srv, 1);
    EXPECT_EQ(w.text(n).substr(IFC_HDR_LEN), requestBody) << "request as the server read it";

    serve();
    reply(srv);
    n = 0;
    p = w.begin();
    EXPECT_EQ(c.put(n, p, srv), 0);
    ASSERT_EQ(n, static_cast<int32_t>(IFC_HDR_LEN + replyBody.size()));
    EXPECT_EQ(w.text(n).substr(IFC_HDR_LEN), replyBody);
    std::string answered = w.text(n);
    ReadCuts(c, answered, 1);

    Received r(answered);
    auto back = std::make_unique<M>();
    c.ini(back.get());
    int32_t left = r.size;
    char *q = r.bytes.get();
    EXPECT_EQ(CDC_Get(left, q, *c.desc, back.get(), 1), 0);
    EXPECT_EQ(q - r.bytes.get(), r.size - left);
    EXPECT_STREQ(back->header.user_name, "CLERK");
    reply(back.get());
    n = 0;
    p = w.begin();
    CDC_Put(n, p, *c.desc, back.get(), 0);
    EXPECT_EQ(w.text(n).substr(IFC_HDR_LEN), replyBody) << "reply as the front end read it";
}

// A row of the round-trip table, its message type erased.
struct Case {
    const char *code;
    std::function<void()> run;
};

template <typename M>
Case Row(const char *code, Codec<M> c, std::type_identity_t<std::function<void(M *)>> request,
         std::type_identity_t<std::function<void(M *)>> reply, std::string requestBody,
         std::string replyBody) {
    return {code, [=] { RoundTrip<M>(code, c, request, reply, requestBody, replyBody); }};
}

} // namespace
