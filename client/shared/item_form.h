// The steps the item forms share (the item pane, the serial issue form, the holdings' item
// form): a control's value, the first screen shown on the first update, the location look-up
// behind a location button, Cancel in a host dialog, Save as Default, and the default item
// taken into the C0138 record.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

class ABaseFormView;
class RequestRecordBase;

/// An item form control's text: an edit's value, another control's text, "" without it.
std::string ItemFormValue(ABaseFormView &form, int id);
/// The control's text set (nothing without it).
void SetItemFormValue(ABaseFormView &form, int id, const std::string &text);

/// The form's first screen (the first tab when there are fewer tabs) selected; when it is
/// already the current tab it is shown and onShow called with it, as a tab change would.
void ShowItemFormFirstScreen(ABaseFormView &form, const std::function<void(int)> &onShow);

/// Cancel of a form with no list above it, shown in a host dialog (dialog mode): the dialog
/// ended with IDCANCEL. False, with nothing done, otherwise.
bool EndItemFormHostDialog(ABaseFormView &form, bool listed);
/// Save as Default after the desk's confirmation ("SaveDefConfirmation"): the record written
/// whole to path (WriteDefaultsFile; an empty path cannot be opened), a failure told
/// ("SaveDefCanNotOpenFile", "SaveDefCanNotWriteFile").
void SaveItemFormDefaults(ABaseFormView &form, const std::string &path, RequestRecordBase &record, size_t size);

/// A location button's look-up by the location field's kind: '3' the special location
/// dialog, '4' the location list (the location text with runs of blanks collapsed), '5' the
/// 852 form over the location text; another kind asks nothing. digit: the location's number
/// ('1' or '2'); location, type: the field's text and its location type (cut to 80 and 1).
/// True, with the chosen text (at most keep characters), when the user took a location; the
/// form's location control then holds it and the form is told of the change.
bool PickItemLocation(ABaseFormView &form, char kind, const std::string &library, const std::string &subLibrary,
                      char digit, int locationId, int typeId, size_t keep);

/// Bytes of the default item file (exactly size) over the C0138 record, the first 10 bytes
/// (the request code field) kept the record's own; the barcode, the links, the copy sequence
/// and the invoice key emptied. False (the record blanked when it would not unpack) otherwise.
bool TakeItemDefaults(const char *bytes, size_t size, size_t expected);
