// The due-date table of a sublibrary (the loan page's Dates): the list of its lines above
// (form 5176) and the selected line below (form 5175), whose requested-item due date and hour
// may be changed and the whole table sent back. The table travels in C0401: GET for the
// sublibrary and today, PUT of every line with the date of the last GET.
#pragma once

#include <string>

#include "client/frame/form_view.h"

class LoanPanes;
class LoanDatesInfo;
struct CalendarRow;

class LoanDatesList : public ABaseFormView {
public:
    static constexpr int kTemplate = 5176;
    enum : int { kTabs = 7309, kSubLibLabel = 7319, kSubLib = 7320, kList = 7310, kRefresh = 7404 };
    static constexpr size_t kSubLibLength = 5;

    /// The sublibrary from [General] DatesDefaultSubLibrary, stored back at each change unless
    /// UpdateDatesDefaultSubLibrary is "N" or "n".
    LoanDatesList();
    void SetOwner(LoanPanes *owner) { owner_ = owner; }
    void SetInfo(LoanDatesInfo *info) { info_ = info; }
    void OnFormInitialized() override;
    void Refresh() override;
    void Reload();
    void ShowLines();
    void Clear();
    void AfterUpdate();
    void OnSelChange();
    void OnSubLibChanged();

    const std::string &SubLibrary() const { return sublibrary_; }
    bool UpdatesDefault() const { return update_default_; }
    /// The line of a row as the list shows it.
    static std::string LineOf(const CalendarRow &row);

protected:
    bool OnCommand(int id, int code) override;

private:
    LoanPanes *owner_ = nullptr;
    LoanDatesInfo *info_ = nullptr;
    std::string sublibrary_;
    bool update_default_ = true;
};

class LoanDatesInfo : public ABaseFormView {
public:
    static constexpr int kTemplate = 5175;
    enum : int {
        kTabs = 7296, kItemStatus = 7303, kPatronStatus = 7304, kDueDate = 7305, kDueHour = 7306,
        kReqDueDate = 7307, kReqDueHour = 7308, kUpdate = 7295,
    };
    LoanDatesInfo();
    void SetOwner(LoanPanes *owner) { owner_ = owner; }
    void SetList(LoanDatesList *list) { list_ = list; }
    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    /// 1 when the selected line is shown.
    int ShowLine();
    void Clear();
    void OnUpdate();

protected:
    bool OnCommand(int id, int code) override;

private:
    LoanPanes *owner_ = nullptr;
    LoanDatesList *list_ = nullptr;
};
