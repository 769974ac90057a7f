/*
 * Lets the user browse the stored printouts of one library by day and hour, preview them and print
 * or mail them again. Choosing an hour in the tree scans its folder into the file list, and the
 * selection in that list drives the preview, the mail address and which buttons work. Three tables
 * must stay in step: items_ with the tree's items, shown_ with the list's lines, and options_ with
 * the form's controls. Code that changes a selection itself therefore calls the matching handler
 * directly. OnOK passes the selected paths and the options on for reprinting.
 */
#include "client/printing/history/print_history_dialog.h"

#include <algorithm>

#include "client/controls/combo_box.h"
#include "client/controls/edit.h"
#include "client/dialogs/dlg_splitter.h"
#include "client/frame/command_table.h"
#include "client/frame/frame_services.h"
#include "client/frame/main_frame.h"
#include "client/printing/designer/xsl_creator.h"
#include "client/text/messages.h"
#include "client/ui/painter.h"

namespace {

constexpr int kPane = 200;  // the tree's width, the list's and the preview's height
constexpr int kFolder = 0, kFolderOpen = 1;  // the tree's icons

// The order matters: the position of a name here is the combo box index that is passed to the
// options as the chosen configuration.
const char *const kConfigNames[] = {"PRINT_CONF_NORMAL", "PRINT_CONF_VIEW", "PRINT_CONF_RAW_XML"};
// Position 0 is also the choice the dialog falls back to when nothing is selected or the address
// is emptied.
const char *const kMailNames[] = {"MAIL_SETUP_PRINT", "MAIL_SETUP_MAIL", "MAIL_SETUP_BOTH"};

// The menu text of a command name, its "&" marks removed; the name itself when none is found.
std::string MenuText(const char *name) {
    // Built once, on first use, for the case that no current command table is set.
    static ACommandTable fallback;
    ACommandTable *table = CurrentCommandTable() ? CurrentCommandTable() : &fallback;
    std::optional<std::string> text = table->FindText(0, name);
    // rfind with position 0 matches only at the start of the text, so this tests for the prefix of
    // a failed lookup.
    std::string t = text && text->rfind("Unable to Find", 0) != 0 ? *text : name;
    std::erase(t, '&');
    return t;
}

// Looks up a text of this dialog and gives the fallback when there are no text resources, when the
// text is empty or when the lookup answers with its "Unable to Find" message.
std::string ControlText(const std::string &control, const std::string &item, const std::string &fallback) {
    TextResources *texts = CurrentTextResources();
    if (!texts) return fallback;
    std::string t = texts->GetControlText("PrintHistory", control, item, "");
    return t.empty() || t.rfind("Unable to Find", 0) == 0 ? fallback : t;
}

} // namespace

// ---- preview ----

void AFilePreView::ShowFile(PrintUtility &utility, const std::string &path) {
    preview_ = ReadHistoryPreview(utility, path);
    // Without this the window would go on showing the previous file until something else repaints
    // it.
    Invalidate(ClientRect());
}

std::vector<std::string> AFilePreView::VisualLines() const {
    std::vector<std::string> out;
    for (const std::string &line : preview_.lines) out.push_back(PreviewVisualLine(line, preview_.utf8));
    return out;
}

int64_t AFilePreView::OnMessage(const UiEvent &event) {
    if (event.message != UI_PAINT) return UiWindow::OnMessage(event);
    UiPainter &painter = PainterOf(*this);
    painter.FillRect(ClientRect(), 0xFFFFFF);
    int y = 2;
    for (const std::string &line : VisualLines()) {
        painter.DrawText(2, y, line);
        // A fixed line height: the first line is drawn at 2, the second at 18, the third at 34.
        y += 16;
    }
    return 0;
}

// ---- dialog ----

PrintHistory::PrintHistory(UiWindow *parent, PrintUtility &utility, const std::string &library)
    : ABaseDialog(parent, "PrintHistory", kTemplate), utility_(utility), library_(library),
      options_(utility.PrintConfiguration()) {
    for (int id : {int(kGo), int(IDCANCEL), kHelp, kRefresh, kXslCreator}) Controls().AddButton(id);
    for (int id : {kConfigLabel, kSetupTypeLabel, kPrintSetupLabel, kAddressLabel}) Controls().AddStatic(id, 0);
    for (int id : {kConfig, kMailSetup, kPrintSetup}) Controls().AddCombo(id);
    Controls().AddEdit(kAddress, 100);
}

// Both pointers are null when the dialog was never initialised. The list and the preview were
// created as children of the splitter.
PrintHistory::~PrintHistory() {
    if (splitter_) splitter_->Destroy();
    if (treeWindow_) treeWindow_->Destroy();
}

bool PrintHistory::OnInitDialog() {
    if (!ABaseDialog::OnInitDialog()) return false;
    // Stays off until a single XML/XSL printout is selected; see OnFileSelection.
    if (UiWindow *x = Item(kXslCreator)) x->Enable(false);
    // The tree at the left; the list and the preview above each other in a splitter.
    treeWindow_ = std::make_unique<UiWindow>(UiKind::Tree);
    splitter_ = std::make_unique<ADlgSplitter>(2);
    filesWindow_ = std::make_unique<UiWindow>(UiKind::ListBox);
    previewWindow_ = std::make_unique<AFilePreView>();
    if (!treeWindow_->Create(this, kTree, {0, 0, kPane, kPane}, "", UI_TABSTOP) ||
        !splitter_->Create(this, kSplitter, {0, 0, kPane, 2 * kPane}) ||
        !filesWindow_->Create(splitter_.get(), kFiles, {0, 0, kPane, kPane}, "", UI_TABSTOP | UI_EXTENDEDSELECT) ||
        !previewWindow_->Create(splitter_.get(), kPreview, {0, 0, kPane, kPane})) {
        // Without all four windows the dialog cannot work, so it ends as if cancelled, before the
        // plain pointers below are set.
        EndDialog(IDCANCEL);
        return false;
    }
    // tree_, files_ and preview_ are plain pointers to windows owned by the unique_ptr members;
    // the other methods use tree_, files_ and preview_ without testing them.
    tree_ = treeWindow_.get();
    tree_->SetTreeIcons({"folder", "folder-open"});
    files_ = filesWindow_.get();
    preview_ = previewWindow_.get();
    splitter_->SetPane(0, files_);
    splitter_->SetPane(1, preview_);

    std::string title = ControlText("Title", "", "Print history %s");
    std::string formatted;
    // The library takes the place of %s; when formatting fails the unformatted title is kept.
    if (FormatArguments(title, {library_}, &formatted)) title = formatted;
    SetTitle(title);
    FillForm();
    if (UiWindow *go = Item(kGo)) go->Enable(false);
    // Comes after the windows are set up, because it clears the list and the preview before it
    // fills the tree.
    FillTree();
    // Over the main window: a sixtieth in from each side, a fifteenth from the top and a
    // seventh from the bottom.
    if (UiApp *app = CurrentUi(); app && app->MainWindow()) {
        UiRect r = app->MainWindow()->Rect();
        // A main window of 1200 by 900 at 0,0 gives 20 to 1180 across and 60 to 772 down, as 900 /
        // 7 rounds down to 128.
        int w = r.Width(), h = r.Height();
        Move({r.left + w / 60, r.top + h / 15, r.left + w - w / 60, r.top + h - h / 7});
    }
    Layout();
    return true;
}

void PrintHistory::Layout() {
    UiWindow *cancel = Item(IDCANCEL);
    // A size event can come before OnInitDialog has made the splitter; there is nothing to arrange
    // then.
    if (!cancel || !splitter_) return;
    UiRect c = ClientRect();
    // Cancel's size is used for the whole button column.
    int bw = cancel->Rect().Width(), bh = cancel->Rect().Height();
    int right = c.right - bw - 10;
    if (UiWindow *help = Item(kHelp)) help->Move({right, c.bottom - bh - 5, right + bw, c.bottom - 5});
    cancel->Move({right, c.bottom - 2 * bh - 10, right + bw, c.bottom - bh - 10});
    int top = c.top + 10;
    int formHeight = 70;
    // With a client area 800 wide and buttons 80 wide, the column starts at 710 and this is 690:
    // the tree takes 10 to 210 and the splitter 220 to 700, which leaves a gap of 10 before the
    // buttons.
    int width = c.Width() - bw - 30;
    tree_->Move({c.left + 10, top, c.left + 10 + kPane, c.bottom - 10});
    splitter_->Move({c.left + 20 + kPane, top, c.left + 10 + width, c.bottom - 15 - formHeight});
    // Moving the splitter sets its outer frame; this shares the new space out to its two panes.
    splitter_->Layout();
    // The options in two rows under the preview: labels and lists, the address at the right.
    int y0 = c.bottom - formHeight + 5, x0 = c.left + 20 + kPane;
    const struct { int id, x, y, w, h; } form[] = {
        {kConfigLabel, 0, 4, 90, 16}, {kConfig, 95, 0, 150, 24}, {kPrintSetupLabel, 0, 34, 90, 16},
        {kPrintSetup, 95, 30, 60, 24}, {kSetupTypeLabel, 260, 4, 90, 16}, {kMailSetup, 355, 0, 150, 24},
        {kAddressLabel, 260, 34, 90, 16}, {kAddress, 355, 30, 150, 24}};
    for (const auto &f : form)
        if (UiWindow *w = Item(f.id)) w->Move({x0 + f.x, y0 + f.y, x0 + f.x + f.w, y0 + f.y + f.h});
    // Stacked from the top with a gap of 5: buttons 24 high start at 0, 29 and 58 below it.
    int buttons[] = {kGo, kRefresh, kXslCreator};
    for (int i = 0; i < 3; ++i)
        if (UiWindow *b = Item(buttons[i])) b->Move({right, top + i * (bh + 5), right + bw, top + i * (bh + 5) + bh});
}

void PrintHistory::FillForm() {
    // The labels' texts, and the lists of configurations, print setup and mail setups.
    const std::pair<int, const char *> labels[] = {{kConfigLabel, "PrintConfig"}, {kPrintSetupLabel, "PrintSetup"},
                                                   {kSetupTypeLabel, "SetupType"}, {kAddressLabel, "MailAddress"}};
    // The text the control already has is the fallback, so a missing resource leaves the label as
    // it was.
    for (const auto &[id, item] : labels)
        if (UiWindow *w = Item(id)) w->SetText(ControlText("Static", item, w->Text()));
    if (VembaComboBox *config = GetComboBox(kConfig)) {
        for (const char *name : kConfigNames) config->AddEntry(MenuText(name), name, nullptr, 0);
        config->SetSelection(options_.ShownConfiguration());
    }
    if (VembaComboBox *setup = GetComboBox(kPrintSetup)) {
        setup->AddEntry("Y", "Y", nullptr, 0);
        setup->AddEntry("N", "N", nullptr, 0);
        // Index 0 is "Y"; OnCommand reads index 1 as no and anything else as yes.
        setup->SetSelection(0);
    }
    if (VembaComboBox *mail = GetComboBox(kMailSetup)) {
        for (const char *name : kMailNames) mail->AddEntry(MenuText(name), name, nullptr, 0);
        mail->SetSelection(0);
    }
    ApplyOptions();
}

// options_ decides what may be used and this only carries the answer to the controls, so it has to
// run after a change of the selection count or the configuration.
void PrintHistory::ApplyOptions() {
    if (UiWindow *w = Item(kMailSetup)) w->Enable(options_.MailSetupEnabled());
    if (UiWindow *w = Item(kAddress)) w->Enable(options_.AddressEnabled());
}

void PrintHistory::FillTree() {
    folder_ = PrintHistoryFolder(utility_, library_);
    days_ = ReadHistoryDays(folder_);
    ClearFileView();
    RebuildTree(0);
}

// Fills the tree from days_ and records for each tree index the day and hour it stands for, with
// -1 for none. A first day with two hours and a second with one give {-1,-1}, {0,-1}, {0,0},
// {0,1}, {1,-1}, {1,0}. An item added to the tree without its entry here would shift all later
// lookups.
void PrintHistory::RebuildTree(int selectDay) {
    items_.clear();
    tree_->ClearTreeItems();
    // An open folder for the items shown expanded (the root, the day of the selection), a
    // closed one for the rest.
    auto add = [this](const std::string &text, int parent, bool open) {
        UiTreeItem item{text, parent};
        item.bold = parent < 0;
        item.expanded = open;
        item.image = open ? kFolderOpen : kFolder;
        // The index is known only once the item exists, so the bold, expanded and icon settings
        // follow in a second call.
        int index = tree_->AddTreeItem(text, parent);
        tree_->SetTreeItem(index, item);
        return index;
    };
    // Added first to the emptied tree; the days below name it as their parent through kRoot.
    add("History", -1, true);
    items_.push_back({-1, -1});
    int select = -1, selectItem = kRoot;
    for (size_t d = 0; d < days_.size(); ++d) {
        int dayItem = add(days_[d].name, kRoot, int(d) == selectDay && !days_[d].hours.empty());
        items_.push_back({int(d), -1});
        // Used when the day has no hours: the day itself is then selected and the file list stays
        // empty. With no days at all the root is selected.
        if (int(d) == selectDay) selectItem = dayItem;
        for (size_t h = 0; h < days_[d].hours.size(); ++h) {
            int hourItem = add(days_[d].hours[h].name, dayItem, false);
            items_.push_back({int(d), int(h)});
            if (int(d) == selectDay && h == 0) select = hourItem;
        }
    }
    // The day's newest hour (at the start: the newest hour of the newest day).
    if (select >= 0) SelectTreeItem(select);
    else tree_->SetTreeSelection(selectItem);
}

// Brings the list, the preview, the options and the two buttons to the state of no selected file.
// FillTree, OnTreeSelChanged and OnRefresh start from it, so nothing of the former hour stays
// usable.
void PrintHistory::ClearFileView() {
    if (UiWindow *go = Item(kGo)) go->Enable(false);
    if (UiWindow *x = Item(kXslCreator)) x->Enable(false);
    files_->ClearItems();
    // Emptied together with the list, because list lines are used as indexes into shown_.
    shown_.clear();
    current_.clear();
    options_.SetSelectionCount(0);
    ApplyOptions();
    preview_->ShowFile(utility_, "");
}

// Calls the handler itself, so the files appear without depending on a notification from the tree.
void PrintHistory::SelectTreeItem(int item) {
    tree_->SetTreeSelection(item);
    OnTreeSelChanged();
}

void PrintHistory::OnTreeSelChanged() {
    ClearFileView();
    int item = tree_->TreeSelection();
    // Covers both no selection and an index that items_ does not know.
    if (item < 0 || item >= int(items_.size())) return;
    auto [day, hour] = items_[size_t(item)];
    // The root and the days have no files of their own, so for them the view stays cleared.
    if (hour >= 0) ShowHourFiles(day, hour, false);
}

void PrintHistory::ShowHourFiles(int day, int hour, bool reload) {
    PrintHistoryHour &h = days_[size_t(day)].hours[size_t(hour)];
    // The scan is kept with the hour, so going back to it does not read the folder again unless
    // reload asks for it. An hour whose scan found nothing is read each time.
    if (h.files.empty() || reload) h.files = ScanHistoryFiles(h.path);
    // A copy, so the lines on screen keep their paths when days_ is read again.
    shown_ = h.files;
    files_->ClearItems();
    for (const PrintHistoryFile &f : shown_) files_->AddItem(f.name + "\t" + f.size);
    // A filled list always has a selection: the newest file.
    if (!shown_.empty()) SelectFiles({0});
}

// The selected line numbers in ascending order, which is also the order in which OnOK hands over
// the files.
std::vector<int> PrintHistory::SelectedLines() const {
    std::vector<int> lines;
    for (int i = 0; i < int(files_->Items().size()); ++i)
        if (files_->IsSelected(i)) lines.push_back(i);
    return lines;
}

void PrintHistory::SelectFiles(const std::vector<int> &lines) {
    // Clears the old selection first because the list allows several selected lines; numbers
    // outside shown_ are passed over.
    for (int i = 0; i < int(files_->Items().size()); ++i) files_->SetSelected(i, false);
    for (int i : lines)
        if (i >= 0 && i < int(shown_.size())) files_->SetSelected(i, true);
    OnFileSelection();
}

void PrintHistory::OnFileSelection() {
    std::vector<int> lines = SelectedLines();
    if (lines.empty() && !shown_.empty()) {
        // No selection left: the last line is selected again.
        files_->SetSelected(int(shown_.size()) - 1, true);
        lines = SelectedLines();
    }
    // The count goes in before ApplyOptions below, which enables the mail controls by it.
    options_.SetSelectionCount(int(lines.size()));
    // Set only while exactly one file is selected. With several it is empty, and so the preview is
    // asked for an empty path.
    current_ = lines.size() == 1 ? shown_[size_t(lines[0])].path : std::string();
    preview_->ShowFile(utility_, current_);
    // Must follow ShowFile: the address comes from the preview just read.
    options_.SetMailAddress(preview_->GetMailAddress());
    if (VembaEdit *edit = GetEdit(kAddress)) edit->SetText(preview_->GetMailAddress());
    ApplyOptions();
    bool any = !lines.empty();
    if (UiWindow *go = Item(kGo)) go->Enable(any);
    bool xsl = false;
    // The header is read only for a single file, and only the XML/XSL kind turns the designer
    // button on.
    if (lines.size() == 1) {
        PrintoutInfo info;
        utility_.ReadPrintoutHeader(current_, info);
        xsl = info.kind == PRINT_TYPE_XML_XSL;
    }
    if (UiWindow *x = Item(kXslCreator)) x->Enable(xsl);
}

void PrintHistory::OnOK() {
    UiWindow *go = Item(kGo);
    // Go's state is the guard here: when it is disabled or hidden, nothing is printed.
    if (!go || !go->Enabled() || !go->Visible()) return;
    std::vector<std::string> paths;
    std::vector<int> lines = SelectedLines();
    if (lines.size() == 1) paths.push_back(current_);
    else
        for (int i : lines) paths.push_back(shown_[size_t(i)].path);
    // The base class's OnOK is not called, so the dialog stays open for further reprints. The
    // callback shows the message for a mail that cannot be sent and returns its answer.
    ReprintHistoryFiles(utility_, library_, paths, options_,
                        [this] { return ::ShowMessage(this, "IDS_CANNOT_SEND_MAIL", ""); });
}

// Reads again just what the selected item stands for: the whole history for the root, the hours
// for a day, the files for an hour.
void PrintHistory::OnRefresh() {
    int item = tree_->TreeSelection();
    ClearFileView();
    if (item < 0 || item >= int(items_.size())) return;
    // Taken as a copy, since rebuilding the tree clears items_.
    auto [day, hour] = items_[size_t(item)];
    if (day < 0) {
        FillTree();
        return;
    }
    if (hour < 0) {
        // The day's hours read again; its newest hour selected.
        days_[size_t(day)].hours = ReadHistoryHours(days_[size_t(day)].path);
        // The number of hours may have changed and with it the index of every later item, so the
        // whole tree is built anew.
        RebuildTree(day);
        return;
    }
    // True forces a new scan even though the hour's files are already held.
    ShowHourFiles(day, hour, true);
    tree_->SetTreeSelection(item);
}

void PrintHistory::OnXslCreator() {
    // Empty when no file or more than one is selected.
    if (current_.empty()) return;
    PrintHistoryXslScan scan = ScanXslSample(current_);
    if (!scan.opened) return;
    if (!scan.xmlXsl) {
        ::ShowErrorText(this, "Sorry, this is not an XML file!");
        return;
    }
    // When runDesigner is set, it gets the file and the scan in place of the modal designer.
    if (runDesigner) {
        runDesigner(current_, scan);
        return;
    }
    XslCreator designer(this, utility_, current_, scan.sections, scan.sublib, scan.patron, scan.vendor,
                        scan.transfer, library_);
    designer.DoModal(this);
}

bool PrintHistory::OnCommand(int id, int code) {
    switch (id) {
    case kRefresh: OnRefresh(); return true;
    case kXslCreator: OnXslCreator(); return true;
    case kFiles:
        // Other notifications of the list are taken as handled without any action.
        if (code == UI_LBN_SELCHANGE) OnFileSelection();
        return true;
    case kConfig:
        if (code == UI_CBN_SELCHANGE) {
            int index = GetComboBox(kConfig) ? GetComboBox(kConfig)->Selection() : -1;
            // Without a selection the print utility's own configuration applies again.
            options_.ChooseConfiguration(index < 0 ? utility_.PrintConfiguration() : index);
            ApplyOptions();
        }
        return true;
    case kPrintSetup:
        if (code == UI_CBN_SELCHANGE) {
            int index = GetComboBox(kPrintSetup) ? GetComboBox(kPrintSetup)->Selection() : -1;
            // Only index 1, "N", turns the setup off; a missing selection (-1) counts as yes.
            options_.ChoosePrintSetup(index != 1);
        }
        return true;
    case kMailSetup:
        if (code == UI_CBN_SELCHANGE) {
            int index = GetComboBox(kMailSetup) ? GetComboBox(kMailSetup)->Selection() : -1;
            options_.ChooseMailSetup(index < 0 ? 0 : index);
        }
        return true;
    default:
        break;
    }
    return ABaseDialog::OnCommand(id, code);
}

int64_t PrintHistory::OnMessage(const UiEvent &event) {
    // The low 16 bits of wparam hold the control and the next 16 the notification code: 0x00020007
    // would be code 2 from control 7.
    if (event.message == UI_NOTIFY && int(event.wparam & 0xFFFF) == kTree &&
        int((event.wparam >> 16) & 0xFFFF) == UI_TVN_SELCHANGED) {
        OnTreeSelChanged();
        return 0;
    }
    if (event.message == kMsgEditChanged && event.wparam == kAddress) {
        std::string address;
        if (VembaEdit *edit = GetEdit(kAddress)) edit->GetTextUtf8(&address);
        options_.EditAddress(address);
        // An emptied address sets the mail list back to its first entry.
        if (address.empty())
            if (VembaComboBox *mail = GetComboBox(kMailSetup)) mail->SetSelection(0);
        return 0;
    }
    if (event.message == UI_SIZE) {
        // The base class handles the new size first; the controls are then arranged and its result
        // is returned.
        int64_t done = ABaseDialog::OnMessage(event);
        Layout();
        return done;
    }
    return ABaseDialog::OnMessage(event);
}

// The factory keeps a reference to utility, which must stay alive until UninstallPrintHistory has
// run. The dialog is built afresh on each call, so it starts with the utility's configuration of
// that moment; the last string is not used.
void InstallPrintHistory(PrintUtility &utility) {
    SetPrintHistoryFactory([&utility](AMDIMainFrame &frame, const std::string &library, const std::string &) {
        PrintHistory dlg(&frame, utility, library);
        return dlg.DoModal(&frame);
    });
}

void UninstallPrintHistory() { SetPrintHistoryFactory(nullptr); }
