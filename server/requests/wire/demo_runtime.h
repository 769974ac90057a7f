// A runtime directory made from the source tree's demo/ for tests: the demo's files copied to
// a fresh folder under /tmp, its bibliographic samples converted to records, its settings
// changed, its pool built by the demo command file and the demo loader; then either the real Server started on it or the
// pool opened in the test's own process.
#pragma once

#include <string>

#include "server/requests/wire/wire.h"

/// Runs the demo command file (scripts/demo_pool.cmd: format the pool, stop words, set-up and
/// code tables, user parameters, check) through the batch executor as the demo administrator,
/// in a child process set up in dir's run/ folder as Console is (output in dir/demo_pool.log);
/// 0 when every line ended well, else -1.
int WIRE_DemoPool(const std::string &dir);

class DemoRuntime {
public:
    DemoRuntime() = default;
    DemoRuntime(const DemoRuntime &) = delete;
    DemoRuntime &operator=(const DemoRuntime &) = delete;

    /// Makes /tmp/<prefix>XXXXXX with a copy of source/demo and empty run/tmp and run/print;
    /// with records, the samples in records/bib.txt converted by scripts/demo-records. false
    /// on a failure.
    bool make(const std::string &source, const std::string &prefix, bool records = true);
    const std::string &dir() const { return dir_; }

    /// The text of etc/korvella.cfg, and writing it back.
    std::string config() const;
    bool writeConfig(const std::string &text) const;
    /// Replaces the line of key in etc/korvella.cfg by "key = value"; false when no line has it.
    bool set(const std::string &key, const std::string &value) const;

    /// Takes a free loopback port for the Server and sets it as Port; false when no line has it.
    bool setPort();
    int port = 0;

    /// Builds the pool: the demo command file through WIRE_DemoPool, then the loader in run/
    /// (its output in loader.log) for the records; true when both end well.
    bool load(const std::string &loader) const;

    /// Starts the Server program on the directory.
    bool start(const std::string &program) { return server.start(program, dir_); }

    /// Opens the loaded pool in this process as Server does: run/ as working directory, the
    /// record scripts installed, the system set up for library (its start-up output kept in
    /// open.log) and the system user. 0, or the failing set-up step's result.
    int open(const std::string &library);

    /// Stops the Server, closes the pool opened here (back to the former working directory)
    /// and removes the directory.
    void remove();

    WireServer server;

private:
    std::string dir_;
    std::string startDir_;
    bool opened_ = false;
};
