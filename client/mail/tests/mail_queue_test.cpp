// The mail queue: slot numbering, the clean-up by the injected clock, the checks that refuse a
// send before it connects, and a clean-up tick in the middle of a running send.
#include "client/mail/mail_queue.h"

#include <gtest/gtest.h>

#include "client/core/settings.h"
#include "client/mail/smtp_connection.h"
#include "client/mail/tests/mail_support.h"
#include "server/foundation/dat.h"

namespace {

time_t fixedNow = 1768000000;
time_t fixedClock() { return fixedNow; }

class MailQueue : public ::testing::Test {
protected:
    void SetUp() override {
        UseRoots(dir_);
        DAT_SetClock(fixedClock);
        for (int i = 0; i < MailQueueSize(); ++i) MailQueueRelease(i);
        MailQueueTick();
    }
    void TearDown() override {
        SetMailPump(nullptr);
        DAT_SetClock(nullptr);
        ClearRoots();
    }
    TempDir dir_;
};

TEST_F(MailQueue, SlotNumbering) {
    EXPECT_EQ(MailQueueNewJob(), 0);
    EXPECT_TRUE(MailQueueTimerWanted());
    EXPECT_EQ(MailQueueNewJob(), 1);
    EXPECT_EQ(MailQueueNewJob(), 2);
    MailQueueSetTo(1, "a@b");
    MailQueueRelease(1);
    EXPECT_TRUE(MailQueueJob(1)->to.empty());
    EXPECT_FALSE(MailQueueJob(1)->inUse);
    MailQueueRelease(7); // outside the array: nothing
    EXPECT_EQ(MailQueueNewJob(), 1);
    EXPECT_EQ(MailQueueSize(), 3);
    for (int i = 0; i < 3; ++i) MailQueueRelease(i);
    MailQueueTick();
    EXPECT_EQ(MailQueueSize(), 0);
    EXPECT_EQ(MailQueueNewJob(), 0);
}

TEST_F(MailQueue, PortSetter) {
    int job = MailQueueNewJob();
    struct Case { const char *text; int port; };
    for (Case c : {Case{"", 25}, Case{"abc", 25}, Case{"25x", 25}, Case{"2525", 2525}, Case{"", 2525}}) {
        MailQueueSetPort(job, c.text);
        EXPECT_EQ(MailQueueJob(job)->port, c.port) << c.text;
    }
}

TEST_F(MailQueue, CleanUpAt300Seconds) {
    int sent = MailQueueNewJob();
    std::string error;
    EXPECT_EQ(MailQueueSend(sent, &error), 0); // no server: fails at once, but stamps the start
    EXPECT_EQ(error, "IDE_INSERT_SERVER_ADDRESS");
    fixedNow += 299;
    MailQueueTick();
    ASSERT_EQ(MailQueueSize(), 1);
    EXPECT_TRUE(MailQueueJob(sent)->inUse);
    fixedNow += 1;
    MailQueueTick();
    EXPECT_EQ(MailQueueSize(), 0);

    // A slot taken and never sent goes at the next tick.
    MailQueueNewJob();
    MailQueueTick();
    EXPECT_EQ(MailQueueSize(), 0);
}

TEST_F(MailQueue, RefusedBeforeConnecting) {
    ScriptedPeer peer({}); // would record any connection
    struct Case {
        const char *field, *value, *error;
    };
    const Case cases[] = {
        {"to", "", "IDE_INSERT_TO"},
        {"to", "Bad <x@y", "NO_RECIPIENTS"},
        {"to", "a@b\r\nRCPT TO:<x@y>", "MAIL_BAD_HEADER"},
        {"to", "Ann\n <a@b>", "MAIL_BAD_HEADER"},
        {"subject", "hi\r\nBcc: x@y", "MAIL_BAD_HEADER"},
        {"name", "n\nx", "MAIL_BAD_HEADER"},
        {"sender", "a<b@c", "MAIL_BAD_HEADER"},
        {"cc", "c@d>x", "MAIL_BAD_HEADER"},
        {"bcc", "x@y\rz", "MAIL_BAD_HEADER"},
    };
    for (const Case &c : cases) {
        int job = MailQueueNewJob();
        MailQueueSetServer(job, "127.0.0.1");
        MailQueueSetPort(job, std::to_string(peer.port()));
        MailQueueSetTo(job, "a@b");
        std::string f = c.field;
        if (f == "to") MailQueueSetTo(job, c.value);
        if (f == "subject") MailQueueSetSubject(job, c.value);
        if (f == "name") MailQueueSetSenderName(job, c.value);
        if (f == "sender") MailQueueSetSenderAddress(job, c.value);
        if (f == "cc") MailQueueSetCc(job, c.value);
        if (f == "bcc") MailQueueSetBcc(job, c.value);
        std::string error;
        EXPECT_EQ(MailQueueSend(job, &error), 0) << c.value;
        EXPECT_EQ(error, c.error) << c.value;
        MailQueueRelease(job);
    }
    EXPECT_TRUE(peer.Received().empty());
}

TEST_F(MailQueue, TickDuringASendLeavesItsSlot) {
    // The greeting comes late, so the send waits and its own clean-up runs meanwhile; the pump
    // moves the clock on by 400 seconds each time.
    ScriptedPeer peer({{false, {"220 hi\r\n"}, 350},
                       {true, {"250 hello\r\n"}},
                       {true, {"250 ok\r\n"}},
                       {true, {"250 ok\r\n"}},
                       {true, {"354 go\r\n"}},
                       {false, {"250 queued\r\n"}, 0, true},
                       {true, {"221 bye\r\n"}}});
    int idle = MailQueueNewJob();
    int job = MailQueueNewJob();
    MailQueueSetServer(job, "127.0.0.1");
    MailQueueSetPort(job, std::to_string(peer.port()));
    MailQueueSetTo(job, "a@b");
    MailQueueSetBody(job, "text");
    int pumped = 0;
    SetMailPump([&] {
        ++pumped;
        fixedNow += 400;
        return true;
    });
    std::string error;
    EXPECT_EQ(MailQueueSend(job, &error), 1) << error;
    EXPECT_GT(pumped, 0);
    EXPECT_FALSE(MailQueueJob(idle)->inUse); // the idle slot was cleaned up meanwhile
    ASSERT_NE(MailQueueJob(job), nullptr);
    EXPECT_TRUE(MailQueueJob(job)->inUse);
    EXPECT_EQ(MailQueueJob(job)->to, "a@b");
    MailQueueRelease(job);
}

} // namespace
