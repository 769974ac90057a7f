// Golden request and reply bodies for the codec tests: each row names a code, the values the
// test fills in, and the bodies each side must write; the runner writes with one side and reads
// back with the other.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/codecs/tests/codec_support.h"

using namespace codec_test;

namespace {

// The named operations of one code, with or without the front-end flag.
template <typename M> struct Ops {
    std::function<int(int32_t &, char *&, M *, int)> get, put;
    void (*ini)(M *);
    void (*disp)(const M *);
    bool flag; // the operations take the front-end flag
    bool old;  // the code carries the short 255-character header
};

template <typename M>
Ops<M> Flagged(int (*get)(int32_t &, char *&, M *, int), int (*put)(int32_t &, char *&, M *, int),
               void (*disp)(const M *), void (*ini)(M *), bool old = false) {
    return {get, put, ini, disp, true, old};
}

template <typename M>
Ops<M> Plain(int (*get)(int32_t &, char *&, M *), int (*put)(int32_t &, char *&, M *),
             void (*disp)(const M *), void (*ini)(M *), bool old = false) {
    return {[get](int32_t &n, char *&p, M *m, int) { return get(n, p, m); },
            [put](int32_t &n, char *&p, M *m, int) { return put(n, p, m); },
            ini,
            disp,
            false,
            old};
}

// Equal wire texts, or where they part (the texts themselves are too long to print).
testing::AssertionResult SameWire(const std::string &got, const std::string &want) {
    if (got == want) return testing::AssertionSuccess();
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i])
        ++i;
    auto around = [i](const std::string &s) {
        size_t from = i < 20 ? 0 : i - 20;
        return "\"" + s.substr(from, 60) + "\"";
    };
    return testing::AssertionFailure()
           << "lengths " << got.size() << " and " << want.size() << ", first difference at " << i
           << ": got " << around(got) << ", want " << around(want);
}

std::string Header(const char *code, bool old) {
    std::string h = HeaderWire(code);
    return old ? h.substr(0, 255) : h;
}

// Writes msg with the flag into a fresh buffer and returns the wire text.
template <typename M> std::string Write(const Ops<M> &ops, M *msg, int flag) {
    Wire w(400000);
    int32_t n = 0;
    char *p = w.begin();
    EXPECT_EQ(ops.put(n, p, msg, flag), 0);
    EXPECT_EQ(p, w.begin() + n);
    return w.text(n);
}

// Reads wire from a buffer of exactly its size (the sanitizer sees any read past it);
// returns the read's result and leaves in left what stayed unread.
template <typename M>
int Read(const Ops<M> &ops, const std::string &wire, M *msg, int flag, int32_t &left) {
    std::unique_ptr<char[]> in(new char[wire.size() + 1]);
    std::memcpy(in.get(), wire.data(), wire.size());
    left = static_cast<int32_t>(wire.size());
    char *p = in.get();
    int rc = ops.get(left, p, msg, flag);
    EXPECT_EQ(p, in.get() + (wire.size() - static_cast<size_t>(left)));
    return rc;
}

// Releases what a structure still holds (the write releases its areas and lists).
template <typename M> void Release(const Ops<M> &ops, M *msg) {
    Write(ops, msg, 0);
}

// One row of the golden table: a code, how a front end fills its request, the request body,
// how the server fills its reply, the reply body, and what the front end then reads.
struct Golden {
    std::string code;
    std::function<void()> run;
};

template <typename M>
Golden Row(const char *code, Ops<M> ops, std::function<void(M *)> fillRequest,
           std::string requestBody, std::function<void(M *)> checkRequest,
           std::function<void(M *)> fillReply, std::string replyBody,
           std::function<void(M *)> checkReply, int32_t replyLeft = 0, int32_t requestLeft = 0) {
    auto run = [=]() {
        std::string request = Header(code, ops.old) + requestBody;
        if (ops.flag) {
            // Front end: clear, fill, write with the flag.
            auto fe = std::make_unique<M>();
            ops.ini(fe.get());
            FillHeader(&fe->header, code);
            fillRequest(fe.get());
            EXPECT_TRUE(SameWire(Write(ops, fe.get(), 1), request)) << code << " request";
        }
        // Server: clear, read with flag 0, work, write the reply.
        auto srv = std::make_unique<M>();
        ops.ini(srv.get());
        int32_t left = -1;
        EXPECT_EQ(Read(ops, request, srv.get(), 0, left), 0) << code;
        EXPECT_EQ(left, requestLeft) << code << " request not read to its end";
        EXPECT_STREQ(srv->header.library, "ABC50") << code;
        EXPECT_EQ(srv->header.error_code, 0) << code;
        if (checkRequest) checkRequest(srv.get());
        FillHeader(&srv->header, code);
        if (fillReply) fillReply(srv.get());
        std::string reply = Header(code, ops.old) + replyBody;
        EXPECT_TRUE(SameWire(Write(ops, srv.get(), 0), reply)) << code << " reply";
        if (ops.flag) {
            // Front end reads the reply with the flag: the header's error fields too.
            auto back = std::make_unique<M>();
            ops.ini(back.get());
            EXPECT_EQ(Read(ops, reply, back.get(), 1, left), 0) << code;
            EXPECT_EQ(left, replyLeft) << code << " reply";
            EXPECT_EQ(back->header.error_code, 20) << code;
            EXPECT_STREQ(back->header.error_text, "Text of the error") << code;
            if (checkReply) checkReply(back.get());
            // The trace never shows the password.
            testing::internal::CaptureStdout();
            ops.disp(back.get());
            std::string trace = testing::internal::GetCapturedStdout();
            EXPECT_EQ(trace.find("s3cr3t"), std::string::npos) << code;
            EXPECT_NE(trace.find("user_password ......**********\n"), std::string::npos) << code;
            Release(ops, back.get());
        }
        Release(ops, srv.get());
    };
    return {code, run};
}

[[maybe_unused]] std::string Trace(const std::function<void()> &print) {
    testing::internal::CaptureStdout();
    print();
    return testing::internal::GetCapturedStdout();
}

[[maybe_unused]] void Put(DataBuffer *b, const std::string &s) {
    MEM_DataClear(b);
    ASSERT_EQ(MEM_DataMove(b, static_cast<uint32_t>(s.size()), s.data()), 0);
}

[[maybe_unused]] std::string Text(const DataBuffer &b) {
    return b.data != nullptr ? std::string(b.data, b.length) : std::string();
}

[[maybe_unused]] std::vector<int32_t> Ids(const IdList &l) {
    return l.ids != nullptr ? std::vector<int32_t>(l.ids, l.ids + l.count) : std::vector<int32_t>();
}

} // namespace
