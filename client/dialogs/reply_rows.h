// A list reply's rows shown in a list box: its first row is the caption line, the others the
// lines. The paged form also selects the first line, enables the buttons that act on one and
// blocks paging on past the reply's last page.
#pragma once

#include <initializer_list>

#include "client/controls/list_box.h"
#include "client/ui/ui.h"

template <class Reply>
void ShowReplyRows(AListBox &list, const Reply &reply) {
    list.ClearLines();
    if (reply.RowCount() > 0) list.SetCaptionLine(reply.Row(0));
    for (int i = 1; i < reply.RowCount(); ++i) list.AddLine(reply.Row(i));
}

/// True when the list has lines.
template <class Reply>
bool ShowPagedReplyRows(UiWindow &dialog, AListBox &list, const Reply &reply,
                        std::initializer_list<int> line_buttons) {
    ShowReplyRows(list, reply);
    bool lines = list.Count() > 0;
    if (lines) list.SetSelection(0);
    for (int id : line_buttons)
        if (UiWindow *w = dialog.FindChild(id)) w->Enable(lines);
    list.SetBlockedNavKeys(reply.More() ? 3 : 4);
    return lines;
}
