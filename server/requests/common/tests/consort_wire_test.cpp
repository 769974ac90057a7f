// UPLOAD against a real partner Server on loopback: the queued consortium messages reach the
// partner's balance queue through its C3001 handler, and a partner that is gone leaves them
// queued.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/batch/bat.h"
#include "server/codecs/message_parts.h"
#include "server/dictionary/batpar.h"
#include "server/dictionary/msg.h"
#include "server/foundation/exm.h"
#include "server/foundation/mem.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace {

std::string readFile(const std::string &path) {
    std::string out;
    if (FILE *f = std::fopen(path.c_str(), "rb")) {
        char b[4096];
        size_t n;
        while ((n = std::fread(b, 1, sizeof b, f)) > 0)
            out.append(b, n);
        std::fclose(f);
    }
    return out;
}

// A title message (entry form of the queues) of the consortium library V-BIB about the
// partner's record in Z-BIB.
std::string titleMessage(long sysno, const char *idn) {
    char text[128];
    std::snprintf(text, sizeof text, "%-16s%02d%-5s%c%-5s %09ld %-5s    %s", "2026122905000000", 0,
                  "V-BIB", '1', "Z-BIB", sysno, "", idn);
    return text;
}

// Entries waiting in a queue, consumed from a copy so that the queue stays as it is.
std::vector<std::string> waiting(const std::string &path) {
    std::string copy = path + ".look";
    WIRE_Run("cp '" + path + "' '" + copy + "'");
    std::vector<std::string> out;
    for (;;) {
        char entry[200];
        int32_t n = 0;
        if (EXM_Read(copy.c_str(), entry, sizeof entry, &n) != 0) break;
        std::string s = entry;
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        out.push_back(s);
        EXM_Quit(copy.c_str(), n);
    }
    return out;
}

int runLine(const char *line) {
    BatchParm entries[BAT_MAX_PARMS];
    BatchParmList list{};
    list.entries = entries;
    if (BAT_Parmlist(&list, line) != 0) return BAT_E_PARAM;
    BatchReply reply{};
    MEM_DataInit(&reply.reply, 1000);
    testing::internal::CaptureStdout();
    BAT_MsgOpen(nullptr);
    int rc = BAT_Exec(&list, &reply);
    BAT_MsgClose();
    testing::internal::GetCapturedStdout();
    MEM_DataFree(&reply.reply);
    return rc;
}

TEST(ConsortUpload, MovesTheQueueToThePartnerAndKeepsItWhenThePartnerIsGone) {
    DemoRuntime partner;
    ASSERT_TRUE(partner.make(KV_SOURCE_DIR, "kv_partner_"));
    ASSERT_TRUE(partner.setPort());
    std::string balance = partner.dir() + "/run/balance.exm";
    ASSERT_TRUE(partner.writeConfig(partner.config() + "\n(Consort)\nLocal_L = V\n(Files)\nMessBalance = " +
                                    balance + "\n"));
    ASSERT_TRUE(partner.load());
    ASSERT_TRUE(partner.start(KV_SERVER_PROGRAM));

    DemoRuntime local;
    ASSERT_TRUE(local.make(KV_SOURCE_DIR, "kv_consort_"));
    std::string upload = local.dir() + "/run/upload.exm";
    std::string protocol = local.dir() + "/run/upload.prot";
    ASSERT_TRUE(local.writeConfig(local.config() + "\n(Consort)\nHost = 127.0.0.1\nPort = " +
                                  std::to_string(partner.port) +
                                  "\nVersionId = 5.0\nWait = 5\nUser = SYS\nPassword = DEMO-ADMIN\n"
                                  "Language = ENG\n(Files)\nMessUpload = " + upload +
                                  "\n(Protocol)\nUpload = " + protocol +
                                  "\n(Communication)\nCompress = 3\n")); // the method Server reads
    ASSERT_TRUE(local.load());
    ASSERT_EQ(local.open("L-BIB"), 0);
    MSG_Get("ENG");
    BAT_Services.application = [] { return "BAT"; };

    std::vector<std::string> messages = {titleMessage(1, "VID0000001"), titleMessage(2, "VID0000002")};
    ASSERT_EQ(EXM_Init(upload.c_str(), 94), 0);
    for (const std::string &m : messages)
        ASSERT_EQ(EXM_Write(upload.c_str(), m.c_str()), 0);

    // The partner running: every entry arrives in its balance queue, ours is empty.
    ASSERT_EQ(runLine("UPLOAD"), 0) << partner.server.out() << partner.server.err();
    EXPECT_EQ(waiting(balance), messages) << readFile(local.dir() + "/run/util.log");
    EXPECT_TRUE(waiting(upload).empty());
    std::string prot = readFile(protocol);
    for (const std::string &m : messages)
        EXPECT_NE(prot.find("] " + m + "\n"), std::string::npos) << prot;
    BAT_ConsProtClose();
    std::string log = readFile(local.dir() + "/run/util.log");
    EXPECT_EQ(log.find("DEMO-ADMIN"), std::string::npos) << "the consortium's password is not logged";

    // The partner gone: the call fails, the first entry stays queued.
    partner.server.stop();
    std::string third = titleMessage(3, "VID0000003");
    ASSERT_EQ(EXM_Write(upload.c_str(), third.c_str()), 0);
    ASSERT_EQ(EXM_Write(upload.c_str(), titleMessage(4, "VID0000004").c_str()), 0);
    size_t before = readFile(local.dir() + "/run/util.log").size();
    EXPECT_EQ(runLine("UPLOAD"), -32);
    std::string after = readFile(local.dir() + "/run/util.log").substr(before);
    EXPECT_NE(after.find("Call to the other server failed: CONNECT FAILED"), std::string::npos) << after;
    std::vector<std::string> left = waiting(upload);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0], third);

    BAT_Services.application = nullptr;
    local.remove();
    partner.remove();
}

} // namespace
