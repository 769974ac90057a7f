// The services history dialog: the submissions of a library's ServicesHistory.xml, newest
// first (only one service's when a definition path filters them); Delete removes one from the
// file, OK fetches the service's files anew and opens the batch-service dialog with the stored
// values.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "client/controls/list_box.h"
#include "client/frame/base_dialog.h"

class AMDIMainFrame;
class ServicesHistory;
class FrameServiceDialog;
struct FrameServiceFiles;
typedef struct _xmlNode xmlNode;

/// What a line of the list carries.
struct SrvHistoryLine {
    std::string proc, title, xml, page, date, time;
    std::string shown_params;  // as stored
    std::string params;        // each "^" a blank
};

class SrvHistoryDlg : public ABaseDialog {
public:
    static constexpr int kTemplate = 3040;
    static constexpr int kList = 6572, kDelete = 6574;

    /// frame: opens the service again (none: OK only closes); filter: a server definition path,
    /// empty for all.
    SrvHistoryDlg(UiWindow *parent, AMDIMainFrame *frame, ServicesHistory &history, const std::string &filter);

    /// The lines in list order (newest first).
    const std::vector<SrvHistoryLine> &Lines() const { return lines_; }
    /// The screen-line list under the caption line of "SRV_HISTORY_LIST".
    AListBox *List() const { return dynamic_cast<AListBox *>(Item(kList)); }
    /// Empties the list and fills it again from the document.
    void Fill();
    void OnDelete();

    /// The fetch of a stored service's files and the opening of its dialog; by default the
    /// frame's (AMDIMainFrame::FetchServiceFiles, AMDIMainFrame::OpenServiceDialog).
    std::function<int(const std::string &library, const std::string &xml_path, const std::string &page_path,
                      std::string *page_out, const std::string &server_xml, const std::string &server_page)>
        fetch;
    std::function<FrameServiceDialog *(const FrameServiceFiles &files)> open;

    int64_t OnMessage(const UiEvent &event) override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

private:
    void AddLine(xmlNode *service);
    void EnableButtons();
    AMDIMainFrame *frame_;
    ServicesHistory &history_;
    std::string filter_;
    std::vector<SrvHistoryLine> lines_;
};

/// Runs the history dialog modally; its end code.
int RunServicesHistory(UiWindow *parent, AMDIMainFrame *frame, ServicesHistory &history,
                       const std::string &filter);
