// The print browser against a CUPS scheduler of the test's own with a cups-pdf queue: the page
// printed on the queue by name reaches cups-pdf's PDF, and the scheduler's default destination
// is the same before and after (the printer goes with the job, nothing is switched).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "client/core/settings.h"
#include "client/frame/browser_dialogs.h"
#include "client/frame/tests/frame_support.h"

namespace fs = std::filesystem;
extern char **environ;

namespace {

// The output of a command (run through the shell on paths of the test's own).
std::string Output(const std::string &command) {
    std::string out;
    if (std::FILE *p = ::popen(command.c_str(), "r")) {
        char buffer[512];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

int FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close(fd);
    return port;
}

bool Answers(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    bool ok = connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

// Waits for the condition, up to about a minute: the scheduler may be slow on a loaded machine.
template <class Condition>
bool WaitFor(Condition condition) {
    for (int i = 0; i < 3000; ++i) {
        if (condition()) return true;
        poll(nullptr, 0, 20);
    }
    return condition();
}

class CupsPdf : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        if (!fs::exists("/usr/lib/cups/backend/cups-pdf") || !fs::exists("/usr/sbin/cupsd"))
            GTEST_SKIP() << "CUPS or printer-driver-cups-pdf missing (scripts/install-deps)";
        // The filters run as the scheduler's own user: the scheduler's folders stand open to it.
        std::string pattern = (fs::temp_directory_path() / "kv-cupspdf-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
        for (const char *sub : {"spool", "cache", "state", "log", "out"}) {
            fs::create_directories(folder + "/" + sub);
            fs::permissions(folder + "/" + sub, fs::perms::all | fs::perms::sticky_bit);
        }
        port = FreePort();
        std::ofstream(folder + "/cupsd.conf")
            << "Listen 127.0.0.1:" << port
            << "\nLogLevel warn\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
               "<Location />\n  Order allow,deny\n  Allow from 127.0.0.1\n</Location>\n"
               "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
        std::ofstream(folder + "/cups-files.conf")
            << "FileDevice Yes\nServerRoot " << folder << "\nRequestRoot " << folder << "/spool\nCacheDir "
            << folder << "/cache\nStateDir " << folder << "/state\nTempDir " << folder << "/spool\nErrorLog "
            << folder << "/log/error_log\nAccessLog " << folder << "/log/access_log\nPageLog " << folder
            << "/log/page_log\nPrintcap " << folder << "/printcap\nSandboxing Relaxed\n";
        std::string conf = folder + "/cupsd.conf", files = folder + "/cups-files.conf";
        const char *argv[] = {"cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr};
        ASSERT_EQ(posix_spawnp(&pid, "cupsd", nullptr, nullptr, const_cast<char **>(argv), environ), 0);
        setenv("CUPS_SERVER", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
        ASSERT_TRUE(WaitFor([&] { return Answers(port); })) << ReadAll(folder + "/log/error_log");
        ASSERT_EQ(std::system(("lpadmin -p frontdesk -E -v file://" + folder + "/out/frontdesk.out && lpadmin -d frontdesk"
                               " && lpadmin -p KVPDF -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"
                               " 2>/dev/null").c_str()), 0);
        WriteCommonSetting("Main", "TempDir", (root + "/tmp").c_str());
    }
    void TearDown() override {
        DropPrintBrowser();
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        unsetenv("CUPS_SERVER");
        std::error_code ignored;
        if (!folder.empty()) fs::remove_all(folder, ignored);
        FrameTest::TearDown();
    }
    std::string folder;
    int port = 0;
    pid_t pid = -1;
};

TEST_F(CupsPdf, APrintOnAQueueByNameLeavesTheDefaultDestination) {
    std::string before = Output("lpstat -d");
    ASSERT_EQ(before, "system default destination: frontdesk\n");
    std::string page = root + "/page.html";
    std::ofstream(page) << "<html><body><p>Printed through cups-pdf</p></body></html>";
    // cups-pdf writes its PDF into the PDF folder of the job's user: the new file there.
    const passwd *user = getpwuid(geteuid());
    ASSERT_NE(user, nullptr);
    fs::path out = fs::path(user->pw_dir) / "PDF";
    std::set<fs::path> earlier;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(out, ec)) earlier.insert(entry.path());

    APrintBrowserDlg *browser = PrintBrowserFor("KVPDF");
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(browser->PrintUrl(page, 0, 0, "KVPDF"));
    fs::path made;
    ASSERT_TRUE(WaitFor([&] {
        if (Output("lpstat -W completed -o KVPDF").find("KVPDF-") == std::string::npos) return false;
        std::error_code failed;
        for (const auto &entry : fs::directory_iterator(out, failed))
            if (!earlier.count(entry.path())) {
                made = entry.path();
                return true;
            }
        return false;
    })) << Output("lpstat -W completed -o KVPDF; lpstat -W all -o") << ReadAll(folder + "/log/error_log");
    // Ghostscript's PDF carries the text as outlines: the page is read as a picture, which
    // must not be blank.
    ASSERT_EQ(std::system(("pdftoppm -r 72 -gray -singlefile '" + made.string() + "' '" + root + "/printed'").c_str()), 0);
    std::string pgm = ReadAll(root + "/printed.pgm");
    size_t header = 0;
    for (int lines = 0; lines < 3 && header != std::string::npos; ++lines) header = pgm.find('\n', header) + 1;
    size_t dark = 0;
    for (size_t i = header; i < pgm.size(); ++i) dark += static_cast<unsigned char>(pgm[i]) < 160;
    EXPECT_GT(dark, 20u);
    fs::remove(made);
    EXPECT_EQ(Output("lpstat -d"), before);
    EXPECT_FALSE(fs::exists(folder + "/out/frontdesk.out"));  // nothing went to the default
}

}  // namespace
