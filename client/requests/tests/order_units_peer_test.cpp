// The order units of a vendor (C0166, a code Server has no handler for) against a loopback
// peer playing a recorded reply: the request as built by hand, the units as rows, and rows
// past the room of 1000 cut.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/core/settings.h"
#include "client/requests/tests/request_support.h"
#include "client/requests/vendor_requests.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"

namespace {

TEST(OrderUnitsPeer, RequestBytesAndTheUnitsAsRows) {
    HeaderBytes h;
    h.service = "C0166";
    h.library = "L-BIB";
    std::string units = Entry("UNIT-A") + Entry("UNIT-B");
    std::string many;
    for (int i = 0; i < 1001; ++i)
        many += Entry("U" + Digits(i, 4));
    std::vector<std::string> replies = {h.Bytes() + Pad("V-ALPHA", 20) + "002" + units,
                                        h.Bytes() + Pad("V-ALPHA", 20) + "999" + many};
    std::vector<std::string> requests;
    size_t next = 0;
    ScriptedPeer peer([&](int fd, int) {
        for (;;) {
            std::string payload = ReadRequestPayload(fd);
            if (payload.size() <= 100 || next >= replies.size()) return;
            requests.push_back(payload.substr(100));
            if (!WriteAll(fd, ReplyFrame(replies[next++]))) return;
        }
    });
    std::string root = UseClientRoots(peer.Address(), "");
    ASSERT_FALSE(root.empty());
    LoginState login;
    login.userName = "CLERK";
    login.password = "SECRET";
    SetLoginState(login);
    SocketCleanup();
    CreateServerConnection();
    {
        LibraryDirectory directory;
        SetRequestDirectory(&directory);
        RequestResult out;
        RequestC0166 list;
        list.Send(out, "L-BIB", "V-ALPHA");
        EXPECT_EQ(out.error_code, 0) << out.error_text;
        ASSERT_EQ(list.RowCount(), 2);
        EXPECT_STREQ(list.Row(0), "UNIT-A");
        EXPECT_STREQ(list.Row(1), "UNIT-B");
        // no_lines of three digits stops at 999 entries, within the room.
        list.Send(out, "L-BIB", "V-ALPHA");
        EXPECT_EQ(out.error_code, 0) << out.error_text;
        EXPECT_EQ(list.RowCount(), 999);
        EXPECT_STREQ(list.Row(998), "U0998");
        SocketClose();
        SetRequestDirectory(nullptr);
    }
    DestroyServerConnection();
    ASSERT_EQ(requests.size(), 2u);
    std::string sent = h.Bytes() + Pad("V-ALPHA", 20) + "000";
    EXPECT_EQ(requests[0].substr(0, sent.size()), sent);
    SetDataRoot("");
    SetInstallRoot("");
    std::filesystem::remove_all(root);
}

} // namespace
