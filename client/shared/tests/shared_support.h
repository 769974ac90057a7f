// Shared by the request tests: a server call that records each request and answers with the
// next recorded reply (none left: -5, the buffer keeps the request), the fixture that installs
// it, and the fixed-width forms of hand-built bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "server/foundation/ifc.h"

/// Installs the recording call and a clerk's login; Uninstall restores both and deletes the
/// request singletons.
void InstallRecordedCall();
void UninstallRecordedCall();
std::vector<std::string> &SentRequests();
std::deque<std::string> &RecordedReplies();

/// A test with the recording call installed, and the parts of the last request sent.
class RecordedRequestTest : public testing::Test {
protected:
    void SetUp() override { InstallRecordedCall(); }
    void TearDown() override { UninstallRecordedCall(); }
    std::string Body() const { return SentRequests().back().substr(IFC_HDR_LEN); }
    std::string Action() const { return SentRequests().back().substr(10, 10); }
    std::string Header() const { return SentRequests().back().substr(0, IFC_HDR_LEN); }
    /// The last request read by get (a serving side's reader of the layout) into an M.
    template <class M, class Get> M Read(Get get) {
        M m{};
        std::string sent = SentRequests().back();
        int32_t n = static_cast<int32_t>(sent.size());
        char *p = sent.data();
        get(n, p, &m);
        return m;
    }
};

std::string Pad(const std::string &s, size_t width);
std::string Num(long n, int width);
/// A list entry whose four-digit length counts its own digits.
std::string Entry(const std::string &text);
