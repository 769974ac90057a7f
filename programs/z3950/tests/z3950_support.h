// Shared by the tests of the Z39.50 library: the program's configuration in parameter set 2,
// queries written in PQF and parsed by the toolkit, and a log captured in a file.
#pragma once

#include <yaz/odr.h>
#include <yaz/pquery.h>

#include <string>

// The configuration of the tests' databases, loaded into set 2 for the life of the object:
//   KORV, SAME -> KOR01, OTHER -> KOR02 (both with the rules file tests/rpn_rules.cfg),
//   NORULES -> KOR03 (no RPNRules), LOST -> KOR04 (RPNRules names a missing file).
class ReplierConfig {
public:
    ReplierConfig();
    ~ReplierConfig();
    ReplierConfig(const ReplierConfig &) = delete;
    ReplierConfig &operator=(const ReplierConfig &) = delete;

private:
    std::string dir;
};

// Parses PQF as a Z39.50 client sends it; the structures live until the object goes.
class Pqf {
public:
    Pqf();
    ~Pqf();
    Pqf(const Pqf &) = delete;
    Pqf &operator=(const Pqf &) = delete;
    /// The query, or null when the text is not PQF.
    Z_RPNQuery *query(const std::string &text);
    /// A scan term with its attributes, or null.
    Z_AttributesPlusTerm *scan(const std::string &text);

private:
    ODR odr;
};

// A temporary file for the log, removed at the end; the log goes back to standard error.
class LogFile {
public:
    LogFile();
    ~LogFile();
    LogFile(const LogFile &) = delete;
    LogFile &operator=(const LogFile &) = delete;
    const std::string &path() const { return file; }
    /// The file's whole text.
    std::string text() const;

private:
    std::string dir;
    std::string file;
};

/// A new empty directory under the system's temporary directory.
std::string MakeTempDir();
/// Removes a directory and all it holds.
void RemoveTree(const std::string &dir);
