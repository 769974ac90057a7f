/*
 * Shows the client's transaction log in a list box, newest entry on top. The constructor registers
 * the controls, OnInitDialog sets the resize anchors and then calls LoadLog, which cuts
 * fixed-width log lines into fields and rebuilds them as list rows. The header and the rows use
 * the same layout name and text direction, so their columns agree.
 */
#include "client/dialogs/trans_log.h"

#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/screen_line.h"
#include "client/core/date_format.h"
#include "client/requests/request_base.h"
#include "client/text/fonts.h"
#include "client/transport/library_directory.h"

namespace {

// The field [offset, offset + width) of a log line, trailing blanks removed.
std::string Field(const std::string &line, size_t offset, size_t width) {
    // A short line gives an empty field; without this test substr would throw for an offset past
    // the end.
    if (offset >= line.size()) return "";
    std::string s = line.substr(offset, width);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

TransLogWindow::TransLogWindow(UiWindow *parent, int *result) : ABaseDialog(parent, "TransLogWindow", kTemplate) {
    if (result) *result = 0;
    Controls().AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    Controls().AddButton(IDCANCEL);
    Controls().AddButton(kHelpButton);
}

bool TransLogWindow::OnInitDialog() {
    Resizer &r = DialogResizer();
    r.AddToResizer(this, IDCANCEL, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    r.AddToResizer(this, kHelpButton, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    r.AddToResizer(this, kList, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    r.AddToResizer(this, 98, ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    if (!ABaseDialog::OnInitDialog()) return false;
    LoadLog();
    return true;
}

void TransLogWindow::LoadLog() {
    AListBox *list = GetAListBox(kList);
    if (!list) return;
    list->ClearLines();
    LanguageTable *lang = CurrentLanguageTable();
    char direction = lang ? lang->Direction() : 'L';
    TabColLine builder;
    list->SetCaptionLine(builder.BuildHeaderLine("TRANS_LOG_LIST", direction));
    DateFormat &dates = ControlDates();
    if (LibraryDirectory *dir = RequestDirectory()) {
        TransactionLog &log = dir->Transactions();
        // The unsigned index is tested before it is decremented, so three entries are visited as
        // 2, 1, 0 and an empty log skips the loop.
        for (size_t i = log.Count(); i-- > 0;) {
            const std::string *line = log.GetLine(i);
            if (!line) continue;
            // The builder also made the header, so it is emptied before a row's fields are added.
            builder.Clear();
            std::string date = Field(*line, 5, 8), time = Field(*line, 13, 4);
            builder.AddField('L', Field(*line, 0, 5));
            builder.AddField('L', dates.FormatDate(date.c_str()));
            builder.AddField('L', dates.FormatTime(time.c_str()));
            builder.AddField('L', Field(*line, 17, 10));
            // From here the list order departs from the line's: offset 50 comes first, then 30,
            // then 27.
            builder.AddField('L', Field(*line, 50, 50));
            builder.AddField('L', Field(*line, 30, 20));
            builder.AddField('L', Field(*line, 27, 3));
            list->AddLine(builder.BuildLine("TRANS_LOG_LIST", direction));
        }
    }
    // An empty list has Count() 0, so the other branch passes -1.
    if (list->Count() > 0) list->SetSelection(0);
    else list->SetSelection(list->Count() - 1);  // none
}

int ShowTransLogWindow(UiWindow *parent) {
    int result = 0;
    TransLogWindow dlg(parent, &result);
    dlg.DoModal(parent);
    return 0;
}
