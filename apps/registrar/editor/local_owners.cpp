// The items' local owner list behind the editor's "LocalOwnerList" factory.
#include <memory>

#include "apps/registrar/editor/record_editor.h"
#include "apps/registrar/items/owner_dialogs.h"

namespace {

/// LocalOwnerList as the editor reaches it: its first query runs when it is made.
class ItemsLocalOwnerList : public LocalOwnerListDialog {
public:
    ItemsLocalOwnerList(UiWindow *owner, const std::string &library, int32_t number)
        : owner_(owner), dialog_(owner, library, number, &status_) {}
    int Status() const override { return int(status_); }
    int RunModal() override { return dialog_.DoModal(owner_); }

private:
    UiWindow *owner_;
    int32_t status_ = 0;  // set by the dialog's constructor: declared before it
    LocalOwnerList dialog_;
};

} // namespace

void UseItemsLocalOwnerList() {
    SetLocalOwnerListFactory([](UiWindow *owner, const std::string &library, int32_t number) {
        return std::unique_ptr<LocalOwnerListDialog>(std::make_unique<ItemsLocalOwnerList>(owner, library, number));
    });
}
