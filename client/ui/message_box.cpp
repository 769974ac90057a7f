/*
 * Turns the codes of a message entry into a box style, shows the box and maps the pressed button
 * to the number callers test. ShowEntryBox joins the two tables, BoxStyleFromEntry before the box
 * and BoxAnswer after it, so a new button code has to be added to both. The input line and the
 * choosers first look for a substitute, an installed runner or a waiting chooser answer, and open
 * the real dialog only when there is none.
 */
#include "client/ui/message_box.h"

#include "client/ui/backend.h"
#include "client/ui/dialog.h"

UiBoxStyle BoxStyleFromEntry(const std::string &buttons, char default_column, char icon) {
    UiBoxStyle s;
    switch (icon) {
    case 'A': case 'I': s.icon = UiBoxIcon::Information; break;
    case 'H': case 'S': s.icon = UiBoxIcon::Stop; break;
    case 'Q': s.icon = UiBoxIcon::Question; break;
    default: s.icon = UiBoxIcon::Warning; break;
    }
    // The code's length stands for its number of buttons here. An unknown code such as "XY" with
    // '2' passes this test, then becomes a box with OK only, and the last check puts the default
    // back to 1.
    if (default_column == '2' && buttons.size() >= 2) s.default_button = 2;
    else if (default_column == '3' && buttons.size() >= 3) s.default_button = 3;
    if (default_column == 'C') s.buttons = UiBoxButtons::Ok;
    else if (buttons == "OC") s.buttons = UiBoxButtons::OkCancel;
    else if (buttons == "YN") s.buttons = UiBoxButtons::YesNo;
    else if (buttons == "YNC") s.buttons = UiBoxButtons::YesNoCancel;
    else s.buttons = UiBoxButtons::Ok;
    // A default beyond the buttons there are falls back to the first.
    if (size_t(s.default_button) > UiBoxButtonCodes(s.buttons).size()) s.default_button = 1;
    return s;
}

int BoxAnswer(const std::string &buttons, char default_column, int pressed) {
    if (default_column == 'C') return 2;
    // Whatever is neither Yes nor No gives 3, for "YN" as well as for "YNC".
    if (buttons == "YN" || buttons == "YNC")
        return pressed == IDYES ? 1 : pressed == IDNO ? 2 : 3;
    if (buttons == "O") return 2;
    return pressed;
}

int ShowEntryBox(UiWindow *owner, const std::string &title, const std::string &text,
                 const std::string &buttons, char default_column, char icon) {
    UiApp *app = CurrentUi();
    if (!app) return 0;
    int pressed = app->MessageBox(owner, title, text, BoxStyleFromEntry(buttons, default_column, icon));
    return BoxAnswer(buttons, default_column, pressed);
}

namespace {

class InputLine : public UiDialog {
public:
    InputLine(std::string title, std::string prompt, std::string *text, int max_length)
        : UiDialog(1018), title_(std::move(title)), prompt_(std::move(prompt)), text_(text),
          max_(max_length) {}

protected:
    bool OnInitDialog() override {
        SetText(title_);
        if (UiWindow *p = Item(6100)) p->SetText(prompt_);
        if (UiWindow *e = Item(6099)) {
            e->SetTextLimit(max_);
            e->SetText(*text_);
        }
        return true;
    }
    void OnOK() override {
        // The caller's string is written only here, so ending the dialog any other way leaves it
        // as it was; it must outlive the dialog.
        if (UiWindow *e = Item(6099)) *text_ = e->Text();
        EndDialog(IDOK);
    }

private:
    std::string title_, prompt_;
    std::string *text_;
    int max_;
};

InputLineRunner &Runner() {
    // Empty until a runner is set; an empty function tests false, which sends InputLineDialog to
    // the plain dialog.
    static InputLineRunner runner;
    return runner;
}

}  // namespace

void SetInputLineRunner(InputLineRunner runner) { Runner() = std::move(runner); }

int InputLineDialog(UiWindow *parent, const std::string &title, const std::string &prompt,
                    std::string *text, int max_length) {
    if (!text) return -1;
    if (Runner()) return Runner()(parent, title, prompt, text, max_length);
    InputLine dlg(title, prompt, text, max_length);
    return dlg.DoModal(parent);
}

bool ChooseFile(UiWindow *owner, const std::string &title, const std::string &wildcard, bool save,
                std::string *path) {
    UiApp *app = CurrentUi();
    if (!app || !path) return false;
    // The choice is made in a copy, so *path keeps its value when the user cancels or the answer
    // is empty.
    std::string chosen = *path;
    app->NoteChooserStart(chosen);
    if (!app->TakeChooserAnswer(&chosen) &&
        !app->Backend().ChooseFile(owner, title, wildcard, save, &chosen))
        return false;
    if (chosen.empty()) return false;
    *path = chosen;
    return true;
}

bool ChooseColour(UiWindow *owner, uint32_t *colour) {
    UiApp *app = CurrentUi();
    if (!app || !colour) return false;
    std::string chosen;
    // A waiting answer is read as hexadecimal without a prefix: "FF0000" becomes 0x00FF0000, which
    // is blue in this colour order. An empty one counts as cancelled.
    if (app->TakeChooserAnswer(&chosen)) {
        if (chosen.empty()) return false;
        *colour = uint32_t(std::stoul(chosen, nullptr, 16));
        return true;
    }
    return app->Backend().ChooseColour(owner, colour);
}
