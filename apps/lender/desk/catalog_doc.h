// The quick cataloguing form of CATALOG_ITEM: `CatalogDoc` (dialog 5158) makes a brief title
// with one item in a catalogue library linked to the desk's library (C0402 through one
// `CatalogRun`), `ItemFormConfirm` (dialog 5033) shows what Server created, and
// `RunCatalogDoc` chooses the catalogue library and runs the form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "apps/lender/desk/catalog_run.h"
#include "client/dialogs/screen_dialog.h"
#include "client/frame/base_dialog.h"

class CatalogDoc : public AScreenDialog {
public:
    static constexpr int kTemplate = 5158, kRows = 10, kMessage = 6486, kSaveDef = 6068;
    /// Screen 0: a row per brief-record entry (its text, subfield code, field and value).
    static constexpr int kLabels[kRows] = {6098, 6122, 6142, 6160, 6177, 6190, 6204, 6216, 6229, 6241};
    static constexpr int kSubfields[kRows] = {6375, 6392, 6403, 6415, 6425, 6434, 6442, 6447, 6452, 6457};
    static constexpr int kCodes[kRows] = {6504, 6517, 6522, 6525, 6528, 6531, 6533, 6535, 6537, 6539};
    static constexpr int kValues[kRows] = {6595, 6633, 6658, 6683, 6705, 6724, 6743, 6761, 6779, 6794};
    /// Screen 1: the item.
    enum : int {
        kOpenDate = 6820, kSequence = 6869, kBarcode = 6013, kMaterial = 6006, kSubLibrary = 6889,
        kCollection = 6018, kStatus = 6879, kProcessStatus = 6979, kLocationType = 6023, kLocation = 6027,
        kLocationType2 = 6858, kLocation2 = 6846, kDescription = 6035, kNoteOpac = 6039, kNoteInternal = 6042,
        kNoteLender = 6045
    };
    static constexpr int kItemLabels[] = {6048, 6063, 6049, 6062, 6058, 6064, 6057, 6065,
                                          6050, 6066, 6053, 6067, 6055, 6059, 6060, 6061};

    /// Sends C0402 GET for the desk's library and bibLibrary (open date today, the kept values
    /// of tab/itemdef.dmp laid over); a failure is shown and becomes the start status, and no
    /// control is made. docNumber and barcode (either may be null) receive the created record's
    /// number and the item's barcode after a confirmed write.
    CatalogDoc(UiWindow *parent, const std::string &bibLibrary, int32_t *docNumber, std::string *barcode);
    int StartStatus() const { return startStatus_; }
    CatalogRun &Run() { return run_; }
    /// SaveDef: the item fields of screen 1 kept in tab/itemdef.dmp after "SaveItemDefConfirmation".
    void SaveDefaults();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    int64_t OnMessage(const UiEvent &event) override;
    void OnOK() override;
    void OnCancel() override;

private:
    void HideRow(int row);
    void ReadEntries();
    void ReadItem();
    void OnSubLibraryChanged();
    std::string library_, bibLibrary_;
    int32_t *docNumber_;
    std::string *barcode_;
    CatalogRun run_;
    int startStatus_ = 0;
};

/// The record and item a WRITE created: Server's lines (the first their caption), the barcode,
/// the record number and the item sequence. OK confirms them.
class ItemFormConfirm : public ABaseDialog {
public:
    static constexpr int kTemplate = 5033, kList = 6509, kBarcode = 6607, kBarcodeLabel = 6109, kDocNumber = 6641,
                         kSequence = 6669, kDocNumberLabel = 6130;
    ItemFormConfirm(UiWindow *parent, std::vector<std::string> lines, std::string barcode, int32_t docNumber,
                    int32_t sequence);

protected:
    bool OnInitDialog() override;

private:
    std::vector<std::string> lines_;
    std::string barcode_;
    int32_t docNumber_, sequence_;
};

/// The catalogue library from the desk library's linked codes (none: "LibListEmpty"; one taken;
/// several through the "BibLibrary" choice), then the form: its modal result (1 when an item
/// was created and confirmed), 2 when no library was chosen or the form could not start.
int RunCatalogDoc(UiWindow *parent, int32_t *docNumber, std::string *barcode);
