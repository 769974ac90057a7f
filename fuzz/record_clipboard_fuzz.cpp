// Arbitrary bytes as a record clipboard item pasted into the record editor (the first byte
// picks the command: whole record, fields, subfields, text). Every paste keeps the record's
// lines within their limits: at most 5000 lines of 7 to 2000 units, the leader first, no
// control character but the continuation markers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "apps/registrar/editor/record_editor.h"
#include "apps/registrar/record/record_document.h"
#include "apps/registrar/record/registrar_settings.h"
#include "client/ui/backend.h"
#include "client/ui/ui.h"

namespace {

struct Panes : EditorPanes {
    const RecordDocument *held = nullptr;
    bool HoldsRecord(const RecordDocument *record) const override { return record == held; }
};

void CheckLines(const RecordDocument &doc) {
    if (doc.LineCount() < 1 || doc.LineCount() > RecordDocument::kMaxLines) __builtin_trap();
    if (RecordDocument::IsContinuation(doc.Line(0))) __builtin_trap();
    for (int i = 0; i < doc.LineCount(); ++i) {
        const std::u16string &l = doc.Line(i);
        if (l.size() < 7 || l.size() > size_t(RecordDocument::kLineUnits)) __builtin_trap();
        const bool more = RecordDocument::IsContinuation(l);
        for (size_t k = 0; k < l.size(); ++k)
            if (l[k] < 32 && !(more && l[k] == 1 && (k == 1 || k == 4))) __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const int offline = setenv("OffLine", "Y", 1);
    (void)offline;
    // Kept for the process's life: the windows must not outlive the interface at exit.
    static UiApp &app = *new UiApp(std::make_unique<HeadlessBackend>());
    static RegistrarSettings &settings = *new RegistrarSettings;
    static UiFrameWindow &frame = *new UiFrameWindow;
    static RecordEditor &editor = *new RecordEditor;
    static Panes panes;
    static const bool made = [] {
        SetCurrentRegistrarSettings(&settings);
        frame.Create(nullptr, 0, {0, 0, 700, 500}, "frame");
        editor.Create(&frame, 100, {0, 0, 600, 400});
        editor.SetPaneManager(&panes);
        app.SetBoxAnswerer([](const UiShownBox &) { return IDOK; });
        return true;
    }();
    (void)made;
    if (size == 0) return 0;
    RecordDocument doc(&editor);
    for (const char16_t *line : {u"LLDR   00000nam", u"L24510aTitle", u"L500  aNote"})
        doc.InsertLine(line, doc.LineCount());
    doc.loaded = true;
    doc.cursorLine = 1;
    doc.cursorColumn = 8;
    doc.selectionStartLine = doc.selectionEndLine = 1;
    doc.selectionStartColumn = doc.selectionEndColumn = 8;
    editor.SetDocument(&doc);
    panes.held = &doc;
    app.SetFocus(&editor.Canvas());
    const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    static const struct {
        const char *format;
        int command;
    } kinds[] = {{"VEMBA_TAG", RecordEditor::kPasteTag},
                 {"VEMBA_SUB_FIELD", RecordEditor::kPasteSub},
                 {"VEMBA_TEXT", RecordEditor::kEditPaste}};
    const auto &kind = kinds[data[0] % 3];
    app.SetClipboardItems({{kind.format, text}}, text);
    editor.OnEditCommand(kind.command);
    CheckLines(doc);
    editor.SetDocument(nullptr);
    panes.held = nullptr;
    return 0;
}
