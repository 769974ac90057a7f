// RecordFieldForm: the screen form of one field of the record in the editor. A form file of the
// library's tab folder draws the field on a character grid: labels ('^'), edit fields ('_'
// editable, '$' read-only, '&' hidden) and, after the "###" line, what each field stands for.
//
// Form file (text, UTF-8; a line longer than 253 bytes is read in pieces of 253 bytes, each a
// line of its own; each line loses its newline and trailing blanks and tabs):
//
//   layout section      every line up to "###" (that line included); a marker and the digits
//                       and repeated markers after it make one run of columns
//     ^n                label number n (0 without digits)
//     _w $w &w          a field of w characters, editable, read-only or hidden
//   information section first character the kind, second a free separator, value from 2
//     V                 check the record on the server at OK (tag types 0, 10, 11)
//     F                 subfield codes of fields 1, 2, ... (tag type 0)
//     D                 default of the whole fixed-length field (10, 11)
//     S                 positional subfields as c(size)c(size)... (10)
//     ^n=text           the text of the first label numbered n (behind the last "=")
//     empty or "!..."   skipped
//
// Tag types (10 x fixed-length + without subfields): 0 indicators and subfields, 1 refused,
// 10 positional subfields, 11 one fixed-length text.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "apps/registrar/editor/editor_panes.h"
#include "client/frame/form_view.h"
#include "client/text/text_resources.h"

class AUnicodeEdit;
class AStaticText;
class RecordDocument;
class RecordEditorExpand;

/// The bounds of a form: fields, labels, positional subfields, characters of a fixed field.
constexpr int kFormMaxFields = 100, kFormMaxLabels = 100, kFormMaxPositions = 100, kFormMaxFixed = 100;

struct FormField {
    char kind = '_';
    int width = 0, run = 0, line = 0, column = 0;
    char16_t subfieldCode = 0;
    int recordLineOffset = -1;
    std::u16string text;
};

struct FormLabel {
    int number = 0, line = 0, column = 0, run = 0;
    bool hasText = false;
    std::u16string text;
};

/// Why a form was refused: the message id with its argument types and arguments.
struct FormRefusal {
    std::string id, types;
    MessageArgs args;
};

/// What a form file gives for one field of a record.
struct FieldFormModel {
    int tagType = 0;
    std::string tag;
    std::vector<FormField> fields;
    std::vector<FormLabel> labels;
    int layoutLines = 0;
    bool verify = false;
    std::u16string defaultValue, recordValue, positionCodes;
    std::vector<int> positionSizes;
    char16_t formTypeChar = 0;
};

/// The decoded lines of a form file's bytes, as the reader takes them.
std::vector<std::u16string> SplitFormFileLines(const std::string &bytes);

/// Reads the form file's bytes for the field whose lines are fieldLines (the first line and its
/// continuation lines) of the given tag type; blank is the record's blank character. False
/// with the refusal when the form cannot show the field.
bool LoadFieldForm(const std::string &bytes, const std::string &path, int tagType,
                   const std::vector<std::u16string> &fieldLines, char16_t blank, FieldFormModel *model,
                   FormRefusal *refusal);

/// Stores the fields' texts (each already blank-padded or cut to its width) into the record's
/// field that starts at line first, by the model's tag type.
void StoreFieldForm(const FieldFormModel &model, RecordDocument &record, int first, char16_t blank);

class RecordFieldForm : public ABaseFormView {
public:
    static constexpr int kTemplate = 5023;
    static constexpr int kOk = 1, kCancel = 2, kSeparator = 98;
    static constexpr int kFirstEditId = 100, kFirstLabelId = 200;
    static constexpr int kMsgInsertText = 1347, kMsgFocus = 1349, kMsgCaret = 1352;

    RecordFieldForm();
    ~RecordFieldForm() override;

    /// A null owner leaves it unchanged.
    void SetOwner(EditorPaneStack *owner) {
        if (owner) owner_ = owner;
    }
    void SetSidePanel(RecordEditorExpand *panel) { sidePanel_ = panel; }

    /// 1 when the form of the record's caret field is shown, 0 when not.
    int OpenField(RecordDocument &record);
    void OnOK() override;
    void OnCancel() override;
    void FocusFirstField();
    void LayoutControls(int full);
    void PlaceButtons();
    /// Does nothing: the form shows what OpenField made.
    void Refresh() override {}

    const FieldFormModel &Model() const { return model_; }
    int TagType() const { return model_.tagType; }
    int GridX() const { return gridX_; }
    int GridY() const { return gridY_; }
    const std::string &FormPath() const { return path_; }
    const std::string &FormType() const { return formType_; }
    AUnicodeEdit *FieldEdit(size_t field) const;
    AStaticText *LabelControl(size_t label) const;
    size_t EditCount() const { return edits_.size(); }
    size_t LabelCount() const { return statics_.size(); }
    UiWindow *ActiveEdit() const { return activeEdit_; }
    RecordDocument *WorkRecord() const { return work_.get(); }
    /// The scroll height the last full layout set.
    int ScrollHeight() const { return scrollHeight_; }

    int64_t OnMessage(const UiEvent &event) override;

protected:
    bool OnCommand(int id, int code) override;
    void OnFormInitialized() override;

private:
    void ClearForm();
    bool LoadFormFile(const std::u16string &firstLine);
    void CreateControls();
    bool IsFieldEdit(const UiWindow *window) const;
    void Close(int apply);

    EditorPaneStack *owner_ = nullptr;
    RecordEditorExpand *sidePanel_ = nullptr;
    FieldFormModel model_;
    std::string path_, formType_;
    int gridX_ = 9, gridY_ = 16;
    int scrollHeight_ = 0;
    int placedWidth_ = -1, placedHeight_ = -1;
    int first_ = 0;
    std::vector<std::unique_ptr<AUnicodeEdit>> edits_;
    std::vector<std::unique_ptr<AStaticText>> statics_;
    std::vector<int> staticLabel_;
    UiWindow *activeEdit_ = nullptr;
    std::unique_ptr<RecordDocument> work_;
    RecordDocument *editorRecord_ = nullptr;
};

/// The 006/007 form type chooser: true with the chosen character when closed with OK. The
/// catalogue dialogs' FormFormat unless a test gives another (null restores it).
using FormTypeAsk = std::function<bool(UiWindow *owner, const std::string &library, const std::string &tag, char *out)>;
void SetFormTypeAsk(FormTypeAsk ask);

/// Registrar's start-up: the pane stack's field form is RecordFieldForm.
void UseRecordFieldForm();
