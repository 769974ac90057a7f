// Registrar's catalogue dialogs: the library choice, the deletion check, and the small choice
// dialogs of the record editor (form format, alphabet, cataloguing level, fix routine, standard
// text, new field, record format, check messages, cataloguers, print format). Each list is laid
// out by a named list of tab_col.dat; a dialog whose constructor reports a non-zero status is
// never run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/frame/base_dialog.h"

class AListBox;
class RecordDocument;

/// The list dialogs' common form (template 5009 unless said otherwise): list 6008, OK, Cancel,
/// Help and separator 98; a double click does what OK does unless the dialog turns it off.
class CatalogueListDialog : public ABaseDialog {
public:
    static constexpr int kTemplate = 5009, kList = 6008, kSeparator = 98;

protected:
    CatalogueListDialog(UiWindow *parent, const std::string &name, int templateId = kTemplate,
                        int listId = kList);
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    /// Fills the list (the caption line too); the base selects the first line and disables OK
    /// without lines when DisableOkWhenEmpty.
    virtual void Fill(AListBox &list) = 0;
    void RegisterControls();
    AListBox *List();
    int Selected();
    std::string SelectedKey();
    bool OkUsable();
    int listId_;
    bool doubleClickIsOk_ = true;
    bool disableOkWhenEmpty_ = true;
};

/// One library of library.ini, or of a comma-separated list of codes; the code to chosen.
class Connect : public ABaseDialog {
public:
    static constexpr int kTemplate = 5001, kList = 6053;
    Connect(UiWindow *parent, std::string *chosen, const std::string &codes);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

private:
    void AddLibrary(AListBox &list, const std::string &code);
    std::string *chosen_;
    std::string codes_;
};

/// Why a title could not be deleted: the deletion reply's check buffers as lines (C0209).
class CheckDeleteErrors : public ABaseDialog {
public:
    static constexpr int kTemplate = 5106, kList = 6223, kViewRelated = 6000;
    CheckDeleteErrors(UiWindow *parent, const std::string &library, const std::string &checkType,
                      const int32_t *numbers, int32_t count, const std::string &texts,
                      const std::string &positions, int32_t *status);
    void OnSelChange();
    void OnViewRelated();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

private:
    std::string library_, checkType_;
    bool mandatory_ = false;
};

/// The form's format codes (scr_<form>.<language>); the one-character code to out.
class FormFormat : public CatalogueListDialog {
public:
    FormFormat(UiWindow *parent, const std::string &library, const std::string &form, char *out);

protected:
    void Fill(AListBox &list) override;
    void OnOK() override;

private:
    std::string library_, form_;
    char *out_;
};

/// The alphabets of req_lng.dat; OK makes the chosen one current in the settings.
class CharacterSet : public CatalogueListDialog {
public:
    explicit CharacterSet(UiWindow *parent);

protected:
    bool OnInitDialog() override;
    void Fill(AListBox &list) override;
    void OnOK() override;
};

/// The cataloguing level to send the record with (0-99), -1 without one.
class SendDoc : public ABaseDialog {
public:
    static constexpr int kTemplate = 5011, kEdit = 6011, kText = 6031, kLevel = 6028;
    SendDoc(UiWindow *parent, int32_t recordNumber, const std::string &library, int32_t *level);

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    int32_t number_;
    std::string library_;
    int32_t *level_;
};

/// The fix routines of fix_doc for the mode (0: FIX, 1: FIX_NEW) and the record number.
class FixDoc : public CatalogueListDialog {
public:
    FixDoc(UiWindow *parent, std::string *out, int mode, int32_t recordNumber);
    /// Whether a routine of that kind is offered.
    static bool Offered(char kind, int mode, int32_t recordNumber);

protected:
    void Fill(AListBox &list) override;
    void OnOK() override;

private:
    std::string *out_;
    int mode_;
    int32_t number_;
};

/// The standard texts of tag_text.dat for the subfield and what was typed.
class TagText : public CatalogueListDialog {
public:
    /// line: units 0-6 the head (alphabet, tag, indicators, subfield code), 7- the typed text.
    TagText(UiWindow *parent, const std::u16string &line, std::u16string *out);
    bool TwoColumns() const { return twoColumns_; }

protected:
    void Fill(AListBox &list) override;
    void OnOK() override;

private:
    std::string head_, typed_;
    std::u16string *out_;
    bool twoColumns_ = false;
};

/// A tag to open a new field with; the 8-character line head to out.
class OpenTag : public CatalogueListDialog {
public:
    static constexpr int kTemplate = 5012, kList = 6006, kCharacterSet = 6057;
    OpenTag(UiWindow *parent, std::string *out);

protected:
    bool OnInitDialog() override;
    void Fill(AListBox &list) override;
    void OnOK() override;
    bool OnCommand(int id, int code) override;

private:
    std::string *out_;
};

/// The record formats of formats.<language>; the 2-character format to out.
class DocumentFormat : public CatalogueListDialog {
public:
    DocumentFormat(UiWindow *parent, std::string *out, bool cancelAllowed);

protected:
    bool OnInitDialog() override;
    void Fill(AListBox &list) override;
    void OnOK() override;
    void OnCancel() override;

private:
    std::string *out_;
    bool cancelAllowed_;
};

/// The check messages of a refused store (C0209); OK stores anyway, not for mandatory ones.
class CheckDocErrors : public CatalogueListDialog {
public:
    CheckDocErrors(UiWindow *parent, const std::string &library, const std::string &checkType,
                   const int32_t *numbers, int32_t count, const std::string &texts,
                   const std::string &positions, int32_t *status);
    bool Mandatory() const { return mandatory_; }

protected:
    bool OnInitDialog() override;
    void Fill(AListBox &list) override;
    void OnOK() override;

private:
    bool mandatory_ = false;
};

/// The four parts of a CAT line: cataloguer ($$a), level ($$b), date ($$c), time ($$h).
struct CatParts {
    std::string cataloguer, level, date, time;
};
CatParts ParseCatLine(const std::string &line);
/// The text after "$$<code>" up to the next "$$" or the end, trailing blanks cut; found false
/// when the line has no such subfield.
std::string CatSubfield(const std::string &line, char code, bool *found = nullptr);

/// The record's cataloguers, view only.
class CatalogerInformation : public CatalogueListDialog {
public:
    CatalogerInformation(UiWindow *parent, const RecordDocument &document);

protected:
    bool OnInitDialog() override;
    void Fill(AListBox &list) override;

private:
    const RecordDocument &document_;
};

/// The print formats of code table CATALOG-PRINT (C0104); the code to out.
class DocPrint : public CatalogueListDialog {
public:
    DocPrint(UiWindow *parent, const RecordDocument &document, std::string *out, int32_t *status);

protected:
    bool OnCommand(int id, int code) override;
    void Fill(AListBox &list) override;
    void OnOK() override;

private:
    std::string *out_;
    std::vector<std::string> items_;
};

/// Makes CheckDocErrors the record document's check dialog.
void InstallCatalogueDialogs();
