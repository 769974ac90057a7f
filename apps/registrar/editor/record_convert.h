// Record conversion: a local file of records in an outside format sent to Server, converted
// there by a named procedure (C0173 for a server file, the upload, C0213, the download into the
// output folder), and the records of a converted file opened in the record editor.
//
// `RecordConvert` (form 5025): input file, procedure, Convert, the output files newest first,
// the records of the selected file, EditFile and RemoveFile. `RecordConvertExpand` (form 5024):
// the selected record as header and field lines.
//
// Settings, [ConvertFile] of the program ini: DefaultInputDir and DefaultOutputDir (empty: the
// folders "ConvertIn" and "ConvertOut" of the program's data folder), Convert1 to Convert20
// ("x,<shown name>,<kind> <procedure> ...", read up to the first missing or malformed line).
//
// Converted file: a line beginning "###" starts a record; the record's lines are tag and
// indicators (5), a blank, the script letter, a blank, the data from character 9. "DB   ",
// "SYSID", "FMT  " and "CAT  " lines are control lines. An output file is named after the input
// file and the local time of the conversion ("%Y%m%d%H%M%S"); a name that exists gets "-1",
// "-2", ..., so no conversion replaces an earlier output.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "client/frame/form_view.h"

class EditorPaneStack;

struct ConvertProcedure {
    std::string name; // shown in the combo box
    std::string spec; // kind, procedure name, further words
};

/// One "Convert%d" line; false when malformed (no first character, no comma after it, no
/// second comma, an empty name or procedure text).
bool ParseConvertProcedure(const std::string &line, ConvertProcedure *out);
/// Convert1 to Convert20 up to the first missing or malformed line.
std::vector<ConvertProcedure> ReadConvertProcedures();
/// The first two words of a procedure text (commas count as blanks).
void SplitConvertSpec(const std::string &spec, std::string *kind, std::string *procedure);
/// The output file for the input at that time: folder/<input name>.<stamp>, with "-1", "-2", ...
/// while that name exists; the file is made empty (0600) to hold the name. Empty when none
/// could be made.
std::string ReserveConvertOutput(const std::string &folder, const std::string &input, std::time_t when);

/// Server writes a converted record's fields in the flat form (a four-digit length, tag and
/// indicators, script letter and data, one after the other) and the next "###" line right after
/// them: the file gets one field line each ("tag+ind script data"), the "###" line a line of its
/// own. Other lines stay. 1 rewritten (through path.new), 0 when it cannot be.
int NormaliseConvertedFile(const std::string &path);

/// The text after "###" of each record of a converted file (none when it cannot be opened).
std::vector<std::string> ConvertedRecordTitles(const std::string &path);

struct ConvertedRecord {
    bool hasLibrary = false, hasNumber = false;
    std::string library, number, format, cataloguer;
    struct Field {
        std::string tag, data;
        char script = 'L';
    };
    std::vector<Field> fields; // the record's lines that are not control lines
};
/// Record number (from 1) of the file.
ConvertedRecord ReadConvertedRecord(const std::string &path, int number);
/// The lines of the records at the positions (from 0, ascending) of a converted file, each
/// without its "###" line; fewer when the file ends first.
std::vector<std::vector<std::string>> ReadConvertedRecordLines(const std::string &path,
                                                               const std::vector<int> &positions);

/// How a copied record is opened in the editor (the main frame's OpenRecord, mode 2, from a
/// file); answers 1 when opened. Null: logged, not opened.
using ConvertedRecordOpener = std::function<int(const std::string &path)>;
void SetConvertedRecordOpener(ConvertedRecordOpener opener);

class RecordConvertExpand : public ABaseFormView {
public:
    static constexpr int kTemplate = 5024;
    static constexpr int kTabs = 6202, kList = 6070;
    static constexpr const char *kSeparatorLine = "001L0018100LI0CI0 ##  ";
    RecordConvertExpand();
    void SetPaneManager(EditorPaneStack *panes) {
        if (panes) panes_ = panes;
    }
    /// Empty path or number 0: the list emptied.
    void ShowRecord(const std::string &path, int number);
    void OnInitialUpdate() override;
    void OnFormInitialized() override;

private:
    EditorPaneStack *panes_ = nullptr;
};

class RecordConvert : public ABaseFormView {
public:
    static constexpr int kTemplate = 5025;
    static constexpr int kTabs = 6201, kInputGroup = 6076, kOutputGroup = 6077, kInputLabel = 6073,
                         kProcLabel = 6075, kInput = 6078, kBrowse = 6071, kProcedures = 6072,
                         kConvert = 1, kOutputList = 6074, kRemoveFile = 6070, kRecordList = 6069,
                         kEditFile = 6068;
    static constexpr int kMaxEdited = 50;
    static constexpr int kDeleteKeyMessage = 1342;
    RecordConvert();
    void SetPaneManager(EditorPaneStack *panes) {
        if (panes) panes_ = panes;
    }
    /// The expand pane the record list updates (the pane manager's, or a test's); it shows the
    /// selected record at once.
    void SetExpandPane(RecordConvertExpand *expand);
    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    void Refresh() override { RefreshOutputList(); }
    void RefreshOutputList();
    const std::string &InputFolder() const { return inputFolder_; }
    const std::string &OutputFolder() const { return outputFolder_; }

    void Convert();
    void EditFile();
    void RemoveFile();

protected:
    bool OnCommand(int id, int code) override;
    int64_t OnMessage(const UiEvent &event) override;

private:
    void ChooseInputFile();
    void UpdateConvertButton();
    void RefreshRecordList();
    void UpdateExpand();
    std::string SelectedOutputFile();
    bool Usable(int id) const;

    EditorPaneStack *panes_ = nullptr;
    RecordConvertExpand *expand_ = nullptr;
    std::string inputFolder_, outputFolder_;
    std::vector<std::string> specs_;
};
