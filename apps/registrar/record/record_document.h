// RecordDocument: one bibliographic record open for editing. The record is a list of UTF-16
// lines, one per subfield:
//
//   unit 0      alphabet letter of the field
//   units 1-3   tag (a continuation line: U+0001, blank, blank)
//   units 4-5   indicators (a continuation line: U+0001, blank)
//   unit 6      subfield code, a blank for none
//   units 7-    subfield text, at most 1993 units
//
// Beside the lines the document keeps the record's identity (library, number, format, local file
// name, title text), its "CAT" lines (never edited), the record editor's state and an undo ring
// of 500 snapshots. The wire form and the server exchanges are in record_exchange.cpp, the local
// record files and the HTML printout in record_files.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/requests/cataloguing/catalogue_requests.h"

class UiWindow;
class PrintUtility;

struct ViewPoint {
    int32_t x = 0;
    int32_t y = 0;
};

struct UndoSnapshot {
    std::vector<std::u16string> lines; // each copy exactly as long as its line
    int32_t cursorColumn = 0;
    int32_t cursorLine = 0;
    ViewPoint views[2];
    int64_t timeMs = 0;
    bool valid = false;
};

/// The check dialog that lists a refused store's check messages. The catalogue dialogs fill the
/// factory at start-up; until then a recording stand-in answers.
class CheckDocErrorsDialog {
public:
    virtual ~CheckDocErrorsDialog() = default;
    /// 0 when the dialog got its lines from the server, else the request's status.
    virtual int Status() const = 0;
    /// Shown modally: 1 (OK) stores the record in spite of the messages, any other answer not.
    virtual int RunModal() = 0;
};
struct CheckDocErrorsArgs {
    std::string library;
    std::string checkType;
    std::vector<int32_t> numbers;
    std::string replacements;
    std::string positions;
};
using CheckDocErrorsFactory =
    std::function<std::unique_ptr<CheckDocErrorsDialog>(UiWindow *owner, const CheckDocErrorsArgs &)>;
/// Null restores the stand-in.
void SetCheckDocErrorsFactory(CheckDocErrorsFactory factory);
/// The stand-in: records every call's arguments, status 0, answers the set answer (2, Cancel,
/// until changed) and logs that the catalogue dialogs are not there.
struct CheckDialogStandIn {
    std::vector<CheckDocErrorsArgs> calls;
    int answer = 2;
};
CheckDialogStandIn &CheckDocErrorsStandIn();
/// The dialog from the factory, else the stand-in.
std::unique_ptr<CheckDocErrorsDialog> MakeCheckDocErrors(UiWindow *owner,
                                                         const CheckDocErrorsArgs &args);

/// The process's print utility that Print and PrintInternal use (the program sets it at
/// start-up; null: printing answers 0, logged).
void SetRecordPrintUtility(PrintUtility *utility);
PrintUtility *RecordPrintUtility();

class RecordDocument {
public:
    static constexpr int kMaxLines = 5000;
    static constexpr int kMaxCatLines = 1000;
    static constexpr int kLineUnits = 2000;  // a line's buffer: 2000 units and the terminator
    static constexpr int kTextUnits = 1993;  // units 7 onward
    static constexpr int kTextStart = 7;
    static constexpr int kMaxFlatField = 2000; // bytes of one field's flat text
    static constexpr int kMaxRecordBytes = 45000;
    static constexpr int kUndoSlots = 500;
    static constexpr int kUndoMergeMs = 300;
    static constexpr size_t kLibraryChars = 22;
    static constexpr int kWorkBuffers = 300;
    static constexpr int kWorkBufferBytes = 6608;
    /// Units 1-5 of a continuation line.
    static const std::u16string kContinuation;

    explicit RecordDocument(UiWindow *owner = nullptr);
    ~RecordDocument();
    RecordDocument(const RecordDocument &) = delete;
    RecordDocument &operator=(const RecordDocument &other) {
        CopyFrom(other);
        return *this;
    }

    // ---- Lines ----
    int LineCount() const { return int(lines_.size()); }
    const std::u16string &Line(int i) const { return lines_[size_t(i)]; }
    /// The line for the editor to change in place (at most kLineUnits units).
    std::u16string &LineAt(int i) { return lines_[size_t(i)]; }
    int32_t EntryNumber(int i) const { return entries_[size_t(i)]; }
    /// Copies the line (cut to 2000 units, blanks added up to the code) to index (0 to count); 0 and nothing done for an index
    /// above the count or a document of 5000 lines, else 1.
    int InsertLine(const std::u16string &line, int index);
    void RemoveLine(int index);
    int FieldStartOf(int index) const;
    int CurrentFieldStart() const { return FieldStartOf(cursorLine); }
    static bool IsContinuation(const std::u16string &line);
    /// Inserts one field given as flat text ("$$" and a code before each subfield); tag holds
    /// tag and indicators (5 characters). The index after the field's last line.
    int InsertFieldFromText(const std::string &tag, char language, const char *data, int length,
                            int index);
    void MergeSubfields(const char *data, int length, const std::string &keptCodes, int line);
    void TidyLine(int index);
    void TidyAfterLoad();

    // ---- CAT lines ----
    int CatCount() const { return int(cat_.size()); }
    const std::string &CatLine(int i) const { return cat_[size_t(i)]; }
    /// 0 when 1000 CAT lines are held already (the load then fails), else 1.
    int AddCatLine(const std::string &line);
    void ClearCatLines() { cat_.clear(); }
    void FindExtDb(int &found, std::string &text) const;

    // ---- Identity ----
    void NewBlank();
    void SetLibrary(const std::string &library);
    void GetKey(std::string &library, int32_t &number) const {
        library = libraryCode;
        number = documentNumber;
    }
    void ClearDocNumber() { documentNumber = 0; }
    int IsSaved() const { return savedFlag ? 1 : 0; }
    const std::string &TreeLabel();
    void CopyFrom(const RecordDocument &other);
    int ConfirmClose();
    void RewriteLocalCopy();
    UiWindow *Owner() const { return owner_; }

    // ---- Undo ----
    void PushUndoSnapshot();
    int Undo();
    int Redo();
    bool CanUndo() const { return next_ != oldest_; }
    // Nothing to redo until an undo: the slot after the newest snapshot holds no record.
    bool CanRedo() const { return next_ != redoLimit_ && (next_ + 1) % kUndoSlots != redoLimit_; }
    int UndoNext() const { return next_; }

    // ---- Wire form and server exchange (record_exchange.cpp) ----
    /// 1 packed, 0 refused (too big, or a field over 2000 bytes; the message shown).
    int PackRecordForRequest(FlatRecordBuffer &out, int32_t &position, int trim);
    /// 1 taken; 0 when the record passes the document's limits (shown; the document empty).
    int UnpackRecordReply(const FlatRecordBuffer &packed);
    int FetchRecord(int mode, const std::string &fixName = "");
    int CheckRecord();
    int CheckAtCursor();
    int SaveWithCheck();
    int SortRecord();
    int SortRecordTrimmed();
    int FixRecord(const std::string &routine);
    int CheckCataloguing();
    int OpenFromServer(const std::string &library, int32_t number);
    void RefreshTitleBar();
    int Print(const std::string &printText);

    // ---- Local files (record_files.cpp) ----
    std::string DocumentPath();
    std::string TemplatePath();
    int WriteLocalRecordFile(int templateFlag);
    int WriteLocal() { return WriteLocalRecordFile(0); }
    int WriteTemplate() { return WriteLocalRecordFile(1); }
    int ReadLocalRecordFile(const std::string &path, const std::string &name);
    int OpenLocal(const std::string &name);
    int PrintInternal();

    // ---- The record editor's names for the same operations ----
    int CurrentFieldLine() const { return CurrentFieldStart(); }
    int FieldLineOf(int line) const { return FieldStartOf(line); }
    void DeleteLine(int index) { RemoveLine(index); }
    void NormaliseLine(int index) { TidyLine(index); }
    void InitEmpty() { NewBlank(); }
    void MoveToLibrary(const std::string &library) { SetLibrary(library); }
    int LoadByName(const std::string &name) { return OpenLocal(name); }
    int SaveLocal() { return WriteLocal(); }
    int SaveTemplate() { return WriteTemplate(); }
    std::string LocalPath() { return DocumentPath(); }
    void FindRemoteDatabase(int &found, std::string &text) const { FindExtDb(found, text); }
    int InsertFieldText(const std::string &tag, char language, const char *data, int length,
                        int index) {
        return InsertFieldFromText(tag, language, data, length, index);
    }
    int RunFix(const std::string &routine) { return FixRecord(routine); }
    int SortFields() { return SortRecord(); }
    int SortFieldsDropEmpty() { return SortRecordTrimmed(); }
    int UpdateOnServer() { return SaveWithCheck(); }
    int CheckOnServer() { return CheckAtCursor(); }
    int CheckServerState() { return CheckCataloguing(); }
    void MakeTitle() { RefreshTitleBar(); }

    // ---- State the editor and the exchanges keep with the record ----
    std::string localFileName = "x_error"; // up to 100
    std::string formatCode;                // 2 characters
    std::string libraryCode = "LOCAL";     // up to 22
    int32_t documentNumber = 0;
    std::string titleText;                 // up to 255
    int32_t cursorColumn = 0;
    int32_t cursorLine = 0;
    ViewPoint views[2];
    bool savedFlag = true;
    RequestC0209 checkMessages;
    bool checkShown = false;
    bool lockedFlag = false;
    bool localCopyFlag = false;
    int32_t markedLine = -1;
    int32_t markKind = 0;
    int32_t editorFlags[6] = {0, 0, 0, -1, 0, 0};
    int32_t editorValues[2] = {0, 0};
    std::string editorText;  // up to 999
    std::string editorShort; // up to 49
    // The record editor's view of the record: the selection (two points in either order; empty
    // when equal), the input modes, the scroll position kept while another record is shown and
    // what the pane manager does after a load.
    int32_t selectionStartColumn = 0, selectionStartLine = 0;
    int32_t selectionEndColumn = 0, selectionEndLine = 0;
    bool loaded = false;
    bool hexInput = false;
    std::string hexDigits; // at most 4
    bool textMode = false;
    std::string textModeBuffer;
    std::string textModeVerb;        // the last text-mode command's verb, lower-cased
    int32_t thumbTrackStart = -1;    // the scroll position a thumb drag began at, -1 none
    int32_t savedScrollPosition = 0;
    bool openFormOnLoad = false;
    bool formOpen = false;
    bool newFieldsPending = false;
    unsigned char *WorkBuffer(int i) { return work_.data() + size_t(i) * kWorkBufferBytes; }

private:
    void ClearLines();
    void RestoreSlot(int slot);
    void FillSlot(int slot);
    std::string LocalTitle() const;
    int LoadFailed();

    UiWindow *owner_;
    std::vector<std::u16string> lines_;
    std::vector<int32_t> entries_;
    std::vector<std::string> cat_;
    std::string treeLabel_;
    std::vector<unsigned char> work_;
    std::vector<UndoSnapshot> ring_;
    int oldest_ = 0, next_ = 0, redoLimit_ = 0;
    bool overflow_ = false; // a load passed a limit
};

/// The next name for a new record, "NEW" and three digits and ".MRC", counted by [Editor]
/// LocalDocumentNumber of ZadIvi.ini; a name whose file lies in the document folder is skipped.
/// 1, or 0 when all 999 are taken ("NoFreeLocalName" shown, out empty).
int NewLocalName(std::string &out, UiWindow *owner = nullptr);
inline int NewLocalDocumentName(std::string &out) { return NewLocalName(out); }

/// The units as UTF-8 of at most limit bytes (0: no limit), a surrogate pair as one four-byte
/// sequence and a surrogate without its pair as U+FFFD; the text stops before a character that
/// would pass the limit (*cut set then).
std::string RecordUtf8(const std::u16string &units, size_t limit, bool *cut = nullptr);
/// The text narrowed to one byte per unit.
std::string NarrowUnits(const std::u16string &text);
std::u16string WidenBytes(const std::string &text);
