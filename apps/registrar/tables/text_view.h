// The plain-text view of a text table (a table file without columns): a multi-line edit whose
// changes mark the table unsaved and which writes the table's first line, its header lines
// and its text back to the file.
#pragma once

#include <string>

#include "client/ui/ui.h"

class CEditCtrl : public UiWindow {
public:
    static constexpr int kId = 8217;
    CEditCtrl() : UiWindow(UiKind::Edit) {}

    /// The table's first line and header lines, then the text, with exactly one CR LF at the end
    /// of each line whatever line ends the text holds (no line end added after the text). On a
    /// file that cannot be written: IDE_FAILED_TO_OPEN_FOR_WRITING with the path, false.
    bool SaveTextFile(const std::string &path);

    int64_t OnMessage(const UiEvent &event) override;
};
