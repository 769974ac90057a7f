// The demo library's generator of synthetic bibliographic records: title words, authors and
// subjects drawn from Zipf distributions, publication years, valid ISBN-13s and UTF-8 leaders,
// built as external records in the MARC 21 layout that MARC::Lint accepts. The same seed gives
// the same records.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "server/records/field_references.h"
#include "server/records/rec.h"

namespace synthetic {

// A single random engine feeds the word lists and then the records, so the content of a record
// depends on how many were filled before it, not on its number n. Adding, removing or moving a
// draw changes everything generated after it.
class Generator {
public:
    explicit Generator(uint32_t seed = 1) : random_(seed) {
        // The position of a word in its list is its rank: zipf() gives the first entry the
        // greatest weight. Each distribution must have the length of its list, as pick() uses one
        // index for both.
        words_ = vocabulary(5000, 2, 4);
        surnames_ = vocabulary(2000, 2, 3);
        given_ = vocabulary(300, 2, 2);
        subjects_ = vocabulary(400, 3, 4);
        wordCdf_ = zipf(words_.size());
        surnameCdf_ = zipf(surnames_.size());
        givenCdf_ = zipf(given_.size());
        subjectCdf_ = zipf(subjects_.size());
    }

    /// Fills rec (an external record with a buffer) as record number n. 0 or an insert result.
    int fill(Record *rec, uint32_t n) {
        REC_Init(rec, 0, REC_EXTERNAL);
        rec->id = n;
        REC_PutHead(rec);
        // The remainder is 0 to 75, so years run from 1950 to 2025.
        int year = 1950 + static_cast<int>(random_() % 76);
        std::string author =
            capitalised(pick(surnames_, surnameCdf_)) + ", " + capitalised(pick(given_, givenCdf_));
        std::string title = capitalised(pick(words_, wordCdf_));
        // Two to seven words in all. The first is already in the title, so the loop starts at 1.
        int count = 2 + static_cast<int>(random_() % 6);
        for (int i = 1; i < count; ++i)
            title += " " + pick(words_, wordCdf_);
        char number[32], fixed[48], date[24];
        std::snprintf(number, sizeof number, "kv%09u", n);
        // With a four-digit year the pattern comes to 40 characters, the fixed length of a MARC 21
        // field 008. The blanks count, as positions carry the meaning.
        std::snprintf(fixed, sizeof fixed, "260101s%04d    gw            000 0 ger d", year);
        std::snprintf(date, sizeof date, "%04d.", year);
        // A braced list is evaluated from left to right, so the random draws inside it happen in
        // the order of the entries.
        std::vector<std::pair<std::string, std::string>> fields = {
            {"LDR", "00000nam a2200000 i 4500"},
            {"001", number},
            {"003", "KORV"},
            {"005", "20260101120000.0"},
            {"008", fixed},
            {"020$a", isbn()},
            {"040$a", "KORV"},
            {"040$b", "ger"},
            {"040$c", "KORV"},
            {"100/1$a", author + "."},
            {"245/10$a", title + " /"},
            {"245/10$c", "von " + author + "."},
            {"264/_1$a", "Berlin :"},
            {"264/_1$b", "Verlag " + capitalised(pick(words_, wordCdf_)) + ","},
            {"264/_1$c", date},
            {"300$a", std::to_string(40 + random_() % 600) + " Seiten ;"},
            {"300$c", "24 cm"},
        };
        int subjects = 1 + static_cast<int>(random_() % 3);
        for (int i = 0; i < subjects; ++i)
            fields.emplace_back(i == 0 ? "650/_7$a" : "+650/_7$a",
                                capitalised(pick(subjects_, subjectCdf_)) + ".");
        // The leading "+" is a mark of this list and is stripped before the call. It asks for a
        // further 650 through RCS_Add, where a plain reference goes to RCS_Insert. The $2 is added
        // only after its $a succeeded, so the first error is the one returned, and the record then
        // keeps the fields inserted up to that point.
        for (auto &[ref, value] : fields) {
            int rc = 0;
            if (ref[0] == '+') {
                rc = RCS_Add(rec, ref.c_str() + 1, value.c_str());
                if (rc == 0) rc = RCS_Insert(rec, "650.999/_7$2", "gnd");
            } else {
                rc = RCS_Insert(rec, ref.c_str(), value.c_str());
                if (rc == 0 && ref == "650/_7$a") rc = RCS_Insert(rec, "650/_7$2", "gnd");
            }
            if (rc != 0) return rc;
        }
        return 0;
    }

private:
    // Pronounceable words of syllables; every seventh with an umlaut, so the text is UTF-8.
    std::vector<std::string> vocabulary(size_t n, int minSyllables, int maxSyllables) {
        static const char *const onsets[] = {"b", "d", "f", "g", "h", "k", "l", "m", "n",
                                             "p", "r", "s", "t", "w", "z", "sch", "br", "st"};
        static const char *const vowels[] = {"a", "e", "i", "o", "u", "ei", "au", "\xC3\xBC",
                                             "\xC3\xB6", "\xC3\xA4"};
        std::vector<std::string> out;
        // Repeated words are not filtered out, so the list always reaches n entries but may hold
        // duplicates.
        while (out.size() < n) {
            int syllables = minSyllables + static_cast<int>(random_() % (maxSyllables - minSyllables + 1));
            std::string w;
            for (int i = 0; i < syllables; ++i) {
                w += onsets[random_() % 18];
                // The umlauts are the last three of the ten vowels. Words at index 0, 7, 14 and so
                // on draw from all ten and may get one; the others draw from the first seven. The
                // moduli 18 and 10 must match the array lengths.
                w += vowels[random_() % (out.size() % 7 == 0 ? 10 : 7)];
            }
            // The closing consonant comes from the first 13 onsets, "b" to "t", which leaves out
            // w, z and the clusters.
            w += onsets[random_() % 13];
            out.push_back(w);
        }
        return out;
    }
    // Entry i has the weight 1/(i+1), summed up and divided by the total. For n = 3 the sums 1,
    // 1.5 and 1.833 become 0.545, 0.818 and 1. The last entry is the total divided by itself, so
    // it is exactly 1.
    static std::vector<double> zipf(size_t n) {
        std::vector<double> cdf(n);
        double sum = 0;
        for (size_t i = 0; i < n; ++i)
            cdf[i] = (sum += 1.0 / static_cast<double>(i + 1));
        for (double &c : cdf)
            c /= sum;
        return cdf;
    }
    // Binary search for the first entry not below u: with the three values 0.545, 0.818 and 1, u =
    // 0.6 gives index 1. The lists must not be empty, or size() - 1 would wrap around.
    const std::string &pick(const std::vector<std::string> &from, const std::vector<double> &cdf) {
        double u = std::uniform_real_distribution<double>(0.0, 1.0)(random_);
        size_t lo = 0, hi = cdf.size() - 1;
        while (lo < hi) {
            size_t mid = (lo + hi) / 2;
            if (cdf[mid] < u) lo = mid + 1;
            else hi = mid;
        }
        return from[lo];
    }
    // Changes ASCII letters only, so the bytes of a UTF-8 character are never touched. Generated
    // words start with an ASCII consonant.
    static std::string capitalised(std::string w) {
        if (!w.empty() && w[0] >= 'a' && w[0] <= 'z') w[0] = static_cast<char>(w[0] - 'a' + 'A');
        return w;
    }
    // A valid ISBN-13 of the German group (978-3).
    std::string isbn() {
        std::string d = "9783";
        for (int i = 0; i < 8; ++i)
            d.push_back(static_cast<char>('0' + random_() % 10));
        // The twelve digits are weighted 1 and 3 in turn, and the check digit brings the sum to a
        // multiple of ten. For 978316148410 the sum is 100, so 10 - 0 gives 10, which the outer
        // remainder turns into the digit 0.
        int sum = 0;
        for (int i = 0; i < 12; ++i)
            sum += (d[i] - '0') * (i % 2 ? 3 : 1);
        d.push_back(static_cast<char>('0' + (10 - sum % 10) % 10));
        return d;
    }

    std::mt19937 random_;
    std::vector<std::string> words_, surnames_, given_, subjects_;
    std::vector<double> wordCdf_, surnameCdf_, givenCdf_, subjectCdf_;
};

} // namespace synthetic
