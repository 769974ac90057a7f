// The owner text of a new holdings record and the local name of a fetched owner file.
#include "apps/registrar/items/owner_dialogs.h"

#include <gtest/gtest.h>

namespace {

// ComposeOwnerText rules the cases pin down: the sub-library outranks the library, blanks alone
// count as empty, and a code replaces the old text. Without either code the note is appended to
// the old text, and with nothing filled in the text stays as it was.
TEST(OwnerText, LibrarySubLibraryAndNote) {
    struct Case {
        std::string library, sub, note, before, after;
    } cases[] = {
        {"ABC01", "MAIN", "shelf 3", "", "$$aMAIN$$nshelf 3"},
        {"ABC01", "", "shelf 3", "", "$$aABC01$$nshelf 3"},
        {"ABC01", "  ", "", "old", "$$aABC01"},
        {"", "", "shelf 3", "$$aXYZ", "$$aXYZ$$nshelf 3"},
        {" ", " ", " ", "kept", "kept"},
    };
    for (const Case &c : cases) {
        std::string text = c.before;
        ComposeOwnerText(c.library, c.sub, c.note, &text);
        EXPECT_EQ(text, c.after) << c.library << "|" << c.sub << "|" << c.note;
    }
}

// An empty reply falls back to a name built from the record number, 123 giving low123.dat. Either
// kind of slash, or "..", gives an empty name.
TEST(OwnerFile, OnlyAPlainNameIsTaken) {
    struct Case {
        std::string reply, local;
    } cases[] = {{"", "low123.dat"},   {"owners.txt", "owners.txt"}, {"../x", ""},
                 {"a/b", ""},          {"a\\b", ""},                 {"..", ""},
                 {"/etc/passwd", ""}};
    for (const Case &c : cases)
        EXPECT_EQ(LocalOwnerDlg::LocalFileName(c.reply, 123), c.local) << c.reply;
}

} // namespace
