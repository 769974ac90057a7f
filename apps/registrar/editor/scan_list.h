// The scan list: a server index browsed at the heading of the field or subfield under the
// record editor's cursor (C0208), paged on demand at both ends, the records behind an entry
// shown (C1012 and C1010, or C0210 first) and a chosen heading taken back into the record
// (C0205). `LibraryList` picks the library of an OTHER scan, `ScanJump` a new start text and
// index code.
//
// The key of a list line: the entry's sequence (9 digits), then, for an entry that stands for a
// single record, its library (5 characters) and record number (9 digits).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "apps/registrar/dialogs/catalogue_dialogs.h"
#include "client/frame/base_dialog.h"

class AListBox;
class LibraryTables;
class RecordDocument;
struct ScanRow;

/// A library and its scan code.
using ScanPair = std::pair<std::string, std::string>;

/// The field key (tag, two indicators, subfield code; 6 characters) matches the pattern of a
/// scan code row: tag equal; an indicator equal or "#" in the pattern, a blank on either side
/// counting as "-"; the subfield code equal or "#". A blank indicator of the key becomes "-" in
/// the key itself.
bool MatchScanPattern(const std::string &pattern, std::string &fieldKey);

/// What a scan row offers for the record's library: its own code (the first column naming it)
/// and the other (library, code) pairs, in column order. A column counts when both the header
/// row's library and the row's code are given.
struct ScanCodes {
    std::string ownCode;
    std::vector<ScanPair> candidates;
};
ScanCodes ScanCodesFor(const std::vector<ScanRow> &rows, size_t row, const std::string &library);

/// The text scanned for: the cursor line's text for a subfield scan, else the field's lines
/// from its first one, each "$$" and its code first when it has one, up to 2000 bytes (a line
/// that would pass them ends the text). UTF-8, each line at most 1993 bytes.
std::string ScanTextOf(const RecordDocument &doc, int line, bool wholeField);

/// The marker choosing the action of C0205: the code's fourth character, or its fifth after a
/// ":"; a blank for codes of three characters or less.
char ScanActionMarker(const std::string &scanCode);

/// The text without its "$$" marks and the subfield code after each.
std::string StripSubfieldMarks(const std::string &text);

/// The main frame's OpenRecord as the scan list calls it (library, record number, open mode).
/// Until the frame hands its own over, a stand-in records each call, logs it and answers 0.
using OpenRecordHandler =
    std::function<int(UiWindow *owner, const std::string &library, int32_t number, int mode)>;
/// Null restores the stand-in.
void SetOpenRecordHandler(OpenRecordHandler handler);
struct OpenRecordCall {
    std::string library;
    int32_t number = 0;
    int mode = 0;
};
std::vector<OpenRecordCall> &OpenRecordStandInCalls();
int OpenRecordInFrame(UiWindow *owner, const std::string &library, int32_t number, int mode);

/// The libraries an OTHER scan may browse; the chosen pair's index to out (0 when the line's
/// key names none of them).
class LibraryList : public CatalogueListDialog {
public:
    static constexpr size_t kPairs = 10;
    LibraryList(UiWindow *parent, const std::vector<ScanPair> &pairs, int *out);

protected:
    void Fill(AListBox &list) override;
    void OnOK() override;

private:
    std::vector<ScanPair> pairs_;
    int *out_;
};

/// A new start text, include text and index code; the codes offered are those of the scan
/// code table's columns of the scan library.
class ScanJump : public ABaseDialog {
public:
    static constexpr int kTemplate = 5007, kText = 6029, kInclude = 6034, kCode = 6002;
    static constexpr int kTextBytes = 250;
    ScanJump(UiWindow *parent, const std::vector<ScanRow> *rows, const std::string &library,
             std::string *text, std::string *include, std::string *code);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

private:
    void UpdateOk();
    const std::vector<ScanRow> *rows_;
    std::string library_;
    std::string *text_, *include_, *code_;
};

class ScanList : public ABaseDialog {
public:
    static constexpr int kTemplate = 5010, kList = 6003, kJumpTo = 6012, kExpand = 6018,
                         kFull = 6022;
    static constexpr int kTimer = 1;
    ScanList(UiWindow *parent, RecordDocument *doc, bool local, bool wholeField);

    /// Whether the first page came: else the dialog is not to be shown.
    bool Filled() const { return filled_; }
    const std::string &ScanLibrary() const { return scanLibrary_; }
    const std::string &ScanCode() const { return scanCode_; }
    const std::string &FieldKey() const { return fieldKey_; }
    const std::string &ScanText() const { return scanText_; }

    void FillPages();
    void UpdateNavKeys();
    void OnSelChange();
    void OnNextPage();
    void OnPreviousPage();
    void OnJumpTo();
    void OnExpand();
    void OnFull();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    int64_t OnMessage(const UiEvent &event) override;
    void OnOK() override;

private:
    bool Construct(bool local);
    bool SendText(const std::string &text, const std::string &include, UiWindow *owner);
    void ShowFirstPage();
    void SetScanTitle();
    AListBox *List();
    std::string SelectedKey();
    int32_t SelectedSequence();
    /// Appends (at < 0) or inserts at `at` the last reply's lines 1 and on; how many.
    int TakeReplyLines(int at);
    /// The record display over the numbers; a chosen record closes the list with Cancel and
    /// goes to the main frame's OpenRecord.
    void ShowRecords(const std::string &library, const std::vector<int32_t> &numbers);
    bool SetRecords(const std::string &library, const int32_t *positions, int count,
                    std::vector<int32_t> &numbers);

    RecordDocument *doc_;
    bool wholeField_;
    bool filled_ = false;
    bool includeFlag_ = true;
    int fieldStart_ = 0;
    std::string fieldKey_;
    std::string scanCode_;
    char alphabet_ = ' ';
    int scanRow_ = -1;
    std::string subfields_;
    std::string scanLibrary_;
    std::string scanText_;
    const std::vector<ScanRow> *rows_ = nullptr;
};

