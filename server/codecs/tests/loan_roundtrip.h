// Round trips of request codes for the circulation codec tests: the front end writes (or a
// golden request arrives), the server clears, reads, works and writes the reply into a buffer
// of its own, and the other side reads it back; every wire text is compared with a golden body
// built from the code's layout. Buffers handed to a read are exactly as long as the message,
// so a read past the end shows under the address sanitizer.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/codecs/tests/codec_support.h"
#include "server/foundation/mem.h"

namespace codec_test {

// The four operations of a code; codes without the front-end flag always run as flag 0.
template <typename M> struct Ops {
    void (*ini)(M *);
    std::function<int(int32_t &, char *&, M *, int)> get;
    std::function<int(int32_t &, char *&, M *, int)> put;
    bool flag;
};

#define KV_FLAGGED(C)                                                                              \
    codec_test::Ops<C##Message> {                                                                  \
        IFC_Ini##C, IFC_Get##C, IFC_Put##C, true                                                   \
    }
#define KV_PLAIN(C)                                                                                \
    codec_test::Ops<C##Message> {                                                                  \
        IFC_Ini##C, [](int32_t &n, char *&p, C##Message *m, int) { return IFC_Get##C(n, p, m); },  \
            [](int32_t &n, char *&p, C##Message *m, int) { return IFC_Put##C(n, p, m); }, false    \
    }

// Replaces a data area's content.
inline void SetData(DataBuffer *area, const std::string &text) {
    MEM_DataClear(area);
    ASSERT_EQ(MEM_DataMove(area, static_cast<uint32_t>(text.size()), text.data()), 0);
}

inline std::string DataText(const DataBuffer &area) {
    return area.data != nullptr ? std::string(area.data, area.length) : std::string();
}

// Wire texts are long: on a difference, the first differing offset with some context.
inline testing::AssertionResult SameWire(const std::string &actual, const std::string &expected) {
    if (actual == expected) return testing::AssertionSuccess();
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    size_t from = at > 20 ? at - 20 : 0;
    return testing::AssertionFailure()
           << "lengths " << actual.size() << " and " << expected.size() << ", first difference at "
           << at << " (body offset " << static_cast<long>(at) - IFC_HDR_LEN << "): actual \""
           << actual.substr(from, 60) << "\" expected \"" << expected.substr(from, 60) << "\"";
}

// One read over a copy of exactly the given bytes; the message is cleared first.
template <typename M>
int ReadBack(const Ops<M> &ops, const std::string &wire, M *msg, int flag, int32_t *left) {
    // Never a null cursor, even for an empty message.
    std::unique_ptr<char[]> in(new char[std::max<size_t>(wire.size(), 1)]);
    std::memcpy(in.get(), wire.data(), wire.size());
    ops.ini(msg);
    int32_t n = static_cast<int32_t>(wire.size());
    char *p = in.get();
    int rc = ops.get(n, p, msg, flag);
    EXPECT_GE(n, 0);
    EXPECT_EQ(p + n, in.get() + wire.size()) << "cursor and counter disagree";
    *left = n;
    return rc;
}

// A golden round trip of one code.
struct Trip {
    const char *code;
    std::function<void()> run;
};

template <typename M> struct TripSpec {
    std::function<void(M *)> request;             // front end fills the request (flag codes)
    std::string request_body;                     // what arrives after the header
    std::function<void(const M *)> check_request; // what the server read
    std::function<void(M *)> reply;               // the server's work
    std::string reply_body;                       // the server's reply after the header
    std::function<void(const M *)> check_reply;   // what the other side reads back
    int32_t reply_left = 0; // characters of the reply that a front end leaves unread
};

template <typename M> Trip MakeTrip(const char *code, Ops<M> ops, TripSpec<M> spec) {
    return Trip{code, [code, ops, spec] {
                    SCOPED_TRACE(code);
                    std::string request = HeaderWire(code) + spec.request_body;
                    if (ops.flag) {
                        auto fe = std::make_unique<M>();
                        ops.ini(fe.get());
                        FillHeader(&fe->header, code);
                        if (spec.request) spec.request(fe.get());
                        Wire w;
                        int32_t n = 0;
                        char *p = w.begin();
                        EXPECT_EQ(ops.put(n, p, fe.get(), 1), 0);
                        EXPECT_EQ(p, w.begin() + n);
                        EXPECT_TRUE(SameWire(w.text(n), request)) << "front-end request";
                    }
                    // Server: clear, read, work, write.
                    auto srv = std::make_unique<M>();
                    int32_t left = -1;
                    EXPECT_EQ(ReadBack(ops, request, srv.get(), 0, &left), 0);
                    EXPECT_EQ(left, 0) << "the request was not read to its end";
                    EXPECT_STREQ(srv->header.user_name, "CLERK");
                    EXPECT_EQ(srv->header.error_code, 0);
                    spec.check_request(srv.get());
                    spec.reply(srv.get());
                    srv->header.error_code = 20;
                    srv->header.error_control_id = 7;
                    std::strcpy(srv->header.error_text, "Text of the error");
                    Wire out;
                    int32_t n = 0;
                    char *p = out.begin();
                    EXPECT_EQ(ops.put(n, p, srv.get(), 0), 0);
                    EXPECT_EQ(p, out.begin() + n);
                    std::string reply = out.text(n);
                    EXPECT_TRUE(SameWire(reply, HeaderWire(code) + spec.reply_body))
                        << "server reply";
                    // The other side reads the reply.
                    auto back = std::make_unique<M>();
                    EXPECT_EQ(ReadBack(ops, reply, back.get(), ops.flag ? 1 : 0, &left), 0);
                    if (ops.flag) {
                        EXPECT_EQ(left, spec.reply_left) << "the front end's read of the reply";
                        EXPECT_EQ(back->header.error_code, 20);
                        EXPECT_EQ(back->header.error_control_id, 7);
                        EXPECT_STREQ(back->header.error_text, "Text of the error");
                    }
                    spec.check_reply(back.get());
                    // Leave nothing allocated or registered behind.
                    n = 0;
                    p = out.begin();
                    ops.put(n, p, back.get(), 0);
                    // Short messages: every cut of the request and of the reply reads without
                    // passing its end (empty and zero fields past it).
                    auto cuts = [&](const std::string &wire, int flag) {
                        size_t step = wire.size() > 6000 ? 97 : 1;
                        for (size_t len = 0; len <= wire.size(); len += step) {
                            auto m = std::make_unique<M>();
                            int32_t l = -1;
                            int rc = ReadBack(ops, wire.substr(0, len), m.get(), flag, &l);
                            EXPECT_GE(rc, 0) << "cut at " << len;
                            int32_t k = 0;
                            char *q = out.begin();
                            ops.put(k, q, m.get(), 0);
                        }
                    };
                    cuts(request, 0);
                    if (ops.flag) cuts(reply, 1);
                }};
}

} // namespace codec_test
