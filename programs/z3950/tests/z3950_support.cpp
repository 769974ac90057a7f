/*
 * Prepares and clears away what the tests run on: temporary directories, a generated
 * configuration, queries parsed from PQF and a log file to read back. Each object acquires its
 * resources in the constructor and gives them up in the destructor, so a test cleans up even when
 * it stops early.
 */
#include "programs/z3950/tests/z3950_support.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "server/foundation/par.h"

namespace fs = std::filesystem;

std::string MakeTempDir() {
    // mkdtemp writes the chosen name over the six X in place, so the string must be writable and
    // afterwards holds the real path.
    std::string pattern = (fs::temp_directory_path() / "z3950_test_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

void RemoveTree(const std::string &dir) {
    // The overload with an error code does not throw on a failed removal, which matters because
    // destructors call this.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

ReplierConfig::ReplierConfig() : dir(MakeTempDir()) {
    const std::string rules = std::string(KV_SOURCE_DIR) + "/programs/z3950/tests/rpn_rules.cfg";
    fs::create_directories(fs::path(dir) / "etc");
    fs::create_directories(fs::path(dir) / "bin");
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before PAR_Config reads it.
    std::ofstream(fs::path(dir) / "etc" / "replier.cfg")
        << "(Libraries)\nKORV = KOR01\nSAME = KOR01\nOTHER = KOR02\nNORULES = KOR03\nLOST = KOR04\n"
        << "(KOR01)\nRPNRules = " << rules << "\n"
        << "(KOR02)\nRPNRules = " << rules << "\n"
        << "(KOR03)\nHost = localhost\n"
        << "(KOR04)\nRPNRules = " << dir << "/missing.cfg\n";
    fs::path cwd = fs::current_path();
    // The configuration is loaded by bare name from bin, the sibling of etc. The working directory
    // belongs to the whole process, so it is put back before the result is checked and may throw.
    fs::current_path(fs::path(dir) / "bin");
    int rc = PAR_Config("replier.cfg");
    fs::current_path(cwd);
    if (rc != 0) throw std::runtime_error("replier.cfg not read");
}

ReplierConfig::~ReplierConfig() {
    PAR_FreeCfg();
    RemoveTree(dir);
}

Pqf::Pqf() : odr(odr_createmem(ODR_ENCODE)) {}

Pqf::~Pqf() {
    odr_destroy(odr);
}

// A parser per text: "@term" would otherwise stay in force for the texts after it.
Z_RPNQuery *Pqf::query(const std::string &text) {
    YAZ_PQF_Parser parser = yaz_pqf_create();
    Z_RPNQuery *query = yaz_pqf_parse(parser, odr, text.c_str());
    yaz_pqf_destroy(parser);
    return query;
}

Z_AttributesPlusTerm *Pqf::scan(const std::string &text) {
    YAZ_PQF_Parser parser = yaz_pqf_create();
    Odr_oid *attributeSet = nullptr;
    Z_AttributesPlusTerm *start = yaz_pqf_scan(parser, odr, &attributeSet, text.c_str());
    yaz_pqf_destroy(parser);
    return start;
}

LogFile::LogFile() : dir(MakeTempDir()), file(dir + "/z3950.log") {}

LogFile::~LogFile() {
    RemoveTree(dir);
}

std::string LogFile::text() const {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
