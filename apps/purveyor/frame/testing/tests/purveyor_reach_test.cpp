// Every command of Purveyor within the user's reach, on the files Purveyor ships: each command
// the frame carries out itself or leaves to the framework is on a menu, a key or a tool bar
// button; every menu item, key and button leads to a command that something carries out. The
// few that only code reaches are listed with their reason. The unreached commands are printed
// by name.
#include <gtest/gtest.h>

#include <string>

#include "client/frame/main_frame.h"
#include "client/frame/status_bar.h"
#include "client/frame/testing/command_reach.h"
#include "apps/purveyor/frame/purveyor_frame.h"

namespace {

const std::string kSource = KV_SOURCE_DIR;
const std::string kInstall = kSource + "/client/resources/install";

bool Handled(int id) {
    // A range's first command holds its place in the menu.
    if (id >= kCmdLibraryFirst && id <= kCmdLibraryLast) return false;
    if (id > kCmdServiceFirst && id <= kCmdServiceLast) return false;
    // The status bar carries out its disconnect itself.
    return PurveyorMainFrame::HandlesCommand(id) || AMDIMainFrame::IsFrameCommand(id) || id == AStatusBar::kDisconnect;
}

template <class Bar> void AddBar(const char *name, ReachSources *sources) {
    Bar bar;
    std::vector<ToolBarButton> buttons;
    bar.FillButtons(&buttons);
    for (const ToolBarButton &button : buttons)
        if (button.style == 0 && button.command) sources->codeButtons.emplace_back(button.command, name);
}

}  // namespace

TEST(PurveyorReach, EveryCommandIsWithinReachAndEveryItemLeadsSomewhere) {
    ReachSources sources;
    sources.menuFiles = {kSource + "/apps/purveyor/resources/menus.txt", kSource + "/client/resources/menus.txt"};
    // The menu bar and the status bar's menus.
    sources.menus = {100, 101, 102, 103, 104};
    sources.accelFiles = {kInstall + "/purveyor/tab/eng/accel.dat", kInstall + "/vembacom/tab/eng/accel.dat"};
    sources.tbarFile = kInstall + "/vembacom/tab/eng/TBarBmp.dat";
    sources.commandBars = {"OrderBarCommands", "InvoiceBarCommands", "SerialBarCommands"};
    // Purveyor runs in the frame's keyboard mode: no command toolbar, so no toolbar.dat.
    AddBar<OrderBar>("OrderBar", &sources);
    AddBar<InvoiceBar>("InvoiceBar", &sources);
    AddBar<SerialBar>("SerialBar", &sources);
    sources.codeButtons.emplace_back(PurveyorMainFrame::kCmdVendorList, "InvoiceBar (the vendor field's list button)");
    CommandReach reach = CollectCommandReach(sources);
    for (const std::string &problem : reach.problems) ADD_FAILURE() << problem;

    const std::map<int, std::string> exceptions = {
        {kCmdLibraryPlaceholder, "holds the place of the library items 33500 on, made from the library directory"},
        {AStatusBar::kUserLine, "the status bar's line of the user's name, no command"},
        {33858, "holds the place of the status bar's language list (33700 on)"},
        {kCmdRunOwn, "33901 is the program switch of a program this system does not have"},
        {kCmdRunFarlend, "Farlend, the interlibrary-loan program, is not part of this system"},
        {PurveyorMainFrame::kCmdTriggers, "no action of Purveyor's own: not offered until its trigger list is there"},
        {kCmdPrintConfNormal + 3, "the fourth print configuration has no item in the status bar's print menu"},
    };
    ReachFindings findings = CheckCommandReach(reach, Handled, exceptions,
                                               command_reach::StringTable({kSource + "/client/resources/strings.txt",
                                                                           kSource + "/apps/purveyor/resources/strings.txt"}));
    for (const std::string &command : findings.unreached) ADD_FAILURE() << "not reached: " << command;
    for (const std::string &item : findings.deadItems) ADD_FAILURE() << "leads nowhere: " << item;
    std::printf("Purveyor: %d commands checked, %zu exceptions\n", findings.checked, exceptions.size());
}
