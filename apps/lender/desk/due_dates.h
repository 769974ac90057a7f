// The due-date dialogs of the desk: a loan recalled with the date Server proposes for a normal
// or a rush recall and its letter printed (`RecallDates`, C0469), and the due dates of many
// loans moved at once (`ChangeDueDates`, C0428).
#pragma once

#include <cstdint>
#include <string>

#include "client/dialogs/screen_dialog.h"

class RecallDates : public AScreenDialog {
public:
    static constexpr int kTemplate = 5184;
    enum : int {
        kOriginalCaption = 7460, kCurrentDate = 7461, kCurrentHour = 7465, kNewDateCaption = 7463,
        kNewHourCaption = 7466, kNewDate = 7464, kNewHour = 7467, kRush = 7468
    };
    /// Sends C0469 GET with recall type "01"; Ready() false when it failed (shown).
    RecallDates(UiWindow *parent, int32_t docNumber, int32_t itemSequence);
    bool Ready() const { return ready_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

private:
    /// The four dates and hours of the last reply into the edits.
    void ShowDates();
    std::string library_;
    int32_t docNumber_, itemSequence_;
    bool ready_ = false;
};

/// 2 when the set-up request failed, else the modal result (IDOK after a booked recall).
int RunRecallDates(UiWindow *parent, int32_t docNumber, int32_t itemSequence);

class ChangeDueDates : public AScreenDialog {
public:
    static constexpr int kTemplate = 5080;
    enum : int {
        kSublibrary = 6717, kItemStatus = 6698, kFromDate = 6652, kFromHour = 6675, kToDate = 6737,
        kToHour = 6756, kNewDate = 6583, kNewHour = 6625, kMessage = 6497, kOk = 7007
    };
    /// *result 0; the dialog stays open after each change until Cancel.
    ChangeDueDates(UiWindow *parent, int *result);
    /// [ChangeDueDates] DoCheck of the program ini is Y or y (default Y).
    bool DoCheck() const { return doCheck_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    int64_t OnMessage(const UiEvent &event) override;
    void OnOK() override;

private:
    std::string library_;
    bool doCheck_ = true;
};

/// CHANGE_DUE_DATES: the dialog once; its modal result.
int RunChangeDueDates(UiWindow *parent);
