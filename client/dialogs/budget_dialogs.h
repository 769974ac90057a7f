// The budget list: Server's budgets paged from a start point, filtered by sub-library, year,
// status and authorization (kept in the common ZadIvi.ini), a budget's balance as HTML and the
// keyword search for budgets.
#pragma once

#include <string>

#include "client/dialogs/screen_dialog.h"
#include "client/frame/base_dialog.h"

class BudgetListFilter : public AScreenDialog {
public:
    static constexpr int kTemplate = 3010;
    static constexpr int kSubLibrary = 6308, kStatus = 6593, kYear = 6603, kAuthorized = 6560, kClear = 6586;
    /// Reads the saved filter into the budget-list request, shown or not.
    BudgetListFilter(UiWindow *parent, const std::string &library);
    /// Set: a sub-library, year or status given, or Authorized other than "N".
    static bool FilterIsSet();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

private:
    std::string library_, sub_library_, year_, status_, authorized_;
};

class BudgetList : public ABaseDialog {
public:
    static constexpr int kTemplate = 3009;
    static constexpr int kStart = 6029, kList = 6054, kBalance = 6168, kFilter = 6230, kKeyWords = 6344;
    /// Buffers of 50, 5 and 2 characters (each with its terminator, each may be null).
    BudgetList(UiWindow *parent, const std::string &library, bool use_filter, char *number, char *field5,
               char *field2);
    /// The status of the latest list request (0 when it succeeded).
    int LastStatus() const { return last_status_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

private:
    int LoadList(const std::string &select);
    /// The selected line, while the button is enabled and visible; false otherwise.
    bool SelectedLine(int button, std::string *line);
    void OnNextPage();
    void OnBalance();
    void OnFilter();
    void OnKeyWords();
    void SetFilterTitle();

    std::string library_;
    bool use_filter_;
    char *number_, *field5_, *field2_;
    int last_status_ = 0;
};

/// Runs the budget list; 1 a budget was chosen (the buffers hold its fields, trailing blanks
/// cut), 2 cancelled or the first list failed. A budget number in the first buffer is the
/// start point and the line selected.
int ShowBudgetList(UiWindow *parent, const std::string &library, int x, int y, char *number, char *field5,
                   char *field2);
