// A real harvest: the demo pool's marked titles, deletions among them, published as pages of
// ListRecords documents, served by lighttpd as an OAI-PMH base URL and harvested by HTTP::OAI.
#include "server/interchange/oai/oai.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "server/dictionary/usr.h"
#include "server/foundation/bio.h"
#include "server/foundation/dat.h"
#include "server/foundation/mem.h"
#include "server/records/hooks.h"
#include "server/records/rec_store.h"
#include "server/records/result_sets.h"
#include "server/records/tests/demo_lib.h"

namespace {

// The clock stands still unless the test moves it. Seven titles at 60 seconds apart get marks from
// 10:01 to 10:07, the deletions and the item fall at 10:08, and the publishing run happens at
// 10:09.
time_t g_now = 1772359200; // 2026-03-01 10:00:00 UTC
time_t testClock() {
    return g_now;
}

// Zero means the shell ran the command and the command succeeded. A missing program makes the
// shell return 127, which counts as not there.
bool have(const char *check) {
    return std::system(check) == 0;
}

// Collects standard output only, so callers add 2>&1 where error messages matter. The exit status
// is dropped, and callers judge by the text.
std::string run(const std::string &cmd) {
    FILE *p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[512];
    while (p && fgets(buf, sizeof buf, p))
        out += buf;
    if (p) pclose(p);
    return out;
}

// lighttpd on a loopback port the test takes first and hands over (socket activation), with
// a configuration that maps the OAI-PMH requests onto the written files.
struct Lighttpd {
    // Zero means no child was started. The destructor relies on this.
    pid_t pid = 0;
    int port = 0;
    bool start(const std::string &dir) {
        // The port in the zeroed address stays 0, so the kernel picks a free one at bind, and
        // getsockname below reads back which one it was.
        int listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
            listen(listener, 16) != 0) {
            close(listener);
            return false;
        }
        socklen_t len = sizeof a;
        getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len);
        port = ntohs(a.sin_port);
        // The stream is a temporary that closes at the end of this statement, so the configuration
        // is complete on disk before the fork. The token rule yields the page number from its
        // second group: resumptionToken=2 is served as /page2.xml. Two rules for ListRecords cover
        // both orders of verb and metadataPrefix.
        std::ofstream(dir + "/lighttpd.conf")
            << "server.document-root = \"" << dir << "/htdocs\"\n"
            << "server.bind = \"127.0.0.1\"\nserver.port = " << port << "\n"
            << "server.systemd-socket-activation = \"enable\"\n"
            << "server.errorlog = \"" << dir << "/error.log\"\n"
            << "server.modules = (\"mod_rewrite\")\n"
            << "mimetype.assign = (\".xml\" => \"text/xml; charset=utf-8\")\n"
            << "url.rewrite-once = (\n"
            << "  \"^/oai\\?(.*&)?resumptionToken=([0-9]+)(&.*)?$\" => \"/page$2.xml\",\n"
            << "  \"^/oai\\?(.*&)?verb=ListRecords&(.*&)?metadataPrefix=\" => \"/page1.xml\",\n"
            << "  \"^/oai\\?(.*&)?metadataPrefix=[^&]*&(.*&)?verb=ListRecords\" => "
               "\"/page1.xml\",\n"
            << "  \"^/oai\\?(.*&)?verb=Identify(&.*)?$\" => \"/identify.xml\",\n"
            << "  \"^/oai\\?(.*&)?verb=ListMetadataFormats(&.*)?$\" => \"/formats.xml\"\n)\n";
        // The socket is already listening here, so a request that comes before lighttpd is ready
        // waits in the backlog instead of being refused.
        pid = fork();
        if (pid == 0) {
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            // Socket activation expects the passed descriptors from 3 upwards. If the listener
            // already is 3, dup2 changes nothing and closing it would lose the socket.
            dup2(listener, 3);
            if (listener != 3) close(listener);
            setenv("LISTEN_FDS", "1", 1);
            // The process id must be the child's own, so it is set after the fork; execl keeps the
            // id.
            setenv("LISTEN_PID", std::to_string(getpid()).c_str(), 1);
            std::string conf = dir + "/lighttpd.conf";
            // With -D the server stays in the foreground, so pid remains the process to stop
            // later.
            execl("/usr/sbin/lighttpd", "lighttpd", "-D", "-f", conf.c_str(),
                  static_cast<char *>(nullptr));
            // Reached only when execl fails. _exit leaves without running the exit handlers copied
            // from the test process.
            _exit(127);
        }
        // The child holds its own copy, so the socket goes on listening. The result tells only
        // that the fork worked, not that lighttpd came up.
        close(listener);
        return pid > 0;
    }
    // The check matters because kill with 0 would signal the test's whole process group, and with
    // -1 every process it may signal. waitpid then reaps the child.
    ~Lighttpd() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

class OaiHarvest : public demolib::DemoLib {
protected:
    // The prefix here must agree with the one in formats.xml and in the Perl script. The harvester
    // gets its base URL, port included, from the test itself.
    std::string settings() const override {
        return "(OAI)\nBaseURL=http://127.0.0.1/oai\nMetadataPrefix=kv_xmarc\n";
    }
    // The time zone is set before the base class starts, so local times read as UTC from the
    // beginning. TearDown removes the hooks and the clock before the base class cleans up.
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        DemoLib::SetUp();
        DAT_SetClock(&testClock);
        USR_SetSystemUser();
        OAI_InstallHooks();
    }
    void TearDown() override {
        REC_ResetHooks();
        DAT_SetClock(nullptr);
        DemoLib::TearDown();
    }

    // The publishing run: the marks up to now as pages of perPage records, page N in
    // htdocs/pageN.xml, each but the last ending with the token of the next. The pages' count.
    int publish(const std::string &htdocs, int perPage) {
        ResultSet set{};
        EXPECT_EQ(OAI_MakeSet(nullptr, &set), 0);
        // The ids are copied out because SET_Free releases the set. Sorting them gives the pages
        // the id order that the expected listing depends on.
        std::vector<int32_t> ids(set.ids.ids, set.ids.ids + set.ids.count);
        SET_Free(&set);
        std::sort(ids.begin(), ids.end());
        // Rounds up: 7 ids at 3 a page give (7 + 2) / 3 = 3 pages. With no ids there is still one
        // page, which carries the empty token.
        const int pages = std::max<int>(1, (int(ids.size()) + perPage - 1) / perPage);
        DataBuffer b{};
        MEM_DataInit(&b, 0);
        for (int p = 0; p < pages; ++p) {
            BioFile f{};
            // Zero would be the number of standard input, so the unopened file is given -1.
            f.descriptor = -1;
            std::snprintf(f.name, sizeof f.name, "%s/page%d.xml", htdocs.c_str(), p + 1);
            EXPECT_EQ(OAI_OpenFile(&f), 0);
            // The last page may be short: for p = 2 with 7 ids the loop starts at index 6 and
            // stops at 7, after one record.
            for (size_t i = size_t(p) * perPage; i < ids.size() && i < size_t(p + 1) * perPage;
                 ++i) {
                Record r{};
                // A deleted title keeps its mark and so stays in the set, though its record can no
                // longer be read. Any result other than 0 is taken as a deletion.
                int rc = REC_Read(pool_, GEN_DDFile(pool_->files, 1), uint32_t(ids[i]), &r,
                                  REC_MaxRecLen(), REC_EXTERNAL);
                if (rc != 0) { // deleted: the id and no fields
                    REC_Free(&r);
                    REC_Init(&r, 100, REC_EXTERNAL);
                    r.id = uint32_t(ids[i]);
                }
                EXPECT_EQ(OAI_CnvFromRec(&r, &b), 0);
                REC_Free(&r);
                OAI_FlushBuffer(&f, &b);
            }
            // The token is the number of the next page file: pages 1 and 2 end with 2 and 3, and
            // page 3 gets an empty one.
            OAI_Resumption(&b, p + 1 < pages ? std::to_string(p + 2).c_str() : "");
            OAI_FlushBuffer(&f, &b);
            OAI_CloseFile(&f);
        }
        MEM_DataFree(&b);
        // The run's time is stored after all pages are written. The clock has not moved since the
        // selection, so both use the same moment.
        EXPECT_EQ(OAI_Fix(nullptr), 0);
        return pages;
    }
};

TEST_F(OaiHarvest, HttpOaiHarvestsEveryPageAndSeesTheDeletions) {
    if (!have("perl -MHTTP::OAI -e 1 2>/dev/null") || access("/usr/sbin/lighttpd", X_OK) != 0)
        GTEST_SKIP() << "HTTP::OAI (libhttp-oai-perl) or lighttpd missing";
    // Seven titles, two of them deleted again, and an item change that marks title 3.
    std::vector<Record *> bibs;
    for (uint32_t id = 1; id <= 7; ++id) {
        g_now += 60;
        std::string title = "Title " + std::to_string(id);
        Record *r = record(1, id, {{"245$a", title.c_str()}}, false);
        ASSERT_EQ(REC_Insert(pool_, GEN_DDFile(pool_->files, 1), r), 0);
        bibs.push_back(r);
    }
    g_now += 60;
    // Indexes 1 and 5 are titles 2 and 6.
    ASSERT_EQ(REC_Delete(pool_, GEN_DDFile(pool_->files, 1), bibs[1]), 0);
    ASSERT_EQ(REC_Delete(pool_, GEN_DDFile(pool_->files, 1), bibs[5]), 0);
    // Title 3 is marked already by its own insert. The item must not make it appear twice.
    Record *item = record(3, 40, {{"BAR", "B40"}, {"BIB", "000000003"}, {"SUB", "ZB"}}, false);
    ASSERT_EQ(REC_Insert(pool_, GEN_DDFile(pool_->files, 3), item), 0);
    g_now += 60;

    const std::string htdocs = dir_ + "/htdocs";
    ASSERT_EQ(mkdir(htdocs.c_str(), 0755), 0);
    EXPECT_EQ(publish(htdocs, 3), 3);
    // With --noout xmllint prints only its complaints, so empty output means the page is well
    // formed.
    for (int p = 1; p <= 3; ++p)
        EXPECT_EQ(run("xmllint --noout " + htdocs + "/page" + std::to_string(p) + ".xml 2>&1"), "");

    Lighttpd web;
    ASSERT_TRUE(web.start(dir_));
    const std::string base = "http://127.0.0.1:" + std::to_string(web.port) + "/oai";
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OAI-PMH "
                             "xmlns=\"http://www.openarchives.org/OAI/2.0/\" "
                             "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                             "xsi:schemaLocation=\"http://www.openarchives.org/OAI/2.0/ "
                             "http://www.openarchives.org/OAI/2.0/OAI-PMH.xsd\">\n"
                             "<responseDate>2026-03-01T10:00:00Z</responseDate>\n";
    // The static answers are written after the start because they name the base URL, whose port is
    // known only then. They need to exist only when the harvester asks.
    std::ofstream(htdocs + "/identify.xml")
        << head << "<request verb=\"Identify\">" << base << "</request>\n<Identify>\n"
        << "<repositoryName>Korvella demo library</repositoryName>\n<baseURL>" << base
        << "</baseURL>\n<protocolVersion>2.0</protocolVersion>\n"
        << "<adminEmail>desk@library.invalid</adminEmail>\n"
        << "<earliestDatestamp>2026-01-01T00:00:00Z</earliestDatestamp>\n"
        << "<deletedRecord>persistent</deletedRecord>\n"
        << "<granularity>YYYY-MM-DDThh:mm:ssZ</granularity>\n</Identify>\n</OAI-PMH>\n";
    std::ofstream(htdocs + "/formats.xml")
        << head << "<request verb=\"ListMetadataFormats\">" << base << "</request>\n"
        << "<ListMetadataFormats>\n<metadataFormat>\n<metadataPrefix>kv_xmarc</metadataPrefix>\n"
        << "<schema>http://127.0.0.1/kv_xmarc.xsd</schema>\n"
        << "<metadataNamespace>urn:korvella:document</metadataNamespace>\n"
        << "</metadataFormat>\n</ListMetadataFormats>\n</OAI-PMH>\n";
    // With resume set, the harvester follows the tokens by itself and calls onRecord for each
    // record. A die message goes to standard error and so ends up in the compared output.
    std::ofstream(dir_ + "/harvest.pl")
        << "use strict; use warnings; use HTTP::OAI;\n"
        << "my $h = HTTP::OAI::Harvester->new(baseURL => $ARGV[0], resume => 1);\n"
        << "my $id = $h->Identify; die 'identify: '.$id->message if $id->is_error;\n"
        << "my $f = $h->ListMetadataFormats; die 'formats: '.$f->message if $f->is_error;\n"
        << "my $r = $h->ListRecords(metadataPrefix => 'kv_xmarc', onRecord => sub {\n"
        << "  my $rec = shift;\n"
        << "  print $rec->identifier, ' ', ($rec->is_deleted ? 'deleted' : 'present'), \"\\n\";\n"
        << "});\n"
        << "die 'list: '.$r->message if $r->is_error;\n";
    std::string out = run("perl " + dir_ + "/harvest.pl " + base + " 2>&1");
    EXPECT_EQ(out, "vemba-publish:000000001 present\n"
                   "vemba-publish:000000002 deleted\n"
                   "vemba-publish:000000003 present\n"
                   "vemba-publish:000000004 present\n"
                   "vemba-publish:000000005 present\n"
                   "vemba-publish:000000006 deleted\n"
                   "vemba-publish:000000007 present\n")
        << out;
    // Every record once and in page order: the harvester followed both tokens; the last page
    // ends with an empty one.
    std::string page3 = run("cat " + htdocs + "/page3.xml");
    EXPECT_NE(page3.find("<resumptionToken/>"), std::string::npos);
}

} // namespace
