// Every command of Registrar within the user's reach, on the files Registrar ships: each command
// the frame carries out, hands to the record editor or leaves to the framework, and each line
// command of the table editor's views, is on a menu, a pop-up, a key or a tool bar button; every
// menu item, key and button leads to a command that something carries out. The few that only
// code reaches are listed with their reason. The unreached commands are printed by name.
#include <gtest/gtest.h>

#include <string>

#include "apps/registrar/frame/catalog_bars.h"
#include "apps/registrar/frame/frame_commands.h"
#include "apps/registrar/tables/grid_list_ctrl.h"
#include "apps/registrar/tables/help_window.h"
#include "client/frame/main_frame.h"
#include "client/frame/status_bar.h"
#include "client/frame/testing/command_reach.h"

namespace {

const std::string kSource = KV_SOURCE_DIR;
const std::string kInstall = kSource + "/client/resources/install";

template <class Bar> void AddFieldBar(const char *name, ReachSources *sources) {
    Bar bar;
    std::vector<ToolBarButton> buttons;
    bar.FillButtons(&buttons);
    for (const ToolBarButton &button : buttons)
        if (button.style == 0 && button.command) sources->codeButtons.emplace_back(button.command, name);
}

// The commands of a range: the one whose item holds the range's place in the menu stands for all.
bool InRange(int id, int first, int last) { return id >= first && id <= last; }

bool Handled(int id) {
    using namespace registrar_cmd;
    if (InRange(id, kCmdLibraryFirst, kCmdLibraryLast)) return false;
    if (InRange(id, kAdmFirst + 1, kAdmLast) || InRange(id, kCmdServiceFirst + 1, kAdmFirst - 1)) return false;
    if (RegistrarCommandState(id, FrameCommandInputs{}).known || AMDIMainFrame::IsFrameCommand(id)) return true;
    if (id == AStatusBar::kDisconnect) return true;  // the status bar's own
    switch (id) {
    // The table editor's list and its help windows.
    case kCmdDeleteLine:
    case kCmdCopyLine:
    case kCmdShowKey:
    case kCmdPasteLine:
    case kCmdCutLine:
    case kCmdInsertLine:
    case kCmdDeactivateLine:
    case kCmdActivateLine:
    case CHelpWnd::kCmdPrint:
    case CHelpWnd::kCmdClose:
    case CHelpWnd::kCmdOnTop: return true;
    default: return false;
    }
}

}  // namespace

TEST(RegistrarReach, EveryCommandIsWithinReachAndEveryItemLeadsSomewhere) {
    ReachSources sources;
    sources.menuFiles = {kSource + "/apps/registrar/resources/menus.txt", kSource + "/client/resources/menus.txt"};
    // The menu bar, the table editor's line menu and help window menu, the status bar's menus.
    sources.menus = {100, kGridContextMenu, CHelpWnd::kMenu, 101, 102, 103, 104};
    sources.accelFiles = {kInstall + "/registrar/tab/eng/accel.dat", kInstall + "/vembacom/tab/eng/accel.dat"};
    sources.tbarFile = kInstall + "/vembacom/tab/eng/TBarBmp.dat";
    sources.commandBars = {"RecordBarCommands", kCatalogItemBarCommands};
    // Registrar runs in the frame's keyboard mode: no command toolbar, so no toolbar.dat.
    AddFieldBar<RecordBar>("RecordBar", &sources);
    AddFieldBar<CatalogItemBar>("CatalogItemBar", &sources);
    sources.codeButtons.emplace_back(CatalogItemBar::kListButton, "CatalogItemBar (the item field's list button)");
    CommandReach reach = CollectCommandReach(sources);
    for (const std::string &problem : reach.problems) ADD_FAILURE() << problem;

    // Reached only from code, or placed by an item of another id; each with its reason.
    const std::map<int, std::string> exceptions = {
        {kCmdLibraryPlaceholder, "holds the place of the library items 33500 on, made from the library directory"},
        {AStatusBar::kUserLine, "the status bar's line of the user's name, no command"},
        {33858, "holds the place of the status bar's language list (33700 on)"},
        {kCmdDelItemDefaults, "Purveyor's saved item defaults; Registrar keeps none"},
        {kCmdDelCopyDefaults, "Purveyor's saved copy defaults; Registrar keeps none"},
        {kCmdDelOrderDefaults, "Purveyor's saved order defaults; Registrar keeps none"},
        {kCmdRunFarlend, "Farlend, the interlibrary-loan program, is not part of this system"},
        {kCmdPrintConfNormal + 3, "the fourth print configuration has no item in the status bar's print menu"},
        {CHelpWnd::kCmdOnTop, "the help window adds its always-on-top item to its menu when it opens"},
    };
    ReachFindings findings = CheckCommandReach(reach, Handled, exceptions,
                                               command_reach::StringTable({kSource + "/client/resources/strings.txt",
                                                                           kSource + "/apps/registrar/resources/strings.txt"}));
    for (const std::string &command : findings.unreached) ADD_FAILURE() << "not reached: " << command;
    for (const std::string &item : findings.deadItems) ADD_FAILURE() << "leads nowhere: " << item;
    // The placeholders stand in the menu bar.
    auto inMenu = [&](int id) {
        for (const auto &[item, where] : reach.menuItems)
            if (item == id) return true;
        return false;
    };
    EXPECT_TRUE(inMenu(kCmdLibraryPlaceholder));
    EXPECT_TRUE(inMenu(registrar_cmd::kAdmFirst));
    EXPECT_TRUE(inMenu(kCmdServiceFirst));
    // Storing the record: the menu, the editor's pop-up and a key.
    int storeItems = 0;
    for (const auto &[item, where] : reach.menuItems)
        if (item == 34010) ++storeItems;
    EXPECT_EQ(storeItems, 2) << "SEND on the Record menu and the EDIT pop-up";
    std::printf("Registrar: %d commands checked, %zu exceptions\n", findings.checked, exceptions.size());
}
