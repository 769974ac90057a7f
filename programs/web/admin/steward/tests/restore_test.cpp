// Steward's pool restore under lighttpd with the real Server on this test's own copy of the
// demo pool: a save made, a title changed after it, the restore's question asked first with
// nothing replaced, then the answer restoring the title as saved; tidy on every page.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "programs/web/admin/steward/tests/steward_pages.h"
#include "programs/web/catalogue/testing/web_harness.h"
#include "server/codecs/gen/webbatch.h"
#include "server/foundation/mem.h"

namespace {

using webharness::curl;

webharness::WebRuntime *web = nullptr;
std::string session;
std::string formToken; // the session's, read from a form of its pages

using stewardpages::sessionUrl;
using stewardpages::tidyErrors;
using stewardpages::tokenOf;

std::string post(const std::vector<std::string> &pairs, const std::string &at = "") {
    return stewardpages::post(at.empty() ? session : at, formToken, pairs);
}

std::vector<std::string> sentLines() { return stewardpages::sentLines(*web); }

// The title (245 $a) of record 2 as the editor's form shows it.
std::string title() {
    std::string form = post({"CMD=XGETREC", "IDN=2"});
    std::smatch m;
    static const std::regex sub("name=\"MAIN\" value=\"245\"[^$]*\\$a <input type=\"text\" name=\"SUB_[0-9]{4}a\" value=\"([^\"]*)\"");
    return std::regex_search(form, m, sub) ? std::string(m[1]) : "(no title in the form)";
}

// Record 2 stored through the editor with its title text changed.
void changeTitle(const std::string &text) {
    std::string form = post({"CMD=XGETREC", "IDN=2"});
    std::vector<std::string> pairs = {"CMD=XPUTREC"};
    static const std::regex input("<input type=\"(text|hidden)\" name=\"([^\"]*)\" value=\"([^\"]*)\"");
    bool inTitle = false, changed = false;
    for (std::sregex_iterator it(form.begin(), form.end(), input), end; it != end; ++it) {
        std::string name = (*it)[2], value = (*it)[3];
        if (name == "CMD") continue;
        if (name == "MAIN") inTitle = value == "245";
        if (inTitle && !changed && name.rfind("SUB_", 0) == 0 && name.back() == 'a') {
            value = text;
            changed = true;
        }
        pairs.push_back(name + "=" + value);
    }
    ASSERT_TRUE(changed) << form;
    post(pairs);
}

TEST(StewardRestore, TheQuestionFirstThenTheAnswerRestoresTheSave) {
    web = new webharness::WebRuntime;
    ASSERT_TRUE(web->start("steward_restore_"));
    web->addProgram("Steward", KV_STEWARD_PROGRAM);
    std::filesystem::create_directories(web->dir() + "/run");
    std::filesystem::create_directories(web->demo.dir() + "/run/save");
    ASSERT_NO_FATAL_FAILURE(stewardpages::openSession(*web, "restore test key of 32 bytes....", session, formToken));

    const std::string saved = title();
    std::string save = post({"CMD=BATCH", "TEXTCMD=SAVE PATH=\"first\""});
    EXPECT_NE(save.find("The command has been run."), std::string::npos) << save;
    ASSERT_TRUE(std::filesystem::is_directory(web->demo.dir() + "/run/save/first")) << save;
    changeTitle("Changed after the save");
    ASSERT_EQ(title(), "Changed after the save");

    // The question: the save's date, nothing replaced, the answer's form naming the folder.
    web->relay.clear();
    std::string asked = post({"CMD=RESTORE", "PATH=first"});
    EXPECT_NE(asked.find("Please confirm: "), std::string::npos) << asked;
    EXPECT_NE(asked.find("name=\"PATH\" value=\"first\""), std::string::npos) << asked;
    std::vector<std::string> lines = sentLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("RESTORE PATH=\"first\" CONFIRM=\"Y\"", 0), 0u) << lines[0];
    EXPECT_EQ(title(), "Changed after the save");

    // The answer restores; a CONFIRM the form names is the answer, whatever its value.
    web->relay.clear();
    std::string done = post({"CMD=RESTORE", "PATH=first", "CONFIRM=Y"});
    EXPECT_NE(done.find("The command has been run."), std::string::npos) << done;
    lines = sentLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("RESTORE PATH=\"first\" CONFIRM=\"N\"", 0), 0u) << lines[0];
    EXPECT_EQ(title(), saved);

    stewardpages::stopWeb(web);
}

} // namespace
