// The wiring of the framework's services (registrar_wiring.h).
#include "apps/registrar/frame/registrar_wiring.h"

#include "apps/registrar/editor/record_editor.h"
#include "apps/registrar/editor/record_field_form.h"
#include "apps/registrar/frame/registrar_frame.h"
#include "client/shared/bind_list.h"
#include "client/shared/item_barcode_dialogs.h"
#include "client/shared/order_index.h"
#include "client/shared/record_info_views.h"

namespace {

// ItemInfo reads the item Registrar is looking at.
class CurrentItemView : public CurrentItemRecord {
public:
    // Each getter looks the current item up again at the call, so a change of item needs no new
    // wiring; with no item the answers are an empty library, number 0 and sequence 0.
    std::string CurrentLibrary() const override {
        CurrentItem *item = CurrentRegistrarItem();
        return item ? item->ItemLibrary() : "";
    }
    int32_t CurrentDocNumber() const override {
        CurrentItem *item = CurrentRegistrarItem();
        return item ? item->ItemRecordNumber() : 0;
    }
    int32_t CurrentItemSequence() const override {
        CurrentItem *item = CurrentRegistrarItem();
        return item ? item->ItemSequence() : 0;
    }
};
// Static because SetCurrentItemRecord is given its address; it holds no state of its own.
CurrentItemView g_current;

}  // namespace

PrintUtility *RegistrarPrintUtility() { return DesktopPrintUtility(); }

void WireRegistrarServices() {
    WireDesktopServices();
    UseItemsLocalOwnerList();
    UseRecordFieldForm();
}

void WireRegistrarPrinting() {
    WireDesktopPrinting();
    // Fetched once after the desktop's printing is wired, so the three slots below share one
    // pointer; a print utility made later reaches them only by running this again.
    PrintUtility *print = RegistrarPrintUtility();
    SetCurrentItemRecord(&g_current);
    SetCompletedVolPrintUtility(print);
    SetItemLabelPrintUtility(print);
    SetOrderIndexPrintUtility(print);
}

void UnwireRegistrarPrinting() {
    // Slots are emptied in the reverse order of their filling, the desktop's own printing last.
    SetOrderIndexPrintUtility(nullptr);
    SetItemLabelPrintUtility(nullptr);
    SetCompletedVolPrintUtility(nullptr);
    SetCurrentItemRecord(nullptr);
    UnwireDesktopPrinting();
}

void UnwireRegistrarServices() {
    // Both factories are cleared before the desktop services they were added on top of.
    SetLocalOwnerListFactory(nullptr);
    SetEditorFieldFormFactory(nullptr);
    UnwireDesktopServices();
}
