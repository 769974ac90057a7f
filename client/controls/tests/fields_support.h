// Shared by the tests of the self-drawn fields: the "Fields" screen (template 7190) with a
// date edit, a number edit (3, 2), a time edit, the three displays and a tab strip, and
// readers of what the controls drew and beeped.
#pragma once

#include <string>
#include <vector>

#include "client/controls/masked_edit.h"
#include "client/controls/number_fields.h"
#include "client/controls/tab_control.h"
#include "client/controls/tests/controls_support.h"
#include "client/core/date_format.h"

constexpr int kFieldsTemplate = 7190;
constexpr int kDateId = 7161, kNumberId = 7162, kTimeId = 7163, kDateShowId = 7164,
              kNumberShowId = 7165, kTimeShowId = 7166, kTabsId = 7167;

class FieldsHost : public TableHost {
public:
    FieldsHost();
    ADateEdit *Date() { return static_cast<ADateEdit *>(table.GetControl(kDateId, BDLG_DATE_EDIT)); }
    ANumberEdit *Number() { return static_cast<ANumberEdit *>(table.GetControl(kNumberId, BDLG_FLOAT_EDIT)); }
    ATimeEdit *Time() { return static_cast<ATimeEdit *>(table.GetControl(kTimeId, BDLG_TIME_EDIT)); }
    ATabControl *Tabs() { return static_cast<ATabControl *>(table.GetControl(kTabsId, BDLG_GENERAL)); }
    /// The notifications of the control since the last clear: "768", "1344", "1135", "800".
    std::vector<std::string> Notes(int id) const;
};

class FieldsTest : public ControlsTest {
protected:
    void SetUp() override;
    void TearDown() override;
    /// Beeps since the last call.
    int Beeps();
    /// Operations of a kind the window recorded.
    static std::vector<UiPainter::Op> Ops(const UiWindow &w, const std::string &what);
    /// Types the characters into the focused control.
    void Type(const std::string &text);
    void Key(int vk, int times = 1);
    std::unique_ptr<DateFormat> dates;
    size_t beeps_seen = 0;
};
