// The record display dialogs: a set of records shown one at a time in full (C0141, with steps
// through the set) or as a list of short lines paged from Server (C0154), from which the user
// picks one or several records.
#pragma once

#include <cstdint>
#include <string>

#include "client/frame/base_dialog.h"

/// wParam: the 0-based position the full display stepped to.
constexpr int kMsgShowDocPosition = 1141;
/// Room of the caller's out array.
constexpr int kShowDocMaxChosen = 500;

/// One record at a time in full; Select writes its number into the first out element.
class ShowDocFull : public ABaseDialog {
public:
    static constexpr int kTemplate = 3029, kList = 6200, kSelect = 6255, kPrev = 6230,
                         kNext = 6238;
    /// status: 0 when the record at start was fetched, else the request's status (the dialog
    /// is then not to be run).
    ShowDocFull(UiWindow *parent, const std::string &library, const int32_t *numbers,
                int32_t count, int32_t *chosen, const std::string &action, int32_t start,
                int32_t *status);

    int32_t Position() const { return position_; }
    void FillLines();
    void OnNextDoc();
    void OnPrevDoc();
    void OnSelect();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override { OnSelect(); }

private:
    bool Fetch();
    std::string library_, action_;
    const int32_t *numbers_;
    int32_t count_;
    int32_t *chosen_;
    int32_t position_;
};

/// The set as short lines; Ok takes the selected lines (at most 500), Select opens the full
/// display on the first of them.
class ShowDocShort : public ABaseDialog {
public:
    static constexpr int kTemplate = 3083, kMultiList = 6410, kSingleList = 6402, kSelect = 6629;
    ShowDocShort(UiWindow *parent, const std::string &library, const int32_t *numbers,
                 int32_t count, int32_t *chosen, int32_t *chosenCount, const std::string &action,
                 bool multiple, int32_t *status);

    void OnSelect();
    int64_t OnSyncSelection(int32_t position);
    int64_t OnMessage(const UiEvent &event) override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

private:
    int ListId() const { return multiple_ ? kMultiList : kSingleList; }
    std::string library_, action_;
    const int32_t *numbers_;
    int32_t count_;
    int32_t *chosen_;
    int32_t *chosenCount_;
    bool multiple_;
};

/// 1 when the user chose (chosen and chosenCount filled), 2 after Cancel or when the first
/// request failed (shown).
int RunShowDocDialog(UiWindow *parent, const std::string &library, const int32_t *numbers,
                     int32_t count, int32_t *chosen, int32_t *chosenCount,
                     const std::string &action, bool fullOnly, bool multiple);
