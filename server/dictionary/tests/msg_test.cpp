// Message and text tables: language lists, lazy loading, keys, quoting and conversion.
#include "server/dictionary/msg.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "server/dictionary/ctx.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"

namespace {

// The expected texts below come from these demo tables, so changing an entry there can fail a test
// here.
const std::string kDemo = std::string(KV_SOURCE_DIR) + "/demo/tables/";

// Each test gets its own configuration file and a cleared COMM. The tables stay unopened until a
// test calls open(), which lets tests look at the state before that.
class MsgTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kv_msg_XXXXXX";
        dir_ = mkdtemp(tmpl);
        CTX_Clear(&COMM);
        std::string cfg = dir_ + "/main.cfg";
        // FRE and TST name files in the scratch directory that do not exist yet; tests write them
        // when needed. GER is listed first under (Messages), yet the tests expect ENG as the first
        // language, so the order of these lines is not the order of the table.
        std::ofstream(cfg) << "(Messages)\n"
                           << "GER = " << kDemo << "messages_ger.cfg\n"
                           << "ENG = " << kDemo << "messages_eng.cfg\n"
                           << "FRE = " << dir_ << "/messages_fre.cfg\n"
                           << "(Texts)\n"
                           << "ENG = " << kDemo << "texts_eng.cfg\n"
                           << "GER = " << kDemo << "texts_ger.cfg\n"
                           << "SPANISH = " << kDemo << "texts_eng.cfg\n"
                           << "TST = " << dir_ << "/texts_tst.cfg\n";
        COMM.config_set = PAR_ReadFile(cfg.c_str(), 1);
        ASSERT_GT(COMM.config_set, 0);
    }
    // The tables are closed while the configuration set they were opened from still exists.
    // Clearing config_set afterwards keeps the global COMM from holding a released number.
    void TearDown() override {
        MSG_Close(&COMM.message_table);
        GTX_Close(&COMM.text_table);
        PAR_FreeMem(COMM.config_set);
        COMM.config_set = 0;
        std::filesystem::remove_all(dir_);
    }
    // A failed ASSERT in here leaves only this helper, not the test that called it.
    void open() {
        ASSERT_EQ(MSG_Open(&COMM.message_table), 0);
        ASSERT_EQ(GTX_Open(&COMM.text_table), 0);
    }
    std::string dir_;
};

TEST_F(MsgTest, NothingSelectedGivesEmptyMessagesAndKeys) {
    EXPECT_STREQ(MSG_Text("Common", -124), "");
    // A text that is not found falls back to its key, so something readable is shown; a message
    // falls back to an empty string.
    EXPECT_STREQ(GTX_Text("Header", "BIBLS"), "BIBLS");
    // Three letters and the terminating zero. The initial "X" shows that the buffer is really
    // emptied when there is no language.
    char code[4] = "X";
    EXPECT_STREQ(GTX_GetLanguage(code), "");
    open();
    EXPECT_STREQ(MSG_Text("Common", -124), ""); // opened, but no language selected yet
    EXPECT_STREQ(GTX_Text("Header", "BIBLS"), "BIBLS");
    EXPECT_STREQ(GTX_GetLanguage(code), "ENG"); // the first one when none is selected
    EXPECT_EQ(GTX_GetLanguage(nullptr), nullptr);
    EXPECT_STREQ(GTX_Text("Header", nullptr), "");
    EXPECT_EQ(MSG_Open(nullptr), MSG_E_TABLE);
    EXPECT_EQ(GTX_Open(nullptr), MSG_E_TABLE);
    EXPECT_EQ(MSG_Open(&COMM.message_table), 0); // already open
}

TEST_F(MsgTest, MessagesByNumberAndLanguage) {
    open();
    // The sign of the number is ignored: -124 and 124 both find the entry written as 0124. Texts
    // come out as UTF-8, so a Latin-1 u umlaut becomes the two bytes C3 BC.
    const struct {
        const char *language;
        const char *section;
        int number;
        const char *text;
    } rows[] = {
        {"GER", "Common", -124, "Benutzer unbekannt"},
        {"GER", "Common", 124, "Benutzer unbekannt"},
        {"ger", "Common", -129, "Keine Berechtigung"},
        {"GER", "Common", -102, "Kein Speicher f\xC3\xBCr die Meldungstabelle"}, // Latin-1 in
        {"GER", "Util", 1, "Auftrag %s gestartet"},
        {"ENG", "Common", -126, "The user table cannot be opened"},
        {"ENG", "Common", -151, "This library is not defined"},
        {"ENG", "Common", -999, ""},             // no such number
        {"ENG", "Nowhere", -124, ""},            // no such section
        {"XYZ", "Common", -124, "Unknown user"}, // unknown code: the first language
        {"", "Common", -124, "Unknown user"},
        {nullptr, "Common", -124, "Unknown user"},
        {"FRE", "Common", -124, ""}, // its file does not exist
    };
    for (const auto &r : rows) {
        MSG_Get(r.language);
        EXPECT_STREQ(MSG_Text(r.section, r.number), r.text)
            << (r.language ? r.language : "(null)") << " " << r.number;
    }
    // The missing file is tried again at the next selection.
    std::ofstream(dir_ + "/messages_fre.cfg") << "(Common)\n0124 = Utilisateur inconnu\n";
    // Selecting FRE again is what loads the file; a failed attempt does not mark the language as
    // loaded.
    MSG_Get("FRE");
    EXPECT_STREQ(MSG_Text("Common", -124), "Utilisateur inconnu");
    ASSERT_NE(COMM.message_language, nullptr);
    EXPECT_STREQ(COMM.message_language->code, "FRE");
    EXPECT_EQ(MSG_Close(&COMM.message_table), 0);
    // Closing also drops the selected language, so MSG_Text has no entry of the closed table left
    // to use and answers with an empty string.
    EXPECT_EQ(COMM.message_language, nullptr);
    EXPECT_STREQ(MSG_Text("Common", -124), "");
}

TEST_F(MsgTest, TextsQuotingAndFallbacks) {
    open();
    // Written after open() on purpose: a language's file is read when the language is selected,
    // not when the table is opened.
    std::ofstream(dir_ + "/texts_tst.cfg") << "(Text)\n"
                                           << "Pair = 'a''b'\n"
                                           << "PairAfter = 'x''y rest' ignored\n"
                                           << "Blanks = '  both ends  '\n"
                                           << "Comma = 'one, two'\n"
                                           << "Empty =\n"
                                           << "OpenQuote = 'no end\n"
                                           << "Plain = it''s plain\n";
    // Inside quotes a doubled quote stands for one, blanks are kept and text after the closing
    // quote is dropped. A missing closing quote ends the value at the line end.
    const struct {
        const char *language;
        const char *section;
        const char *key;
        const char *text;
    } rows[] = {
        {"ENG", "Header", "BIBLS", "Bibliographic records"},
        {"GER", "Header", "BIBLS", "Titels\xC3\xA4tze"},
        {"ENG", "Text", "Separator", " - "},
        {"ENG", "Text", "OwnerNote", "Library's own copy, not for loan"},
        {"ENG", "Text", "NoSuchKey", "NoSuchKey"},
        {"ENG", "Nowhere", "BIBLS", "BIBLS"},
        {"TST", "Text", "Pair", "a'b"},
        {"TST", "Text", "PairAfter", "x'y rest"},
        {"TST", "Text", "Blanks", "  both ends  "},
        {"TST", "Text", "Comma", "one, two"},
        {"TST", "Text", "Empty", "Empty"}, // an empty value gives the key
        {"TST", "Text", "OpenQuote", "no end"},
        {"TST", "Text", "Plain", "it''s plain"}, // only quoted values are unquoted
        // A longer key is cut to three characters and its path looked up under them.
        {"SPA", "Header", "BIBLS", "BIBLS"},
    };
    for (const auto &r : rows) {
        GTX_Get(r.language);
        EXPECT_STREQ(GTX_Text(r.section, r.key), r.text) << r.language << " " << r.key;
    }
    GTX_Get("spa");
    char code[4];
    // The selection holds although no text file was found for SPA, and the code is given in
    // capitals for a lower-case request.
    EXPECT_STREQ(GTX_GetLanguage(code), "SPA");
    const char *newline = "\nas it is";
    // Compares addresses, not characters: a key beginning with a newline is handed back as the
    // very same pointer.
    EXPECT_EQ(GTX_Text("Text", newline), newline);
    GTX_Get("GER");
    EXPECT_STREQ(GTX_GetLanguage(code), "GER");
}

TEST_F(MsgTest, OpenFailsCleanlyWithoutMemory) {
    MEM_TestFailAlloc(1);
    EXPECT_EQ(MSG_Open(&COMM.message_table), MSG_E_MEMORY);
    // Failure is switched off again before the retry, which needs working allocation.
    MEM_TestFailAlloc(0);
    // A failed open must leave the table marked as not loaded; otherwise the next call would take
    // it for open and return 0 without building it.
    EXPECT_EQ(COMM.message_table.loaded, 0);
    EXPECT_EQ(MSG_Open(&COMM.message_table), 0);
    EXPECT_EQ(COMM.message_table.loaded, 1);
}

TEST(UtlSublib, NameForTheCurrentLanguage) {
    LanguageEntry lang{};
    // The whole code has to match, so GE does not find GER. Empty list items and blanks around the
    // code and before the name are skipped.
    struct Row {
        const char *code;
        const char *list;
        const char *want;
    } rows[] = {
        {"GER", "ENG=Central library, GER=Zentrale", "Zentrale"},
        {"ger", "ENG=Central library, GER=Zentrale", "Zentrale"},
        {"ENG", "ENG=Central library, GER=Zentrale", "Central library"},
        {"FRE", "ENG=Central library, GER=Zentrale", ""},
        {"GE", "ENG=Central library, GER=Zentrale", ""},
        {"GER", ",, GER =  Haupt,ENG=x", "Haupt"},
    };
    for (const Row &r : rows) {
        std::strcpy(lang.code, r.code);
        // The global points at a local variable from here on, so it has to be reset before the
        // test returns.
        COMM.text_language = &lang;
        TextSlice s{};
        EXPECT_EQ(UTL_SublibName(&s, r.list), 0);
        // The slice is read by its length, since a name in the middle of the list ends at a comma
        // and not at a zero.
        EXPECT_EQ(std::string(s.text, s.length), r.want) << r.code << " " << r.list;
    }
    COMM.text_language = nullptr;
    TextSlice s{};
    // Without a selected language no name is chosen, even if the list has only one.
    UTL_SublibName(&s, "GER=Zentrale");
    EXPECT_EQ(s.length, 0u);
}

} // namespace
