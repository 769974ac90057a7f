// The local record list (the document folder's record files) and the template list (the
// library's central templates and the workstation's own) with a preview of the selected file;
// open, copy into a new local record, delete.
#pragma once

#include <functional>
#include <istream>
#include <string>
#include <vector>

#include "client/frame/base_dialog.h"

class AListBox;

/// Whether a local file (its full path) is open in a record editor of the main window. Null
/// restores the default, which answers "not open" (logged once): no record editor keeps a list
/// of its files yet.
using EditedFileTest = std::function<bool(const std::string &path)>;
void SetEditedFileTest(EditedFileTest test);
bool IsFileBeingEdited(const std::string &path);

/// What the preview reads of a local record file's header lines: the library ("DB   "), the
/// record number ("SYSID"), the format ("FMT  ") and the cataloguer of the highest level among
/// the "CAT  " lines with "$$b" (at a tie the later line), with " - " and its "$$c" date.
struct RecordFileHeader {
    std::string library, number, format, cataloguer;
    bool hasLibrary = false, hasNumber = false;
};
RecordFileHeader ReadRecordFileHeader(std::istream &in);

class DirectoryListing : public ABaseDialog {
public:
    static constexpr int kTemplate = 5003, kFiles = 6009, kPreview = 6023, kEdit = 6000,
                         kNew = 6016, kDelete = 6020;
    /// mode 0: local records, 1: templates. library empty: the current library.
    DirectoryListing(UiWindow *parent, std::string *fileName, int mode,
                     const std::string &library = "");

    void ShowPreview();
    void OnEdit();
    void OnNew();
    void OnDelete();
    /// The selected file copied into a new local record of the dialog's library; false (shown)
    /// when it could not be.
    bool CopyToNewLocalRecord();
    const std::vector<std::string> &Paths() const { return paths_; }
    void ShowHelp() override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    void AddFile(AListBox &list, const std::string &path, const std::string &text);
    void AddErrorLine(AListBox &preview, const std::string &key, bool atTop);
    bool Deletable(const std::string &path) const;
    std::string *fileName_;
    int mode_;
    std::string library_;
    std::vector<std::string> paths_; // the keys of the file list, in its order
};
