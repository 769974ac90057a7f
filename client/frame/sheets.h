// The pages of the clients' property sheets, the third host of a control table, and the sheet
// the user can resize: its pages keep their top-left corner and grow with the sheet, its
// buttons, tab strip and divider lines keep their places relative to its edges, and it never
// becomes smaller than it opened.
#pragma once

#include <string>

#include "client/controls/control_table.h"
#include "client/text/accelerators.h"
#include "client/text/fonts.h"
#include "client/ui/dialog.h"
#include "client/ui/placement.h"

class ABasePropertyPage : public UiPropertyPage {
public:
    static constexpr int kHelpButton = 9;
    /// owner belongs to the program's page; a page without one is left as its template makes it.
    ABasePropertyPage(void *owner, const std::string &name, int template_id,
                      const std::string &caption = "");
    /// A page with no name and no owner: its template is shown unchanged.
    explicit ABasePropertyPage(int template_id);
    ~ABasePropertyPage() override;

    const std::string &Name() const { return name_; }
    ControlTable &Controls() { return table_; }
    Resizer &PageResizer() { return resizer_; }
    virtual UiWindow *GetControl(int id, int kind) { return table_.GetControl(id, kind); }
    virtual int AddControl(int id, std::unique_ptr<UiWindow> object, int kind) {
        return table_.AddControl(id, std::move(object), kind);
    }
    virtual void ShowHelp();
    /// The page's own keys; a page class adds its keys here.
    AcceleratorTable &Accelerators() { return accelerators_; }

    int64_t OnMessage(const UiEvent &event) override;
    /// The page's keys, then the frame's common keys (in every program).
    bool PreTranslateKey(const UiKey &key) override;

protected:
    /// Set-up, resizer check (a failure is only shown: the page stays), mirroring.
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    void *owner_;
    std::string name_;
    ControlTable table_;
    Resizer resizer_;
    AcceleratorTable accelerators_;
};

class CResizablePropertySheet : public UiPropertySheet {
public:
    // The sheet's own controls and their anchors.
    static constexpr int kTabStrip = 12320;
    explicit CResizablePropertySheet(std::string title);

    /// Makes the sheet and its pages, then records the initial rectangles and anchors the
    /// sheet's controls; false when no page is active.
    bool Setup(UiWindow *parent, const UiRect &rect);
    /// The rectangle of every page for the client rectangle now.
    UiRect GetPageRect() const;
    const UiRect &InitialPageRect() const { return initial_page_; }
    const UiRect &InitialClientRect() const { return initial_client_; }
    const FontSpec &Font() const { return font_; }
    DcObjectStack &SelectionStack() { return stack_; }
    Resizer &SheetResizer() { return resizer_; }
    void AddSheetPage(UiPropertyPage *page) {
        pages_.push_back(page);
        AddPage(page);
    }

    int64_t OnMessage(const UiEvent &event) override;

private:
    void AnchorSheetControls();
    Resizer resizer_;
    UiRect initial_page_, initial_client_;
    FontSpec font_;
    DcObjectStack stack_{false};
    std::vector<UiPropertyPage *> pages_;
    bool clamping_ = false;
};
