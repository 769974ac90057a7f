// The program Updater itself, copied into the client installation of the demo Server's
// fixture (<root>/apps/updater/bin): headless it builds its list at once; a library unknown to
// library.ini ends it with the message of -11, nothing to update ends it without a box, and a
// list of newer files opens the dialog, which nobody headless can answer; without a saved
// login the login dialog, unanswered, ends it before the list.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "client/core/settings.h"
#include "client/transport/saved_login.h"
#include "client/transport/testing/client_fixture.h"
#include "client/transport/testing/installed_program.h"

namespace fs = std::filesystem;

namespace {

struct Ran {
    int code = -1;
    std::string errors;  // the program's stderr
};

// Runs the program with the option and waits (up to a generous bound) for its end.
Ran RunProgram(const std::string &program, const std::string &option) {
    InstalledProgram runner;
    runner.program = program;
    InstalledProgram::Run run = runner.Start(option, 2);
    EXPECT_GT(run.pid, 0) << program;
    Ran ran;
    ran.errors = runner.Output(run, false);
    ran.code = runner.Exit(run);
    ::close(run.out);
    return ran;
}

TEST(UpdaterProgram, HeadlessRunsEndAsTheListTells) {
    ClientServerFixture fixture;
    ASSERT_TRUE(fixture.Make("kv_updater_program_"));
    const std::string tree = fixture.Runtime().dir() + "/clientversion";
    fs::create_directories(tree + "/version/bin");
    std::ofstream(tree + "/version/bin/x.so") << "x";
    ClientServerSetup setup;
    setup.serverKeys = {{"ClientVersion", tree}};
    setup.clientMain = "Version=5.0\n";
    ASSERT_TRUE(fixture.Start(setup, 7)) << fixture.Errors();
    const std::string root = InstallRoot();
    fs::copy(std::string(KV_SOURCE_DIR) + "/client/resources/install", root,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::create_directories(root + "/resources");
    fs::copy(std::string(KV_SOURCE_DIR) + "/apps/updater/resources", root + "/resources/updater",
             fs::copy_options::recursive);
    // The installation's common ini names the data root of the default profile.
    std::ofstream(root + "/vembacom/tab/vembacom.ini") << "[General]\nDataRoot=" << DataRoot() << "\n";
    fs::create_directories(root + "/apps/updater/bin");
    const std::string program = root + "/apps/updater/bin/Updater";
    fs::copy_file(KV_UPDATER, program);

    // The user's saved login, which the program takes at its start.
    SetProgramNumber(7);
    ASSERT_TRUE(SaveTestLogin(7));
    struct Case {
        const char *library, *type;
        int code;
        const char *errorPart;  // in stderr; "" for none at all
    };
    for (const Case &c : {Case{"PCVER", "", 1, "library.ini"}, Case{"L-BIB", "nothing", 1, ""},
                          Case{"L-BIB", "", 1, "has nothing left"}}) {
        SCOPED_TRACE(std::string(c.library) + "/" + c.type);
        WriteCommonSetting("VersionControl", "Library", c.library);
        WriteCommonSetting("VersionControl", "Type", c.type);
        WriteCommonSetting("VersionControl", "Minimize", "N");
        Ran ran = RunProgram(program, "--ui=headless");
        EXPECT_EQ(ran.code, c.code) << ran.errors;
        if (*c.errorPart)
            EXPECT_NE(ran.errors.find(c.errorPart), std::string::npos) << ran.errors;
        else
            EXPECT_EQ(ran.errors.find("ui: box"), std::string::npos) << ran.errors;
    }
    // Without a saved login the login dialog asks for one: nobody answers it headless, and the
    // program ends without a list and without a box.
    DeleteSavedLogin();
    WriteCommonSetting("VersionControl", "Library", "PCVER");
    Ran unasked = RunProgram(program, "--ui=headless");
    EXPECT_EQ(unasked.code, 1) << unasked.errors;
    EXPECT_EQ(unasked.errors.find("ui: box"), std::string::npos) << unasked.errors;
    EXPECT_FALSE(fs::exists(root + "/bin/x.so"));
    EXPECT_EQ(RunProgram(program, "--ui=nothing").code, 2);
    fixture.Stop();
    fixture.Remove();
    SetDataRoot("");
    SetInstallRoot("");
}

}  // namespace
