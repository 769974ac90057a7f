// The locate dialog: the record in the editor looked for in the bases of the locate definition
// file. For each chosen base Server builds the locate query of the record (C1016, by number or
// from the record packed), the query is run in the base's library (C1011) and the number of
// records found is shown beside the base; ShowRec shows the records of one base (C1010 and the
// record display) and a record chosen there closes the dialog with OK.
//
// A list line (screen line of "LOCATE_LIST"): the base's name and the result text; its key is
// the base code (20, blank-padded), the library code (5) and the result set's number (6,
// decimal, blank until the base was located).
//
// [Locate] SelectedBase of the common ZadIvi settings keeps the codes of the last locate,
// separated by blanks (at most 10000 characters).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "client/frame/base_dialog.h"

class AListBox;
class BaseListFile;
struct Z00Record;

class LocateList : public ABaseDialog {
public:
    static constexpr int kTemplate = 3069, kLabel = 6180, kList = 6022, kShowRec = 6502,
                         kShowRequest = 6503;
    /// Lines one locate takes at most.
    static constexpr int kMaxLines = 500;
    static constexpr int kSelectionBytes = 10000;
    /// Server's message for a set that holds no records: C1010 answers it for an empty set.
    static constexpr int kEmptySetMessage = 703;

    /// library: the record's library; number: its record number, 0 to locate the packed record
    /// instead; locateFile: the path of the locate definition file, empty for "locate.dat"
    /// looked up in the tab folders. ShowRec writes the located library into *locatedLibrary,
    /// and the record display its choice into chosen (room for kShowDocMaxChosen numbers) and
    /// chosenCount; fullOnly goes to the record display.
    LocateList(UiWindow *parent, const std::string &library, std::string *locatedLibrary,
               int32_t number, const Z00Record *packed, const std::string &locateFile,
               int32_t *chosen, int32_t *chosenCount, bool fullOnly);
    ~LocateList() override;

    const BaseListFile &Bases() const { return *bases_; }

    void OnLocate();
    void OnShowRec();
    void OnShowRequest();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override { OnLocate(); }

private:
    struct LineKey {
        std::string base, library;
        int32_t set = 0;  // 0: not located
    };
    AListBox *List();
    LineKey KeyOf(int index);
    std::vector<int> SelectedLines();
    /// Deletes the line and inserts it again at its place with the result text and set.
    void RewriteLine(int index, const std::string &result, int32_t set);
    /// C1016 for the base: 0 and the query in *query, else the status (shown).
    int LocateQuery(const std::string &base, std::string *query, std::string *queryAlpha);

    std::string library_;
    std::string *locatedLibrary_;
    int32_t number_;
    const Z00Record *packed_;
    int32_t *chosen_;
    int32_t *chosenCount_;
    bool fullOnly_;
    std::unique_ptr<BaseListFile> bases_;
};

/// Runs the locate dialog modally (arguments as LocateList's): IDOK when a record was chosen
/// through ShowRec, else IDCANCEL.
int RunLocateList(UiWindow *parent, const std::string &library, std::string *locatedLibrary,
                  int32_t number, const Z00Record *packed, const std::string &locateFile,
                  int32_t *chosen, int32_t *chosenCount, bool fullOnly);
