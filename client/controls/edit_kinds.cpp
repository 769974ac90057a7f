// The control kinds of the Unicode edit, the grid list and the date, number and time fields: their factories and set-up steps in
// the control table, and the table's adders for them.
#include "client/controls/control_table.h"
#include "client/controls/grid_list.h"
#include "client/controls/masked_edit.h"
#include "client/controls/number_fields.h"
#include "client/controls/unicode_edit.h"

void RegisterEditKinds() {
    RegisterControlKind(BDLG_GRID_LISTCTRL, [](int) { return std::make_unique<AGridListCtrl>(); });
    RegisterControlKind(BDLG_UNICODE_EDIT, [](int id) { return std::make_unique<AUnicodeEdit>(nullptr, id, nullptr, 0); });
    RegisterControlSetup(BDLG_UNICODE_EDIT, [](UiWindow &w) { static_cast<AUnicodeEdit &>(w).ComputeTextRect(); });
    RegisterControlKind(BDLG_DATE_EDIT, [](int id) { return std::make_unique<ADateEdit>(nullptr, id); });
    RegisterControlSetup(BDLG_DATE_EDIT, [](UiWindow &w) { static_cast<ADateEdit &>(w).CreateCalendarButton(); });
    RegisterControlKind(BDLG_FLOAT_EDIT, [](int id) { return std::make_unique<ANumberEdit>(nullptr, id, 0, 0); });
    RegisterControlSetup(BDLG_FLOAT_EDIT, [](UiWindow &w) { static_cast<ANumberEdit &>(w).Initialize(); });
    RegisterControlKind(BDLG_TIME_EDIT, [](int id) { return std::make_unique<ATimeEdit>(nullptr, id); });
    RegisterControlKind(BDLG_DATE_DISPLAY, [](int id) { return std::make_unique<ADateDisplay>(nullptr, id); });
    RegisterControlKind(BDLG_FLOAT_DISPLAY,
                        [](int id) { return std::make_unique<ANumberDisplay>(nullptr, id, 0, 0); });
    RegisterControlKind(BDLG_TIME_DISPLAY, [](int id) { return std::make_unique<ATimeDisplay>(nullptr, id); });
}

int ControlTable::AddUnicodeEdit(int id, const char *initial_utf8, int max_length, int read_only) {
    return AddControl(id, std::make_unique<AUnicodeEdit>(host_, id, initial_utf8, max_length, false, read_only != 0),
                      BDLG_UNICODE_EDIT);
}
int ControlTable::AddGridListCtrl(int id) {
    return AddControl(id, std::make_unique<AGridListCtrl>(), BDLG_GRID_LISTCTRL);
}
int ControlTable::AddDateEdit(int id) {
    return AddControl(id, std::make_unique<ADateEdit>(host_, id), BDLG_DATE_EDIT);
}
int ControlTable::AddFloatEdit(int id, int integer_width, int decimals) {
    return AddControl(id, std::make_unique<ANumberEdit>(host_, id, integer_width, decimals), BDLG_FLOAT_EDIT);
}
int ControlTable::AddTimeEdit(int id) {
    return AddControl(id, std::make_unique<ATimeEdit>(host_, id), BDLG_TIME_EDIT);
}
int ControlTable::AddDateDisplay(int id) {
    return AddControl(id, std::make_unique<ADateDisplay>(host_, id), BDLG_DATE_DISPLAY);
}
int ControlTable::AddFloatDisplay(int id, int integer_width, int decimals) {
    return AddControl(id, std::make_unique<ANumberDisplay>(host_, id, integer_width, decimals),
                      BDLG_FLOAT_DISPLAY);
}
int ControlTable::AddTimeDisplay(int id) {
    return AddControl(id, std::make_unique<ATimeDisplay>(host_, id), BDLG_TIME_DISPLAY);
}
