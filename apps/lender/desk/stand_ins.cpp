// The later parts of the desk (stand_ins.h).
#include "apps/lender/desk/stand_ins.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "client/frame/form_view.h"
#include "client/frame/splitters.h"
#include "client/text/fonts.h"
#include "client/ui/ui.h"

// Writes to stderr only and returns nothing, so each caller must still give its own "not there"
// result.
void LogNotThere(const std::string &what) { std::fprintf(stderr, "lender: %s is not there\n", what.c_str()); }

int RunMissingDialog(const std::string &class_name) {
    LogNotThere(class_name);
    return 2;
}

// A negative page counts as 0. Asking for page 3 of an empty stack makes entries 0 to 3, each with
// the default panes, so a page may be set up before the ones below it.
PaneEntry &LenderPaneStack::Entry(int page) {
    page = std::max(page, 0);
    while (int(entries_.size()) <= page) entries_.push_back({upperDefault_, lowerDefault_, 0});
    return entries_[size_t(page)];
}

// The view is handed over whatever the result; the returned pointer does not own it. A window that
// is no ABaseFormView is returned too, but without being bound to the stack.
UiWindow *LenderPaneStack::Create(std::unique_ptr<UiWindow> view, int row, int height) {
    if (!splitter_) return nullptr;
    int index = splitter_->CreatePaneView(row, 0, std::move(view), height);
    if (index < 0) return nullptr;
    UiWindow *made = splitter_->GetView(index);
    if (auto *form = dynamic_cast<ABaseFormView *>(made)) form->SetPaneStack(this);
    return made;
}

void LenderPaneStack::ShowEntry(int page, bool lower_first) {
    if (page < 0 || page >= int(entries_.size())) {
        ShowPane(page);
        return;
    }
    const PaneEntry &entry = entries_[size_t(page)];
    if (!splitter_) return;
    PlaceRow(entry);
    // These values are sent when there is no current language table.
    int language = 0;
    char direction = 'L';
    if (LanguageTable *table = CurrentLanguageTable()) {
        language = table->CurrentIndex();
        direction = table->Direction();
    }
    if (UiApp *app = CurrentUi())
        for (UiWindow *w : {entry.view, entry.companion})
            if (w) app->Send(w, kMsgLanguageSelected, language, direction);
    // The language has gone to both views by now, so a refresh already works under it. Default
    // panes got the message as well but are not refreshed.
    UiWindow *first = lower_first ? entry.companion : entry.view;
    UiWindow *second = lower_first ? entry.view : entry.companion;
    for (UiWindow *w : {first, second})
        if (auto *form = dynamic_cast<ABaseFormView *>(w); form && w != upperDefault_ && w != lowerDefault_)
            form->Refresh();
}

void PatronPanes::PayTotal() { LogNotThere("PatronPayTotal"); }

namespace {
PatronPageMakers &Makers() {
    // Built on first use, so makers can be set even during another file's static initialisation.
    static PatronPageMakers makers;
    return makers;
}
}  // namespace

void SetPatronPageMakers(PatronPageMakers makers) { Makers() = std::move(makers); }
const PatronPageMakers &GetPatronPageMakers() { return Makers(); }
