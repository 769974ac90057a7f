// The main frame's status bar (status_bar.h).
#include "client/frame/status_bar.h"

#include <algorithm>
#include <cctype>

#include "client/core/encoding.h"
#include "client/core/settings.h"
#include "client/controls/frame_services.h"
#include "client/frame/busy_indicator.h"
#include "client/frame/command_table.h"
#include "client/frame/help.h"
#include "client/requests/request_base.h"
#include "client/text/fonts.h"
#include "client/text/text_resources.h"
#include "client/transport/library_directory.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"

namespace {

// Runs the strip of panes along the bottom of the frame. Creation fills the pane table, makes the
// child windows and then places them, since Layout needs both. Messages from outside update texts,
// icons and tooltips. A left press on a program-switch pane goes to the main window as a command,
// while a right press builds a menu and records it in shown_, from which ChooseMenuItem picks.
// OnCommand handles disconnecting and language choice and passes other commands to the main
// window. This pointer to the current bar owns nothing.
AStatusBar *g_bar = nullptr;

constexpr int kIndicatorWidth = 48, kIndicatorHeight = 14;
constexpr int kBorderHeight = 1;  // the system's border height

// The program-switch panes and the words of their tooltip keys.
struct SwitchWord {
    int id;
    const char *word;
};
constexpr SwitchWord kSwitchWords[] = {
    {AStatusBar::kPurveyor, "Acquisition"}, {AStatusBar::kOverseer, "Overseer"},
    {AStatusBar::kRegistrar, "Registrar"},  {AStatusBar::kLender, "Circulation"},
    {AStatusBar::kFarlend, "Farlend"},      {AStatusBar::kExit, "Exit"},
};

// A range test: it relies on the switch panes' ids lying together from kPurveyor to kExit. An id
// added between them would also count as a switch pane and have its clicks sent as commands.
bool IsSwitchPane(int id) { return id >= AStatusBar::kPurveyor && id <= AStatusBar::kExit; }

// The message parameter carries a pointer to a text, null meaning empty. The text is copied, so
// the sender's buffer need not outlive the message.
std::string TextOf(int64_t lparam) {
    const char *text = reinterpret_cast<const char *>(lparam);
    return text ? text : "";
}

// Falls back to resources created in the caller's own pointer when none are current. The reference
// then lives only as long as that pointer, so the caller must keep it in scope while using the
// texts.
TextResources &Texts(std::unique_ptr<TextResources> &local) {
    if (TextResources *t = CurrentTextResources()) return *t;
    if (!local) local = std::make_unique<TextResources>();
    return *local;
}

UiRect ScreenRect(const UiWindow &w) {
    UiRect r = w.Rect();
    // Rectangles are relative to the parent, so each ancestor's corner is added and the size stays
    // the same. A child spanning 10 to 30 in a parent at left 100 ends up at 110 to 130.
    for (UiWindow *p = w.Parent(); p; p = p->Parent()) {
        r.left += p->Rect().left;
        r.right += p->Rect().left;
        r.top += p->Rect().top;
        r.bottom += p->Rect().top;
    }
    return r;
}

// Looks at the top level of the menu only; items inside nested popups keep their flags.
void SetEnabled(UiMenu &menu, int id, bool enabled) {
    for (auto &item : menu.items)
        if (item.id == id) item.flags = enabled ? (item.flags & ~MF_GRAYED) : (item.flags | MF_GRAYED);
}

// An icon on its pane: it draws the picture of its icon id (the model keeps the id).
class StatusIcon : public UiWindow {
public:
    StatusIcon() : UiWindow(UiKind::Window) {}
    int64_t OnMessage(const UiEvent &event) override {
        if (event.message != UI_PAINT) return UiWindow::OnMessage(event);
        UiPainter &painter = event.wparam ? *reinterpret_cast<UiPainter *>(event.wparam) : PainterOf(*this);
        painter.FillRect(ClientRect(), 0xF0F0F0);
        // The picture is loaded again only when the icon id differs from the one last drawn. The
        // initial -1 makes the first paint load it. If loading gives no picture, just the
        // background is drawn.
        if (shown_ != IconId(false)) {
            shown_ = IconId(false);
            picture_ = LoadResourcePicture(shown_);
        }
        if (picture_)
            painter.DrawImage((Rect().Width() - picture_->width) / 2, (Rect().Height() - picture_->height) / 2,
                              picture_);
        return 0;
    }

private:
    int shown_ = -1;
    std::shared_ptr<const UiImage> picture_;
};

// The order for the language menu, ignoring case. The casts matter because std::tolower is
// undefined for negative values other than EOF, which a plain char above 127 can be.
bool Lower(const std::string &a, const std::string &b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

AStatusBar *CurrentStatusBar() { return g_bar; }
void SetCurrentStatusBar(AStatusBar *bar) { g_bar = bar; }

AStatusBar::AStatusBar(UiWindow *frame) : UiWindow(UiKind::Window), frame_(frame) {}

AStatusBar::~AStatusBar() {
    // Another bar may have become the current one meanwhile; its pointer must survive this
    // destructor.
    if (g_bar == this) g_bar = nullptr;
    // The indicator and the icons are children of this window and go before it is destroyed.
    // controls_ still holds plain pointers to them, so it must not be used from here on.
    indicator_.reset();
    icons_.clear();
    if (UiApp *app = CurrentUi()) app->KillTimer(this, kHelpTimer);
    Destroy();
}

bool AStatusBar::Create() {
    if (!frame_) return false;
    UiRect client = frame_->ClientRect();
    // A window that paints itself, so that its presses reach the bar on every back end.
    if (!UiWindow::Create(frame_, kBarId, {0, client.bottom - kHeight, client.right, client.bottom}, "",
                          UI_OWNERDRAW))
        return false;
    SetupPanes();
    if (!CreatePaneControls()) return false;
    Layout();
    return true;
}

void AStatusBar::SetupPanes() {
    bool overseer = ProgramNumber() == 6;
    // The table order is the order from left to right. PaneRect gives the whole remaining width to
    // a kStretch pane, so there may be only one. For program 6 the print pane stays in the table
    // with width 0, which keeps the other indices the same.
    panes_ = {
        {kConnection, kNormal, 18}, {kBusy, kNormal, 48},     {kMessage, kStretch, 0},
        {kPurveyor, kNoBorders, 18}, {kRegistrar, kNoBorders, 18}, {kLender, kNoBorders, 18},
        {0, kPopOut, 0},             {kUser, kNoBorders, 18},      {kLanguage, kNoBorders, 18},
        {kLibrary, kNoBorders, 18},  {kPrintConfig, overseer ? kNoBorders : kNormal, overseer ? 0 : 25},
        {kExit, kNoBorders, 18},
    };
}

// icons_ owns the control and the caller gets a plain pointer. That pointer stays valid when the
// vector grows, because only the unique_ptr moves. A control that fails to create is dropped.
UiWindow *AStatusBar::MakeIconControl(int pane, int icon) {
    auto control = std::make_unique<StatusIcon>();
    control->SetIconId(icon, false);
    if (!control->Create(this, pane, {}, "", UI_OWNERDRAW)) return nullptr;
    icons_.push_back(std::move(control));
    return icons_.back().get();
}

bool AStatusBar::CreatePaneControls() {
    // Makes the icon control and enters it under its pane id, where Layout and PaneControl find
    // it.
    auto icon = [this](int pane, int id) {
        UiWindow *control = MakeIconControl(pane, id);
        if (!control) return false;
        controls_[pane] = control;
        return true;
    };
    if (!icon(kConnection, 205)) return false;
    indicator_ = std::make_unique<BusyIndicator>();
    if (!indicator_->Create(kIndicatorWidth, kIndicatorHeight, this)) return false;
    controls_[kBusy] = indicator_.get();
    UiWindow *message = AddChild(UiKind::Static, kMessage, {}, "");
    if (!message) return false;
    controls_[kMessage] = message;
    if (!icon(kPurveyor, 206) || !icon(kRegistrar, 203) || !icon(kLender, 207) || !icon(kExit, 1030) ||
        !icon(kUser, 210) || !icon(kLanguage, 208) || !icon(kLibrary, 209))
        return false;
    // Program 6 gets no print control, matching the zero width of that pane in SetupPanes.
    if (ProgramNumber() != 6 && !icon(kPrintConfig, 216)) return false;
    return true;
}

int AStatusBar::PaneIndex(int id) const {
    for (size_t i = 0; i < panes_.size(); ++i)
        if (panes_[i].id == id) return int(i);
    return -1;
}

UiRect AStatusBar::PaneRect(int index) const {
    if (index < 0 || size_t(index) >= panes_.size()) return {};
    int fixed = 0;
    for (const Pane &p : panes_) fixed += p.width;
    // The stretch pane takes what the fixed widths leave, never less than 0. Outside program 6 the
    // fixed widths add up to 217, so a bar 800 wide gives the message pane 583 pixels, from 66 to
    // 649.
    int stretch = std::max(0, Rect().Width() - fixed);
    int x = 0;
    for (int i = 0; i < index; ++i) x += panes_[size_t(i)].style == kStretch ? stretch : panes_[size_t(i)].width;
    int w = panes_[size_t(index)].style == kStretch ? stretch : panes_[size_t(index)].width;
    return {x, 0, x + w, Rect().Height()};
}

void AStatusBar::Layout() {
    for (auto &[id, control] : controls_) {
        UiRect r = PaneRect(PaneIndex(id));
        // One pixel is left free above and below so that the control doesn't cover the top and
        // bottom lines of the frame that UI_PAINT draws round the pane.
        if (id == kConnection || id == kPrintConfig) r = {r.left, r.top + 1, r.right, r.bottom - 1};
        // The indicator keeps its own size and is centred vertically: in a pane 20 high it lies
        // from 3 to 17.
        if (id == kBusy) r = {r.left, r.top + (r.Height() - kIndicatorHeight) / 2, r.left + kIndicatorWidth,
                              r.top + (r.Height() - kIndicatorHeight) / 2 + kIndicatorHeight};
        control->Move(r);
    }
}

UiWindow *AStatusBar::PaneControl(int id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

int AStatusBar::IconOf(int id) const {
    UiWindow *control = PaneControl(id);
    // The busy and message panes have no icon, so they report 0, as does a pane without a control.
    return control && id != kBusy && id != kMessage ? control->IconId(false) : 0;
}

void AStatusBar::SetIcon(int pane, int icon) {
    if (UiWindow *control = PaneControl(pane)) {
        control->SetIconId(icon, false);
        // The control loads its picture while painting, so without the invalidation the old icon
        // would stay on screen.
        if (UiApp *app = CurrentUi()) app->Invalidate(control);
    }
}

void AStatusBar::SetMessageText(const std::string &utf8) {
    if (UiWindow *message = PaneControl(kMessage)) message->SetText(Utf8ToAnsi(utf8.c_str()));
}

std::string AStatusBar::MessageText() const {
    UiWindow *message = PaneControl(kMessage);
    return message ? message->Text() : "";
}

void AStatusBar::SetReadingOrder(const std::string &direction) { direction_ = direction; }

std::string AStatusBar::ToolTip(int id) const {
    auto it = tips_.find(id);
    return it == tips_.end() ? "" : it->second;
}

void AStatusBar::SetToolTip(int id, const std::string &text) {
    // Texts that arrive before the tooltips exist are dropped here; CreateToolTips reads the
    // stored members later. Ids without a pane are dropped too, which lets RefreshSwitchToolTips
    // go through all of kSwitchWords although Overseer and Farlend have no pane in the table.
    if (tooltips_ && PaneIndex(id) >= 0) tips_[id] = Utf8ToAnsi(text.c_str());
}

// Runs on the first mouse move over the bar. It gathers the connection, user and library texts
// that messages have stored until then, and from now on SetToolTip takes changes directly.
void AStatusBar::CreateToolTips() {
    tooltips_ = true;
    std::unique_ptr<TextResources> local;
    TextResources &texts = Texts(local);
    const LanguageTable *languages = CurrentLanguageTable();
    for (const Pane &pane : panes_) {
        std::string text;
        switch (pane.id) {
        case kConnection: text = connection_; break;
        case kUser: text = user_; break;
        case kLanguage: text = languages ? languages->Name() : ""; break;
        case kLibrary: text = library_; break;
        case kPrintConfig:
            if (ProgramNumber() == 6) continue;
            text = texts.GetStatusText("PRINT_CONFIG", "");
            break;
        case kMessage:
        case kBusy:
        case 0: continue;
        default:
            if (!IsSwitchPane(pane.id)) continue;
            for (const auto &w : kSwitchWords)
                if (w.id == pane.id) text = texts.GetControlText(w.word, "Switch", "Title", "");
        }
        tips_[pane.id] = Utf8ToAnsi(text.c_str());
    }
}

void AStatusBar::RefreshSwitchToolTips() {
    // Nothing to refresh before the tooltips exist, since CreateToolTips will fetch the texts
    // itself.
    if (!tooltips_) return;
    std::unique_ptr<TextResources> local;
    TextResources &texts = Texts(local);
    if (ProgramNumber() != 6) SetToolTip(kPrintConfig, texts.GetStatusText("PRINT_CONFIG", ""));
    for (const auto &w : kSwitchWords) SetToolTip(w.id, texts.GetControlText(w.word, "Switch", "Title", ""));
}

int AStatusBar::PaneAt(int x, int y) const {
    if (y < 0 || y >= Rect().Height()) return -1;
    for (size_t i = 0; i < panes_.size(); ++i) {
        UiRect r = PaneRect(int(i));
        // The right edge belongs to the next pane: x = 18 hits the busy pane, not the connection
        // pane. A pane of width 0 can therefore never be hit.
        if (x >= r.left && x < r.right) return int(i);
    }
    return -1;
}

void AStatusBar::OnLButtonDown(int x, int y) {
    int index = PaneAt(x, y);
    if (index < 0) return;
    int id = panes_[size_t(index)].id;
    UiApp *app = CurrentUi();
    // The pane id doubles as the command id the main window receives. Presses on other panes do
    // nothing.
    if (IsSwitchPane(id) && app && app->MainWindow())
        app->Send(app->MainWindow(), UI_COMMAND, MakeCommandParam(id, 0), 0);
}

// The result is written only on success, so after false the caller's menu is unchanged.
bool AStatusBar::LoadPopup(int resource, UiMenu *out) const {
    UiMenu bar;
    if (!LoadMenu(resource, &bar)) return false;
    // The first popup of the resource, or its items when it has none.
    for (const auto &item : bar.items)
        if (item.popup) {
            *out = *item.popup;
            return true;
        }
    *out = bar;
    return true;
}

// Only records the menu and its position in shown_, replacing any earlier one. The rows argument
// is the height of the tallest column, which differs from the item count when a menu has several
// columns.
void AStatusBar::Open(int resource, UiMenu menu, int pane, int rows, int extra_top) {
    if (ACommandTable *commands = CurrentCommandTable()) commands->TranslateMenu(&menu, nullptr);
    UiApp *app = CurrentUi();
    int item_height = app ? app->Backend().MenuItemHeight() : 20;
    UiRect r = PaneRect(pane);
    UiRect bar = ScreenRect(*this);
    OpenMenu shown;
    shown.resource = resource;
    shown.menu = std::move(menu);
    shown.x = bar.left + r.right;
    // The menu goes above the pane by its height plus a correction that shrinks with the rows.
    // With items 20 high, one row gives 20 + 8 = 28 pixels, three give 60 + 4 = 64, and from six
    // rows on the correction turns negative.
    shown.y = bar.top + r.top - rows * item_height - kBorderHeight * (10 - 2 * rows) + extra_top;
    shown_ = std::move(shown);
}

void AStatusBar::ShowConnectionMenu(int pane) {
    UiMenu menu;
    if (!LoadPopup(101, &menu)) return;
    Open(101, std::move(menu), pane, 1, 0);
}

void AStatusBar::ShowUserMenu(int pane) {
    UiMenu menu;
    if (!LoadPopup(103, &menu)) return;
    UiApp *app = CurrentUi();
    // Program 6 gets a fixed set of enabled items. Elsewhere three of them depend on a template
    // library being set, and without a main window the flags stay as the resource has them.
    if (ProgramNumber() == 6) {
        SetEnabled(menu, 33850, true);
        SetEnabled(menu, 33852, true);
        SetEnabled(menu, 33851, true);
        SetEnabled(menu, 33861, false);
    } else if (app && app->MainWindow()) {
        bool library = !CurrentFrameServices().TemplateLibrary().empty();
        SetEnabled(menu, 33850, true);
        for (int id : {33852, 33851, 33861}) SetEnabled(menu, id, library);
    }
    int rows = int(menu.items.size());
    // The translation comes before the user line is filled in, so that line ends up with the
    // user's name whatever the translation did to it. This is why the menu is not handed to Open,
    // which would translate it afterwards.
    if (ACommandTable *commands = CurrentCommandTable()) commands->TranslateMenu(&menu, nullptr);
    // The owner-drawn user line: the user's name, ticked (the interface draws it as a plain item).
    for (auto &item : menu.items)
        if (item.id == kUserLine) {
            item.text = user_;
            item.flags |= MF_CHECKED;
        }
    UiApp *ui = CurrentUi();
    int item_height = ui ? ui->Backend().MenuItemHeight() : 20;
    OpenMenu shown;
    shown.resource = 103;
    shown.menu = std::move(menu);
    UiRect r = PaneRect(pane);
    UiRect bar = ScreenRect(*this);
    shown.x = bar.left + r.right;
    // One item lower and 13 pixels higher than the common rule.
    shown.y = bar.top + r.top - rows * item_height - kBorderHeight * (10 - 2 * rows) + item_height - 13;
    shown_ = std::move(shown);
}

void AStatusBar::ShowLanguageMenu(int pane) {
    const LanguageTable *languages = CurrentLanguageTable();
    if (!languages) return;
    UiMenu menu;
    if (!LoadPopup(104, &menu)) return;
    std::vector<int> order;
    for (int i = 0; i < languages->Count(); ++i) order.push_back(i);
    // Sorts indices, not names, because the item ids carry the table index that OnCommand gets
    // back by subtracting kLanguageBase. A language with index 2 keeps kLanguageBase + 2 even when
    // it is listed first. Equal names stay in table order.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return Lower(languages->NameAt(a), languages->NameAt(b)); });
    menu.items.clear();  // the placeholder goes
    for (int i : order)
        AppendMenuUtf8(&menu, i == languages->CurrentIndex() ? MF_CHECKED : MF_STRING, kLanguageBase + i,
                       languages->NameAt(i).c_str());
    Open(104, std::move(menu), pane, int(order.size()), 0);
}

void AStatusBar::ShowLibraryMenu(int pane) {
    UiMenu menu;
    if (!LoadPopup(104, &menu)) return;
    // The resource is used only as a frame, as in the language menu; its own items are dropped.
    // Without a directory the menu stays empty but is still opened.
    menu.items.clear();
    const LibraryDirectory *directory = RequestDirectory();
    UiApp *app = CurrentUi();
    int item_height = app ? app->Backend().MenuItemHeight() : 20;
    int work = app ? app->Backend().WorkArea().Height() : 984;
    int height = 0, column = 0, rows = 0;
    if (directory) {
        const auto &libraries = directory->Libraries();
        for (size_t i = 0; i < libraries.size(); ++i) {
            // Nameless entries are skipped but still counted in i, so the command id always gives
            // the position in the directory.
            if (libraries[i].name.empty()) continue;
            unsigned flags = MF_STRING;
            height += item_height;
            // A column must stay below the work area's height. With 984 pixels and items 20 high,
            // 49 items reach 980 and the 50th would make 1000, so it starts the next column and
            // counts as its first row.
            if (height >= work) {  // this item starts a new column
                flags |= MF_MENUBARBREAK;
                height = item_height;
                column = 0;
            }
            ++column;
            rows = std::max(rows, column);
            if (connected_ && int(i) == library_index_) flags |= MF_CHECKED;
            AppendMenuUtf8(&menu, flags, kLibraryBase + int(i), libraries[i].name.c_str());
        }
    }
    Open(104, std::move(menu), pane, rows, 0);
}

void AStatusBar::ShowPrintConfigMenu(int pane) {
    UiMenu menu;
    if (!LoadPopup(102, &menu)) return;
    int count = int(menu.items.size());
    int mode = print_ ? print_->PrintConfiguration() : 0;
    // A stored mode that the menu doesn't offer falls back to 0, and the correction is written
    // back to the settings.
    if (mode >= count || mode < 0) {
        mode = 0;
        if (print_) print_->SetPrintConfiguration(0);
    }
    // Still needed after the fallback: for an empty menu count is 0, and index 0 would be out of
    // range.
    if (mode < count) menu.items[size_t(mode)].flags |= MF_CHECKED;
    Open(102, std::move(menu), pane, count, 0);
}

void AStatusBar::OnRButtonDown(int x, int y) {
    int index = PaneAt(x, y);
    if (index < 0) return;
    int id = panes_[size_t(index)].id;
    int program = ProgramNumber();
    switch (id) {
    case kConnection:
        // The connection menu needs program 3 and a live connection. The menu functions take the
        // pane's index, not its id, because they use it to find the position.
        if (program == 3 && connected_) ShowConnectionMenu(index);
        break;
    case kUser: ShowUserMenu(index); break;
    case kLanguage: ShowLanguageMenu(index); break;
    case kLibrary:
        if (program != 6) ShowLibraryMenu(index);
        break;
    case kPrintConfig:
        if (program != 6) ShowPrintConfigMenu(index);
        break;
    default: break;
    }
}

bool AStatusBar::ChooseMenuItem(int command) {
    if (!shown_) return false;
    bool found = false;
    // Only enabled entries at the top level count. After a grayed or unknown command the menu
    // stays recorded and another choice can follow.
    for (const auto &item : shown_->menu.items)
        if (item.id == command && !(item.flags & (MF_GRAYED | MF_SEPARATOR))) found = true;
    if (!found) return false;
    // Cleared before the command runs, because the command may reach the main window and lead to
    // another menu being opened, which a later reset would throw away.
    shown_.reset();
    OnCommand(command);
    return true;
}

void AStatusBar::OnDisconnect() {
    UiApp *app = CurrentUi();
    // The flag drops only when the main window answers with other than 0. The icon and the tooltip
    // are not touched here; they change with kMsgConnectionText.
    if (app && app->MainWindow() && app->Send(app->MainWindow(), kMsgDisconnect, 1, 0) != 0) connected_ = false;
}

void AStatusBar::OnCommand(int id) {
    UiApp *app = CurrentUi();
    if (id == kDisconnect) {
        OnDisconnect();
        return;
    }
    const LanguageTable *languages = CurrentLanguageTable();
    // The upper bound comes from the current table, so an id beyond its languages, or any id when
    // there is no table, goes on to the main window.
    if (languages && id >= kLanguageBase && id < kLanguageBase + languages->Count()) {
        int n = id - kLanguageBase;
        // The table is fetched again after the send because handling the message may have changed
        // the language. A 0 from the main window leaves the tooltip as it was.
        if (app && app->MainWindow() &&
            app->Send(app->MainWindow(), kMsgBarLanguage, n, languages->DirectionAt(n)) != 0)
            if (const LanguageTable *now = CurrentLanguageTable()) SetToolTip(kLanguage, now->Name());
        return;
    }
    // The bar's other menu commands (library, password, print configuration) are the frame's.
    if (app && app->MainWindow()) app->Send(app->MainWindow(), UI_COMMAND, MakeCommandParam(id, 0), 0);
}

int64_t AStatusBar::OnMessage(const UiEvent &event) {
    switch (event.message) {
    case kMsgConnectionText:
        // The text is stored as well as passed to SetToolTip, which ignores it until the tooltips
        // exist.
        connection_ = TextOf(event.lparam);
        SetToolTip(kConnection, connection_);
        // This flag also decides whether the connection menu opens and whether the library menu
        // ticks an entry.
        connected_ = event.wparam == 1;
        SetIcon(kConnection, connected_ ? 204 : 205);
        return 1;
    case kMsgUserText:
        user_ = TextOf(event.lparam);
        SetToolTip(kUser, user_);
        SetIcon(kUser, event.wparam == 1 ? 210 : 217);
        return 1;
    case kMsgLibraryText:
        library_ = TextOf(event.lparam);
        SetToolTip(kLibrary, library_);
        return 1;
    case kMsgBarLanguage: {
        // The parameter carries the direction as a letter; 0 counts as 'L'.
        char letter = char(event.lparam);
        SetReadingOrder(std::string(1, letter == 'R' ? 'R' : letter ? letter : 'L'));
        RefreshSwitchToolTips();
        return 1;
    }
    case kMsgSetText: {
        if (!PaneControl(kMessage)) return 0;
        std::string name = TextOf(event.lparam);
        std::string hint;
        // An empty name, or one without a hint text, clears the message pane.
        if (!name.empty())
            if (ACommandTable *commands = CurrentCommandTable())
                hint = commands->FindText(kHintText, name).value_or("");
        SetMessageText(hint);
        return 1;
    }
    case kMsgMenuSelect: {
        UiApp *app = CurrentUi();
        if (event.wparam == 0) {  // the menu closed
            highlighted_.clear();
            help_key_ = false;
            if (app) app->KillTimer(this, kHelpTimer);
            return 0;
        }
        // Kept by name because ShowHelp takes a name. Closing the menu clears it, so no help can
        // open for an item that is gone.
        highlighted_ = CommandName(int(event.wparam));
        if (app) app->SetTimer(this, kHelpTimer, kHelpTimerMs);
        return 0;
    }
    case UI_TIMER:
        if (event.wparam == kHelpTimer && help_key_) {
            help_key_ = false;
            if (UiApp *app = CurrentUi()) app->KillTimer(this, kHelpTimer);
            if (!highlighted_.empty()) ShowHelp(frame_, highlighted_);
        }
        return 0;
    case UI_LBUTTONDOWN:
        OnLButtonDown(PointX(event.lparam), PointY(event.lparam));
        return 0;
    case UI_RBUTTONDOWN:
        OnRButtonDown(PointX(event.lparam), PointY(event.lparam));
        return 0;
    case UI_MOUSEMOVE:
        if (!tooltips_) CreateToolTips();
        return 0;
    case UI_SIZE:
        // The stretch pane's width follows the bar's, which moves the panes to its right.
        Layout();
        return 0;
    case UI_PAINT: {
        UiPainter &painter = event.wparam ? *reinterpret_cast<UiPainter *>(event.wparam) : PainterOf(*this);
        painter.FillRect(ClientRect(), 0xF0F0F0);
        for (size_t i = 0; i < panes_.size(); ++i)
            if (panes_[i].style == kNormal || panes_[i].style == kStretch)
                if (!PaneRect(int(i)).Empty()) painter.FrameRect(PaneRect(int(i)), 0xA0A0A0, 1, 0xF0F0F0);
        return 0;
    }
    case UI_COMMAND:
        // The command id is in the low 16 bits of the parameter.
        OnCommand(int(event.wparam & 0xFFFF));
        return 0;
    default:
        return UiWindow::OnMessage(event);
    }
}
