// The item editing pane: one item of a record on six screens (its information, the general
// fields, notes and order, the serial issue, the enumeration and chronology, and its holdings
// links), read, changed, made new (from the default item file or blank), duplicated, bound from
// other items and numbered by Server; the dialog that hosts it for binding.
//
// One table of the field controls (control id, item field, width, error position, screen,
// kind) drives the pane's registration, showing and reading of the record.
//
// The default item file tab/itemdef.dmp of the program folder under the data root: exactly
// 6447 bytes, the C0138 wire image as the record packs it (header 2255, then the body), with
// the header's user_password (10 bytes) written as "**********", so that no password is kept.
// No framing, no terminator. A file of any other size is renamed itemdef.dmp.bad.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/frame/form_dialog.h"
#include "client/frame/form_view.h"
#include "client/requests/request_base.h"
#include "client/shared/key_parsers.h"

struct C0138Message;
class AGenView;

/// What the pane reports to the list above it: an item stored (its sequence), or 0 after a
/// new, duplicate or bind entry was given up. The items list implements it.
class ItemListLink {
public:
    virtual ~ItemListLink() = default;
    virtual void OnItemChanged(int32_t item_sequence) = 0;
};

/// The order look-up of the pane: 1 an order was chosen (document number, order sequence,
/// order number text of up to 30 characters filled), anything else nothing chosen. Unset (the
/// default), the pane opens the order index dialog (`RunIndexListDialog`); tests set their own.
using ItemOrderPicker = std::function<int(UiWindow *parent, const std::string &library,
                                          int32_t *document, int32_t *order_sequence,
                                          std::string *order_number)>;
void SetItemOrderPicker(ItemOrderPicker picker);

/// How a field control of the pane is made and filled.
enum class ItemFieldKind {
    kEdit,        // a plain edit
    kCode,        // a code-table field (an expand edit)
    kDate,        // a date edit
    kDateDisplay, // a date shown, never read back
    kLocation1,   // the first location: by [ExpandField] ItemLocation1Field
    kLocation2,   // the second location: by ItemLocation2Field
    kStatistic,   // a code-table field when ItemStatisticField is "2", else an edit
    kMirror,      // the copy of another control's field on another screen
};

/// An item field of the record: a text of width characters, or a number.
struct ItemFieldRef {
    char *text = nullptr;
    int32_t *number = nullptr;
};

struct ItemFieldRow {
    const char *label; // the template's text beside the control (its label is id + 1000)
    int id;
    const char *field; // the item field's reference ("120", "HOL$L"); the partner's for a mirror
    int width;
    int position;      // -1: none
    int screen;
    ItemFieldKind kind;
    const char *table; // code table
    int list_kind;
    int option;
    int mirror_of;     // a mirror's partner control, else 0
    ItemFieldRef (*ref)(C0138Message &m);
};

/// The field controls in their order of registration (which decides between two controls of
/// one error position).
const std::vector<ItemFieldRow> &ItemExpandFields();

class ItemExpand : public ABaseFormView {
public:
    static constexpr int kTemplate = 4045;
    static constexpr int kTabs = 6881, kBrowser = 6880, kHoldings = 7039, kEditHol = 6030,
                         kNewHol = 6022, kLinkHol = 6032, kUnlinkHol = 6005;
    static constexpr int kUpdate = 6987, kCancel = 2, kSaveAsDefault = 6989, kRefresh = 6990;
    static constexpr int kLocation1Button = 6953, kLocation2Button = 6954, kOrderButton = 6960,
                         kInvoiceButton = 6961;
    static constexpr int kBarcode = 6970, kSubLibrary = 6968, kCollection = 6972,
                         kMaterial = 6971, kHolLink = 6966, kLocationType = 6921,
                         kLocation1 = 6973, kSecondLocationType = 6920, kLocation2 = 6926,
                         kDescription = 6974, kStatus = 6969, kProcessStatus = 6876,
                         kEnumerationA = 6947, kEnumerationB = 6874, kInventoryNumber = 6951,
                         kPrice = 6952, kOrderNumber = 6950, kInvoiceKey = 6959,
                         kInvoiceNote = 6946, kStatistic = 6886, kCopySequence = 6893,
                         kDescription3 = 6898, kExpectedArrival = 6963, kEnumerationA4 = 6909,
                         kEnumerationB4 = 6594;
    static constexpr int kDefaultSize = 6447;
    static constexpr int kLabelOffset = 1000;

    ItemExpand();

    void SetListView(ItemListLink *list) { list_ = list; }
    bool ShowItem(ItemKey key);
    bool NewItem(ItemKey key);
    bool DuplicateItem(ItemKey key);
    /// The bound item that replaces the listed items; the list is the caller's and must live
    /// while the pane is in bind mode (at most 400 sequences).
    bool ShowBindInfo(ItemKey key, const int32_t *item_sequences, int32_t count);
    void Clear();

    void RecordToControls();
    void ControlsToRecord();
    /// The holdings list from the last C0912 reply.
    void FillHoldingsList();

    int EditMode() const { return edit_mode_; }
    const ItemKey &Key() const { return key_; }
    char Location1Kind() const { return location1_kind_; }
    char Location2Kind() const { return location2_kind_; }
    /// tab/itemdef.dmp of the program folder under the data root.
    static std::string DefaultItemPath();

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    int64_t OnMessage(const UiEvent &event) override;

    // The commands, each acting only while its button is enabled and visible.
    void OnUpdate();
    void OnRefresh();
    void OnSaveAsDefault();
    void OnCancelEdit();

protected:
    bool OnCommand(int id, int code) override;

private:
    void OnShowScreen(int screen);
    void ShowHoldingsCaption(bool show);
    void OnFieldChanged(int id);
    void OnSubLibraryChanged();
    void OnOrderNumberChanged();
    void OnMirrorFieldChanged(int id);
    void SetOrderFieldsReadOnly();
    void SetFieldReadOnly(int id, bool on);
    void OnLocationButton(int number);
    void OnPickOrder();
    void OnPickInvoice();
    void OnHoldingsSelChange();
    void OnEditHoldings();
    void OnNewHoldings();
    void OnLinkHoldings();
    void OnUnlinkHoldings();
    void RefillHoldings();
    bool Registered(const ItemFieldRow &row) const;
    bool ReadDefaultItem();
    bool StartEntry(const ItemKey &key);
    void ReportResult(const RequestResult &out);
    bool SendWaiting(RequestResult &out, const std::function<void(RequestResult &)> &send);
    bool SendOrShow(RequestResult &out, const std::function<void(RequestResult &)> &send);
    bool SendOrClear(RequestResult &out, const std::function<void(RequestResult &)> &send);
    bool FetchItemOrClear(RequestResult &out);
    void LoadHoldings(RequestResult &out);
    std::string Value(int id);
    void SetValue(int id, const std::string &text);

    ItemListLink *list_ = nullptr;
    ItemKey key_{};
    int edit_mode_ = 0;
    char location1_kind_ = '1', location2_kind_ = '1', statistic_kind_ = '1';
    const int32_t *bind_items_ = nullptr;
    int32_t bind_count_ = 0;
    bool copying_out_ = false, copying_back_ = false; // the mirror directions
};

/// The pane in a form dialog for binding: OK once the bound item is stored.
class ItemExpandDlg : public ABaseFormDlg {
public:
    ItemExpandDlg(UiWindow *parent, const std::string &library, int32_t document,
                  int32_t item_sequence, const int32_t *item_sequences, int32_t count);
    ~ItemExpandDlg() override;
    int FormDlgHook(int, int, int64_t, int64_t, void *) override;
    ItemExpand *Pane() const { return pane_; }

protected:
    bool OnInitDialog() override;

private:
    std::string library_;
    int32_t document_, item_sequence_;
    const int32_t *items_;
    int32_t count_;
    ItemExpand *pane_ = nullptr;
    std::unique_ptr<ItemExpand> owned_pane_;
    std::unique_ptr<AGenView> gen_;
};

/// 1 exactly when the bound item was stored.
int RunItemBindDialog(UiWindow *parent, const std::string &library, int32_t document,
                      int32_t item_sequence, const int32_t *item_sequences, int32_t count);
