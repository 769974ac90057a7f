// The column choice of a list header: one checked line per shown column, "GetDefault" for the
// server's default set; a header never loses all its columns.
#pragma once

#include <string>
#include <vector>

#include "client/frame/base_dialog.h"

class ListBoxCaption;

class HeaderConfigDlg : public ABaseDialog {
public:
    static constexpr int kTemplate = 3112;
    static constexpr int kList = 6798, kGetDefault = 6799;
    /// The answer for the default columns.
    static constexpr int kDefaultColumns = 9;
    /// header: the columns configured (not owned); (x, y) the screen point of the top-left
    /// corner; default_line the server screen line the list was built from.
    HeaderConfigDlg(UiWindow *parent, ListBoxCaption *header, int x, int y, const std::string &default_line);

    /// After IDOK: 1 shown, 0 hidden, one per column.
    const std::vector<int> &ColumnStates() const { return column_states_; }

protected:
    bool OnInitDialog() override;
    int64_t OnMessage(const UiEvent &event) override;
    void OnOK() override;

private:
    bool LoadColumns();
    void PlaceDialog();
    void OnGetDefault();
    std::vector<int> column_states_;
    ListBoxCaption *header_;
    int x_, y_;
    std::string default_line_;
};

/// Runs the dialog for a header; its answer (IDOK with shown filled, 9, or IDCANCEL).
int RunHeaderConfig(UiWindow *owner, ListBoxCaption *header, int x, int y, const std::string &default_line,
                    std::vector<int> *shown);
/// Lets the list headers open this dialog (their right click).
void InstallHeaderConfigDialog();
