// Users and permissions: table file, checks, rewrites under concurrency and crashes.
#include "server/dictionary/usr.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/foundation/charset.h"
#include "server/foundation/crypt.h"
#include "server/foundation/par.h"

namespace {

std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> linesOf(const std::string &text) {
    std::vector<std::string> lines;
    std::stringstream s(text);
    std::string line;
    while (std::getline(s, line))
        lines.push_back(line);
    return lines;
}

// A user line of the table: name, group, the 32 flags and a password field.
std::string userLine(const std::string &name, char group, const std::string &flags,
                     const std::string &field) {
    char head[16];
    std::snprintf(head, sizeof head, "%-10.10s%c0000", name.c_str(), group);
    std::string f = flags + std::string(32 - flags.size(), '0');
    return std::string(head) + f + field + "\n";
}

std::string scrambled(const char *plain) {
    char out[16] = {};
    CRY_Encrypt(plain, out);
    return std::string(out, std::strlen(plain));
}

class UsrTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kv_usr_XXXXXX";
        dir_ = mkdtemp(tmpl);
        path_ = dir_ + "/users.tab";
        CTX_Clear(&COMM);
        configure("Init-Pw1");
        USR_SetHashCost(4); // cheap hashes; the layout is the same at every cost
        USR_SetCache(1);
        USR_TestHook(nullptr);
    }
    void TearDown() override {
        USR_Close(&COMM.user_table);
        if (COMM.config_set > 0) PAR_FreeMem(COMM.config_set);
        COMM.config_set = 0;
        std::filesystem::remove_all(dir_);
    }
    void configure(const std::string &initial) {
        if (COMM.config_set > 0) PAR_FreeMem(COMM.config_set);
        std::string cfg = dir_ + "/main.cfg";
        writeFile(cfg, "(Files)\nUserTab = " + path_ + "\n" +
                           (initial.empty() ? "" : "UserInitPwd = " + initial + "\n"));
        COMM.config_set = PAR_ReadFile(cfg.c_str(), 1);
        ASSERT_GT(COMM.config_set, 0);
    }
    void load(const std::string &text) {
        writeFile(path_, text);
        reload();
    }
    void reload() {
        USR_Close(&COMM.user_table);
        ASSERT_EQ(USR_Open(path_.c_str(), &COMM.user_table), 0);
    }
    int countEntries() {
        int n = 0;
        for (UserEntry *e = COMM.user_table.entries; e != nullptr; e = e->next)
            ++n;
        return n;
    }
    UserEntry *find(const char *name) {
        for (UserEntry *e = COMM.user_table.entries; e != nullptr; e = e->next)
            if (std::strcmp(e->name, name) == 0) return e;
        return nullptr;
    }
    mode_t modeOf(const std::string &path) {
        struct stat st {};
        stat(path.c_str(), &st);
        return st.st_mode & 0777;
    }
    // A table with a comment, an administrator, a desk user and two lines of one name.
    std::string sample() {
        return "* demo users\n" + userLine("SYS", '0', std::string(32, '1'), "") +
               "* desk staff below\n" + userLine("DESK", '3', "0001", "") +
               userLine("DESKA", '4', "0001", "") + userLine("TWIN", '1', "1", "") +
               userLine("TWIN", '2', "01", "");
    }
    // Gives users of the sample known passwords through the operations themselves.
    void samplePasswords() {
        load(sample());
        for (const char *n : {"DESK", "DESKA", "TWIN", "SYS"}) {
            UserEntry *e = find(n);
            ASSERT_NE(e, nullptr);
            UserEntry copy = *e;
            std::snprintf(copy.password, sizeof copy.password, "PW-%s", n);
            copy.new_password = 1;
            ASSERT_EQ(USR_Update(&copy), 0) << n;
            reload();
        }
    }

    std::string dir_;
    std::string path_;
};

TEST_F(UsrTest, MissingTableCreatesSysOnlyWithConfiguredPassword) {
    ASSERT_EQ(USR_Open(path_.c_str(), &COMM.user_table), 0);
    std::vector<std::string> lines = linesOf(readFile(path_));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, 47), "SYS       00000" + std::string(32, '1'));
    EXPECT_EQ(lines[0].size(), 47u + USR_HASH_FIELD_LEN);
    EXPECT_EQ(lines[0][47], '$');
    EXPECT_EQ(countEntries(), 1);
    EXPECT_EQ(modeOf(path_), 0600u);
    // The password is stored upper-cased and compared as given.
    EXPECT_EQ(USR_Check("SYS", "INIT-PW1"), 0);
    EXPECT_EQ(COMM.current_user, find("SYS"));
    EXPECT_EQ(USR_Check("SYS", "Init-Pw1"), USR_E_PASSWORD);
    EXPECT_EQ(COMM.current_user, nullptr);
    EXPECT_EQ(USR_Check("SYS", ""), USR_E_PASSWORD);

    // Without a configured password nothing is created.
    USR_Close(&COMM.user_table);
    std::filesystem::remove(path_);
    configure("");
    EXPECT_EQ(USR_Open(path_.c_str(), &COMM.user_table), USR_E_OPEN);
    EXPECT_FALSE(std::filesystem::exists(path_));
    EXPECT_EQ(COMM.user_table.loaded, 0);
    EXPECT_EQ(USR_Open("", &COMM.user_table), USR_E_OPEN);
    EXPECT_EQ(USR_Open(path_.c_str(), nullptr), USR_E_NOTABLE);
}

TEST_F(UsrTest, ParseAndFormatLines) {
    struct Row {
        std::string line;
        const char *name;
        int group;
        uint8_t kind;
        uint32_t perms;
    };
    const Row rows[] = {
        {userLine("ALICE", '5', "1010", ""), "ALICE", 5, USR_PWD_EMPTY, 0x5},
        {userLine("BOB", '0', "", scrambled("PASS")), "BOB", 0, USR_PWD_LEGACY, 0},
        {userLine("TEN4567890", '9', std::string(31, '0') + "1", ""), "TEN4567890", 9,
         USR_PWD_EMPTY, 0x80000000u},
        // flag characters other than "1" grant nothing; a non-digit group is the most narrow
        {userLine("ODD", 'x', "1Y2 1", ""), "ODD", 9, USR_PWD_EMPTY, 0x11},
        // shorter than 47 columns: no password can match (not the empty one)
        {"SHORT     10000111\n", "SHORT", 1, USR_PWD_UNUSABLE, 0x7},
        {"X", "X", 9, USR_PWD_UNUSABLE, 0},
        // a field of 11 to 29 characters or a broken hash field matches nothing
        {userLine("LONG", '1', "", "ABCDEFGHIJK"), "LONG", 1, USR_PWD_UNUSABLE, 0},
        {userLine("BADHASH", '1', "", "$E" + std::string(28, '*')), "BADHASH", 1, USR_PWD_UNUSABLE,
         0},
    };
    for (const Row &r : rows) {
        UserEntry e;
        USR_ParseLine(r.line.c_str(), &e);
        EXPECT_STREQ(e.name, r.name) << r.line;
        EXPECT_EQ(e.group, r.group) << r.line;
        EXPECT_EQ(e.credential_kind, r.kind) << r.line;
        uint32_t perms = e.permissions[0] | e.permissions[1] << 8 | e.permissions[2] << 16 |
                         static_cast<uint32_t>(e.permissions[3]) << 24;
        EXPECT_EQ(perms, r.perms) << r.line;
        char line[USR_LINE_SIZE];
        int n = USR_FormatLine(&e, line);
        EXPECT_EQ(n, static_cast<int>(std::strlen(line)));
        EXPECT_LT(n, USR_LINE_SIZE);
        UserEntry back;
        USR_ParseLine(line, &back);
        EXPECT_EQ(back.credential_kind, e.credential_kind) << r.line;
        EXPECT_STREQ(back.name, e.name);
        if (r.kind != USR_PWD_UNUSABLE && r.group != 9) {
            EXPECT_EQ(std::string(line), r.line);
        }
    }
}

TEST_F(UsrTest, PermissionTest) {
    UserEntry e{};
    e.permissions[0] = 0x01; // permission 1
    e.permissions[1] = 0x01; // permission 9
    e.permissions[3] = 0x80; // permission 32
    const struct {
        int n;
        int rc;
    } rows[] = {{1, 0},          {2, USR_E_PERM},  {9, 0},           {31, USR_E_PERM}, {32, 0},
                {0, USR_E_PERM}, {33, USR_E_PERM}, {-1, USR_E_PERM}, {-33, USR_E_PERM}};
    for (const auto &r : rows)
        EXPECT_EQ(USR_CheckPerm(&e, r.n), r.rc) << r.n;
    // No user is never a pass; trusted batch code sets the explicit system identity.
    EXPECT_EQ(USR_CheckPerm(nullptr, 9), USR_E_USER);
    COMM.current_user = nullptr;
    EXPECT_EQ(USR_CheckPerm(COMM.current_user, 9), USR_E_USER);
    USR_SetSystemUser();
    ASSERT_EQ(COMM.current_user, USR_SystemUser());
    EXPECT_STREQ(COMM.current_user->name, "*SYSTEM*");
    for (int n = 1; n <= 32; ++n)
        EXPECT_EQ(USR_CheckPerm(COMM.current_user, n), 0);
    // The identity cannot log in.
    load(sample());
    EXPECT_EQ(USR_Check("*SYSTEM*", ""), USR_E_PASSWORD);
}

TEST_F(UsrTest, CheckNamesAndPasswords) {
    load(sample() + userLine("TEN4567890", '1', "", "") + userLine("ELEVEN7890", '1', "", ""));
    const struct {
        const char *name;
        const char *password;
        int rc;
    } rows[] = {
        {"DESK", "", 0},
        {"DESK   ", "   ", 0},     // trailing blanks do not matter
        // An unknown name is refused as a wrong password is: the same message.
        {" DESK", "", USR_E_PASSWORD}, // leading blanks do matter
        {"desk", "", USR_E_PASSWORD},  // stored names are upper case
        {"TEN4567890", "", 0},
        {"ELEVEN78901", "", USR_E_USER}, // 11 characters, though a line begins with them
        {"", "", USR_E_USER},
        {nullptr, "", USR_E_USER},
        {"DESK", nullptr, USR_E_PASSWORD},
        {"DESK", "X", USR_E_PASSWORD}, // an empty password matches only an empty one
        {"NOBODY", "", USR_E_PASSWORD},
    };
    for (const auto &r : rows) {
        COMM.current_user = find("SYS");
        EXPECT_EQ(USR_Check(r.name, r.password), r.rc) << (r.name ? r.name : "(null)");
        if (r.rc == 0)
            EXPECT_NE(COMM.current_user, nullptr);
        else
            EXPECT_EQ(COMM.current_user, nullptr);
    }

    samplePasswords();
    EXPECT_EQ(USR_Check("DESK", "PW-DESK"), 0);
    EXPECT_EQ(USR_Check("DESK", "PW-DESK  "), 0);
    EXPECT_EQ(USR_Check("DESK", "pw-desk"), USR_E_PASSWORD);
    EXPECT_EQ(USR_Check("DESK", " PW-DESK"), USR_E_PASSWORD);
    EXPECT_EQ(USR_Check("DESK", "PW-DESKX"), USR_E_PASSWORD);
    EXPECT_EQ(USR_Check("DESK", "PW-DESK-LONGER"), USR_E_PASSWORD);
    EXPECT_EQ(USR_Check("DESK", ""), USR_E_PASSWORD);
    // Two lines of one name: the first one is the one checked.
    EXPECT_EQ(USR_Check("TWIN", "PW-TWIN"), 0);
    EXPECT_EQ(COMM.current_user->group, 1);
}

// Every refusal of a name costs one hash verification of the table's cost: an unknown user,
// a wrong password of an older or an empty entry verify against a dummy hash, so the time of
// a refusal does not tell whether the name exists. Only a pair verified before (and an empty
// password of an empty entry) is decided without a hash.
TEST_F(UsrTest, RefusalsVerifyAHashOfTheTablesCost) {
    samplePasswords();
    const UserEntry *desk = find("DESK");
    ASSERT_EQ(desk->credential_kind, USR_PWD_HASH);
    const char cost = desk->credential[1];
    const struct {
        const char *name;
        const char *password;
        bool known; // verified against the user's own hash
    } rows[] = {
        {"DESK", "WRONG", true},   {"DESK", "PW-DESK", true}, {"NOBODY", "PW-DESK", false},
        {"desk", "PW-DESK", false}, {"DESK", "PW-DESK-LONGER", false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(std::string(r.name) + " " + r.password);
        USR_SetCache(0);
        UsrPendingCheck job;
        ASSERT_EQ(USR_PrepareCheck(r.name, r.password, &job), USR_PENDING);
        EXPECT_EQ(job.known, r.known);
        ASSERT_EQ(std::strlen(job.field), static_cast<size_t>(USR_HASH_FIELD_LEN));
        EXPECT_EQ(job.field[1], cost); // the same work as the user's own hash
        if (!r.known) {
            EXPECT_EQ(std::string(job.field).find(desk->credential), std::string::npos);
        }
        USR_RunPendingCheck(&job);
        int rc = USR_FinishCheck(r.name, &job);
        EXPECT_EQ(rc, std::strcmp(r.password, "PW-DESK") == 0 && r.known ? 0 : USR_E_PASSWORD);
    }
    USR_SetCache(1);
    // Verified once, a pair is decided at once; a wrong password still is not.
    ASSERT_EQ(USR_Check("DESK", "PW-DESK"), 0);
    UsrPendingCheck job;
    EXPECT_EQ(USR_PrepareCheck("DESK", "PW-DESK", &job), 0);
    EXPECT_EQ(USR_PrepareCheck("DESK", "PW-DESX", &job), USR_PENDING);
    // A password changed while the hash was verified refuses the check that began before.
    ASSERT_EQ(USR_PrepareCheck("SYS", "PW-SYS", &job), USR_PENDING);
    USR_RunPendingCheck(&job);
    EXPECT_TRUE(job.match);
    COMM.current_user = find("SYS");
    ASSERT_EQ(USR_ChgPwd("SYS", "PW-SYS", "NEW-SYS"), 0);
    EXPECT_EQ(USR_FinishCheck("SYS", &job), USR_E_PASSWORD);
    EXPECT_EQ(USR_Check("SYS", "NEW-SYS"), 0);
}

TEST_F(UsrTest, HashFieldMatchesIndependentKdf) {
    load(sample());
    UserEntry copy = *find("DESK");
    std::snprintf(copy.password, sizeof copy.password, "s3cret");
    copy.new_password = 1;
    ASSERT_EQ(USR_Update(&copy), 0);
    reload();
    std::string field = find("DESK")->credential;
    ASSERT_EQ(field.size(), static_cast<size_t>(USR_HASH_FIELD_LEN));
    ASSERT_EQ(field.substr(0, 2), "$E"); // cost 2^4
    // Decode salt and hash with the system's base64 tool and derive the key with openssl.
    auto run = [&](const std::string &cmd) {
        std::string out;
        FILE *p = popen(cmd.c_str(), "r");
        if (p == nullptr) return out;
        char buf[256];
        while (std::fgets(buf, sizeof buf, p) != nullptr)
            out += buf;
        pclose(p);
        while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
            out.pop_back();
        return out;
    };
    std::string saltHex =
        run("printf '%s' '" + field.substr(2, 12) + "' | base64 -d | od -An -tx1 | tr -d ' \\n'");
    std::string hashHex =
        run("printf '%s' '" + field.substr(14, 16) + "' | base64 -d | od -An -tx1 | tr -d ' \\n'");
    ASSERT_EQ(saltHex.size(), 18u);
    std::string kdf = run("openssl kdf -keylen 12 -kdfopt digest:SHA256 -kdfopt pass:S3CRET "
                          "-kdfopt hexsalt:" +
                          saltHex + " -kdfopt iter:16 PBKDF2 | tr -d ':' | tr 'A-F' 'a-f'");
    if (kdf.empty()) GTEST_SKIP() << "openssl kdf not available";
    EXPECT_EQ(kdf, hashHex);
    // The default cost is written as its letter.
    ASSERT_EQ(USR_SetHashCost(USR_DEFAULT_HASH_COST), 0);
    UserEntry costly = *find("DESK");
    std::snprintf(costly.password, sizeof costly.password, "X");
    costly.new_password = 1;
    ASSERT_EQ(USR_Update(&costly), 0);
    reload();
    EXPECT_EQ(find("DESK")->credential[1], 'A' + USR_DEFAULT_HASH_COST);
    EXPECT_EQ(USR_SetHashCost(0), -1);
    EXPECT_EQ(USR_SetHashCost(26), -1);
}

// The hash of secrets shorter than, as long as and longer than the digest's block (a longer
// key is hashed first), at a few costs, is OpenSSL's PBKDF2-HMAC-SHA256 of the field's salt.
TEST_F(UsrTest, HashesAreOpensslsPbkdf2ForEveryKeyLength) {
    const std::string secrets[] = {"", "A", "PW-SECRET", std::string(63, 'x'), std::string(64, 'y'),
                                   std::string(65, 'z'), std::string(200, 'q')};
    for (int k : {1, 4, 9})
        for (const std::string &secret : secrets) {
            ASSERT_EQ(USR_SetHashCost(k), 0);
            char field[USR_HASH_FIELD_LEN + 1];
            ASSERT_EQ(USR_HashSecret(secret.data(), secret.size(), field), 0);
            ASSERT_EQ(field[1], 'A' + k);
            unsigned char salt[12], hash[12], expected[12];
            int saltLen = sizeof salt, hashLen = sizeof hash;
            ASSERT_EQ(BASE64_Decode(field + 2, 12, salt, &saltLen), 0);
            ASSERT_EQ(BASE64_Decode(field + 14, 16, hash, &hashLen), 0);
            ASSERT_EQ(saltLen, 9);
            ASSERT_EQ(hashLen, 12);
            ASSERT_EQ(PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()), salt, saltLen, 1 << k,
                                        EVP_sha256(), hashLen, expected),
                      1);
            EXPECT_EQ(std::memcmp(hash, expected, sizeof hash), 0) << "k " << k << ", length " << secret.size();
            EXPECT_EQ(USR_VerifySecret(field, secret.data(), secret.size()), 1);
            EXPECT_EQ(USR_VerifySecret(field, "other", 5), 0);
        }
    ASSERT_EQ(USR_SetHashCost(4), 0);
}

TEST_F(UsrTest, OlderScrambledEntryIsAcceptedAndRehashed) {
    load(sample() + userLine("OLD", '2', "0001", scrambled("OLDPW")));
    EXPECT_EQ(find("OLD")->credential_kind, USR_PWD_LEGACY);
    EXPECT_EQ(USR_Check("OLD", "WRONG"), USR_E_PASSWORD);
    EXPECT_EQ(linesOf(readFile(path_)).back().substr(47), scrambled("OLDPW"));
    EXPECT_EQ(USR_Check("OLD", "oldpw"), USR_E_PASSWORD); // stored upper case
    ASSERT_EQ(USR_Check("OLD", "OLDPW"), 0);
    EXPECT_EQ(find("OLD")->credential_kind, USR_PWD_HASH);
    std::string last = linesOf(readFile(path_)).back();
    EXPECT_EQ(last.substr(0, 47), userLine("OLD", '2', "0001", "").substr(0, 47));
    EXPECT_EQ(last[47], '$');
    EXPECT_EQ(modeOf(path_), 0600u);
    EXPECT_EQ(USR_Check("OLD", "OLDPW"), 0);
    reload();
    EXPECT_EQ(USR_Check("OLD", "OLDPW"), 0);
    EXPECT_EQ(USR_Check("OLD", "OLDPX"), USR_E_PASSWORD);
}

TEST_F(UsrTest, VerificationCacheFollowsPasswordChanges) {
    for (int cache : {1, 0}) {
        USR_SetCache(cache);
        samplePasswords();
        EXPECT_EQ(USR_Check("DESK", "PW-DESK"), 0);
        EXPECT_EQ(USR_Check("DESK", "PW-DESK"), 0); // from the cache when it is on
        EXPECT_EQ(USR_Check("DESKA", "PW-DESK"), USR_E_PASSWORD);
        ASSERT_EQ(USR_ChgPwd("DESK", "PW-DESK", "new-one"), 0);
        EXPECT_EQ(USR_Check("DESK", "PW-DESK"), USR_E_PASSWORD);
        EXPECT_EQ(USR_Check("DESK", "NEW-ONE"), 0);
        reload();
        EXPECT_EQ(USR_Check("DESK", "PW-DESK"), USR_E_PASSWORD);
        EXPECT_EQ(USR_Check("DESK", "NEW-ONE"), 0);
        // Changes by another process reach this one at its next reload.
        UserEntry other = *find("DESK");
        std::snprintf(other.password, sizeof other.password, "THIRD");
        other.new_password = 1;
        ASSERT_EQ(USR_Update(&other), 0);
        reload();
        EXPECT_EQ(USR_Check("DESK", "NEW-ONE"), USR_E_PASSWORD);
        EXPECT_EQ(USR_Check("DESK", "THIRD"), 0);
    }
}

TEST_F(UsrTest, RewritesKeepOtherLinesAndComments) {
    samplePasswords();
    std::vector<std::string> before = linesOf(readFile(path_));
    ASSERT_EQ(before[0], "* demo users");
    ASSERT_EQ(before[2], "* desk staff below");

    // DESK is the beginning of DESKA: changing DESK leaves DESKA's line alone.
    ASSERT_EQ(USR_ChgPwd("DESK", "PW-DESK", "abc"), 0);
    std::vector<std::string> after = linesOf(readFile(path_));
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
        if (i != 3) {
            EXPECT_EQ(after[i], before[i]) << i;
        }
    EXPECT_NE(after[3], before[3]);
    EXPECT_EQ(USR_Check("DESK", "ABC"), 0);
    EXPECT_EQ(USR_Check("DESKA", "PW-DESKA"), 0);

    // A password change, an update and a delete treat both lines of a name.
    ASSERT_EQ(USR_ChgPwd("TWIN", "PW-TWIN", ""), 0);
    after = linesOf(readFile(path_));
    EXPECT_EQ(after[5], after[6]);
    EXPECT_EQ(after[5].size(), 47u); // the empty password ends the line after column 47
    EXPECT_EQ(USR_Check("TWIN", ""), 0);
    EXPECT_EQ(USR_Check("TWIN", "PW-TWIN"), USR_E_PASSWORD);
    reload();
    EXPECT_EQ(USR_Check("TWIN", ""), 0);
    EXPECT_EQ(USR_Check("TWIN", "X"), USR_E_PASSWORD);

    UserEntry twin = *find("TWIN");
    twin.group = 7;
    twin.permissions[0] = 0x08;
    twin.new_password = 0;
    ASSERT_EQ(USR_Update(&twin), 0);
    after = linesOf(readFile(path_));
    EXPECT_EQ(after[5], userLine("TWIN", '7', "0001", "").substr(0, 47));
    EXPECT_EQ(after[6], after[5]);
    reload();
    EXPECT_EQ(USR_Check("TWIN", ""), 0); // the stored password is kept

    ASSERT_EQ(USR_Delete("twin"), 0); // lower case finds the upper-case user
    after = linesOf(readFile(path_));
    ASSERT_EQ(after.size(), before.size() - 2);
    EXPECT_EQ(after[0], "* demo users");
    EXPECT_EQ(after[2], "* desk staff below");
    reload();
    EXPECT_EQ(find("TWIN"), nullptr);
    EXPECT_EQ(modeOf(path_), 0600u);
}

TEST_F(UsrTest, DeleteUpdateAndCreateResults) {
    samplePasswords();
    std::string before = readFile(path_);
    const struct {
        const char *name;
        int rc;
    } deletes[] = {{"SYS", USR_E_PERM},
                   {"sys", USR_E_PERM},
                   {"SYS   ", USR_E_PERM},
                   {"NOBODY", USR_E_USER},
                   {"ELEVEN78901", USR_E_USER},
                   {"", 0},
                   {nullptr, 0}};
    for (const auto &d : deletes) {
        EXPECT_EQ(USR_Delete(d.name), d.rc) << (d.name ? d.name : "(null)");
        EXPECT_EQ(readFile(path_), before);
    }
    UserEntry ghost{};
    std::snprintf(ghost.name, sizeof ghost.name, "GHOST");
    EXPECT_EQ(USR_Update(&ghost), USR_E_USER);
    EXPECT_EQ(USR_Update(nullptr), USR_E_USER);
    EXPECT_EQ(readFile(path_), before);

    UserEntry fresh{};
    std::snprintf(fresh.name, sizeof fresh.name, "newbie");
    std::snprintf(fresh.password, sizeof fresh.password, "mixedCase");
    fresh.group = 2;
    fresh.permissions[0] = 0x08;
    ASSERT_EQ(USR_Create(&fresh), 0);
    EXPECT_STREQ(fresh.name, "NEWBIE");
    EXPECT_STREQ(fresh.password, "MIXEDCASE");
    std::vector<std::string> lines = linesOf(readFile(path_));
    EXPECT_EQ(lines.back().substr(0, 47), userLine("NEWBIE", '2', "0001", "").substr(0, 47));
    reload();
    EXPECT_EQ(USR_Check("NEWBIE", "MIXEDCASE"), 0);
    // Delete of an existing user, given in lower case.
    ASSERT_EQ(USR_Delete("newbie"), 0);
    EXPECT_EQ(readFile(path_), before);
    UserEntry nameless{};
    EXPECT_EQ(USR_Create(&nameless), USR_E_USER);
    // A table that cannot be read is never replaced.
    chmod(path_.c_str(), 0);
    if (access(path_.c_str(), R_OK) != 0) {
        EXPECT_EQ(USR_Delete("DESK"), USR_E_OPEN);
        EXPECT_EQ(USR_Create(&fresh), USR_E_OPEN);
        chmod(path_.c_str(), 0600);
        EXPECT_EQ(readFile(path_), before);
    }
    chmod(path_.c_str(), 0600);
}

TEST_F(UsrTest, LockNameAndTemporaryFiles) {
    const struct {
        const char *path;
        const char *lock;
    } rows[] = {{"/a/b/users.tab", "/a/b/_sers.tab"},
                {"users", "_sers"},
                {"c:\\dir\\users", "c:\\dir\\_sers"},
                {"/a/_x", "/a/_x.lck"},
                {"/a/", "/a/.lck"}};
    for (const auto &r : rows) {
        char name[64];
        ASSERT_EQ(USR_TempName(r.path, name, sizeof name), 0) << r.path;
        EXPECT_STREQ(name, r.lock);
    }
    char small[8];
    EXPECT_EQ(USR_TempName("/long/path/users.tab", small, sizeof small), -1);
    EXPECT_EQ(USR_TempName("", small, sizeof small), -1);

    // The lock file is the one fixed name; temporary files are unique and gone afterwards.
    samplePasswords();
    for (const auto &entry : std::filesystem::directory_iterator(dir_)) {
        std::string n = entry.path().filename();
        EXPECT_TRUE(n == "users.tab" || n == "_sers.tab" || n == "main.cfg") << n;
    }
    EXPECT_EQ(modeOf(dir_ + "/_sers.tab"), 0600u);
}

// Two processes rewrite the table at once: nothing is lost and every line stays whole.
TEST_F(UsrTest, ConcurrentRewritersLoseNothing) {
    samplePasswords();
    constexpr int kRounds = 40;
    auto worker = [&](const char *user, const char *prefix) {
        for (int i = 0; i < kRounds; ++i) {
            UserEntry e = *find(user);
            e.group = static_cast<uint8_t>(i % 10);
            e.new_password = 0;
            if (USR_Update(&e) != 0) _exit(10);
            UserEntry created{};
            std::snprintf(created.name, sizeof created.name, "%s%03d", prefix, i);
            std::snprintf(created.password, sizeof created.password, "P%d", i);
            if (USR_Create(&created) != 0) _exit(11);
        }
        _exit(0);
    };
    pid_t a = fork();
    if (a == 0) worker("DESK", "A");
    pid_t b = fork();
    if (b == 0) worker("DESKA", "B");
    int status = 0;
    ASSERT_EQ(waitpid(a, &status, 0), a);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_EQ(waitpid(b, &status, 0), b);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    reload();
    EXPECT_EQ(countEntries(), 5 + 2 * kRounds);
    for (const std::string &line : linesOf(readFile(path_))) {
        if (line[0] == '*') continue;
        UserEntry e;
        USR_ParseLine(line.c_str(), &e);
        EXPECT_NE(e.credential_kind, USR_PWD_UNUSABLE) << line;
    }
    EXPECT_EQ(find("DESK")->group, (kRounds - 1) % 10);
    EXPECT_EQ(find("DESKA")->group, (kRounds - 1) % 10);
    EXPECT_EQ(USR_Check("DESK", "PW-DESK"), 0);
    EXPECT_EQ(USR_Check("A039", "P39"), 0);
    EXPECT_EQ(USR_Check("B000", "P0"), 0);
}

int gKillStage = 0;
void killAtStage(int stage) {
    if (stage == gKillStage) raise(SIGKILL);
}

// A process killed at any stage of a rewrite leaves the old or the new table, and the lock
// is free again.
TEST_F(UsrTest, KilledRewriteLeavesOldOrNewTable) {
    samplePasswords();
    std::string old = readFile(path_);
    for (int stage = 1; stage <= 5; ++stage) {
        gKillStage = stage;
        pid_t child = fork();
        if (child == 0) {
            USR_TestHook(killAtStage);
            _exit(USR_ChgPwd("DESK", "PW-DESK", "CHANGED") == 0 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << stage;
        std::string now = readFile(path_);
        reload();
        if (stage < 5) {
            EXPECT_EQ(now, old) << stage;
            EXPECT_EQ(USR_Check("DESK", "PW-DESK"), 0) << stage;
        } else {
            EXPECT_EQ(now.size(), old.size()) << stage;
            EXPECT_EQ(USR_Check("DESK", "CHANGED"), 0) << stage;
            // Back to the old password for the next round.
            ASSERT_EQ(USR_ChgPwd("DESK", "CHANGED", "PW-DESK"), 0);
            old = readFile(path_);
        }
        EXPECT_EQ(countEntries(), 5);
    }
    // Stray temporary files of the killed writers are the only trace; the lock is free.
    EXPECT_EQ(USR_ChgPwd("DESK", "PW-DESK", "LAST"), 0);
    EXPECT_EQ(USR_Check("DESK", "LAST"), 0);
}

TEST_F(UsrTest, CloseForgetsCurrentUser) {
    samplePasswords();
    ASSERT_EQ(USR_Check("DESK", "PW-DESK"), 0);
    EXPECT_EQ(USR_Open(path_.c_str(), &COMM.user_table), 0); // already loaded
    EXPECT_EQ(USR_Close(&COMM.user_table), 0);
    EXPECT_EQ(COMM.current_user, nullptr);
    EXPECT_EQ(COMM.user_table.loaded, 0);
    EXPECT_EQ(USR_Check("DESK", "PW-DESK"), USR_E_USER);
    EXPECT_EQ(USR_Close(&COMM.user_table), 0);
    USR_SetSystemUser();
    reload();
    EXPECT_EQ(COMM.current_user, USR_SystemUser());
    USR_Close(&COMM.user_table);
    EXPECT_EQ(COMM.current_user, USR_SystemUser());
}

} // namespace

namespace {

// The demo library's user table holds its documented users.
TEST_F(UsrTest, DemoTableHoldsAdministratorDeskAndCataloguer) {
    std::string demo = std::string(KV_SOURCE_DIR) + "/demo/tables/users.tab";
    ASSERT_EQ(USR_Open(demo.c_str(), &COMM.user_table), 0);
    EXPECT_EQ(countEntries(), 8);
    EXPECT_EQ(USR_Check("SYS", "DEMO-ADMIN"), 0);
    EXPECT_EQ(USR_CheckPerm(COMM.current_user, 9), 0);
    EXPECT_EQ(USR_Check("DESK", "DEMO-DESK"), 0);
    EXPECT_EQ(COMM.current_user->group, 1);
    for (int n : {1, 4, 12})
        EXPECT_EQ(USR_CheckPerm(COMM.current_user, n), 0) << n;
    for (int n : {2, 3, 6, 7, 9, 11})
        EXPECT_EQ(USR_CheckPerm(COMM.current_user, n), USR_E_PERM) << n;
    EXPECT_EQ(USR_Check("DESK", "DEMO-ADMIN"), USR_E_PASSWORD);
    // The cataloguer previews a serial's issues (serials, 7) but orders nothing.
    EXPECT_EQ(USR_Check("CATALOGUER", "DEMO-CAT"), 0);
    for (int n : {1, 2, 7})
        EXPECT_EQ(USR_CheckPerm(COMM.current_user, n), 0) << n;
    for (int n : {4, 6, 9})
        EXPECT_EQ(USR_CheckPerm(COMM.current_user, n), USR_E_PERM) << n;
    EXPECT_EQ(USR_Check("ACQ", "DEMO-ACQ"), 0);
    for (int n : {1, 6, 7})
        EXPECT_EQ(USR_CheckPerm(COMM.current_user, n), 0) << n;
    for (int n : {2, 4, 9, 12}) // acquisitions and serials, no administration
        EXPECT_EQ(USR_CheckPerm(COMM.current_user, n), USR_E_PERM) << n;
    // The web catalogue's service user searches and sends the web requests, nothing else.
    EXPECT_EQ(USR_Check("WEB", "DEMO-WEB"), 0);
    for (int n : {1, 11})
        EXPECT_EQ(USR_CheckPerm(COMM.current_user, n), 0) << n;
    for (int n : {2, 4, 6, 7, 9, 12})
        EXPECT_EQ(USR_CheckPerm(COMM.current_user, n), USR_E_PERM) << n;
    // Kiosk's and Replier's service users: search and their own work, marked as front ends.
    EXPECT_EQ(USR_Check("KIOSK", "DEMO-KIOSK"), 0);
    for (int n : {1, 4, 13})
        EXPECT_EQ(USR_CheckPerm(COMM.current_user, n), 0) << n;
    for (int n : {2, 6, 7, 9, 10, 11, 12})
        EXPECT_EQ(USR_CheckPerm(COMM.current_user, n), USR_E_PERM) << n;
    EXPECT_EQ(USR_Check("REPLIER", "DEMO-Z3950"), 0);
    for (int n : {1, 10, 13})
        EXPECT_EQ(USR_CheckPerm(COMM.current_user, n), 0) << n;
    for (int n : {2, 4, 6, 7, 9, 11, 12})
        EXPECT_EQ(USR_CheckPerm(COMM.current_user, n), USR_E_PERM) << n;
    // The XML request interface's service user reads, nothing else: not even a front end's mark.
    EXPECT_EQ(USR_Check("ENVOY", "DEMO-ENVOY"), 0);
    EXPECT_EQ(USR_CheckPerm(COMM.current_user, 1), 0);
    for (int n = 2; n <= 32; ++n)
        EXPECT_EQ(USR_CheckPerm(COMM.current_user, n), USR_E_PERM) << n;
    USR_Close(&COMM.user_table);
}

} // namespace
