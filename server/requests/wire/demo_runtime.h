// A runtime directory made from the source tree's demo/ for tests: the demo's files copied to
// a fresh folder under /tmp, its bibliographic samples written for import, its settings
// changed, its pool built by the demo command file (which imports the records); then either
// the real Server started on it or the pool opened in the test's own process.
//
// Tests see the demo's records in the line form in records/<name>.txt (one field a line,
// "TAG value" or "TAG ii $a value $b value ...", a first line of 24 characters the leader, an
// empty line after each record), and read them, add records to them or write them anew there.
// load() turns the files into the internal exchange format the command file imports; files the
// demo does not have (loans, holds, cash, orders, invoices, arrivals, loan history, order log,
// further titles in bib.txt) get an import line of their own. "@SERIAL" and "@ITEMTITLE<n>"
// stand for the numbers of the demo's serial title and of its n-th item title; a patron's
// password (108) is stored as its salted hash.
#pragma once

#include <string>

#include "server/requests/wire/wire.h"

/// Runs the demo command file (scripts/demo_pool.cmd: format the pool, stop words, set-up and
/// code tables, user parameters, the records' import, check) through the batch executor as the demo administrator,
/// in a child process set up in dir's run/ folder as Console is (output in dir/demo_pool.log);
/// 0 when every line ended well, else -1.
int WIRE_DemoPool(const std::string &dir);

/// The numbers the demo's serial title and its first item title carry (the second item title
/// has the next): those after the 24 samples. A test that adds titles to bib.txt or
/// serial_titles.txt moves them on, and the links to them with them.
constexpr unsigned WIRE_SERIAL_TITLE = 25;
constexpr unsigned WIRE_ITEM_TITLE = 26;
/// The demo's lending serial (records/lending_serial*.txt, imported last) and its subscription:
/// the numbers they get when a test adds no titles and no subscriptions; with those added, the
/// serial's files link to the numbers it gets then.
constexpr unsigned WIRE_LENDING_SERIAL = 73;
constexpr unsigned WIRE_LENDING_SUBSCRIPTION = 4;
/// The demo's account patrons (records/account_*.txt, imported after the lending serial) and
/// the first of the lending serial's fifteen issues: their numbers when a test adds no patrons
/// and no items; the account files link to the numbers they get otherwise.
constexpr unsigned WIRE_ACCOUNT_PATRON = 4;
constexpr unsigned WIRE_ACCOUNT_PATRONS = 2;
constexpr unsigned WIRE_LENDING_ISSUE = 65;
constexpr unsigned WIRE_LENDING_ISSUES = 15;

/// Records in the line form as the internal exchange format (patrons: a password not yet hashed
/// is hashed), and the way back.
std::string WIRE_ExchangeRecords(const std::string &lineForm, bool patrons);
std::string WIRE_LineRecords(const std::string &exchange);

class DemoRuntime {
public:
    DemoRuntime() = default;
    DemoRuntime(const DemoRuntime &) = delete;
    DemoRuntime &operator=(const DemoRuntime &) = delete;

    /// Makes /tmp/<prefix>XXXXXX with a copy of source/demo, empty run/tmp and run/print and
    /// the demo's records in the line form in records/; with records, the samples written by
    /// scripts/demo-records (else none). false on a failure.
    bool make(const std::string &source, const std::string &prefix, bool records = true);
    const std::string &dir() const { return dir_; }

    /// The text of etc/korvella.cfg, and writing it back.
    std::string config() const;
    bool writeConfig(const std::string &text) const;
    /// Replaces the line of key in etc/korvella.cfg by "key = value"; false when no line has it.
    bool set(const std::string &key, const std::string &value) const;

    /// Removes from records/<name> (line form) every record that has the line; false when
    /// none has it.
    bool dropRecords(const std::string &name, const std::string &line) const;

    /// Takes a free loopback port for the Server and sets it as Port; false when no line has it.
    bool setPort();
    int port = 0;

    /// Builds the pool: the records of records/ written as exchange files, then the demo command
    /// file through WIRE_DemoPool; true when every line ended well.
    bool load() const;

    /// Starts the Server program on the directory and, once a port is set, waits until it
    /// accepts connections, for as long as it runs (WireServer::ready): every test then waits
    /// the same way, however slowly Server starts. false when it could not be started or ended
    /// first (its status stays for server.wait()).
    bool start(const std::string &program) {
        return server.start(program, dir_) && (port == 0 || server.ready(port));
    }

    /// Opens the loaded pool in this process as Server does: run/ as working directory, the
    /// record scripts installed, the system set up for library (its start-up output kept in
    /// open.log) and the system user. 0, or the failing set-up step's result. An earlier
    /// opening is closed first.
    int open(const std::string &library);
    /// Closes the pool opened here (the set-up ended, the storage closed) and goes back to
    /// the former working directory; the directory stays. Nothing when none is open.
    void close();

    /// Stops the Server, closes the pool opened here (back to the former working directory)
    /// and removes the directory.
    void remove();

    WireServer server;

private:
    std::string dir_;
    std::string startDir_;
    bool opened_ = false;
};
