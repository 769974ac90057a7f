// Steward's sub-library names and addresses pages under lighttpd with the real Server on this
// test's own copy of the demo pool: rows saved, dropped, refused and deleted, the names shown
// per language, the addresses split into lines and the whole block replaced; what Server
// stored read back with SETUP_GET through the shared test client, and against a scripted
// server a refused save deleting nothing; tidy on every page.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <cstdio>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "programs/web/admin/steward/tests/steward_pages.h"
#include "programs/web/catalogue/testing/web_harness.h"
#include "server/codecs/gen/webbatch.h"
#include "server/foundation/mem.h"
#include "server/requests/wire/wire.h"

namespace {

using webharness::curl;

webharness::WebRuntime *web = nullptr;
std::string session;
std::string formToken;

using stewardpages::sessionUrl;
using stewardpages::tidyErrors;
using stewardpages::tokenOf;

std::string post(const std::vector<std::string> &pairs, const std::string &at = "") {
    return stewardpages::post(at.empty() ? session : at, formToken, pairs);
}

// The C9010 requests the relay saw: command line and the data lines sent with it.
struct Sent {
    std::string line, data;
};
std::vector<Sent> sent() {
    std::vector<Sent> out;
    stewardpages::eachRequest(*web, [&](const stewardpages::Request &r) { out.push_back({r.cmdline(), r.data()}); });
    return out;
}
std::vector<Sent> named(const char *command) {
    std::vector<Sent> r;
    for (const Sent &s : sent())
        if (s.line.rfind(command, 0) == 0) r.push_back(s);
    return r;
}

// What Server holds of the block, asked by the test's own client.
std::string stored(const std::string &sublib, const std::string &block) {
    WireClient client;
    if (!client.open(web->demo.port)) return "no server";
    WireLogin admin;
    admin.application = "WAD";
    admin.user = "SYS";
    admin.password = "DEMO-ADMIN";
    std::string line = "SETUP_GET SUBLIB=\"" + sublib + "\" BLOCK=\"" + block + "\"";
    std::string body = WIRE_Pad(line, 1000) + WIRE_Pad("", 100) + WIRE_Num(0, 9) + WIRE_Num(0, 9) + WIRE_Num(0, 6) +
                       WIRE_Num(10, 4) + WIRE_Num(0, 6);
    WireReply reply;
    if (!client.call(admin, WIRE_Header(admin, "C9010", "SETUP_GET") + body, reply)) return "no reply";
    return reply.record();
}


// A scripted server for one case Server cannot be made to show: SETUP_GET answers the old
// addresses, SETUP_PUT is refused; every command line is kept.
struct Refusing {
    std::vector<std::string> lines;
    std::mutex mutex;
    webharness::StandIn peer{[this](int fd) { serve(fd); }};

    void serve(int fd) {
        using stewardpages::windowLine;
        std::string frame;
        if (!webharness::readFrame(fd, frame)) return;
        std::string cmd;
        {
            stewardpages::Request request(webharness::payload(frame));
            if (request.read) {
                cmd = request.cmdline();
                std::lock_guard<std::mutex> hold(mutex);
                if (!stewardpages::adminCheck(cmd)) lines.push_back(cmd);
            }
        }
        auto answer = stewardpages::newAnswer();
        std::string data;
        if (cmd.rfind("SETUP_GET", 0) == 0) data = windowLine("EXT01=Old street") + windowLine("CIR01=Old desk");
        if (cmd.rfind("SETUP_PUT", 0) == 0) {
            answer->header.error_code = 9;
            std::snprintf(answer->header.error_text, sizeof answer->header.error_text, "refused");
        }
        answer->total_number_lines = data.empty() ? 0 : 2;
        stewardpages::sendAnswer(fd, *answer, data);
    }
};

std::string textarea(const std::string &page, const char *id) {
    std::smatch m;
    std::regex area(std::string("<textarea id=\"") + id + "\"[^>]*>([^<]*)</textarea>");
    return std::regex_search(page, m, area) ? std::string(m[1]) : "<none>";
}

TEST(StewardSetupPages, SublibraryNamesAndAddressesAreKeptOnServer) {
    web = new webharness::WebRuntime;
    ASSERT_TRUE(web->start("steward_sublib_"));
    web->addProgram("Steward", KV_STEWARD_PROGRAM);
    std::filesystem::create_directories(web->dir() + "/run");
    std::filesystem::create_directories(web->demo.dir() + "/run/backup");
    ASSERT_NO_FATAL_FAILURE(stewardpages::openSession(*web, "sublib test key of 32 bytes.....", session, formToken));

    // Shown without a post: nothing stored.
    web->relay.clear();
    std::string first = curl({session + "?CMD=SUBLIBS"});
    EXPECT_EQ(tidyErrors(first), "") << first;
    EXPECT_TRUE(named("SETUP_PUT").empty());

    // Two rows in one SETUP_PUT; a row with all names empty dropped.
    web->relay.clear();
    std::string page = post({"CMD=SUBLIBS", "SHORT=ZQ", "NAME_eng=Quay branch", "NAME_ger=Kai", "SHORT=ZX", "NAME_eng=",
                             "SHORT=ZR", "NAME_eng= River <b> ", "NAME_ger="});
    std::vector<Sent> puts = named("SETUP_PUT");
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_NE(puts[0].line.find("BLOCK=\"SUBLIB\""), std::string::npos) << puts[0].line;
    EXPECT_NE(puts[0].line.find("SUBLIB=\"\""), std::string::npos) << puts[0].line;
    EXPECT_EQ(puts[0].data.find("ZX"), std::string::npos) << puts[0].data;
    std::string held = stored("", "SUBLIB");
    EXPECT_NE(held.find("ZQ=eng=Quay branch,ger=Kai"), std::string::npos) << held;
    EXPECT_NE(held.find("ZR=eng=River <b>"), std::string::npos) << held;
    // Shown escaped, each language in its column.
    EXPECT_NE(page.find("<td>ZQ</td><td>Quay branch</td><td>Kai</td>"), std::string::npos) << page;
    EXPECT_NE(page.find("<td>River &lt;b&gt;</td>"), std::string::npos) << page;

    // A name or code holding "," or a line break is refused, naming the field; nothing sent.
    for (const char *bad : {"NAME_eng=North, East", "NAME_ger=Nord\r\nOst"}) {
        web->relay.clear();
        page = post({"CMD=SUBLIBS", "SHORT=ZN", bad});
        std::string field = std::string(bad).substr(0, 8);
        EXPECT_NE(page.find("A required name or setting is missing."), std::string::npos) << bad << "\n" << page;
        EXPECT_NE(page.find(" " + field + "</p>"), std::string::npos) << bad << "\n" << page;
        EXPECT_TRUE(named("SETUP_PUT").empty()) << bad;
    }

    // A name of 50 bytes ending inside a two-byte character is shown cut at the whole one.
    const std::string longName = std::string(49, 'x') + "\xc3\xa9" + "tail";
    post({"CMD=SUBLIBS", "SHORT=ZL", "NAME_eng=" + longName});
    page = curl({session + "?CMD=SUBLIBS"});
    EXPECT_NE(page.find("<td>ZL</td><td>" + std::string(49, 'x') + "</td>"), std::string::npos) << page;

    // Three web languages and a template of four "%s": the code, the first two names, the code.
    web->set("WebMessage", "fre", "../web/messages_eng.txt");
    post({"CMD=SUBLIBS", "SHORT=ZF", "NAME_eng=Ferry", "NAME_fre=Bac", "NAME_ger=Faehre"});
    page = curl({session + "?CMD=SUBLIBS"});
    EXPECT_NE(page.find("<td>ZF</td><td>Ferry</td><td>Bac</td>"), std::string::npos) << page;
    EXPECT_NE(page.find("name=\"STATUS\" value=\"ZF\"><input type=\"submit\" value=\"Delete\"></p></form></td></tr>"), std::string::npos) << page;

    // DEL_SUBLIB deletes from the shared block; by GET it is refused.
    std::string byGet = curl({session + "?CMD=DEL_SUBLIB&STATUS=ZQ&FORMTOKEN=" + formToken});
    EXPECT_NE(byGet.find("The form is not one of this session"), std::string::npos) << byGet;
    page = post({"CMD=DEL_SUBLIB", "STATUS=ZQ"});
    EXPECT_EQ(page.find("<td>ZQ</td>"), std::string::npos) << page;
    EXPECT_EQ(stored("", "SUBLIB").find("ZQ="), std::string::npos);

    // Addresses: twelve lines stored as nine, line feeds only, a lone CR keeping the next
    // character, an empty line between two kept as a gap.
    std::string ext;
    for (int i = 1; i <= 12; ++i) ext += "Line " + std::to_string(i) + "\r\n";
    web->relay.clear();
    page = post({"CMD=ADDRESS", "EXT=" + ext, "CIR=Desk\nFloor 2\nRoom 3", "PURVEYOR=Buy\rSell", "SER=One\r\n\r\nThree",
                 "INT="});
    held = stored("ZB", "Address");
    EXPECT_NE(held.find("EXT09=Line 9"), std::string::npos) << held;
    EXPECT_EQ(held.find("EXT10"), std::string::npos) << held;
    EXPECT_EQ(held.find("Line 12"), std::string::npos) << held;
    EXPECT_NE(held.find("CIR03=Room 3"), std::string::npos) << held;
    EXPECT_NE(held.find("PUR01=Buy"), std::string::npos) << held;
    EXPECT_NE(held.find("PUR02=Sell"), std::string::npos) << held;
    EXPECT_NE(held.find("SER03=Three"), std::string::npos) << held;
    EXPECT_EQ(textarea(page, "cir"), "Desk\nFloor 2\nRoom 3\n") << page;
    EXPECT_EQ(textarea(page, "ser"), "One\n\nThree\n") << page;
    EXPECT_EQ(textarea(page, "purveyor"), "Buy\nSell\n") << page;
    EXPECT_TRUE(named("SETUP_DLB").empty()) << "the block is never deleted as a whole";

    // An empty EXT alone replaces the whole block: EXT01 sent empty, the old lines deleted
    // after the store.
    web->relay.clear();
    page = post({"CMD=ADDRESS", "EXT="});
    std::vector<Sent> all = sent();
    size_t put = all.size(), firstDel = all.size();
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].line.rfind("SETUP_PUT", 0) == 0 && put == all.size()) put = i;
        if (all[i].line.rfind("SETUP_DEL", 0) == 0 && firstDel == all.size()) firstDel = i;
    }
    ASSERT_LT(put, all.size());
    EXPECT_NE(all[put].data.find("EXT01="), std::string::npos) << all[put].data;
    EXPECT_LT(put, firstDel);
    held = stored("ZB", "Address");
    EXPECT_EQ(held.find("CIR01"), std::string::npos) << held;
    EXPECT_EQ(held.find("EXT09"), std::string::npos) << held;
    EXPECT_EQ(textarea(page, "cir"), "") << page;

    // The restore brings back the day's first state: the block as it was before the first save.
    page = post({"CMD=LOAD_ADDRESS"});
    EXPECT_EQ(tidyErrors(page), "") << page;
    EXPECT_EQ(stored("ZB", "Address").find("CIR03"), std::string::npos);

    // A save that the server refuses deletes nothing: the old addresses stay whole.
    {
        Refusing server;
        web->set("Communication", "Port", std::to_string(server.peer.port));
        page = post({"CMD=ADDRESS", "EXT=New street"});
        EXPECT_NE(page.find("class=\"error\""), std::string::npos) << page;
        std::lock_guard<std::mutex> hold(server.mutex);
        bool put = false;
        for (const std::string &l : server.lines) {
            put = put || l.rfind("SETUP_PUT", 0) == 0;
            EXPECT_EQ(l.rfind("SETUP_DEL", 0), std::string::npos) << l;
            EXPECT_EQ(l.rfind("SETUP_DLB", 0), std::string::npos) << l;
        }
        EXPECT_TRUE(put);
    }

    stewardpages::stopWeb(web);
}

} // namespace
