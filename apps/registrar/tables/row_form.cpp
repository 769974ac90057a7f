/*
 * Carries the row form's behaviour: placing, creating, clearing and key handling, plus the labels'
 * right click. CreateIn builds a hidden child window and runs its setup. A label finds its table
 * two parents up, through the form, and asks it for column help at its own screen position.
 */
#include "apps/registrar/tables/row_form.h"

#include "apps/registrar/tables/table_editor.h"

void ScreenOrigin(const UiWindow &window, int *x, int *y) {
    *x = *y = 0;
    for (const UiWindow *w = &window; w; w = w->Parent()) {
        *x += w->Rect().left;
        *y += w->Rect().top;
    }
}

bool CForm::CreateIn(UiWindow *parent) {
    if (!parent || !UiWindow::Create(parent, kTemplate, {0, 0, 400, 300}, "", UI_HIDDEN)) return false;
    if (OnInitDialog()) return true;
    // A failed setup must not leave a half-made window behind.
    Destroy();
    return false;
}

void CForm::ClearControls() {
    while (!fields.empty()) {
        fields.back()->Destroy();
        fields.pop_back();
    }
    while (!labels.empty()) {
        labels.back()->Destroy();
        labels.pop_back();
    }
}

bool CForm::PreTranslateKey(const UiKey &key) {
    // Escape belongs to the focused field (a combo closes its list, an edit cancels), never to
    // the form, which would otherwise close.
    if (key.vk == VK_ESCAPE && key.modifiers == 0) {
        UiApp *app = CurrentUi();
        if (app && app->Focus() && app->Focus() != this)
            app->Send(app->Focus(), UI_KEYDOWN, VK_ESCAPE, 0);
        return true;
    }
    return CScrollDialog::PreTranslateKey(key);
}

int64_t CFormLabel::OnMessage(const UiEvent &event) {
    if (event.message == UI_RBUTTONDOWN && Parent() && dynamic_cast<CForm *>(Parent()))
        if (auto *table = dynamic_cast<CTable *>(Parent()->Parent())) {
            int x = 0, y = 0;
            ScreenOrigin(*this, &x, &y);
            table->ShowColumnHelp(column, {x, y, x + kHelpWidth, y + kHelpHeight});
        }
    return UiWindow::OnMessage(event);
}
