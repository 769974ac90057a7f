// The item dialogs of the full record view: a record's items in one sub-library, and its items
// in all sub-libraries; for a library whose code begins "EXT" the global dialog pages through
// the numbered records of a series in the full or the MARC form.
#pragma once

#include <cstdint>
#include <string>

#include "client/frame/base_dialog.h"

class RequestC1022;

/// The two item forms of a series.
constexpr int32_t kItemsFullForm = 999;
constexpr int32_t kItemsMarcForm = 1;

/// The items of the record in one sub-library. The constructor sends the first request; a
/// status other than 0 means it failed (the error has been shown) and the dialog is not run.
class SearchSubLibItems : public ABaseDialog {
public:
    static constexpr int kTemplate = 4017;
    enum : int { kList = 6709, kNext = 6715, kPrev = 6716, kGroup = 6711, kFull = 6713, kMarc = 6714 };
    SearchSubLibItems(UiWindow *parent, const std::string &library, int32_t record, const std::string &sub_library,
                      int *status);

protected:
    SearchSubLibItems(UiWindow *parent, const std::string &name);
    bool OnInitDialog() override;
    /// The caption line, the reply's line selected, the list focused.
    void ShowLines();
    std::string library_;
    int32_t record_ = 0;
    std::string sub_library_;
};

/// The items of the record in all sub-libraries.
class SearchGlobalItems : public SearchSubLibItems {
public:
    SearchGlobalItems(UiWindow *parent, const std::string &library, int32_t record, int *status);
    /// Shows record current of the series in the form (999 full, 1 MARC).
    void ShowPage(int32_t current, int32_t form);
    int32_t Current() const { return current_; }
    int32_t RecordCount() const { return total_; }
    int32_t Form() const { return form_; }
    bool Paging() const { return paging_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    void SetPageTitle();
    void UpdatePageButtons();
    bool Usable(int id);
    bool paging_ = false;
    int32_t current_ = 1, total_ = 0, form_ = kItemsFullForm;
};
