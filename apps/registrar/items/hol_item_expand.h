// The holdings item form: one item of the current holdings record on two screens (the item
// fields, and the bibliographic display of the holdings record), shown, made new from the local
// defaults, duplicated, corrected by the server and saved through C0216.
//
// The local defaults file tab/holdef.dmp of the program folder under the data root: exactly
// 3423 bytes, the C0216 wire image as the record packs it (header 2255, then the item), with
// the header's user_password written as "**********", so that no password is kept. Created
// with read and write for the owner alone. A file of any other length is deleted at the next
// New.
#pragma once

#include <cstdint>
#include <string>

#include "client/frame/form_view.h"
#include "client/requests/request_base.h"

class CurrentItem;
class HolItemsList;
struct C0216Message;
struct RequestC0216Record;

/// How a field control of the form is made and filled.
enum class HolItemFieldKind {
    kEdit,        // a plain edit
    kReadOnly,    // a plain edit the user cannot change (the sub-library)
    kCode,        // an expand edit over a code table
    kDate,        // a date edit
    kDateDisplay, // a date shown, never read back
    kLocation1,   // the first location: by [ExpandField] ItemLocation1Field
    kLocation2,   // the second location: by ItemLocation2Field
};

struct HolItemFieldRow {
    int id;
    int label;
    int width;
    int position;
    HolItemFieldKind kind;
    const char *table; // code table of an expand edit
    int option;
    char *(*text)(C0216Message &m);    // a text field, or null
    int32_t *(*number)(C0216Message &m); // a number field, or null
};

/// The field controls in their order of registration.
const HolItemFieldRow *HolItemFields(int *count);

class HolItemExpand : public ABaseFormView {
public:
    static constexpr int kTemplate = 5035;
    static constexpr int kTabs = 6193, kBrowser = 6195;
    static constexpr int kSubLibrary = 6209, kBarcode = 6208, kCollection = 6210,
                         kLocationType = 6225, kLocation1 = 6243, kLocation1Button = 6249,
                         kSecondLocationType = 6228, kLocation2 = 6229, kLocation2Button = 6250,
                         kInventoryNumber = 6242, kInventoryDate = 6240, kMaterial = 6212,
                         kStatus = 6230, kDescription = 6218, kOpacNote = 7168,
                         kCirculationNote = 7164, kInternalNote = 6253, kOrderNumber = 7169,
                         kOrderButton = 7170, kEnumeration = 6213, kEnumerationSort = 6231,
                         kOpenDate = 6257, kUpdateDate = 6258;
    static constexpr int kUpdate = 6194, kSaveAsDefault = 7171, kRefresh = 6204, kCancel = 2;
    static constexpr int kDefaultSize = 3423;
    /// Form modes.
    static constexpr int kShowing = 1, kEditing = 2;

    HolItemExpand();

    void SetListView(HolItemsList *list) { list_ = list; }
    /// The item Registrar is looking at (the frame's); none: no holdings record.
    void SetCurrentItem(CurrentItem *item) { current_ = item; }

    /// 1 shown, 0 cleared (no holdings item, or the server's refusal shown).
    int ShowItem(int32_t item_sequence);
    int NewItem();
    int DuplicateItem(int32_t item_sequence);
    void Clear();

    void FillControls();
    void ReadControls();

    int FormMode() const { return form_mode_; }
    int32_t ShownItem() const { return item_sequence_; }
    char Location1Mode() const { return location1_mode_; }
    char Location2Mode() const { return location2_mode_; }
    int FormatNumber() const { return format_number_; }
    /// tab/holdef.dmp of the program folder under the data root.
    static std::string DefaultPath();
    /// A defaults file's bytes over the record (from byte 10): the record's sub-library, an
    /// empty barcode and today's dates kept. False, the record as it was, when the bytes are
    /// not 3423 or do not unpack.
    static bool OverlayDefaults(RequestC0216Record &record, const std::string &bytes);

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    int64_t OnMessage(const UiEvent &event) override;
    bool CanClose() override { return true; }

    // The commands, each acting only while its button is enabled and visible.
    void OnUpdate();
    void OnRefresh();
    void OnSaveAsDefault();
    void OnCancelEdit();

protected:
    bool OnCommand(int id, int code) override;

private:
    bool Registered(const HolItemFieldRow &row) const;
    bool HasHolding() const;
    std::string Library() const;
    int32_t Document() const;
    void OnShowScreen(int screen);
    void ReadDefaults();
    void ReportResult(const RequestResult &out);
    void OnLocationButton(int number);
    void OnOrderButton();
    std::string Value(int id);
    void SetValue(int id, const std::string &text);

    HolItemsList *list_ = nullptr;
    CurrentItem *current_ = nullptr;
    int32_t item_sequence_ = 0;
    int format_number_ = 999;
    char location1_mode_ = '1', location2_mode_ = '1';
    int form_mode_ = 0;
};
