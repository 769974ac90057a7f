// The record editor on the wx back end under Xvfb: demo title 1 of L-BIB loaded from the real
// Server into an editor window, with a right-to-left note that wraps; the screenshot (among the
// build's test artifacts) shows the underlined tags, the highlighted tag of the caret's field and
// the wrapped right-to-left rows, and its pixels are checked at those places.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "apps/registrar/editor/record_editor.h"
#include "apps/registrar/record/record_document.h"
#include "apps/registrar/record/registrar_settings.h"
#include "client/core/settings.h"
#include "client/requests/request_base.h"
#include "client/text/text_resources.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/dialog.h"
#include "client/ui/picture.h"
#include "client/ui/test_driver.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/tests/screen_walk.h"
#include "client/ui/wx/wx_backend.h"

namespace fs = std::filesystem;

namespace {

std::u16string Utf16(const std::string &utf8) {
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = utf8[i];
        if (c < 0x80) {
            out += char16_t(c);
            ++i;
        } else {
            out += char16_t(((c & 0x1F) << 6) | (utf8[i + 1] & 0x3F));
            i += 2;
        }
    }
    return out;
}

TEST(RecordEditorWx, ADemoRecordInAnEditorWindow) {
    ClientServerFixture server;
    ASSERT_TRUE(server.Make("kv_registrar_editor_wx_", true));
    ASSERT_TRUE(server.Start(ClientServerSetup(), 2)) << server.Errors();
    server.LogIn(2, "CATALOGUER", "DEMO-CAT");
    ASSERT_EQ(WriteProgramSetting("OffLine", "OffLine", "N"), 1);
    ASSERT_EQ(WriteProgramSetting("Editor", "DisplayTagInfo", "N"), 1);
    {
        UiApp app(MakeWxBackend(true));
        UiTestDriver driver(app);
        TextResources texts;
        SetCurrentTextResources(&texts);
        auto settings = std::make_unique<RegistrarSettings>();
        SetCurrentRegistrarSettings(settings.get());
        settings->currentLibrary = "L-BIB";

        UiFrameWindow frame;
        ASSERT_TRUE(frame.Create(nullptr, 0, {20, 20, 820, 520}, "Record editor"));
        RecordEditor editor;
        ASSERT_TRUE(editor.Create(&frame, 100, {0, 0, 800, 500}));
        frame.Show(true);
        RecordDocument doc(&editor);
        editor.SetDocument(&doc);
        ASSERT_EQ(editor.LoadDocument(4, "", "L-BIB", 1), 1)
            << LastRequestResult.error_code << " " << LastRequestResult.error_text;
        // A Hebrew note long enough to wrap, after the leader.
        std::u16string note = u"H500  a";
        for (int i = 0; i < 12; ++i) note += Utf16("שלום עולם ");
        doc.InsertLine(note, 1);
        // The caret in the title field: its tag is highlighted.
        int title = 1;
        for (int i = 0; i < doc.LineCount(); ++i)
            if (doc.Line(i).compare(1, 3, u"245") == 0) title = i;
        doc.cursorLine = title;
        doc.cursorColumn = 7;
        editor.ViewHook();
        editor.RefreshAll();
        ASSERT_GE(editor.RowsOfLine(1), 2) << "the note wraps";

        SettleNative(app);
        UiImage shot;
        ASSERT_TRUE(SaveShot(app, frame, "registrar_wx_record_editor.png", &shot));
        ASSERT_GE(shot.width, 800);

        // Where the window lies in the shot: the frame's client area may sit below a title bar.
        const int dy = shot.height - 500 >= 0 ? shot.height - 500 : 0;
        auto rowTop = [&](int row) { return dy + (row - editor.ScrollPosition()) * editor.cellHeight; };
        const int cw = editor.cellWidth, ch = editor.cellHeight;
        // The caret field's tag: the highlight background inside its cells.
        const int tagRow = editor.RowOfLine(title);
        int highlighted = 0;
        for (int x = editor.TagColumn() * cw; x < (editor.TagColumn() + 3) * cw; ++x)
            for (int y = rowTop(tagRow); y < rowTop(tagRow) + ch - 1; ++y)
                if (shot.Pixel(x, y) == editor.tagHighlightBackground) ++highlighted;
        EXPECT_GT(highlighted, 10);
        // The leader's tag is underlined on its bottom pixel row in the tag colour.
        int underline = 0;
        for (int x = editor.TagColumn() * cw; x < (editor.TagColumn() + 3) * cw; ++x)
            if (shot.Pixel(x, rowTop(0) + ch - 1) == editor.tagColour) ++underline;
        EXPECT_GE(underline, 3 * cw - 2);
        // The wrapped right-to-left rows are right-aligned: ink near the right of the text area
        // on both rows of the note.
        for (int row : {1, 2}) {
            int ink = 0;
            const int right = (editor.TextColumn() + editor.windowColumns) * cw;
            for (int x = right - 6 * cw; x < right; ++x)
                for (int y = rowTop(row); y < rowTop(row) + ch; ++y)
                    if (shot.Pixel(x, y) != editor.backgroundActive &&
                        shot.Pixel(x, y) != editor.backgroundNonActive)
                        ++ink;
            EXPECT_GT(ink, 5) << "row " << row;
        }
        for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
        editor.Destroy();
        frame.Destroy();
        SetCurrentRegistrarSettings(nullptr);
        SetCurrentTextResources(nullptr);
    }
    server.Close();
}

} // namespace
