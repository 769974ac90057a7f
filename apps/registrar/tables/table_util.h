// The one utility object shared by the library settings sheet and the table editor: the
// library list of library.ini, the client applications installed beside this program
// (app_root.dat), two switches the pages consult, and the small services they all use.
#pragma once

#include <functional>
#include <istream>
#include <string>
#include <vector>

class UiWindow;

/// One library.ini line as the sheet keeps it.
struct LibraryRow {
    std::string name;      // the line's first 30 characters, untrimmed
    std::string firstWord; // the text before the first blank
    std::string code;      // characters 31-35 (from 0); empty when the line is shorter than 36
    std::string address;   // the text after the last blank: host:port of the library's server
};

/// What the find dialog answers: the text and its two options.
struct FindAnswer {
    std::string text;
    int caseSensitive = 0;
    int wholeString = 0;
};
/// Runs the find dialog modally; true on OK with the answer filled in.
using FindDialogRunner = std::function<bool(UiWindow *owner, FindAnswer &answer)>;

class CTableUtil {
public:
    /// The one instance, made on first use and living until the program ends.
    static CTableUtil &Instance();

    std::vector<LibraryRow> LibraryTable;      // the rows of library.ini, in file order
    std::vector<std::string> applicationNames; // folder names from app_root.dat, in file order
    std::vector<std::string> libraryComments;  // the "!" lines of library.ini, in file order
    int LibrarySettingsEditable = 1;           // the sheet's pages may change their files
    int allColumnsInList = 0;                  // the table editor shows every column in its list

    /// The message of the key with the arguments "s s": the text (cut to 255 bytes) as data,
    /// then the system's description of the error code (empty for 0 or an unknown code).
    static void ShowSystemError(UiWindow *owner, const std::string &key, int systemError,
                                const std::string &text);
    /// The system's description of the code, at most 255 bytes; empty for 0 or an unknown code.
    static std::string SystemErrorText(int systemError);

    /// library.ini into LibraryTable and libraryComments (appended); 1 when a row was read.
    int LoadLibraryList(std::istream &file);
    /// app_root.dat of the common folder at the installation root; 1 when the list is not empty.
    int LoadAppRoots();
    /// Removes the applications whose program folder or its tab folder is missing at the
    /// installation root.
    void DropMissingApps();
    /// The path of app_root.dat (the tab folder of the common folder at the installation root).
    static std::string AppRootsPath();

    static int IsDirectory(const std::string &path);
    /// purveyor 1, registrar 2, lender 3, any other folder 7 (the common folder); without regard
    /// to case.
    static int ProgramNumberOf(const std::string &folder);
    /// 1 when the common folder built at the installation root is the one built at the data root.
    static int IsRootShared();
    /// Horizontal twips per pixel: the interface's grids work in pixels, so 1.
    static int TwipsPerPixel();
    /// 1 when one of the blank-separated words of the text equals the word.
    static int HasWord(const std::string &text, const std::string &word);
    /// Without the case-sensitive flag both strings in lower case (ASCII letters), in place.
    static void FoldCase(std::string &text, std::string &word, int caseSensitive);
    /// The find dialog: on OK its text and flags into the outputs and 1; else 0, outputs kept.
    int AskFind(UiWindow *owner, std::string *text, int *caseSensitive, int *wholeString);
    static int IsLeapYear(int year);

    /// The dialog AskFind runs (set by the program that has one; none: AskFind answers 0).
    void SetFindDialogRunner(FindDialogRunner runner) { findDialog_ = std::move(runner); }
    bool HasFindDialog() const { return bool(findDialog_); }
    /// Empties the library list, the comments and the application names (the sheet closes).
    void ClearLists();

private:
    CTableUtil() = default;
    FindDialogRunner findDialog_;
};
