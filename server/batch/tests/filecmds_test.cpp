// FILE_PUT and FILE_GET through the executor on the demo runtime: backups, line ends, the
// conversions (iconv is the reference), the cut of a long file, refused paths and a write
// that fails half way.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <dirent.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/batch/tests/batch_support.h"
#include "server/foundation/dat.h"

namespace {

using battest::DemoRuntime;

// Drives FILE_PUT and FILE_GET with administrator commands through the shared demo runtime, then
// compares the result codes, reply data and error texts with the files on disk. Content to store
// travels as the data argument of a run and comes back in the run's data field. A refusal shows as
// result -13 with a text naming the path and the rule. The tests work in one runtime directory, so
// they remove leftovers before planting links and unlink them afterwards.
battest::BatchRun admin(const std::string &line, const std::string &data = "") {
    return DemoRuntime::get().run("SYS", "DEMO-ADMIN", line, data);
}

std::string abs(const std::string &path) { return DemoRuntime::get().dir() + "/" + path; }

// stat follows links, so a link whose target is gone counts as absent.
bool exists(const std::string &path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0;
}

// The output of iconv converting text.
std::string iconv(const char *from, const char *to, const std::string &text) {
    // The text goes through a file, so its bytes need no quoting for the shell; only the path is
    // put in quotes.
    std::string in = DemoRuntime::get().write("iconv-in.txt", text);
    std::string command = std::string("iconv -f ") + from + " -t " + to + " '" + in + "'";
    FILE *p = popen(command.c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    // Appending by count keeps zero bytes that a C string append would stop at.
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    // pclose hands back iconv's exit status, so a failed conversion is reported with its command
    // and not mistaken for reference output.
    EXPECT_EQ(pclose(p), 0) << command;
    return out;
}

// Three writes succeed in turn: "one/two", "second", "third". The plain backup then holds what the
// last write replaced ("second"), the dated one what the first overwrite of the day replaced
// ("one/two").
TEST(FilePut, BackupsKeepTheStateBeforeTheLastAndBeforeTheFirstWriteOfTheDay) {
    std::string path = abs("tables/note.txt");
    std::string plain = abs("run/backup/note.txt");
    // The date is appended without a separator: on 15 March 2026 the name ends in note.txt260315.
    std::string dated = plain + DAT_Sysdate("YYMMDD");
    std::string put = "FILE_PUT PATH=" + path;
    // Without ISO=N the CR LF line ends are stored as plain LF.
    ASSERT_EQ(admin(put, "one\r\ntwo\r\n").result, 0);
    EXPECT_EQ(DemoRuntime::read(path), "one\ntwo\n");
    EXPECT_FALSE(exists(plain)) << "a new file needs no backup";
    EXPECT_EQ(admin(put, "refused").result, -13) << "an existing file needs OVER=Y";
    EXPECT_EQ(DemoRuntime::read(path), "one\ntwo\n");
    ASSERT_EQ(admin(put + " OVER=Y", "second\n").result, 0);
    // The small y checks that the option's value is taken in either case.
    ASSERT_EQ(admin(put + " OVER=y", "third\n").result, 0);
    EXPECT_EQ(DemoRuntime::read(path), "third\n");
    EXPECT_EQ(DemoRuntime::read(plain), "second\n");
    EXPECT_EQ(DemoRuntime::read(dated), "one\ntwo\n");
}

// A configuration's dated backup is masked as the configuration is, and the backups of a file
// only its owner reads keep its mode. Hard links in a served folder to a key, a user table or
// a configuration are refused whatever their names.
TEST(FilePut, BackupsOfSecretsStayMaskedAndPrivateAndHardLinksAreRefused) {
    std::string cfg = abs("etc/kiosk.cfg");
    // The mode is narrowed before the first write, so the 0600 expected of the copies below can be
    // traced to the original.
    ASSERT_EQ(chmod(cfg.c_str(), 0600), 0);
    battest::BatchRun got = admin("FILE_GET ISO=N PATH=" + cfg);
    ASSERT_EQ(got.result, 0) << got.errorText;
    ASSERT_EQ(got.data.find("DEMO-KIOSK"), std::string::npos);
    // The masked text is written back as an editor would do it. The server has to put the stored
    // secret where the mask stands, or saving a configuration would destroy its passwords.
    ASSERT_EQ(admin("FILE_PUT OVER=Y ISO=N PATH=" + cfg, got.data).result, 0);
    EXPECT_NE(DemoRuntime::read(cfg).find("DEMO-KIOSK"), std::string::npos) << "the secret kept";
    std::string plain = abs("run/backup/kiosk.cfg");
    for (const std::string &copy : {plain, plain + DAT_Sysdate("YYMMDD")}) {
        SCOPED_TRACE(copy);
        struct stat st{};
        ASSERT_EQ(stat(copy.c_str(), &st), 0);
        // The mask 0777 drops the file type bits that st_mode also carries.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_NE(DemoRuntime::read(copy).find("DEMO-KIOSK"), std::string::npos);
        // On disk the copy holds the real secret, so the masking has to happen on reading, also
        // for the name that ends in a date and no longer in .cfg.
        battest::BatchRun backup = admin("FILE_GET ISO=N PATH=" + copy);
        ASSERT_EQ(backup.result, 0) << backup.errorText;
        EXPECT_EQ(backup.data.find("DEMO-KIOSK"), std::string::npos) << backup.data;
        EXPECT_NE(backup.data.find("********"), std::string::npos);
    }
    std::string key = abs("etc/test.key");
    {
        // link() needs an existing target, so a key file is made for the last of the three cases.
        std::FILE *f = std::fopen(key.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("KEYBYTES", f);
        std::fclose(f);
    }
    for (const std::string &target : {abs("tables/users.tab"), cfg, key}) {
        SCOPED_TRACE(target);
        // The link gets a harmless name in a served folder: a check by name or by resolved path
        // would let it through, since a hard link has no target path to resolve.
        std::string link = abs("run/print/report.txt");
        // link() fails when the new name exists, so a report left over from elsewhere has to go
        // first.
        unlink(link.c_str());
        ASSERT_EQ(::link(target.c_str(), link.c_str()), 0);
        battest::BatchRun get = admin("FILE_GET ISO=N PATH=" + link);
        EXPECT_EQ(get.result, -13);
        EXPECT_EQ(get.errorText, "FILE_GET PATH=" + link + " refused: a file holding secrets");
        EXPECT_TRUE(get.data.empty());
        unlink(link.c_str());
    }
    unlink(key.c_str());
}

TEST(FileTransfer, ConversionsEqualIconvs) {
    // The literal is split after \x9f and \xab because a hex escape takes in every hex digit that
    // follows; the "e" and the "caf" would otherwise become part of it.
    std::string utf = "Gr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln, \xc2\xab" "caf\xc3\xa9\xc2\xbb\n";
    std::string path = abs("data/latin.txt");
    ASSERT_EQ(admin("FILE_PUT OVER=Y PATH=" + path, utf).result, 0);
    std::string stored = DemoRuntime::read(path);
    // Six characters of the text take two bytes in UTF-8 and one in Latin-1, so the stored file is
    // six bytes shorter than what was sent.
    EXPECT_EQ(stored, iconv("UTF-8", "ISO-8859-1", utf));
    battest::BatchRun get = admin("FILE_GET PATH=" + path);
    ASSERT_EQ(get.result, 0);
    EXPECT_EQ(get.data, iconv("ISO-8859-1", "UTF-8", stored));
    EXPECT_EQ(get.data, utf);
    // ISO=N: stored and returned as they are.
    ASSERT_EQ(admin("FILE_PUT OVER=Y ISO=N PATH=" + path, utf).result, 0);
    EXPECT_EQ(DemoRuntime::read(path), utf);
    EXPECT_EQ(admin("FILE_GET ISO=n PATH=" + path).data, utf);
}

TEST(FileGet, AnEmptyFileAndALongOneCutToTheAnswersLengthOnACharacter) {
    DemoRuntime::get().write("data/empty.txt", "");
    battest::BatchRun empty = admin("FILE_GET PATH=" + abs("data/empty.txt"));
    EXPECT_EQ(empty.result, 0);
    EXPECT_TRUE(empty.data.empty());

    // 150,000 Latin-1 bytes whose character at the cut takes two bytes in UTF-8.
    std::string latin(99998, 'a');
    // The character sits at offset 99,998 and would fill bytes 99,998 and 99,999 in UTF-8. An
    // answer of 99,999 bytes has room for the first of them only.
    latin += '\xe9';
    latin += std::string(150000 - latin.size(), 'b');
    DemoRuntime::get().write("data/long.txt", latin);
    battest::BatchRun r = admin("FILE_GET PATH=" + abs("data/long.txt"));
    ASSERT_EQ(r.result, 0);
    ASSERT_EQ(r.data.size(), 99999u);
    // The half character gives way to a blank, so the answer keeps its full length and stays valid
    // UTF-8.
    EXPECT_EQ(r.data, std::string(99998, 'a') + " ");
    EXPECT_NE(r.console.find("cut to 99999 bytes"), std::string::npos) << r.console;
    // As stored: the first 99,999 bytes.
    battest::BatchRun raw = admin("FILE_GET ISO=N PATH=" + abs("data/long.txt"));
    // The last byte is expected to be a blank here too, although ISO=N converts nothing: the
    // stored 0xE9 at that place is a UTF-8 lead byte with nothing after it.
    EXPECT_EQ(raw.data, latin.substr(0, 99998) + " ");
}

TEST(FileTransfer, PathsOutsideTheFoldersAndGuardedFilesAreRefused) {
    DemoRuntime &rt = DemoRuntime::get();
    std::string link = abs("tables/outside");
    unlink(link.c_str());
    // The link lies in an allowed folder and leads out of it, so "tables/outside/passwd" is
    // refused only if links are followed before the folder check.
    ASSERT_EQ(symlink("/etc", link.c_str()), 0);
    std::string users = abs("tables/users.tab");
    std::string usersBefore = DemoRuntime::read(users);
    // Paths are resolved (".." steps, links) before the folders are looked at; a refusal's
    // text names the path and the rule.
    struct Case {
        std::string path;
        // The closing words of the expected error text, shared by both commands.
        const char *rule;
    } cases[] = {
        {"../tables/users.tab", "a protected file"},
        {"../x", "outside the allowed folders"},
        {"/etc/passwd", "outside the allowed folders"},
        {abs("tables/outside/passwd"), "outside the allowed folders"},
        {abs("data/../tables/users.tab"), "a protected file"},
        {"../tables/../../x", "outside the allowed folders"},
        {users, "a protected file"},
        {abs("run/lib"), "outside the allowed folders"},
        {abs("run/lib.jnl"), "outside the allowed folders"},
        {abs("nowhere/x.txt"), "no such folder"},
        {"../tables/" + std::string(100, 'x'), "longer than 100 characters"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        // OVER=Y matters: without it an existing file gives -13 as well, and the result code would
        // not show that the path was refused.
        battest::BatchRun put = admin("FILE_PUT OVER=Y ISO=N PATH=" + c.path, "overwritten\n");
        EXPECT_EQ(put.result, -13);
        EXPECT_EQ(put.errorText, "FILE_PUT PATH=" + c.path + " refused: " + c.rule);
        battest::BatchRun get = admin("FILE_GET PATH=" + c.path);
        EXPECT_EQ(get.result, -13);
        EXPECT_EQ(get.errorText, "FILE_GET PATH=" + c.path + " refused: " + c.rule);
        EXPECT_TRUE(get.data.empty());
    }
    EXPECT_EQ(DemoRuntime::read(users), usersBefore);
    EXPECT_EQ(DemoRuntime::read("/etc/passwd").find("overwritten"), std::string::npos);
    // "../x" would land here if it were taken, because relative paths start one level below the
    // runtime's directory.
    EXPECT_FALSE(exists(abs("x")));
    // Every access is logged with its path.
    std::string log = DemoRuntime::read(abs("run/util.log"));
    // The entry looked for belongs to a refused command, so refusals are logged too.
    EXPECT_NE(log.find("FILE_PUT PATH=/etc/passwd"), std::string::npos);
    // Only administrators transfer files.
    battest::BatchRun desk = rt.run("DESK", "DEMO-DESK", "FILE_GET PATH=" + abs("etc/korvella.cfg"));
    // The code differs from the -13 of a refused path: here the user is turned away, while an
    // administrator may read this same configuration.
    EXPECT_EQ(desk.result, -129);
    EXPECT_TRUE(desk.data.empty());
    EXPECT_EQ(admin("FILE_PUT").result, BAT_E_MISSING);
    unlink(link.c_str());
}

// The default folders are reachable by their relative paths, ".." steps included.
TEST(FileTransfer, RelativePathsWithDotDotStepsInsideTheFoldersAreTaken) {
    std::string path = abs("tables/relative.txt");
    // The FILE_PUT below comes without OVER=Y and would be refused if an earlier run had left the
    // file.
    unlink(path.c_str());
    ASSERT_EQ(admin("FILE_PUT ISO=N PATH=../tables/relative.txt", "by a relative path\n").result, 0);
    EXPECT_EQ(DemoRuntime::read(path), "by a relative path\n");
    // The steps cancel out: ../etc/../tables is ../tables, so this reads the file just written.
    battest::BatchRun get = admin("FILE_GET ISO=N PATH=../etc/../tables/relative.txt");
    EXPECT_EQ(get.result, 0) << get.errorText;
    EXPECT_EQ(get.data, "by a relative path\n");
    battest::BatchRun cfg = admin("FILE_GET ISO=N PATH=../etc/korvella.cfg");
    EXPECT_EQ(cfg.result, 0) << cfg.errorText;
    EXPECT_NE(cfg.data.find("(Communication)"), std::string::npos);
    unlink(path.c_str());
}

// Returns the entries as readdir gives them, "." and ".." included, and an empty list for a folder
// that cannot be opened. The caller compares two counts, so the dot entries cancel out.
std::vector<std::string> namesIn(const std::string &folder) {
    std::vector<std::string> names;
    DIR *d = opendir(folder.c_str());
    if (d == nullptr) return names;
    while (dirent *e = readdir(d))
        names.emplace_back(e->d_name);
    closedir(d);
    return names;
}

TEST(FilePut, AWriteThatFailsHalfWayLeavesTheOldFileWhole) {
    std::string path = abs("data/whole.txt");
    DemoRuntime::get().write("data/whole.txt", "the old text\n");
    // Counted after whole.txt is in place, so a higher count later can only come from a file the
    // failed write left behind.
    size_t before = namesIn(abs("data")).size();
    // A file system that takes no more than 4 KB per file.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the command can report.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered; the hard one stays, so the old value can be set again
    // without privileges.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    battest::BatchRun r = admin("FILE_PUT OVER=Y ISO=N PATH=" + path, std::string(20000, 'x'));
    // Limit and handler are put back before the checks, so a failing check cannot leave them in
    // force for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(r.result, -16);
    EXPECT_EQ(DemoRuntime::read(path), "the old text\n");
    EXPECT_EQ(namesIn(abs("data")).size(), before) << "no temporary file is left";
}

} // namespace
