// The main frame's language switch (1125) and menu reload (main_frame.h). The switch replaces
// the process-wide text layer, command table and common accelerators: every holder reaches
// them through their process-wide accessors at use time (CurrentTextResources,
// CurrentCommandTable, CommonAccelerators), never through a pointer kept across a switch.
#include <string>

#include "client/core/date_format.h"
#include "client/frame/command_table.h"
#include "client/frame/main_frame.h"
#include "client/frame/station.h"
#include "client/text/accelerators.h"
#include "client/text/fonts.h"
#include "client/text/text_resources.h"
#include "client/ui/backend.h"
#include "client/ui/helpers.h"
#include "client/ui/resources.h"

namespace {

// The busy flag and the busy cursor of one switch, undone on every way out.
class SwitchGuard {
public:
    SwitchGuard(int &busy) : busy_(busy) {
        busy_ = 1;
        if (UiApp *app = CurrentUi()) app->BeginBusy();
    }
    ~SwitchGuard() {
        busy_ = 0;
        if (UiApp *app = CurrentUi()) app->EndBusy();
    }

private:
    int &busy_;
};

std::string Lower(std::string text) {
    for (char &c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

int64_t AMDIMainFrame::LanguageSwitch(int index) {
    language_steps_.clear();
    auto step = [this](const char *name) { language_steps_.push_back(name); };
    SwitchGuard guard(busy_);
    UiApp *app = CurrentUi();
    step("select");
    if (!languages_ || index < 0 || !languages_->Select(index)) return 0;
    step("menu");
    UiMenu loaded;
    if (!LoadMenu(menu_id_, &loaded)) return 0;
    step("texts");
    if (texts_) {
        SetCurrentTextResources(nullptr);
        texts_ = std::make_unique<TextResources>();
        SetCurrentTextResources(texts_.get());
    }
    std::unique_ptr<ACommandTable> commands;
    if (commands_) commands = std::make_unique<ACommandTable>();
    step("commands");
    if (commands && !commands->Populate(&loaded)) return -1;
    if (commands) {
        SetCurrentCommandTable(commands.get());
        commands_ = std::move(commands);
    }
    step("accelerators");
    if (common_accels_) {
        common_accels_ = std::make_unique<AcceleratorTable>();
        SetCommonAccelerators(common_accels_.get());
    }
    step("keys");
    if (commands_ && common_accels_ && !commands_->RegisterAccelerators(*common_accels_)) return -1;
    step("toolbar");  // the simple mode's toolbar comes with the toolbar layout of the programs
    step("language");
    if (texts_) texts_->SetLanguage(Lower(languages_->Code()));
    if (dates_) dates_->SetLanguage(Lower(languages_->Code()).c_str());
    step("translate");
    UiMenu shown = loaded;
    if (commands_) commands_->TranslateMenu(&shown, &loaded);
    menu_ = shown;
    if (app) app->Backend().SetMenuBar(*this, menu_);
    RefitMenus();
    step("show");
    Show(true);
    Layout();
    step("title");
    SetTitle(BaseTitle());
    step("connection");
    if (app) app->Send(this, kMsgShowConnection, 1, 0);
    step("library");
    OnLibraryChanged();
    step("library menu");
    RebuildLibraryMenu();
    OnMenusReloaded();
    RefreshPrintTemplates();
    step("layout");
    RestorePaneLayout();
    step("descendants");
    BroadcastToDescendants(this, kMsgBarLanguage, languages_->CurrentIndex(), languages_->Direction());
    step("help item");
    MakeContextHelpItemOwnerDrawn();
    UpdatePaneLayoutCommand();
    step("done");
    return 1;
}

void AMDIMainFrame::RefitMenus() {
    for (UiMenu::Item &item : menu_.items)
        if (item.popup) ResplitLongMenu(item.popup.get());
}

void AMDIMainFrame::ReloadMenusAndToolBars() {
    UiMenu loaded;
    if (!LoadMenu(menu_id_, &loaded)) return;
    if (common_accels_) {
        common_accels_ = std::make_unique<AcceleratorTable>();
        SetCommonAccelerators(common_accels_.get());
    }
    if (!commands_ || !common_accels_ || !commands_->RegisterAccelerators(*common_accels_)) return;
    UiMenu shown = loaded;
    commands_->TranslateMenu(&shown, &loaded);
    menu_ = shown;
    if (UiApp *app = CurrentUi()) app->Backend().SetMenuBar(*this, menu_);
    RefitMenus();
    RebuildLibraryMenu();
    MakeContextHelpItemOwnerDrawn();
    UpdatePaneLayoutCommand();
    OnMenusReloaded();
    RefreshPrintTemplates();
}
