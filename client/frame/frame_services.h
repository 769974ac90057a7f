// The dialogs the main frame opens for the batch services, the print history and the job
// manager, and the customisation sheet: the printing and batch-services layers register their
// makers here. Until they do, a recording stand-in keeps what would have opened, with which
// library, and logs it; nothing shows.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class AMDIMainFrame;

/// The files of one batch service as the frame fetched them.
struct FrameServiceFiles {
    std::string library, xml_path, page_path, server_xml, server_page;
    bool from_history = false;  // opened from the services history: "AddToHistory" unchecked
};

/// The one open service dialog (modeless); it sends 1330 to the frame once it has closed.
class FrameServiceDialog {
public:
    virtual ~FrameServiceDialog() = default;
    /// Closes the window (a replaced dialog closes before the next one opens).
    virtual void Close() = 0;
    /// Whether the dialog deletes the file as it closes (its local definition or page).
    virtual bool HoldsFile(const std::string & /*path*/) const { return false; }
};

using ServiceDialogFactory = std::function<std::unique_ptr<FrameServiceDialog>(
    AMDIMainFrame &frame, const std::string &parameter, const FrameServiceFiles &files)>;
/// The print history and the job manager, modal: the dialog's end code.
using FrameDialogFactory =
    std::function<int(AMDIMainFrame &frame, const std::string &library, const std::string &caption)>;
/// The customisation sheet, modal: its end code (10 toolbar, 11 menus, 12 both, else nothing).
using CustomizeFactory = std::function<int(AMDIMainFrame &frame)>;

void SetServiceDialogFactory(ServiceDialogFactory factory);
void SetPrintHistoryFactory(FrameDialogFactory factory);
void SetJobManagerFactory(FrameDialogFactory factory);
void SetCustomizeFactory(CustomizeFactory factory);
/// The transaction log window (command 32775), modal; without one the command is greyed.
using TransLogFactory = std::function<void(AMDIMainFrame &frame)>;
void SetTransLogFactory(TransLogFactory factory);
TransLogFactory &CurrentTransLogFactory();
ServiceDialogFactory &CurrentServiceDialogFactory();
FrameDialogFactory &CurrentPrintHistoryFactory();
FrameDialogFactory &CurrentJobManagerFactory();
CustomizeFactory &CurrentCustomizeFactory();

/// What the stand-ins were asked to open, in order: "PrintHistory <library>",
/// "JobManager <library> <caption>", "Service <library> <xml> <page>", "ServiceClosed".
std::vector<std::string> &FrameDialogRequests();
