// The object repository on the demo pool L: keys, DOC folders, replacing objects, the checks,
// web-session links and the permission rule.
#include "server/interchange/services/repo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "server/core/srv.h"
#include "server/interchange/services/tests/peers_support.h"
#include "server/records/tests/demo_lib.h"

namespace {

class Repo : public demolib::DemoLib {
protected:
    std::string settings() const override {
        // The test folder is not known yet: the paths are added in SetUp.
        return "";
    }
    void SetUp() override {
        DemoLib::SetUp();
        objects_ = dir_ + "/objects";
        temp_ = dir_ + "/temp";
        mkdir(objects_.c_str(), 0755);
        mkdir(temp_.c_str(), 0755);
        PAR_AddParm(params_, "Directories", "Objects", objects_.c_str());
        PAR_AddParm(params_, "Directories", "Temp", temp_.c_str());
        PAR_AddParm(params_, "Templates", "ObjectAlias", "/objects");
    }
    void TearDown() override {
        SRV_SetCurrentSlot(nullptr);
        DemoLib::TearDown();
    }
    // A new file in Temp with the given content.
    std::string source(const std::string &name, const std::string &content) {
        std::string path = temp_ + "/" + name;
        std::ofstream(path) << content;
        return path;
    }
    static std::string read(const std::string &path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static bool exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

    std::string objects_, temp_;
};

TEST_F(Repo, StoresReplacesFindsAndDeletesByKey) {
    const char *path = nullptr;
    ASSERT_EQ(REPO_PutObject(source("scan.tmp", "pdf bytes").c_str(), "PDF", 1234, &path), 0);
    const std::string pdf = objects_ + "/DOC000001/L00001234.pdf";
    EXPECT_EQ(path, pdf);
    EXPECT_EQ(read(pdf), "pdf bytes");
    EXPECT_FALSE(exists(temp_ + "/scan.tmp")) << "the source is moved";

    ASSERT_EQ(REPO_PutObject(source("cover.tmp", "jpg bytes").c_str(), "jpg", 1234, &path), 0);
    EXPECT_EQ(path, objects_ + "/DOC000001/L00001234.jpg");
    EXPECT_FALSE(exists(pdf)) << "the object of the other extension is gone";
    ASSERT_EQ(REPO_GetObject(1234, &path), 0);
    EXPECT_EQ(read(path), "jpg bytes");

    useFile("ITM");
    EXPECT_EQ(REPO_ObjectType(), 1);
    ASSERT_EQ(REPO_PutObject(source("item.tmp", "x").c_str(), "png", 56, &path), 0);
    EXPECT_EQ(path, objects_ + "/DOC000001/LI00000056.png");
    EXPECT_EQ(REPO_DelObject(56), 0);
    EXPECT_EQ(REPO_GetObject(56, &path), REPO_E_NO_OBJECT);
    EXPECT_EQ(REPO_DelObject(56), REPO_E_NO_OBJECT);
    useFile("BIB");
    EXPECT_EQ(REPO_ObjectType(), 0);
    EXPECT_EQ(REPO_GetObject(1234, &path), 0) << "items and titles have keys of their own";
}

TEST_F(Repo, OpensTheNextDocFolderWhenAllAreFull) {
    for (int d = 1; d <= 7; ++d) {
        char folder[32];
        std::snprintf(folder, sizeof folder, "/DOC%06d", d);
        std::string dir = objects_ + folder;
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
        for (int i = 0; i < REPO_MAX_FILES; ++i)
            std::ofstream(dir + "/f" + std::to_string(i));
    }
    const char *path = nullptr;
    ASSERT_EQ(REPO_PutObject(source("a.tmp", "a").c_str(), "tif", 8, &path), 0);
    EXPECT_EQ(path, objects_ + "/DOC000008/L00000008.tif");
    struct stat st{};
    ASSERT_EQ(stat((objects_ + "/DOC000008").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
}

TEST_F(Repo, RefusesWhatItCannotOrMayNotStore) {
    const char *path = nullptr;
    const std::string src = source("s.tmp", "s");
    EXPECT_EQ(REPO_PutObject(src.c_str(), "pdf", 0, &path), REPO_E_RECORD);
    EXPECT_EQ(REPO_GetObject(-3, &path), REPO_E_RECORD);
    EXPECT_EQ(REPO_PutObject(nullptr, "pdf", 1, &path), REPO_E_NO_SOURCE);
    EXPECT_EQ(REPO_GetObject(1, &path), REPO_E_NO_OBJECT);

    // Sources outside Temp, also through a link or "..", are refused and stay where they are.
    const std::string outside = dir_ + "/outside.txt";
    std::ofstream(outside) << "keep";
    symlink(outside.c_str(), (temp_ + "/link.tmp").c_str());
    for (const std::string &s : {outside, temp_ + "/link.tmp", temp_ + "/../outside.txt"})
        EXPECT_EQ(REPO_PutObject(s.c_str(), "txt", 1, &path), REPO_E_NO_SOURCE) << s;
    EXPECT_EQ(read(outside), "keep");
    for (const char *ext : {"", "jpeg2", "p/f", "..", "p f"})
        EXPECT_EQ(REPO_PutObject(src.c_str(), ext, 1, &path), REPO_E_STORE) << ext;
    EXPECT_TRUE(exists(src));

    useFile("PAT");
    EXPECT_EQ(REPO_ObjectType(), 2);
    EXPECT_EQ(REPO_PutObject(src.c_str(), "pdf", 1, &path), REPO_E_FILE);
    EXPECT_EQ(REPO_GetObject(1, &path), REPO_E_FILE);
    EXPECT_EQ(REPO_CheckPerm(1), 0);
    useFile("BIB");
    ApplDictPool *pool = COMM.current_pool;
    COMM.current_pool = nullptr;
    EXPECT_EQ(REPO_GetObject(1, &path), REPO_E_NO_POOL);
    COMM.current_pool = pool;
    PAR_ChgParm(params_, "Directories", "Objects", "", 1);
    EXPECT_EQ(REPO_GetObject(1, &path), REPO_E_NOT_CONFIGURED);
    EXPECT_EQ(REPO_PutObject(src.c_str(), "pdf", 1, &path), REPO_E_NOT_CONFIGURED);
}

TEST_F(Repo, AFailedMoveKeepsTheOldObject) {
    const char *path = nullptr;
    ASSERT_EQ(REPO_PutObject(source("a.tmp", "old").c_str(), "pdf", 5, &path), 0);
    const std::string old = path;
    // A folder in the way of the new name makes the move fail.
    ASSERT_EQ(mkdir((objects_ + "/DOC000001/L00000005.jpg").c_str(), 0755), 0);
    EXPECT_EQ(REPO_PutObject(source("b.tmp", "new").c_str(), "jpg", 5, &path), REPO_E_STORE);
    EXPECT_EQ(read(old), "old");
    EXPECT_TRUE(exists(temp_ + "/b.tmp"));
}

TEST_F(Repo, WebSessionsGetNumberedLinksThatAreRemovedAgain) {
    const char *path = nullptr;
    ASSERT_EQ(REPO_PutObject(source("a.tmp", "object").c_str(), "pdf", 7, &path), 0);
    const std::string object = path;
    char url[REPO_URL_SIZE];

    // Staff requests (no web session) get the path under ObjectAlias.
    EXPECT_EQ(REPO_ObjectURL(object.c_str(), url), object.c_str());
    EXPECT_EQ(std::string(url), "/objects/DOC000001/L00000007.pdf");

    PAR_AddParm(params_, "Templates", "SymbolAlias", "/sym");
    ConnectionSlot slot{};
    std::strcpy(slot.session_id, "AbCdEfGhIj0123456789");
    SRV_SetCurrentSlot(&slot);
    for (const char *n : {"01", "02"}) {
        REPO_ObjectURL(object.c_str(), url);
        std::string u = url;
        std::string link = std::string("abcdefghij0123456789_") + n + ".pdf";
        ASSERT_EQ(u.substr(0, u.size() - 6), "/sym/" + link) << u;
        EXPECT_EQ(u[u.size() - 6], '?');
        EXPECT_EQ(u[u.size() - 3], '-');
        EXPECT_EQ(read(temp_ + "/" + link), "object");
    }
    // Another session's link stays when this session's links go.
    symlink(object.c_str(), (temp_ + "/zzzzzzzzzz0123456789_01.pdf").c_str());
    EXPECT_STREQ(REPO_DelSymlinks("AbCdEfGhIj0123456789"), "AbCdEfGhIj0123456789");
    EXPECT_FALSE(exists(temp_ + "/abcdefghij0123456789_01.pdf"));
    EXPECT_FALSE(exists(temp_ + "/abcdefghij0123456789_02.pdf"));
    EXPECT_TRUE(exists(temp_ + "/zzzzzzzzzz0123456789_01.pdf"));
    EXPECT_TRUE(exists(object));

    // A session id that is not letters and digits counts as none: no link, nothing removed.
    std::strcpy(slot.session_id, "../../../../etc/pass");
    REPO_ObjectURL(object.c_str(), url);
    EXPECT_EQ(std::string(url), "/objects/DOC000001/L00000007.pdf");
    EXPECT_FALSE(exists(dir_ + "/etc"));
    REPO_DelSymlinks("zzzzzzzzzz012345678*");
    EXPECT_TRUE(exists(temp_ + "/zzzzzzzzzz0123456789_01.pdf"));
    EXPECT_STREQ(REPO_ReducePath("a/b"), "a/b");
}

// Temp holds a file of every web session: a full record neither lists it for the next link
// nor for the removal of the session's links. The links that an earlier run left are found
// by one listing when the folder is first met.
TEST_F(Repo, LinksAreMadeAndRemovedWithoutListingTemp) {
    const char *path = nullptr;
    ASSERT_EQ(REPO_PutObject(source("a.tmp", "object").c_str(), "pdf", 7, &path), 0);
    const std::string object = path;
    for (int i = 0; i < 300; ++i)
        source("session" + std::to_string(i) + ".TMP", "");
    symlink(object.c_str(), (temp_ + "/abcdefghij0123456789_05.pdf").c_str()); // an earlier run's
    PAR_AddParm(params_, "Templates", "SymbolAlias", "/sym");
    ConnectionSlot slot{};
    SRV_SetCurrentSlot(&slot);
    char url[REPO_URL_SIZE];
    int before = REPO_TempListings();
    std::strcpy(slot.session_id, "AbCdEfGhIj0123456789");
    REPO_ObjectURL(object.c_str(), url);
    EXPECT_EQ(std::string(url).substr(0, 30), "/sym/abcdefghij0123456789_06.p") << url;
    std::strcpy(slot.session_id, "ZbCdEfGhIj0123456789");
    for (const char *n : {"01", "02", "03"}) {
        REPO_ObjectURL(object.c_str(), url);
        EXPECT_EQ(std::string(url).substr(0, 28), std::string("/sym/zbcdefghij0123456789_") + n) << url;
    }
    REPO_DelSymlinks("AbCdEfGhIj0123456789");
    EXPECT_FALSE(exists(temp_ + "/abcdefghij0123456789_05.pdf"));
    EXPECT_FALSE(exists(temp_ + "/abcdefghij0123456789_06.pdf"));
    EXPECT_TRUE(exists(temp_ + "/zbcdefghij0123456789_01.pdf"));
    REPO_DelSymlinks("ZbCdEfGhIj0123456789");
    for (const char *n : {"01", "02", "03"})
        EXPECT_FALSE(exists(temp_ + "/zbcdefghij0123456789_" + n + ".pdf")) << n;
    // After the removal the session's numbering starts again.
    REPO_ObjectURL(object.c_str(), url);
    EXPECT_EQ(std::string(url).substr(0, 28), "/sym/zbcdefghij0123456789_01") << url;
    EXPECT_EQ(REPO_TempListings() - before, 1) << "one listing, when Temp was first met";
    EXPECT_TRUE(exists(temp_ + "/session299.TMP"));
}

// A full record shown again makes the same link: the file in Temp stays as it is instead of
// being removed and made anew (an inode freed and taken each page); a link the page does not
// make again, or makes to another object, does not outlive the page.
TEST_F(Repo, APageKeepsTheLinksItMakesAgainAndRemovesTheRest) {
    const char *path = nullptr;
    ASSERT_EQ(REPO_PutObject(source("a.tmp", "seven").c_str(), "pdf", 7, &path), 0);
    const std::string seven = path;
    ASSERT_EQ(REPO_PutObject(source("b.tmp", "eight").c_str(), "pdf", 8, &path), 0);
    const std::string eight = path;
    PAR_AddParm(params_, "Templates", "SymbolAlias", "/sym");
    ConnectionSlot slot{};
    std::strcpy(slot.session_id, "AbCdEfGhIj0123456789");
    SRV_SetCurrentSlot(&slot);
    const char *sid = "AbCdEfGhIj0123456789";
    const std::string first = temp_ + "/abcdefghij0123456789_01.pdf";
    const std::string second = temp_ + "/abcdefghij0123456789_02.pdf";
    auto inode = [](const std::string &link) {
        struct stat st{};
        return lstat(link.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    char url[REPO_URL_SIZE];
    REPO_ObjectURL(seven.c_str(), url);
    REPO_ObjectURL(eight.c_str(), url);
    ino_t was = inode(first);
    ASSERT_NE(was, 0u);

    // The page shows seven again: its link stays, the link to eight goes at the page's end.
    REPO_RetireSymlinks(sid);
    REPO_ObjectURL(seven.c_str(), url);
    EXPECT_EQ(std::string(url).substr(0, 33), "/sym/abcdefghij0123456789_01.pdf?") << url;
    EXPECT_TRUE(exists(second)) << "removed at the page's end, not before";
    REPO_EndSymlinks();
    EXPECT_EQ(inode(first), was) << "the same link file";
    EXPECT_EQ(read(first), "seven");
    EXPECT_FALSE(exists(second));

    // The next page shows eight under the same name: the link leads to eight.
    REPO_RetireSymlinks(sid);
    REPO_ObjectURL(eight.c_str(), url);
    REPO_EndSymlinks();
    EXPECT_EQ(read(first), "eight");

    // A page without an object leaves no link; a session's removal stays at once.
    REPO_RetireSymlinks(sid);
    REPO_EndSymlinks();
    EXPECT_FALSE(exists(first));
    REPO_ObjectURL(seven.c_str(), url);
    REPO_DelSymlinks(sid);
    EXPECT_FALSE(exists(first));
    EXPECT_TRUE(exists(seven));
    EXPECT_TRUE(exists(eight));
}

TEST_F(Repo, TheLinkAddressGivesTheObjectThroughTheWebServer) {
    peers::Lighttpd web;
    ASSERT_TRUE(web.start());
    PAR_ChgParm(params_, "Directories", "Temp", web.temp().c_str(), 1);
    PAR_AddParm(params_, "Templates", "SymbolAlias", web.url("/sym").c_str());
    const std::string src = web.temp() + "/upload.tmp";
    peers::writeFile(src, "%PDF-1.4 object bytes\n");
    const char *path = nullptr;
    ASSERT_EQ(REPO_PutObject(src.c_str(), "pdf", 9, &path), 0);
    ConnectionSlot slot{};
    std::strcpy(slot.session_id, "S0000000000000000001");
    SRV_SetCurrentSlot(&slot);
    char url[REPO_URL_SIZE];
    REPO_ObjectURL(path, url);
    std::string address = url;
    ASSERT_EQ(address.find(web.url("/sym/s0000000000000000001_01.pdf?")), 0u) << address;
    FILE *curl = popen(("curl -s --max-time 20 '" + address + "'").c_str(), "r");
    ASSERT_NE(curl, nullptr);
    std::string body;
    char buf[256];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, curl)) > 0;)
        body.append(buf, n);
    pclose(curl);
    EXPECT_EQ(body, "%PDF-1.4 object bytes\n");
}

TEST_F(Repo, PermissionLetters) {
    struct Case {
        char letter;
        int32_t user;
        const char *address;
        int permitted;
    } cases[] = {
        {'P', 0, "10.0.0.1", 1},    {'U', 0, "10.0.0.1", 0}, {'U', 1, "10.0.0.1", 1},
        {'I', 0, "10.0.0.1", 1},    {'X', 0, "10.0.0.1", 0}, {'U', -1, "", 1},
        {'I', -1, "", 1},           {'\0', -1, "", 1},       {'\0', 0, "", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(REPO_PermitLetter(c.letter, c.user, c.address), c.permitted)
            << c.letter << " " << c.user;
    // The demo's titles have no object records: nothing is permitted.
    EXPECT_EQ(REPO_CheckPerm(1), 0);
}

} // namespace
