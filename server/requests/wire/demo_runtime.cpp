// The demo runtime directory for tests: made, configured, loaded, served or opened in process.
#include "server/requests/wire/demo_runtime.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "server/batch/bat.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/usr.h"
#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"
#include "server/script/record/scr.h"
#include "server/services/sys.h"

bool DemoRuntime::make(const std::string &source, const std::string &prefix, bool records) {
    std::string pattern = "/tmp/" + prefix + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) return false;
    dir_ = name.data();
    std::string command = "cp -R '" + source + "/demo/.' '" + dir_ + "/' && mkdir -p '" + dir_ +
                          "/run/tmp' '" + dir_ + "/run/print'";
    if (records)
        command += " && '" + source + "/scripts/demo-records' '" + dir_ + "/records/bib.txt'";
    return WIRE_Run(command) == 0;
}

std::string DemoRuntime::config() const {
    std::ifstream in(dir_ + "/etc/korvella.cfg", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool DemoRuntime::writeConfig(const std::string &text) const {
    std::ofstream out(dir_ + "/etc/korvella.cfg", std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

bool DemoRuntime::set(const std::string &key, const std::string &value) const {
    std::string text = config();
    size_t at = text.find("\n" + key);
    if (at == std::string::npos) return false;
    size_t end = text.find('\n', at + 1);
    text.replace(at + 1, end - at - 1, key + " = " + value);
    return writeConfig(text);
}

bool DemoRuntime::setPort() {
    port = WIRE_FreePort();
    return set("Port", std::to_string(port));
}

int WIRE_DemoPool(const std::string &dir) {
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // The child sets up as Console does, logs in as the demo administrator and runs the
        // command file; its output goes to demo_pool.log.
        int log = ::open((dir + "/demo_pool.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (log < 0 || dup2(log, 1) < 0 || dup2(log, 2) < 0) _exit(1);
        if (chdir((dir + "/run").c_str()) != 0) _exit(1);
        CTX_Clear(&COMM);
        if (SYS_INI("") != 0) _exit(1);
        SYS_GEN("", "", 0);
        if (USR_Check("SYS", "DEMO-ADMIN") != 0) _exit(1);
        BatchParm entries[BAT_MAX_PARMS];
        BatchParmList list{};
        list.entries = entries;
        if (BAT_Parmlist(&list, "EXECUTE POOL=L COMMAND=demo_pool.cmd") != 0) _exit(1);
        BatchReply reply{};
        MEM_DataInit(&reply.reply, 10000);
        BAT_MsgOpen(nullptr);
        int rc = BAT_Exec(&list, &reply);
        BAT_MsgClose();
        MEM_DataFree(&reply.reply);
        DBM_CloseAll();
        std::fflush(stdout);
        _exit(rc == 0 ? 0 : 1);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : -1;
}

bool DemoRuntime::load(const std::string &loader) const {
    if (WIRE_DemoPool(dir_) != 0) return false;
    return WIRE_Run("cd '" + dir_ + "/run' && '" + loader + "' > ../loader.log 2>&1") == 0;
}

int DemoRuntime::open(const std::string &library) {
    char here[PATH_MAX];
    if (getcwd(here, sizeof here) == nullptr) return -1;
    startDir_ = here;
    if (chdir((dir_ + "/run").c_str()) != 0) return -1;
    opened_ = true;
    SCR_Install(); // the pool's record scripts run as they do in Server
    // The set-up's messages go to open.log rather than the test's output.
    std::fflush(stdout);
    std::fflush(stderr);
    int log = ::open((dir_ + "/open.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int out = dup(1);
    int err = dup(2);
    if (log >= 0) {
        dup2(log, 1);
        dup2(log, 2);
    }
    int ini = SYS_INI("");
    int gen = ini == 0 ? SYS_GEN(library.c_str(), "ENG", 1 | 4) : 0;
    std::fflush(stdout);
    std::fflush(stderr);
    if (out >= 0) dup2(out, 1);
    if (err >= 0) dup2(err, 2);
    for (int fd : {log, out, err})
        if (fd >= 0) ::close(fd);
    if (ini != 0) return ini;
    if (gen != 0) return gen;
    USR_SetSystemUser();
    return 0;
}

void DemoRuntime::remove() {
    server.stop();
    if (opened_) {
        SYS_END();
        DBM_CloseAll();
        if (chdir(startDir_.c_str()) != 0) {
        }
        opened_ = false;
    }
    if (!dir_.empty()) WIRE_Run("rm -rf '" + dir_ + "'");
    dir_.clear();
}
