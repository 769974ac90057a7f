// The routines between MARC 21 and MAB2. The position tables are written out here row by row
// and each row checked on its own; the MAB2 to MARC 21 routines run on records of the demo
// library, the linked series, host and subject records stored in it under the file names TIT
// and SWT (cnv_marc_support.h).
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <deque>
#include <string>
#include <vector>

#include "server/foundation/dat.h"
#include "server/interchange/conversion/cnv.h"
#include "server/interchange/conversion/cnv_marc.h"
#include "server/interchange/conversion/tests/cnv_marc_support.h"
#include "server/interchange/conversion/tests/cnv_support.h"
#include "server/records/rec.h"
#include "server/records/tests/demo_lib.h"

using cnvtest::build;
using cnvtest::dump;

namespace {

// A coded field of n bars with the positions set.
std::string coded(size_t n, std::vector<std::pair<size_t, std::string>> set) {
    std::string s(n, '|');
    for (auto &[pos, text] : set)
        s.replace(pos, text.size(), text);
    return s;
}

// A MARC 008 of 40 blanks with the positions set.
std::string f008(std::vector<std::pair<size_t, std::string>> set) {
    std::string s(40, ' ');
    for (auto &[pos, text] : set)
        s.replace(pos, text.size(), text);
    return s;
}

time_t fixedNow() {
    struct tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 27;
    t.tm_hour = 12;
    return mktime(&t);
}

class MarcRoutines : public cnvtest::MarcLibrary {};

// ---- MARC 21 to MAB2 ----

TEST_F(MarcRoutines, Marc006) {
    const std::string t = "006\t\tcnv_marc006_mab\n";
    struct Row {
        const char *c;
        std::string expected;
    } rows[] = {
        {"c", "051=" + coded(7, {{1, "m"}}) + "\n"},
        {"d", "051=" + coded(7, {{1, "m"}}) + "\n"},
        {"s", "052=" + coded(15, {{0, "r"}}) + "\n"},
        {"t", "050=" + coded(14, {{1, "a"}}) + "\n"},
        {"a", ""},
    };
    for (const Row &r : rows)
        EXPECT_EQ(run(t, {std::string("006 ") + r.c + "    "}), r.expected) << r.c;
}

TEST_F(MarcRoutines, Marc007PhysicalForm) {
    const std::string t = "007\t\tcnv_marc007_mab\n";
    // c[0], c[1] -> positions of 050 (from 14 bars).
    struct Row {
        std::string c;
        size_t pos;
        const char *set; // "" leaves 050 as bars (but it is put)
    } rows[] = {
        {"a ", 10, "a"},
        {"ca", 8, "e"}, {"cb", 8, "e"}, {"cc", 8, "d"}, {"cm", 8, "d"}, {"co", 8, "d"},
        {"cf", 8, "c"}, {"ch", 8, "f"}, {"cj", 8, "b"}, {"cr", 8, "z"}, {"cu", 8, "z"},
        {"cz", 8, "z"}, {"cx", 8, ""},
        {"f ", 4, "a"},
        {"kc", 5, "db"}, {"kd", 5, "db"}, {"ke", 5, "db"}, {"kf", 5, "da"}, {"kg", 5, "da"},
        {"kj", 5, "dc"}, {"kl", 5, "dc"}, {"kx", 5, ""},
        {"mc", 5, "bb"}, {"mf", 5, "bc"}, {"mr", 5, "ba"}, {"mx", 5, ""},
        {"sd", 5, "aa"}, {"se", 5, "ak"}, {"sg", 5, "ah"}, {"si", 5, "an"}, {"sq", 5, "al"},
        {"ss", 5, "ad"}, {"st", 5, "ac"}, {"sw", 5, "ai"}, {"sx", 5, ""},
        {"t ", 0, "a"},
        {"vc", 5, "cb"}, {"vd", 5, "cb"}, {"vf", 5, "ca"}, {"vr", 5, "cc"}, {"vu", 5, "ce"},
        {"vz", 5, "ce"}, {"vx", 5, ""},
    };
    for (const Row &r : rows)
        EXPECT_EQ(run(t, {"007 " + r.c + "   "}), "050=" + coded(14, {{r.pos, r.set}}) + "\n")
            << r.c;
    // A sound disc on a target without 050: five bars, aa, seven bars.
    EXPECT_EQ(run(t, {"007 sd fsngnnmmned"}), "050=|||||aa|||||||\n");
    // Other categories store nothing; a field already there keeps its other positions.
    EXPECT_EQ(run(t, {"007 zz"}), "");
    EXPECT_EQ(run("006\t050\tcnv_norm\n" + t, {"006 abcdefghijklmn", "007 sd"}),
              "050=abcdeaahijklmn\n");
}

TEST_F(MarcRoutines, Marc007Microforms) {
    const std::string t = "007\t\tcnv_marc007_mab\n";
    // c[1], c[3] to c[8] copied; c[9] to c[12] translated.
    struct Row {
        std::string c;
        std::string expected; // 057
    } rows[] = {
        {"hdxafb024bmcp", "dafb024avca"}, {"hdxafb024cnua", "dafb024bvua"},
        {"hdxafb024uxmc", "dafb024u|vb"}, {"hdxafb024zxnd", "dafb024v|vb"},
        {"hdxafb024xxbi", "dafb024||bb"}, {"hdxafb024xxam", "dafb024||ab"},
        {"hdxafb024xxxt", "dafb024|||b"}, {"hdxafb024xxxn", "dafb024|||x"},
        {"hdxafb024xxxu", "dafb024|||u"}, {"hdxafb024xxxx", "dafb024||||"},
        // A short 007: positions past its end read as blanks.
        {"hd", "d      ||||"},
    };
    for (const Row &r : rows) EXPECT_EQ(run(t, {"007 " + r.c}), "057=" + r.expected + "\n") << r.c;
}

TEST_F(MarcRoutines, Marc008CodedFields) {
    const std::string t = "008\t\tcnv_marc008_mab\n";
    const std::string t006 = "006\t\tcnv_marc006_mab\n" + t; // 006 t sets 050 position 1 := a
    // Dates and languages.
    EXPECT_EQ(run(t, {"008 " + f008({{7, "1999"}, {35, "ger"}})}), "037/b=ger\n425=1999\n");
    EXPECT_EQ(run(t, {"008 " + f008({{7, "|999"}, {35, "|er"}})}), "");
    // Form of item into 050.
    struct Form {
        const char *c23;
        size_t pos;
    } forms[] = {{"a", 3}, {"b", 3}, {"c", 3}, {"f", 4}, {"r", 0}, {"s", 8}};
    for (const Form &f : forms)
        EXPECT_EQ(run(t, {"008 " + f008({{23, f.c23}})}), "050=" + coded(14, {{f.pos, "a"}}) + "\n")
            << f.c23;
    EXPECT_EQ(run(t, {"008 " + f008({{23, "x"}})}), "");
    // Nature of contents into 051 positions 1 to 3, when 050 position 0 is a (form r).
    struct Nature {
        char c24, code;
    } natures[] = {{'a', 'a'}, {'b', 'b'}, {'c', 'c'}, {'d', 'd'}, {'e', 'e'}, {'h', 'h'},
                   {'i', 'i'}, {'l', 'l'}, {'s', 's'}, {'f', 'z'}, {'g', 't'}, {'n', 't'},
                   {'k', 'c'}, {'r', 'c'}, {'m', 'u'}, {'v', 'u'}, {'w', 'u'}, {'z', 'u'},
                   {'o', 'a'}, {'p', 'a'}, {'q', 'a'}, {'t', 'r'}};
    const std::string form = "050=" + coded(14, {{0, "a"}}) + "\n";
    for (const Nature &n : natures)
        EXPECT_EQ(run(t, {"008 " + f008({{23, "r"}, {24, std::string(1, n.c24)}})}),
                  form + "051=" + coded(7, {{1, std::string(3, n.code)}}) + "\n")
            << n.c24;
    // j is no nature code: 051 stays as it is, even for printed text.
    EXPECT_EQ(run(t, {"008 " + f008({{23, "r"}, {24, "j"}})}), form);
    // Without 050 position 0 = a nothing goes to 051 from c[24].
    EXPECT_EQ(run(t, {"008 " + f008({{24, "a"}})}), "");
    // Government publication into 051 position 6 when 050 position 1 is a.
    struct Gov {
        char c28, code;
    } govs[] = {{'a', 'o'}, {'c', 'l'}, {'l', 'l'}, {'f', 'f'}, {'i', 'i'},
                {'m', 'i'}, {'o', 'u'}, {'z', 'u'}, {'s', 'b'}};
    const std::string printed = "050=" + coded(14, {{1, "a"}}) + "\n";
    for (const Gov &g : govs)
        EXPECT_EQ(run(t006, {"006 t", "008 " + f008({{28, std::string(1, g.c28)}})}),
                  printed + "051=" + coded(7, {{6, std::string(1, g.code)}}) + "\n")
            << g.c28;
    EXPECT_EQ(run(t006, {"006 t", "008 " + f008({{28, "x"}})}), printed);
    // Conference, then festschrift: each sets positions 1 to 3, the later one wins.
    EXPECT_EQ(run(t, {"008 " + f008({{29, "1"}})}), "051=" + coded(7, {{1, "kkk"}}) + "\n");
    EXPECT_EQ(run(t, {"008 " + f008({{23, "r"}, {24, "a"}, {29, "1"}, {30, "1"}})}),
              form + "051=" + coded(7, {{1, "fff"}}) + "\n");
    // A short 008 reads as blanks: nothing beyond its end is set.
    EXPECT_EQ(run(t, {"008 010101s1999"}), "425=1999\n");
}

// ---- MAB2 to MARC 21 ----

TEST_F(MarcRoutines, Leader) {
    const std::string t = "001\tLDR\tcnv_mabLDR_marc\t";
    // A record without links keeps the template, even when its 052 says serial.
    EXPECT_EQ(run(t + "\n", {"001 1", "052 p|||||||||||||"}), "LDR=00000namaa2200000 a 4500\n");
    EXPECT_EQ(run(t + "00000cam  2200000 i 4500\n", {"001 1"}), "LDR=00000cam  2200000 i 4500\n");
    // 23 or 25 characters are no leader.
    EXPECT_EQ(run(t + "00000cam  2200000 i 450\n", {"001 1"}), "LDR=00000namaa2200000 a 4500\n");
    EXPECT_EQ(run(t + "00000cam  2200000 i 45000\n", {"001 1"}),
              "LDR=00000namaa2200000 a 4500\n");

    // A part linked to its host: the link entry's name sets positions 19 and 7, the 052 then
    // position 7.
    record(1, 1, {{"245$a", "Host"}});
    record(1, 2, {{"245$a", "Part"}, {"773$w", "000000001"}}, true, true);
    ApplDictLink *host = nullptr;
    // The demo's own names of the multi-part links (GTI, BDE) are set aside, so that only the
    // link named by each row counts.
    std::vector<std::pair<ApplDictLink *, char *>> aside;
    static char setAside[][4] = {"XG1", "XB1"};
    for (ApplDictLink *l = COMM.current_file->links; l != nullptr; l = l->next) {
        if (std::strcmp(l->name, "HOST") == 0) host = l;
        if (std::strcmp(l->name, "GTI") == 0 || std::strcmp(l->name, "BDE") == 0) {
            aside.emplace_back(l, l->name);
            l->name = setAside[l->name[0] == 'G' ? 0 : 1];
        }
    }
    struct Restore {
        std::vector<std::pair<ApplDictLink *, char *>> &links;
        ~Restore() {
            for (auto &[l, name] : links) l->name = name;
        }
    } restore{aside};
    ASSERT_NE(host, nullptr);
    struct Row {
        const char *name;
        std::vector<std::string> fields;
        const char *leader;
    } rows[] = {
        {"GTI", {"001 2"}, "00000naaaa2200000 ab4500"},
        {"BDE", {"001 2"}, "00000namaa2200000 aa4500"},
        {"QUE", {"001 2"}, "00000naaaa2200000 ac4500"},
        {"UNW", {"001 2"}, "00000namaa2200000 aa4500"},
        {"QUE", {"001 2", "052 a|||||||||||"}, "00000nadaa2200000 ac4500"},
        {"QUE", {"001 2", "052 i|||||||||||"}, "00000naiaa2200000 ac4500"},
        {"BDE", {"001 2", "052 z|||||||||||"}, "00000nasaa2200000 aa4500"},
        {"BDE", {"001 2", "052 z||||||||||"}, "00000namaa2200000 aa4500"},
        {"HOST", {"001 2", "052 z|||||||||||"}, "00000nasaa2200000 a 4500"},
    };
    char *saved = host->name;
    for (const Row &r : rows) {
        host->name = const_cast<char *>(r.name);
        build(&source_, r.fields, 2);
        EXPECT_EQ(convert(t + "\n", &source_), std::string("LDR=") + r.leader + "\n") << r.name;
    }
    host->name = saved;
}

TEST_F(MarcRoutines, FixedField008) {
    DAT_SetClock(fixedNow);
    const std::string t = "050\t008\tcnv_mab050_marc\tITEM-STATUS\n";
    auto w = [](std::vector<std::pair<size_t, std::string>> set) {
        std::string s(40, '|');
        s.replace(15, 3, "xx ");
        s[39] = 'u';
        for (auto &[pos, text] : set)
            s.replace(pos, text.size(), text);
        return "008=" + s + "\n";
    };
    struct Row {
        const char *what;
        std::vector<std::string> fields;
        std::string expected;
    } rows[] = {
        {"today and bars", {"050 ||||||||||||||"}, w({{0, "261227"}})},
        {"date of entry and dates",
         {"002/a_ 19991231", "050 ", "425/a_ 1990", "425/c_ 1995"},
         w({{0, "991231"}, {7, "1990"}, {11, "1995"}})},
        {"first date not digits", {"002/a_ 19991231", "050 ", "425/_ 19uu", "425/a_ 1990"},
         w({{0, "991231"}})},
        {"short date of entry is today", {"002/a_ 1999", "050 "}, w({{0, "261227"}})},
        {"printed", {"050 a"}, w({{0, "261227"}, {23, "r"}})},
        {"microform", {"050 ||||a"}, w({{0, "261227"}, {23, "f"}})},
        {"audio and video", {"050 |||||bd||a"}, w({{0, "261227"}, {33, "g"}})},
        {"video e", {"050 |||||be|a"}, w({{0, "261227"}, {26, "u"}, {33, "f"}})},
        {"video h", {"050 |||||bh"}, w({{0, "261227"}, {33, "f"}})},
        {"video i", {"050 |||||bi"}, w({{0, "261227"}, {33, "s"}})},
        {"video d", {"050 |||||bd"}, w({{0, "261227"}, {33, "z"}})},
        {"microform kind e", {"050 ||||", "057 e"}, w({{0, "261227"}, {23, "b"}})},
        {"microform kind g", {"050 ||||", "057 g"}, w({{0, "261227"}, {23, "c"}})},
        {"n, f and k", {"050 ", "051 mnfk||b"},
         w({{0, "261227"}, {24, "u"}, {28, "s"}, {29, "1"}, {30, "1"}})},
        {"contents", {"050 ", "051 mabc||r"}, w({{0, "261227"}, {6, "r"}, {24, "abc"}, {28, "s"}})},
        {"contents 2", {"050 ", "051 mpru||u"}, w({{0, "261227"}, {24, "jtm"}, {28, "z"}})},
        {"contents 3", {"050 ", "051 mvyh||f"}, w({{0, "261227"}, {24, "2m"}, {28, "f"}, {34, "b"}})},
        {"051 too short", {"050 ", "051 mabc||"}, w({{0, "261227"}})},
        {"serial", {"050 ", "052 pbi||||a|||rk"},
         w({{0, "261227"}, {6, "r"}, {21, "p"}, {25, "b"}, {28, "s"}})},
        {"newspaper", {"050 ", "052 zda||||f||||i"}, w({{0, "261227"}, {6, "d"}, {21, "d"}, {28, "i"}})},
        {"052 short", {"050 ", "052 zda||||f||||"}, w({{0, "261227"}, {6, "d"}, {21, "d"}})},
        {"052 position 8", {"050 ", "052 rko|||||x|||"}, w({{0, "261227"}, {18, "x"}, {21, "m"}, {29, "1"}})},
        {"language", {"050 ", "037/b_ ger"}, w({{0, "261227"}, {35, "ger"}})},
        {"language not lower case", {"050 ", "037/b_ GER"}, w({{0, "261227"}})},
        {"country", {"050 ", "036 02"}, w({{0, "261227"}, {15, "ON_"}})},
        {"country not in the table", {"050 ", "036 77"}, w({{0, "261227"}})},
    };
    for (const Row &r : rows) EXPECT_EQ(run(t, r.fields), r.expected) << r.what;
}

// The translations of 008 written out pair by pair, each checked at its position.
TEST_F(MarcRoutines, FixedField008Tables) {
    DAT_SetClock(fixedNow);
    const std::string t = "050\t008\tcnv_mab050_marc\n";
    auto position = [&](const std::vector<std::string> &fields, size_t pos) {
        std::string out = run(t, fields);
        return out.size() == 45 ? out[4 + pos] : '?';
    };
    struct Pair {
        char code, to;
    };
    // 051 positions 1 to 3 into 008 positions 24 to 26.
    const Pair contents[] = {{'a', 'a'}, {'b', 'b'}, {'c', 'c'}, {'d', 'd'}, {'e', 'e'},
                             {'i', 'i'}, {'l', 'l'}, {'s', 's'}, {'n', 'u'}, {'p', 'j'},
                             {'r', 't'}, {'u', 'm'}, {'v', '2'}, {'y', 'm'}};
    for (size_t k = 0; k < 3; ++k) {
        for (const Pair &p : contents) {
            std::string f051 = coded(7, {{0, "m"}, {k + 1, std::string(1, p.code)}});
            EXPECT_EQ(position({"050 ", "051 " + f051}, 24 + k), p.to) << k << p.code;
        }
        const struct {
            char code;
            size_t pos;
            char to;
        } extra[] = {{'f', 30, '1'}, {'h', 34, 'b'}, {'k', 29, '1'}, {'x', 24 + k, '|'}};
        for (auto &e : extra)
            EXPECT_EQ(position({"050 ", "051 " + coded(7, {{k + 1, std::string(1, e.code)}})},
                               e.pos),
                      e.to)
                << k << e.code;
    }
    // 051 position 6 into 008 position 28 (r also sets position 6).
    const Pair government[] = {{'b', 's'}, {'k', 's'}, {'f', 'f'}, {'i', 'i'}, {'l', 'l'},
                               {'m', 'm'}, {'o', 'o'}, {'s', 's'}, {'r', 's'}, {'u', 'z'},
                               {'x', '|'}};
    for (const Pair &p : government)
        EXPECT_EQ(position({"050 ", "051 " + coded(7, {{6, std::string(1, p.code)}})}, 28), p.to)
            << p.code;
    EXPECT_EQ(position({"050 ", "051 " + coded(7, {{6, "r"}})}, 6), 'r');
    // 052: position 0, the pairs of positions 1 and 2, positions 7, 8, 11 and 12.
    const Pair serial[] = {{'p', 'p'}, {'r', 'm'}, {'z', 'n'}, {'x', '|'}};
    for (const Pair &p : serial)
        EXPECT_EQ(position({"050 ", "052 " + coded(15, {{0, std::string(1, p.code)}})}, 21), p.to)
            << p.code;
    const struct {
        const char *two;
        size_t pos;
        char to;
    } kinds[] = {{"ab", 25, 'a'}, {"aa", 25, 'l'}, {"ag", 25, 'l'}, {"am", 25, 'l'},
                 {"bi", 25, 'b'}, {"kt", 25, 'c'}, {"di", 25, 'r'}, {"es", 25, 'w'},
                 {"in", 25, 'i'}, {"pa", 25, 'l'}, {"rf", 25, 'o'}, {"st", 25, 's'},
                 {"bg", 25, 'h'}, {"ez", 25, 'e'}, {"no", 25, 'u'}, {"rg", 25, 'i'},
                 {"da", 21, 'd'}, {"li", 21, 'l'}, {"ws", 21, 'w'}, {"ko", 29, '1'},
                 {"xx", 25, '|'}};
    for (auto &k : kinds)
        EXPECT_EQ(position({"050 ", "052 " + coded(15, {{1, k.two}})}, k.pos), k.to) << k.two;
    const Pair frequency[] = {{'a', 'c'}, {'f', 'd'}, {'t', 'd'}, {'z', 'u'}, {'x', '|'}};
    for (const Pair &p : frequency)
        EXPECT_EQ(position({"050 ", "052 " + coded(15, {{7, std::string(1, p.code)}})}, 6), p.to)
            << p.code;
    EXPECT_EQ(position({"050 ", "052 " + coded(15, {{8, "x"}})}, 18), 'x');
    EXPECT_EQ(position({"050 ", "052 " + coded(15, {{11, "r"}})}, 6), 'r');
    const Pair serialGovernment[] = {{'b', 's'}, {'f', 'f'}, {'i', 'i'}, {'k', 's'},
                                     {'l', 'l'}, {'m', 'm'}, {'o', 'o'}, {'r', 's'},
                                     {'s', 's'}, {'u', 'z'}, {'x', '|'}};
    for (const Pair &p : serialGovernment)
        EXPECT_EQ(position({"050 ", "052 " + coded(15, {{12, std::string(1, p.code)}})}, 28), p.to)
            << p.code;
    // 050 (the value itself) and 057.
    EXPECT_EQ(position({"050 a"}, 23), 'r');
    EXPECT_EQ(position({"050 ||||a"}, 23), 'f');
    EXPECT_EQ(position({"050 a|||a"}, 23), 'r');
    const Pair video[] = {{'d', 'z'}, {'e', 'f'}, {'h', 'f'}, {'i', 's'}, {'x', '|'}};
    for (const Pair &p : video)
        EXPECT_EQ(position({"050 " + coded(14, {{5, "b"}, {6, std::string(1, p.code)}})}, 33), p.to)
            << p.code;
    EXPECT_EQ(position({"050 " + coded(14, {{5, "a"}, {6, "d"}})}, 33), '|');
    EXPECT_EQ(position({"050 " + coded(14, {{8, "a"}})}, 26), 'u');
    EXPECT_EQ(position({"050 " + coded(14, {{9, "a"}})}, 33), 'g');
    EXPECT_EQ(position({"050 ", "057 e"}, 23), 'b');
    EXPECT_EQ(position({"050 ", "057 g"}, 23), 'c');
    EXPECT_EQ(position({"050 a", "057 g"}, 23), 'r');
}

TEST_F(MarcRoutines, RulesIdentifiersAndTitles) {
    const std::string t030 = "030\t040$e\tcnv_mab030_marc\n";
    const char *rules[][2] = {{"a", "rakddb"}, {"b", "rak"},     {"c", "rakwb"}, {"d", "rak"},
                              {"e", "din1505"}, {"f", "pi"},     {"g", "ma"},    {"h", "vd16"},
                              {"i", "vd17"},    {"k", "aacr"}};
    for (auto &r : rules)
        EXPECT_EQ(run(t030, {std::string("030 a|1u") + r[0] + "|||||||"}),
                  std::string("040=$e") + r[1] + "\n")
            << r[0];
    EXPECT_EQ(run(t030, {"030 a|1uz"}), "");
    EXPECT_EQ(run(t030, {"030 a|1u"}), "");
    EXPECT_EQ(run("025\t035$a\tcnv_mab025_marc\tDE-101\n", {"025 123", "025 456"}),
              "035=$2DE-101$a123\n035=$2DE-101$a456\n");
    EXPECT_EQ(run("025\t035$a\tcnv_mab025_marc\n", {"025 123"}), "035=$a123\n");

    // The title with its indicator from 030 and its punctuation.
    const std::string tit = "331\t24500.1$a\tcnv_mabTIT_marc\n"
                            "335\t24500.1$b\tcnv_mabTIT_marc\t :\n"
                            "340\t24500.1$b\tcnv_mabTIT_marc\n";
    EXPECT_EQ(run(tit, {"331 Title", "335 Sub"}), "245/00=$aTitle :$bSub\n");
    EXPECT_EQ(run(tit, {"030 a|1uc||||||1", "331 Title", "335 Sub", "340 Parallel"}),
              "245/10=$aTitle :$bSub = Parallel\n");
    EXPECT_EQ(run(tit, {"030 a|1uc|||||2", "331 Title"}), "245/00=$aTitle\n");
    EXPECT_EQ(run(tit, {"030 a|1uc||||||2", "331 Ti", "335 Sub"}), "245/10=$aTi$bSub\n");

    // cnv_punct_marc: appended before the next subfield comes, once, never to a short one.
    const std::string punct = "331\t245.1$a\tcnv_norm\n335\t245.1$b\tcnv_punct_marc\t :\n";
    EXPECT_EQ(run(punct, {"331 Title", "335 Sub"}), "245=$aTitle :$bSub\n");
    EXPECT_EQ(run(punct, {"331 Title :", "335 Sub"}), "245=$aTitle :$bSub\n");
    EXPECT_EQ(run(punct, {"331 Ti", "335 Sub"}), "245=$aTi$bSub\n");
    EXPECT_EQ(run("331\t245.1$a\tcnv_norm\n335\t245.1$b\tcnv_punct_marc\n", {"331 Title", "335 Sub"}),
              "245=$aTitle\n");
    // Without a file TIT the series and host routines fail with -152.
    int rc = 0;
    build(&source_, {"451 __ $a1"});
    convert("451$a\t830\tcnv_mabGT_marc\n", &source_, &rc);
    EXPECT_EQ(rc, CNV_E_FILE);
}

class LinkedMarcRoutines : public cnvtest::MarcLibrary {
protected:
    void SetUp() override {
        MarcLibrary::SetUp();
        addLinkedRecords();
    }
};

TEST_F(LinkedMarcRoutines, Series) {
    const std::string gt = "245\t\tcnv_copy\n451$a\t830\tcnv_mabGT_marc\n"
                           "461$a\t830\tcnv_mabGT_marc\t:331\n471$a\t830\tcnv_mabGT_marc\n";
    // A person's series, a body's series (its $w by reference): one 490 each; the series title
    // titles the record that has no 245 yet.
    EXPECT_EQ(run(gt, {"451 __ $a31 $b12", "461 __ $a32"}),
              "245/00=$aSeries by a person\n490/1=$aSeries by a person$v12\n"
              "490/1=$aSeries by a body\n800/1=$aPerson$tSeries by a person$v12$w000000031\n"
              "810/1=$aBody$tSeries by a body$wSeries by a body\n");
    // A series without a name: 830; a title that is not there keeps only the volume; 0 nothing.
    EXPECT_EQ(run(gt, {"245 00 $aOwn", "451 __ $a33", "461 __ $a99 $b7", "471 __ $a0 $b8"}),
              "245/00=$aOwn\n490/1=$aPlain series\n490/1=$v7\n830=$aPlain series$w000000033\n"
              "830=$v7\n");
}

TEST_F(LinkedMarcRoutines, HostItem) {
    const std::string que = "010$a\t773\tcnv_mabQUE_marc\n";
    EXPECT_EQ(run(que, {"010 __ $a33 $b3"}),
              "245/00=$aPlain series$n3\n773=$g3$tPlain series$w000000033\n");
    EXPECT_EQ(run(que, {"010 __ $a34"}), "773=$w000000034\n");
    EXPECT_EQ(run(que, {"010 __ $a99 $b3"}), "245/00=$n3\n773=$g3\n");
    // The link text by the display format that the parameter names.
    std::string out = run("010$a\t773\tcnv_mabQUE_marc\tFULL\n", {"010 __ $a33"});
    EXPECT_NE(out.find("773=$tPlain series$w"), std::string::npos) << out;
    EXPECT_NE(out.find("Shown title"), std::string::npos) << out;
    int rc = 0;
    build(&source_, {"010 __ $a33"});
    convert("010$a\t773\tcnv_mabQUE_marc\tNO-SUCH-FORMAT\n", &source_, &rc);
    EXPECT_EQ(rc, CNV_E_FORMAT);
}

TEST_F(LinkedMarcRoutines, SubjectHeadings) {
    const std::string swt = "902$a\t650\tcnv_mabSWT_marc\t035$a\n907$a\t650\tcnv_mabSWT_marc\t035$a\n"
                            "600$a\t600\tcnv_mabSWT_marc\t035$a\n";
    // The same heading twice: one 6XX, a 689 each time; a heading without identifier is local.
    EXPECT_EQ(run(swt, {"600 p_ $a43", "902 __ $a41", "902 __ $a41", "907 __ $a42"}),
              "600/17=$0(DE-588)118$2gnd$aSmith, Jo\n"
              "650/ 7=$0(DE-588)4123456-7$2gnd$aRock music\n"
              "651/ 7=$0000000042$2local$aRivers\n"
              "689/00=$0(DE-588)4123456-7$As$aRock music\n"
              "689/01=$04123456-7$As$aRock music\n"
              "689/10=$0000000042$Ag$aRivers\n");
    // The source's indicator decides the type; another prefix; no record, no parameter: nothing.
    EXPECT_EQ(run("902$a\t650\tcnv_mabSWT_marc\t035$a|(XX)\n", {"902 g_ $a41", "902 __ $a99"}),
              "651/ 7=$0(XX)4123456-7$2gnd$aRock music\n689/00=$0(XX)4123456-7$Ag$aRock music\n");
    EXPECT_EQ(run("902$a\t650\tcnv_mabSWT_marc\n", {"902 __ $a41"}), "");
}

} // namespace
