/*
 * Builds the headless application and frame for the record editor's tests, opens an editor on a
 * record made of given lines, and turns drawn text and laid-out rows into values a test can
 * compare. The application is replaced before the frame is made, and a test calls Open before it
 * reads text operations or rows.
 */
#include "apps/registrar/editor/tests/editor_support.h"

#include "client/core/encoding.h"
#include "client/ui/painter.h"
#include "client/ui/test_driver.h"

void EditorTest::SetUp() {
    DialogsTest::SetUp();
    // The driver is built on the application, so it goes first. The back end is passed to the
    // constructor of UiApp, which is why a new one takes a new application.
    driver.reset();
    app.reset();
    app = std::make_unique<UiApp>(std::make_unique<FixedAdvanceBackend>());
    driver = std::make_unique<UiTestDriver>(*app);
    frame.Create(nullptr, 0, {0, 0, 1200, 900}, "frame");
}

void EditorTest::TearDown() {
    if (editor) editor->Destroy();
    editor.reset();
    doc.reset();
    frame.Destroy();
    DialogsTest::TearDown();
}

RecordEditor &EditorTest::Open(const std::vector<std::u16string> &lines, int width, int height) {
    if (editor) editor->Destroy();
    editor = std::make_unique<RecordEditor>();
    editor->Create(&frame, 100, {0, 0, width, height});
    doc = std::make_unique<RecordDocument>(editor.get());
    for (const std::u16string &line : lines) doc->InsertLine(line, doc->LineCount());
    // Column 7 is the first text character: the line type is at 0, the tag at 1 to 3, the
    // indicators at 4 and 5, the subfield code at 6.
    doc->cursorColumn = 7;
    doc->cursorLine = 0;
    doc->loaded = true;
    editor->SetDocument(doc.get());
    editor->ViewHook();
    editor->Refresh();
    return *editor;
}

std::vector<UiPainter::Op> EditorTest::TextOps() {
    std::vector<UiPainter::Op> ops;
    for (const UiPainter::Op &op : PainterOf(editor->Canvas()).Ops())
        if (op.what == "text") ops.push_back(op);
    return ops;
}

std::u16string U16(const std::string &utf8) {
    // UTF-16 never needs more units than UTF-8 has bytes, so this size plus a zero is enough. The
    // result ends at the first zero.
    std::vector<char16_t> out(utf8.size() + 1);
    Utf8ToUtf16(out.data(), utf8.c_str(), int(utf8.size()));
    return std::u16string(out.data());
}

std::string DumpRow(const ScreenRow &row) {
    std::string out;
    for (char16_t c : row.headChars) out += c == 1 ? '1' : c == 2 ? '2' : char(c);
    out += "|" + RecordUtf8(row.pieceText, 0) + "|";
    // Runs one past the text for the end cell, so "ab" gives three cells and an empty row one.
    for (size_t k = 0; k <= row.pieceText.size(); ++k) {
        if (k) out += " ";
        out += std::to_string(row.cellLefts[k]) + "-" + std::to_string(row.cellRights[k]) + ":" +
               std::to_string(row.cellColumns[k]);
    }
    return out;
}

std::string DumpRows(const RecordEditor &editor, int count) {
    std::string out;
    for (int r = 0; r < count; ++r) out += DumpRow(editor.CurrentRows()[size_t(r)]) + "\n";
    return out;
}
