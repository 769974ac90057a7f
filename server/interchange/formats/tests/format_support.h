// Helpers of the format tests: files, the package's MARC 21 sample as records, record dumps
// adjusted to what a format keeps, and programs run for their output.
#pragma once

#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>
#include <cstdlib>

#include "server/foundation/bio.h"
#include "server/interchange/formats/marc.h"
#include "server/records/rec.h"

namespace fmttest {

inline std::string data(const std::string &name) {
    return std::string(KV_SOURCE_DIR) + "/server/interchange/formats/tests/data/" + name;
}

inline std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/// The standard output of a shell command.
inline std::string run(const std::string &command) {
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

constexpr const char *kSample = "/usr/share/doc/idzebra-2.0/examples/marc21/sample-marc.gz";

/// The records of the MARC 21 sample of idzebra-2.0-examples, every field kept, owned by
/// owner; none when the package is missing.
inline std::vector<Record *> sampleRecords(std::deque<Record> &owner) {
    std::vector<Record *> out;
    std::string path = "/tmp/kv_fmt_sample_" + std::to_string(getpid()) + ".mrc";
    if (std::system(("gzip -dc " + std::string(kSample) + " > " + path + " 2>/dev/null").c_str()) != 0)
        return out;
    BioFile f;
    BIO_Init(&f);
    if (BIO_Open(&f, path.c_str(), 'I', 'B') != 0) return out;
    std::vector<char> text(MARC_MAX_RECORD + 1);
    while (MARC_Read(&f, text.data()) == 0) {
        Record &r = owner.emplace_back();
        REC_Init(&r, 60000, REC_EXTERNAL);
        if (MARC_CnvToRec(text.data(), &r, nullptr, 0) == 0) out.push_back(&r);
    }
    BIO_Close(&f);
    std::remove(path.c_str());
    return out;
}

/// A dump (cnvtest::dump) with the leader's first five positions masked and its "-" as blanks,
/// as the MAB writers give it.
inline std::string leaderTail(const std::string &dump) {
    std::istringstream in(dump);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("LDR=", 0) == 0) {
            for (char &c : line)
                if (c == '-') c = ' ';
            if (line.size() >= 9) line.replace(4, 5, "#####");
        }
        out += line + "\n";
    }
    return out;
}

/// A dump whose lines end at their first byte below 0x20.
inline std::string cutAtControlBytes(const std::string &dump) {
    std::istringstream in(dump);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        size_t i = 0;
        while (i < line.size() && static_cast<unsigned char>(line[i]) >= 0x20)
            ++i;
        out += line.substr(0, i) + "\n";
    }
    return out;
}

/// A dump with one indicator a field, as MAB keeps them (a blank first one: none).
inline std::string withoutSecondIndicator(const std::string &dump) {
    std::istringstream in(dump);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        size_t eq = line.find('=');
        if (line.size() > 4 && line[3] == '/' && eq != std::string::npos) {
            char first = line[4];
            line = line.substr(0, 3) + (first == ' ' || eq == 4 ? "" : std::string("/") + first) +
                   line.substr(eq);
        }
        out += line + "\n";
    }
    return out;
}

/// The lines mab_catmandu.pl prints of a record that our MAB writers wrote (the leader's first
/// five positions masked).
inline std::string catmanduLines(Record *rec) {
    std::string leader, fields;
    FieldDesc f;
    for (int r = REC_GetFirstField(rec, &f); r == 0; r = REC_GetNextField(rec, &f)) {
        std::string data(reinterpret_cast<char *>(f.data), f.length);
        if (std::strncmp(f.tag, "LDR", 3) == 0) {
            for (char &c : data)
                if (c == '-') c = ' ';
            leader = "LDR||_=#####" + data.substr(5) + "\n";
            continue;
        }
        fields += std::string(f.tag, 3) + "|" + (f.indicators[0] ? f.indicators[0] : ' ');
        if (f.length > 0 && f.data[0] == REC_SUBFIELD_MARK) {
            FieldDesc s;
            FLD_Init(&s);
            for (int q = FLD_GetFirstSubfield(rec, &f, &s); q == 0; q = FLD_GetNextSubfield(rec, &f, &s))
                fields += std::string("|") + s.tag[0] + "=" +
                          std::string(reinterpret_cast<char *>(s.data), s.length);
        } else {
            fields += "|_=" + data;
        }
        fields += "\n";
    }
    return leader + fields + "\n";
}

} // namespace fmttest
