// The record clipboard formats on the wx back end under Xvfb, with xclip as the other program
// that reads and writes the X clipboard: a copied field is offered under its own target and the
// text targets, a subfield item and plain text put by xclip paste, and the text paste is
// refused while a field item is there.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "apps/registrar/editor/record_editor.h"
#include "apps/registrar/record/record_document.h"
#include "apps/registrar/record/registrar_settings.h"
#include "client/core/settings.h"
#include "client/text/text_resources.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/dialog.h"
#include "client/ui/wx/tests/xtest_input.h"
#include "client/ui/wx/wx_backend.h"

namespace {

struct Panes : EditorPanes {
    const RecordDocument *held = nullptr;
    bool HoldsRecord(const RecordDocument *record) const override { return record == held; }
};

/// Runs xclip with the arguments, its input the text, while the program goes on serving the X
/// clipboard (xclip -o asks this process for the data); its output, or "(failed)".
std::string Xclip(UiApp &app, const std::vector<std::string> &args, const std::string &input = "") {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return "(failed)";
    pid_t pid = ::fork();
    if (pid < 0) return "(failed)";
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        for (int fd : {in[0], in[1], out[0], out[1], null}) ::close(fd);
        std::vector<char *> argv;
        static char name[] = "xclip";
        argv.push_back(name);
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp("xclip", argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    if (!input.empty() && ::write(in[1], input.data(), input.size()) < 0) return "(failed)";
    ::close(in[1]);
    ::fcntl(out[0], F_SETFL, O_NONBLOCK);
    std::string text;
    int status = 0;
    bool ended = false;
    auto drain = [&] {
        char buffer[4096];
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    };
    // xclip -i leaves a child behind that owns the clipboard: the first process's end is the
    // end of the call.
    WaitNativeUntil(app, [&] {
        drain();
        ended = ended || ::waitpid(pid, &status, WNOHANG) == pid;
        return ended;
    });
    drain();
    ::close(out[0]);
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return "(failed)";
    return text;
}

class EditorClipboardWx : public testing::Test {
protected:
    void SetUp() override {
        SetCurrentTextResources(&texts);
        SetCurrentRegistrarSettings(settings.get());
        settings->currentLibrary = "L-BIB";
        ASSERT_TRUE(frame.Create(nullptr, 0, {20, 20, 720, 420}, "Record editor"));
        ASSERT_TRUE(editor.Create(&frame, 100, {0, 0, 700, 400}));
        frame.Show(true);
        for (const std::u16string &line : std::vector<std::u16string>{
                 u"LLDR   00000nam", u"L24510aTitle", u"L" + RecordDocument::kContinuation + u"bSub",
                 u"L500  aNote"})
            doc.InsertLine(line, doc.LineCount());
        doc.loaded = true;
        editor.SetDocument(&doc);
        panes.held = &doc;
        editor.SetPaneManager(&panes);
        editor.ViewHook();
        editor.Refresh();
        Caret(1, 8);
        app.SetFocus(&editor.Canvas());
    }
    void TearDown() override {
        editor.Destroy();
        frame.Destroy();
        SetCurrentRegistrarSettings(nullptr);
        SetCurrentTextResources(nullptr);
    }
    void Caret(int line, int column) {
        doc.cursorLine = doc.selectionStartLine = doc.selectionEndLine = line;
        doc.cursorColumn = doc.selectionStartColumn = doc.selectionEndColumn = column;
    }
    std::string Shown(int line) const {
        std::string out;
        for (char16_t c : doc.Line(line)) out += c == 1 ? '1' : char(c);
        return out;
    }

    UiApp app{MakeWxBackend(true)};
    TextResources texts;
    std::unique_ptr<RegistrarSettings> settings = std::make_unique<RegistrarSettings>();
    UiFrameWindow frame;
    RecordEditor editor;
    RecordDocument doc{&editor};
    Panes panes;
};

TEST_F(EditorClipboardWx, CopiedFieldIsOfferedUnderItsTargetAndTheTextTargets) {
    editor.OnEditCommand(RecordEditor::kCopyTag);
    const std::string targets = Xclip(app, {"-o", "-selection", "clipboard", "-t", "TARGETS"});
    for (const char *target : {"VEMBA_TAG", "UTF8_STRING", "text/plain;charset=utf-8"})
        EXPECT_NE(targets.find(target), std::string::npos) << target << " in " << targets;
    EXPECT_EQ(targets.find("VEMBA_SUB_FIELD"), std::string::npos);
    EXPECT_EQ(Xclip(app, {"-o", "-selection", "clipboard", "-t", "UTF8_STRING"}),
              "24510 L $$aTitle$$bSub\r\n");
    EXPECT_EQ(Xclip(app, {"-o", "-selection", "clipboard", "-t", "VEMBA_TAG"}),
              "24510 L $$aTitle$$bSub\r\n");

    // The text paste is refused while the field item is there, the text item notwithstanding.
    Caret(3, 8);
    editor.OnEditCommand(RecordEditor::kEditPaste);
    EXPECT_EQ(Shown(3), "L500  aNote");
    // The field item pastes after the caret's field.
    editor.OnEditCommand(RecordEditor::kPasteTag);
    ASSERT_EQ(doc.LineCount(), 6);
    EXPECT_EQ(Shown(4), "L24510aTitle");
    EXPECT_EQ(Shown(5), "L1  1 bSub");
}

TEST_F(EditorClipboardWx, ItemsPutByAnotherProgramPaste) {
    ASSERT_NE(Xclip(app, {"-i", "-selection", "clipboard", "-t", "VEMBA_SUB_FIELD"},
                    "$$xFrom xclip\r\nplain line\r\n"),
              "(failed)");
    ASSERT_TRUE(WaitNativeUntil(app, [&] { return app.HasClipboardItem("VEMBA_SUB_FIELD"); }));
    Caret(3, 8);
    editor.OnEditCommand(RecordEditor::kPasteSub);
    ASSERT_EQ(doc.LineCount(), 6);
    EXPECT_EQ(Shown(4), "L1  1 xFrom xclip");
    EXPECT_EQ(Shown(5), "L1  1  plain line");

    // Plain text, no record item: the text paste types it at the caret.
    ASSERT_NE(Xclip(app, {"-i", "-selection", "clipboard"}, "Zé"), "(failed)");
    ASSERT_TRUE(WaitNativeUntil(app, [&] {
        return !app.HasClipboardItem("VEMBA_SUB_FIELD") && app.ClipboardText() == "Zé";
    }));
    if (!app.InsertToggled()) app.ToggleInsert();
    Caret(3, 7);
    ASSERT_TRUE(WaitNativeUntil(app, [&] { return app.Focus() == &editor.Canvas(); }));
    editor.OnEditCommand(RecordEditor::kEditPaste);
    EXPECT_EQ(doc.Line(3), u"L500  aZéNote");
}

// A demo title copied whole onto the X clipboard and pasted into a new record: Server's MERGE
// gives it back with the same fields. Last, since the Server fixture sets the roots.
TEST(EditorClipboardWxServer, CopyDocPastedIntoANewRecordKeepsItsFields) {
    ClientServerFixture server;
    ASSERT_TRUE(server.Make("kv_registrar_editor_clip_", true));
    ASSERT_TRUE(server.Start(ClientServerSetup(), 2)) << server.Errors();
    server.LogIn(2, "CATALOGUER", "DEMO-CAT");
    ASSERT_EQ(WriteProgramSetting("OffLine", "OffLine", "N"), 1);
    UiApp app(MakeWxBackend(true));
    TextResources texts;
    SetCurrentTextResources(&texts);
    auto settings = std::make_unique<RegistrarSettings>();
    SetCurrentRegistrarSettings(settings.get());
    settings->currentLibrary = "L-BIB";
    UiFrameWindow frame;
    ASSERT_TRUE(frame.Create(nullptr, 0, {20, 20, 720, 420}, "Record editor"));
    RecordEditor editor;
    ASSERT_TRUE(editor.Create(&frame, 100, {0, 0, 700, 400}));
    frame.Show(true);
    RecordDocument doc(&editor), fresh(&editor);
    Panes panes;
    editor.SetDocument(&doc);
    editor.SetPaneManager(&panes);
    ASSERT_EQ(editor.LoadDocument(4, "", "L-BIB", 1), 1);
    panes.held = &doc;
    editor.OnEditCommand(RecordEditor::kCopyDoc);
    const std::string copied = Xclip(app, {"-o", "-selection", "clipboard", "-t", "VEMBA_DOC"});
    EXPECT_NE(copied.find("\r\nFMT   L "), std::string::npos) << copied;

    fresh.NewBlank();
    fresh.formatCode = doc.formatCode;
    fresh.loaded = true;
    editor.SetDocument(&fresh);
    panes.held = &fresh;
    editor.OnEditCommand(RecordEditor::kPasteDoc);
    auto fields = [](const RecordDocument &record) {
        std::vector<std::string> out;
        for (int i = 1; i < record.LineCount(); ++i)
            if (!RecordDocument::IsContinuation(record.Line(i))) {
                int last = i;
                while (last + 1 < record.LineCount() &&
                       RecordDocument::IsContinuation(record.Line(last + 1)))
                    ++last;
                out.push_back(FieldLinesText(record, i, last));
            }
        return out;
    };
    EXPECT_EQ(fields(fresh), fields(doc));
    editor.Destroy();
    frame.Destroy();
    SetCurrentRegistrarSettings(nullptr);
    SetCurrentTextResources(nullptr);
}

} // namespace
