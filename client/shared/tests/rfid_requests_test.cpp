// The RFID requests against the layout: the bytes of every operation (the reader named by the
// settings, read anew for each request), the ids of a reply and a failed call.
#include "client/shared/rfid_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "client/core/settings.h"
#include "client/shared/tests/shared_support.h"

namespace {

class RfidRequests : public testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps test processes that run at the same time out of one
        // another's settings.
        dir_ = std::filesystem::temp_directory_path().string() + "/kv_rfid_requests_" +
               std::to_string(getpid());
        std::filesystem::create_directories(dir_);
        // The data root has to point at the temporary directory before a test writes the Reader
        // setting.
        SetDataRoot(dir_);
        InstallRecordedCall();
    }
    void TearDown() override {
        UninstallRecordedCall();
        SetDataRoot("");
        std::filesystem::remove_all(dir_);
    }
    std::string dir_;
};

TEST_F(RfidRequests, BytesOfEveryOperationAndTheIdsOfAReply) {
    EXPECT_EQ(RequestC9015Record().Size(), 2675);
    RequestC9015 &rfid = *RequestC9015::Instance();
    RequestResult out;
    ASSERT_EQ(WriteCommonSetting("RfidMedia", "Reader", "DESK1"), 1);
    struct Op {
        const char *action;
        std::function<void()> call;
        long doc, sequence;
    } ops[] = {
        {"READTAG", [&] { rfid.ReadTag(out, "L-BIB"); }, 0, 0},
        {"CHECKOUT", [&] { rfid.CheckOut(out, "L-BIB", 4711, 3); }, 4711, 3},
        {"CHECKIN", [&] { rfid.CheckIn(out, "L-BIB", 4711, 3); }, 4711, 3},
        {"INITITEM", [&] { rfid.InitItem(out, "L-BIB", 12, 0); }, 12, 0},
    };
    for (const Op &op : ops) {
        SCOPED_TRACE(op.action);
        op.call();
        const std::string &sent = SentRequests().back();
        // The header takes 2255 of the 2675 bytes, which leaves a body of 9 + 6 + 30 + 4 * 30 +
        // 255 = 420.
        ASSERT_EQ(sent.size(), 2675u);
        EXPECT_EQ(sent.substr(0, 5), "C9015");
        EXPECT_EQ(sent.substr(10, 10), Pad(op.action, 10));
        EXPECT_EQ(sent.substr(IFC_HDR_LEN), Num(op.doc, 9) + Num(op.sequence, 6) + Pad("DESK1", 30) +
                                                 Pad("", 4 * 30) + Pad("", 255));
        // No reply is recorded during this loop, so the -5 of the recorded call must come out as
        // the error code.
        EXPECT_EQ(out.error_code, -5);
    }
    // The reader is read for each request.
    ASSERT_EQ(WriteCommonSetting("RfidMedia", "Reader", "GATE2"), 1);
    rfid.ReadTag(out, "L-BIB");
    // The reader follows the two numbers, 9 + 6 = 15 bytes into the body.
    EXPECT_EQ(SentRequests().back().substr(IFC_HDR_LEN + 15, 30), Pad("GATE2", 30));

    // The reply reuses the header just sent and replaces the body: 15 zeros cover both numbers,
    // and the last two of the five 30-byte fields are the item id and the user id.
    std::string head = SentRequests().back().substr(0, IFC_HDR_LEN);
    RecordedReplies().push_back(head + Num(0, 15) + Pad("GATE2", 30) + Pad("E004", 30) + Pad("U7", 30) +
                                Pad("30001000000001", 30) + Pad("20001000000001", 30) + Pad("", 255));
    rfid.ReadTag(out, "L-BIB");
    ASSERT_EQ(out.error_code, 0);
    EXPECT_STREQ(rfid.ItemId(), "30001000000001");
    EXPECT_STREQ(rfid.UserId(), "20001000000001");
    // The next request blanks the record first.
    rfid.CheckIn(out, "L-BIB", 1, 1);
    // No reply is left, so the buffer keeps the request itself; an empty id shows that the earlier
    // reply was not sent back.
    EXPECT_STREQ(rfid.ItemId(), "");
}

} // namespace
