// VembaKeyboard: the on-screen keyboard of special characters below the record editor. Its keys
// (keyboard.txt) are grouped on tabs laid out by keyboard.ini; a key sends its characters to the
// main window (message 1347), which hands them to the editor or to the open screen form's
// focused field. KeyboardKey: one self-drawn key, each character in its own font.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "apps/registrar/editor/keyboard_text.h"
#include "client/controls/custom_control.h"
#include "client/frame/form_view.h"
#include "client/text/fonts.h"

class EditorPaneStack;

class KeyboardKey : public CustomControl {
public:
    explicit KeyboardKey(std::u16string text) : text_(std::move(text)) {}
    const std::u16string &KeyText() const { return text_; }
    /// The x at which each character was last drawn.
    const std::vector<int> &DrawnAt() const { return drawnAt_; }
    int64_t OnMessage(const UiEvent &event) override;

protected:
    void Paint() override;

private:
    std::u16string text_;
    DcObjectStack stack_;
    bool pressed_ = false;
    std::vector<int> drawnAt_;
};

class VembaKeyboard : public ABaseFormView {
public:
    static constexpr int kTemplate = 4064, kTabs = 7052;
    static constexpr int kMsgInsertText = 1347;

    VembaKeyboard();
    ~VembaKeyboard() override;

    /// The pane stack whose editor or form takes the text when the main window does not.
    void SetOwner(EditorPaneStack *owner) { owner_ = owner; }
    void OnInitialUpdate() override;
    /// Sends the text to the main window with message 1347 (its address, 0); when no main window
    /// takes it, to the pane stack's editor or open form.
    void InsertText(const std::u16string &text);
    /// Shows tab n (from 0): its keys re-created from id 50.
    void ShowTab(int n);

    const std::string &Title() const { return layout_.title; }
    const KeyboardLayout &Layout() const { return layout_; }
    int RowOffset() const { return layout_.row_offset; }
    const std::vector<KeyboardGroup> &Groups() const { return groups_; }
    const std::vector<std::unique_ptr<KeyboardKey>> &Keys() const { return keys_; }
    UiWindow *TabControl() const;
    bool EnterFlag() const { return enter_; }

    bool PreTranslateKey(const UiKey &key) override;

protected:
    bool OnCommand(int id, int code) override;

private:
    void DeleteKeys();

    EditorPaneStack *owner_ = nullptr;
    std::vector<std::unique_ptr<KeyboardKey>> keys_;
    std::vector<KeyboardGroup> groups_;
    KeyboardLayout layout_;
    std::string iniPath_;
    bool enter_ = false;
    bool read_ = false;
};
