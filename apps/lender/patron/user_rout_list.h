// The routing lists of serials the current patron stands on (C0465 LIST), a page of lines at a
// time as the list is scrolled to its end. The view only reads.
#pragma once

#include "client/frame/form_view.h"

class UserRoutList : public ABaseFormView {
public:
    static constexpr int kTemplate = 5155, kTabs = 7454, kList = 7395;

    UserRoutList();
    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    /// The first page for the current patron; cleared and disabled without one.
    void Refresh() override;
    /// The last reply's lines: the caption line set, the list emptied first with reset, the
    /// other lines appended; with reset the first line selected.
    void ShowLines(bool reset);
    /// The list reached its end: the next page while more lines follow (a failing page is not
    /// reported and appends nothing).
    void OnNextPage();
    /// The list emptied and the form disabled.
    void Clear();

protected:
    bool OnCommand(int id, int code) override;
    int64_t OnMessage(const UiEvent &event) override;
};
