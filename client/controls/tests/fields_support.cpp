/*
 * Provides a dialog holding date, number and time fields, their displays and a tab control,
 * together with the fixture that tests them. The fixture sets the shared date format and registers
 * the custom window class after the base set-up, and undoes both before the base tears down. Its
 * helpers send keys to the focused window and read back messages, beeps and paint operations.
 */
#include "client/controls/tests/fields_support.h"

#include "client/ui/backend.h"
#include "client/ui/painter.h"

FieldsHost::FieldsHost() : TableHost(kFieldsTemplate, "FieldsDlg") {
    table.AddDateEdit(kDateId);
    table.AddFloatEdit(kNumberId, 3, 2);
    table.AddTimeEdit(kTimeId);
    table.AddDateDisplay(kDateShowId);
    table.AddFloatDisplay(kNumberShowId, 3, 1);
    table.AddTimeDisplay(kTimeShowId);
    table.AddControl(kTabsId, std::make_unique<ATabControl>(this, kTabsId), BDLG_GENERAL);
}

std::vector<std::string> FieldsHost::Notes(int id) const {
    std::vector<std::string> notes;
    for (const auto &e : received) {
        if (e.message == UI_COMMAND && (e.wparam & 0xFFFF) == id)
            notes.push_back(std::to_string((e.wparam >> 16) & 0xFFFF));
        else if (e.message == kMsgUserChanged && e.wparam == id)
            notes.push_back("1344");
    }
    return notes;
}

void FieldsTest::SetUp() {
    ControlsTest::SetUp();
    dates = std::make_unique<DateFormat>();
    SetControlDates(dates.get());
    CustomControl::RegisterWindowClass();
}

void FieldsTest::TearDown() {
    CustomControl::UnregisterWindowClass();
    // Cleared before dates is destroyed, so the global pointer does not outlive its object.
    SetControlDates(nullptr);
    dates.reset();
    ControlsTest::TearDown();
}

int FieldsTest::Beeps() {
    const auto &sounds = static_cast<HeadlessBackend &>(app->Backend()).Sounds();
    int n = 0;
    for (size_t i = beeps_seen; i < sounds.size(); ++i) n += sounds[i] == "beep:0";
    // Moves the mark to the end, so the next call counts only newer beeps.
    beeps_seen = sounds.size();
    return n;
}

std::vector<UiPainter::Op> FieldsTest::Ops(const UiWindow &w, const std::string &what) {
    std::vector<UiPainter::Op> out;
    for (const auto &op : PainterOf(w).Ops())
        if (op.what == what) out.push_back(op);
    return out;
}

void FieldsTest::Type(const std::string &text) {
    // Without the unsigned cast a byte above 127 could turn negative and widen to a huge character
    // code.
    for (char c : text) app->TypeChar(char32_t(static_cast<unsigned char>(c)));
}

void FieldsTest::Key(int vk, int times) {
    for (int i = 0; i < times; ++i) app->KeyDown({vk, 0, 0, 0});
}
