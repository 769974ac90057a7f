// Registrar's one settings object: the program's ini switches, the clipboard format names of the
// record editor, the document and template folders, the current and ADM library, and one
// LibraryTables set per library worked with. The main frame makes it before the login; the rest
// of Registrar reads it through CurrentRegistrarSettings().
//
// Program ini switches (each value exactly one character, else the default counts):
//   [OffLine]  OffLine         "Y"  "Y"/"y": offline, and the environment gets OffLine=Y, else N
//   [General]  HOLItemSupport  "N"
//   [General]  LOWSupport      "N"
// req_lng.dat (tab of the installation's common folder): column 0 alphabet letter, 2 attribute
// letter, 4- name; lines under 5 characters and comments skipped.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "apps/registrar/record/library_tables.h"

struct AlphabetEntry {
    char letter = ' ';
    char attribute = ' ';
    std::string name;
};

class RegistrarSettings {
public:
    static constexpr size_t kLibraries = 200;
    static constexpr size_t kAlphabets = 20;
    static constexpr const char *kDummyLibrary = "DUMMY";
    /// The record editor's clipboard formats: whole record, field, subfield, text.
    static constexpr std::array<const char *, 4> kClipboardFormats = {
        "VEMBA_DOC", "VEMBA_TAG", "VEMBA_SUB_FIELD", "VEMBA_TEXT"};
    /// Registers the four formats with the UI interface (again is harmless): the constructor
    /// does, and a copy does before it places them.
    static void RegisterClipboardFormats();

    /// Reads the ini switches (setting the environment's OffLine), makes the document and
    /// template folders and reads req_lng.dat; no library is current ("DUMMY" tables).
    RegistrarSettings();
    RegistrarSettings(const RegistrarSettings &) = delete;
    RegistrarSettings &operator=(const RegistrarSettings &) = delete;

    /// Loads the library's tables for the interface language (such as "ENG") and the login
    /// user, and makes them current (the code cut to 5 characters). 0 when 200 libraries are
    /// held already or the code cannot name a folder (empty, ".", "..", a "/"): nothing loaded,
    /// the "DUMMY" tables current. Else 1.
    int LoadLibraryTables(const std::string &library, const std::string &language);
    /// The fallback descriptions anew, then the tables of every library of the client's library
    /// directory; the library current before stays current.
    void ReloadAllLibraryTables(const std::string &language);
    int FindLibrary(const std::string &library) const;
    /// That library's tables become current; without tables the "DUMMY" tables do.
    void SelectLibrary(const std::string &library);
    void MarkLibraryLoaded(const std::string &library);

    /// The codes entry describing the field: exact tag and indicators first, then with the last
    /// 1 to 4 characters blank; the fallback for no library or no text otherwise. Selects the
    /// library.
    const CodesEntry &TagInfo(const std::string &tag, const std::string &library);
    /// 1 when the login user may not change fields of that tag and indicators (5 characters).
    int IsTagDenied(const std::string &tag);
    int TagFlagFirst(const std::string &tag) const;
    int TagFlagSecond(const std::string &tag) const;
    /// -1 when no suggested text's key fits the record line (UTF-16: units 0-6 the key, 7- the
    /// text), else the number of suggestions continuing its text, their common beginning (cut
    /// at "//", at most 500 units) in out.
    int SuggestTagText(const std::u16string &line, std::u16string &out) const;
    bool HasCurrentLibrary() const { return !currentLibrary.empty(); }
    bool HasAdmLibrary() const { return !admLibrary.empty(); }

    // The names the record editor calls these by.
    const CodesEntry &FindCodesEntry(const std::string &tag, const std::string &library) {
        return TagInfo(tag, library);
    }
    int IsFieldDenied(const std::string &tag) { return IsTagDenied(tag); }
    int FindTagText(const std::u16string &probe, std::u16string &out) const {
        return SuggestTagText(probe, out);
    }
    int IsFixedLengthTag(const std::string &tag) const { return TagFlagFirst(tag); }
    int IsTagWithoutSubfields(const std::string &tag) const { return TagFlagSecond(tag); }
    void MarkTablesLoaded(const std::string &library) { MarkLibraryLoaded(library); }
    int IndexOf(const std::string &library) const { return FindLibrary(library); }

    LibraryTables &Current() { return *current_; }
    const LibraryTables &Current() const { return *current_; }
    bool IsDummyCurrent() const { return current_ == &dummy_; }
    size_t LoadedCount() const { return tables_.size(); }
    const LibraryTables &TablesAt(size_t i) const { return *tables_[i]; }

    std::string currentLibrary;            // up to 20 characters
    std::string admLibrary;                // up to 5 characters
    std::vector<std::string> libraryCodes; // the connect reply's libraries, up to 200
    std::string documentFolder;            // ends in "/"
    std::string templateFolder;            // ends in "/"
    bool offline = true;
    bool holItemSupport = false;
    bool lowSupport = false;
    std::vector<AlphabetEntry> alphabets;
    int currentAlphabet = 0;
    bool editorMode = false;
    bool editorView = true;
    bool keyboard = false;  // the on-screen keyboard shown
    bool multiEditor = false;
    bool busy = false; // set while every library's tables are reloaded

private:
    void ReadSwitches();
    void ReadAlphabets();
    void BuildFallbacks();

    LibraryTables dummy_{kDummyLibrary};
    LibraryTables *current_ = &dummy_;
    std::vector<std::unique_ptr<LibraryTables>> tables_;
    CodesEntry noLibrary_, noText_;
};

/// The process's settings (the main frame sets it; null before).
RegistrarSettings *CurrentRegistrarSettings();
void SetCurrentRegistrarSettings(RegistrarSettings *settings);

