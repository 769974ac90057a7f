// Shared by the record editor's tests: the catalogue dialogs' roots on a headless back end whose
// characters all advance 8 pixels (U+200B none), so that a cell of 9 pixels holds one character
// with its extra pixel; an editor window of a given size in cells with a record of given lines.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "apps/registrar/dialogs/tests/dialogs_support.h"
#include "apps/registrar/editor/record_editor.h"
#include "apps/registrar/record/record_document.h"
#include "client/ui/dialog.h"

class FixedAdvanceBackend : public HeadlessBackend {
public:
    int MeasureAdvance(const UiFont &, char32_t ch) override { return ch == 0x200B ? 0 : 8; }
};

class EditorTest : public DialogsTest {
protected:
    void SetUp() override;
    void TearDown() override;
    /// An editor of width x height pixels in a frame, showing a loaded record of the lines (mode
    /// 5: nothing read). Settings written before take effect.
    RecordEditor &Open(const std::vector<std::u16string> &lines, int width, int height);
    /// The text drawing operations of the editor's painter since the last ClearOps.
    std::vector<UiPainter::Op> TextOps();

    UiFrameWindow frame;
    std::unique_ptr<RecordEditor> editor;
    std::unique_ptr<RecordDocument> doc;
};

/// A row as "head|text|l-r:c ..." with the end cell last; U+0001 and U+0002 shown as 1 and 2.
std::string DumpRow(const ScreenRow &row);
/// The rows 0 to count - 1 of the current set, one a line.
std::string DumpRows(const RecordEditor &editor, int count);
std::u16string U16(const std::string &utf8);
