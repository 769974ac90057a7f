// The patron (and in one mode the item) a new hold is for (`UserItemDialog`, dialog 5069): the
// patron typed or picked from the patron list and checked with C0106, the item typed as a
// barcode (C0105) or found through the common find dialog and the record's item list.
#pragma once

#include <cstdint>
#include <string>

#include "client/frame/base_dialog.h"

class UserItemDialog : public ABaseDialog {
public:
    static constexpr int kTemplate = 5069, kBarcode = 6581, kFindItem = 7102, kPatron = 6623, kPatronList = 7108,
                         kBarcodeCaption = 6364, kPatronCaption = 6385;
    static constexpr size_t kPatronIdLength = 12, kPatronKeyLength = 20, kBarcodeLength = 30;

    /// mode 0: the patron only; 1: the patron and the item. The outputs are cleared here and
    /// set when the dialog closes with OK.
    UserItemDialog(UiWindow *parent, std::string *patronId, int32_t *docNumber, int32_t *itemSequence, int mode);

    void OnPatronList();
    void OnFindItem();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;
    int64_t OnMessage(const UiEvent &event) override;

private:
    std::string Field(int id, size_t most);
    bool Needed() { return !Field(kPatron, kPatronKeyLength).empty() && (mode_ == 0 || !Field(kBarcode, kBarcodeLength).empty()); }
    void UpdateOk();
    void Focus(int id);

    std::string *patronId_;
    int32_t *docNumber_, *itemSequence_;
    int mode_;
    std::string rememberedKey_, rememberedBarcode_;
    // What OK hands out: set by the picks and the checks, written only when the dialog closes
    // with OK.
    std::string id_, pickedId_;
    int32_t document_ = 0, sequence_ = 0;
};

/// UserItemDialog shown modally: 1 when the outputs are set, 2 on Cancel.
int RunUserItemDialog(UiWindow *parent, std::string *patronId, int32_t *docNumber, int32_t *itemSequence, int mode);
