// The remote-record page (font setting, escaping, settings refused for the page's head) and the
// packed record's entries and subfields the serials preview reads.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "apps/registrar/editor/record_preview.h"
#include "client/requests/cataloguing/catalogue_records.h"

namespace {

std::string Between(const std::string &page, const std::string &from, const std::string &to) {
    const size_t start = page.find(from);
    if (start == std::string::npos) return "<none>";
    const size_t end = page.find(to, start + from.size());
    return page.substr(start + from.size(), end - start - from.size());
}

TEST(RemoteRecordPage, FontSettingAndCharset) {
    struct Case {
        const char *font, *charset;
        const char *face, *size, *shownCharset;
    } cases[] = {
        {"12Times New Roman", "utf-8", "Times New Roman", "12", "utf-8"},
        {"9", "iso-8859-1", "Courier New", "16", "iso-8859-1"},   // fewer than 3 characters
        {"00Arial", "utf-8", "Arial", "16", "utf-8"},             // size below 1
        {"ab_Mono-1", "windows-1252", "_Mono-1", "16", "windows-1252"},
        // A face or charset that could leave its place in the head takes its default.
        {"14Arial\";}</style><script>", "utf-8\"><script>", "Courier New", "14", "utf-8"},
        {"14Ari;al", "", "Courier New", "14", "utf-8"},
    };
    for (const Case &c : cases) {
        // The setting holds the size in its first two characters and the face after them. Each
        // falls back by itself: "ab_Mono-1" keeps the face "_Mono-1" but takes size 16.
        const std::string page = RemoteRecordPage("x", c.charset, c.font);
        // A face that kept its own quote and semicolon would end the match early, giving "Arial"
        // instead of "Courier New".
        EXPECT_EQ(Between(page, "font-family:\"", "\";"), c.face) << c.font;
        EXPECT_EQ(Between(page, "font-size:", ";"), c.size) << c.font;
        EXPECT_EQ(Between(page, "charset=", "\">"), c.shownCharset) << c.charset;
        EXPECT_EQ(page.find("<script>"), std::string::npos) << c.font;
    }
}

TEST(RemoteRecordPage, TextEscapedBeforeItsLineBreaks) {
    const std::string page = RemoteRecordPage("a<b>&c\n\"d\" 'e'\n", "utf-8", "16Courier New");
    // Breaks put in before escaping would show up here as "&lt;br&gt;".
    EXPECT_EQ(Between(page, "<pre>\n", "</pre>"), "a&lt;b&gt;&amp;c<br>&quot;d&quot; &#39;e&#39;<br>");
    // Searching backwards from position 0 can match only at the start, so this compares the page's
    // opening.
    EXPECT_EQ(page.rfind("<html>\n<head>\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
                         "charset=utf-8\">\n<style type=\"text/css\">pre{background-color:white;"
                         "font-family:\"Courier New\";font-size:16;color:black;}</style></head>\n"
                         "<body>\n<pre>\n",
                         0),
              0u)
        << page;
    // The three closing lines take 7 + 8 + 8 = 23 characters.
    EXPECT_EQ(page.substr(page.size() - 23), "</pre>\n</body>\n</html>\n");
}

// Puts a four-digit length before each entry, so "FMT  LBK" is stored as "0008FMT  LBK". Entries
// must stay below 10000 characters and together fit doc_data, since the copy checks no bound.
FlatRecordBuffer Packed(const std::vector<std::string> &entries) {
    FlatRecordBuffer flat;
    std::string data;
    for (const std::string &e : entries) {
        char length[8];
        std::snprintf(length, sizeof length, "%04d", int(e.size()));
        data += length + e;
    }
    flat.doc_nr_lines = int32_t(entries.size());
    flat.doc_dlen = int32_t(data.size());
    std::memcpy(flat.doc_data, data.data(), data.size());
    return flat;
}

TEST(PackedRecord, EntriesAndSubfields) {
    auto flat = std::make_unique<FlatRecordBuffer>(
        Packed({"FMT  LBK", "85320L$$81$$av.", "86340L$$320040101$$81.2$$92$$a5", "85200L$$aShelf"}));
    // Entries count from 1, and the text starts after the six characters of tag, indicators and
    // "L".
    EXPECT_EQ(PackedEntryText(*flat, 1), "BK");
    EXPECT_EQ(PackedEntryText(*flat, 3), "$$320040101$$81.2$$92$$a5");
    EXPECT_EQ(PackedEntryText(*flat, 5), "");
    EXPECT_EQ(PackedEntryText(*flat, 0), "");
    const std::string level = PackedEntryText(*flat, 3);
    EXPECT_EQ(PackedSubfield(level, '8'), "1.2");
    EXPECT_EQ(PackedSubfield(level, '9'), "2");
    EXPECT_EQ(PackedSubfield(level, 'a'), "5");
    EXPECT_EQ(PackedSubfield(PackedEntryText(*flat, 4), '8'), "");
    // A length that passes the data ends the walk.
    flat->doc_dlen = 20;
    // Entry 1 fills 4 + 8 = 12 characters; entry 2 would end at 12 + 4 + 15 = 31, past 20,
    // although doc_nr_lines still says 4.
    EXPECT_EQ(PackedEntryText(*flat, 2), "");
}

} // namespace
