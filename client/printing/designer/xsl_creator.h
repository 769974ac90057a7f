// The print-form designer: the modal dialog in which a user lays out the XSL form of an XML
// printout from a sample of it. Screen 0 holds the title, the signature, the sections' layouts
// and the address boxes; screens 1 to n the field lists of the sample's n sections. The model
// (XslFormModel) holds the rows and does every edit; the dialog mirrors it into its grid
// lists, names the form among the library's print templates, keeps a ".orig" backup of an
// existing form, previews the sample through the written form and stores it on the server.
#pragma once

#include <memory>
#include <string>

#include "client/controls/float_editors.h"
#include "client/dialogs/screen_dialog.h"
#include "client/printing/print_utility.h"
#include "client/printing/xsl_form_model.h"

class AGridListCtrl;

class XslCreator : public AScreenDialog {
public:
    static constexpr int kTemplate = 3127;
    static constexpr int kFirstList = 6816, kFirstCaption = 6827, kFirstCombo = 6837;
    static constexpr int kSignatureLabel = 6810, kSignatureBox = 6811, kSignature = 6812;
    static constexpr int kTitle = 6813, kTitleLabel = 6814;
    static constexpr int kSublibLabel = 6815, kPatronLabel = 6880, kVendorLabel = 6881,
                         kTransferLabel = 6885;
    static constexpr int kSublibBox = 6882, kPatronBox = 6883, kVendorBox = 6884,
                         kTransferBox = 6886;
    static constexpr int kSave = 6861, kPreview = 522, kHelp = 9;
    static constexpr int kUp = 6848, kDown = 6849, kBold = 6851, kItalic = 6853, kUnderline = 6852;
    static constexpr int kFloatCombo = 6456, kFloatEdit = 6457;
    static constexpr int kDisplayWidth = 50;

    /// sections: the sample's highest section number; the four flags: which address elements
    /// the sample holds.
    XslCreator(UiWindow *parent, PrintUtility &utility, const std::string &samplePath,
               int sections, bool sublib, bool patron, bool vendor, bool transfer,
               const std::string &library);
    ~XslCreator() override;

    XslFormModel &Model() { return model_; }
    const std::string &FormPath() const { return formPath_; }
    const std::string &BackupPath() const { return backupPath_; }
    bool BackupMade() const { return backupMade_; }
    int CurrentSection() const { return currentSection_; }
    AGridListCtrl *List(int section);
    FloatEdit *FloatingEdit() const { return floatEdit_.get(); }
    FloatCombo *FloatingCombo() const { return floatCombo_.get(); }

    /// Replaces the text of every "<form-format>" line of the sample by the two characters,
    /// through a temporary copy that takes the sample's name; false (nothing changed) when
    /// either file cannot be opened.
    static bool SetSampleFormFormat(PrintUtility &utility, const std::string &samplePath,
                                    const std::string &format);

    void GoToScreen(int screen, int focus, int force) override;
    void OnSave();
    void OnPreview();
    void OnCancel() override;
    void OnLayoutChanged(int section);
    void OnMoveUp();
    void OnMoveDown();
    /// The list of the section again from the model, and its buttons.
    void Mirror(int section);
    void UpdateRowButtons(int section);
    void FitColumns();

    int64_t OnMessage(const UiEvent &event) override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override {}

private:
    bool NameTheForm();
    bool MakeFloatingEditors(UiWindow *parent);
    void OnBeginCellEdit(int section, int row, int column);
    void OnEndCellEdit(int section, int row, int column, const char *text);
    void OnStyle(int id);
    void StripApostrophes(int id);
    bool WriteForm();

    PrintUtility &utility_;
    XslFormModel model_;
    std::string samplePath_, formPath_, backupPath_, library_;
    bool backupMade_ = false;
    int sectionCount_;
    bool sublib_, patron_, vendor_, transfer_, anyAddress_;
    int currentSection_ = 0;
    std::unique_ptr<FloatEdit> floatEdit_;
    std::unique_ptr<FloatCombo> floatCombo_;
    std::array<std::vector<std::string>, kXslSections> layoutCodes_;
};
