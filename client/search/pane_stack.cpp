#include "client/search/pane_stack.h"

#include <cstdio>
#include <cstdlib>

#include "client/controls/frame_services.h"
#include "client/core/settings.h"
#include "client/frame/splitters.h"
#include "client/text/fonts.h"
#include "client/ui/backend.h"
#include "client/ui/ui.h"

namespace {

int ScreenDpiY() {
    UiApp *app = CurrentUi();
    return app ? app->Backend().ScreenDpiY() : 96;
}

int BorderHeight() {
    UiApp *app = CurrentUi();
    return app ? app->Backend().BorderHeight() : 1;
}

}  // namespace

int PaneStack::DefaultHeightFor(int dpiY) {
    if (dpiY <= 96) return 400;
    if (dpiY == 120) return 500;
    if (dpiY == 135) return 600;
    return 1000;
}

PaneStack::PaneStack() : defaultHeight_(DefaultHeightFor(ScreenDpiY())) {}

void PaneStack::Load(int count, const char *section) {
    if (section) section_ = std::string(section).substr(0, 43);
    for (int i = 0; i < count; ++i)
        entries_.push_back({upperDefault_, lowerDefault_, ReadHeight(int(entries_.size()))});
}

int PaneStack::ReadHeight(int index) const {
    char value[101];
    ReadAnyZadIviSetting(section_.c_str(), std::to_string(index).c_str(), "", value, sizeof value,
                         1, false);
    return value[0] ? std::atoi(value) : 0;
}

int PaneStack::SaveHeights() {
    for (size_t i = 0; i < entries_.size(); ++i) {
        const PaneEntry &e = entries_[i];
        if (!e.view || e.height == 0 || e.height == -1 || e.height == defaultHeight_ ||
            e.height == kFullHeight)
            continue;
        WriteProgramZadIviSetting(section_.c_str(), std::to_string(i).c_str(),
                                  std::to_string(e.height).c_str());
    }
    return int(entries_.size());
}

void PaneStack::SetHeight(UiWindow *window, int height) {
    for (PaneEntry &e : entries_)
        if (e.view == window) {
            e.height = height;
            return;
        }
}

void PaneStack::SetHeightAt(int index, int height) {
    if (index < 0 || index >= int(entries_.size())) return;
    entries_[size_t(index)].height = height;
}

void PaneStack::PlaceRow(const PaneEntry &entry) {
    if (entry.view) splitter_->ShowViewOf(entry.view);
    int h = entry.height > 0 ? entry.height : defaultHeight_ - 100;
    splitter_->SetRowInfo(0, h, 0);
    splitter_->RecalcLayout();
    if (entry.companion) splitter_->ShowViewOf(entry.companion);
}

void PaneStack::ShowPane(int index) {
    if (!splitter_) return;
    if (index < 0 || index >= int(entries_.size())) {
        // The index past the entries: the default panes, the upper row closed. A negative
        // index is no entry either.
        splitter_->ShowView(upperDefaultIndex_);
        splitter_->SetRowInfo(0, 0, 0);
        splitter_->ShowView(lowerDefaultIndex_);
        splitter_->RecalcLayout();  // so that the closed row is placed now
        return;
    }
    PaneEntry &entry = entries_[size_t(index)];
    if (entry.view) splitter_->ShowViewOf(entry.view);
    if (entry.height != kFullHeight) {
        // A row that would hide the lower one is lowered by 120 pixels, and kept so.
        int client = splitter_->ClientRect().Height();
        if (entry.height + 4 * BorderHeight() >= client) entry.height -= 120;
    }
    int h = entry.height > 0 ? entry.height : defaultHeight_ - 100;
    splitter_->SetRowInfo(0, h, 0);
    splitter_->RecalcLayout();
    if (entry.companion) splitter_->ShowViewOf(entry.companion);

    int language = 0;
    char direction = 'L';
    if (LanguageTable *table = CurrentLanguageTable()) {
        language = table->CurrentIndex();
        direction = table->Direction();
    }
    if (UiApp *app = CurrentUi()) {
        for (UiWindow *w : {entry.view, entry.companion})
            if (w) app->Send(w, kMsgLanguageSelected, language, direction);
    }
    if (auto *form = dynamic_cast<ABaseFormView *>(entry.view))
        form->Refresh();
    else if (auto *view = dynamic_cast<ABaseView *>(entry.view))
        view->ViewHook();
}

void PaneStack::ShowOverview(const char *text) {
    if (!splitter_) return;
    if (!overview_) {
        std::unique_ptr<UiWindow> view = CreateOverview();
        if (!view) {
            static bool logged = false;
            if (!logged) std::fprintf(stderr, "search: no overview view yet\n");
            logged = true;
        } else {
            int index = splitter_->CreatePaneView(0, 0, std::move(view), kFullHeight);
            if (index >= 0) splitter_->ShowView(index);
            overview_ = index >= 0 ? splitter_->GetPane(0, 0) : nullptr;
            if (overview_) entries_.push_back({overview_, lowerDefault_, kFullHeight});
        }
    }
    if (!entries_.empty()) PlaceRow(entries_.back());
    if (overview_) SetOverviewText(overview_, text);
}

void PaneStack::OnItemNotify(int, void *, int64_t, int64_t, int64_t, int64_t) {}

void RefreshMainTab() {
    UiApp *app = CurrentUi();
    if (!app || !app->MainWindow() || !CurrentFrameServices().MainPane()) return;
    // The main tab view lands with the main frame's tab pages; until then there is no page to
    // refresh, which is logged once.
    static bool logged = false;
    if (!logged) std::fprintf(stderr, "search: no main tab view yet (page refresh)\n");
    logged = true;
}
