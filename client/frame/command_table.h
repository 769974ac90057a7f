// The commands of the main frame's menu, known by name: their menu texts, accelerator keys,
// toolbar positions and hints from menu.dat, accel.dat, toolbar.dat and hint.dat of the
// current language; the translated menu, the registered keys, the texts of the customisation
// pages and the writing back of accel.dat and toolbar.dat; and the command toolbar's layout
// (picture size and text position, positions, the commands not on it, image lists) with the
// moves of the toolbar customisation.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/text/accelerators.h"
#include "client/text/text_resources.h"
#include "client/ui/menu.h"
#include "client/ui/ui.h"

class CommandToolBar;

enum CommandTextKind : int { kMenuText = 0, kAccelText = 1, kToolbarText = 2, kHintText = 3 };

/// Frame keyboard mode 1 (the full frame with panes): no command toolbar.
void SetFrameKeyboardMode(int mode);
int FrameKeyboardMode();

/// The resource number of a command's toolbar pictures (0: none): the application's answer,
/// by default 20000 for command 32768 ("EXIT") and 0 for every other command.
using CommandBitmapIdSource = std::function<int(int command_id)>;
void SetCommandBitmapIdSource(CommandBitmapIdSource source);  // null: the default
int CommandBitmapId(int command_id);

/// Square pictures of one size from the resource bitmaps, drawn with a mask colour.
class CommandImageList {
public:
    static constexpr uint32_t kMaskColour = 0xC0C0C0;  // RGB(192,192,192)
    explicit CommandImageList(int size) : size_(size) {}
    /// The index of the bitmap resource added; -1 when it is missing or no PNG.
    int Add(int resource);
    int Size() const { return size_; }
    int Count() const { return int(files_.size()); }
    const std::string &File(int index) const { return files_[size_t(index)]; }
    int Resource(int index) const { return resources_[size_t(index)]; }

private:
    int size_;
    std::vector<std::string> files_;
    std::vector<int> resources_;
};

struct CommandEntry {
    std::string name;
    int command_id = 0;
    int bitmap_id = 0;
    int image_index = -1;
    std::string menu_text;
    std::optional<std::string> accel_text;
    std::optional<std::string> hint_text;
};

class ACommandTable {
public:
    static constexpr int kMaxEntries = 200;
    static constexpr size_t kMaxName = 39;
    static constexpr int kPositions = 250;
    static constexpr int kAvailable = 201;
    static constexpr int kSeparator = 1000;

    ACommandTable();
    virtual ~ACommandTable();
    ACommandTable(const ACommandTable &) = delete;
    ACommandTable &operator=(const ACommandTable &) = delete;

    /// From the menu (item text = command name), or the program-switch commands without one;
    /// then the toolbar layout unless the frame keyboard mode is on.
    bool Populate(const UiMenu *menu);
    bool CollectMenuCommands(const UiMenu &menu);
    bool AddProgramSwitchCommands();
    /// Appends an entry (beyond 200 entries nothing; a name beyond 39 bytes is cut; both logged
    /// once).
    void AddCommand(const std::string &name, int command_id, const std::string &menu_text);

    /// One text from the definition files: the program's copy (the data root's where the table
    /// wrote one, else the installation's), then
    /// the common one; toolbar.dat has no common copy ("-1" when missing); a missing menu text
    /// is the name, a missing key none, a missing hint the text layer's notice; "\t" is a TAB.
    std::optional<std::string> LoadText(int kind, const std::string &name);
    /// The text of the last entry of the name (kinds 0, 1, 3), else LoadText.
    std::optional<std::string> FindText(int kind, const std::string &name);

    int GetCommandId(const std::string &name) const;
    std::optional<std::string> GetCommandName(int command_id) const;
    int GetBitmapId(const std::string &name) const;
    std::optional<std::string> FindNameByMenuText(const std::string &menu_text) const;
    std::string GetHintByMenuText(const std::string &menu_text) const;

    /// Each item's label from its name (the source's item at the same place, else its own
    /// text): the menu text, a TAB and the key's display form when it has a key.
    void TranslateMenu(UiMenu *menu, const UiMenu *source);
    /// Every accelerator text into the table (rebuilt once); true.
    bool RegisterAccelerators(AcceleratorTable &table);

    // The customisation pages, by entry index.
    std::string GetText(int kind, int index) const;
    void SetText(int kind, int index, const std::string &text);
    bool FillCommandListBox(UiWindow *list) const;
    /// The entry index of each line of the last filled command list box.
    const std::vector<int> &CommandListData() const { return list_data_; }
    int FindByAccelText(const std::string &key_text) const;
    void CollectAccelTexts(std::vector<std::string> *texts) const;
    void StoreAccelTexts(const std::vector<std::string> &texts);
    /// Writes accel.dat (1) or toolbar.dat (2) into the program's text folder at the data root,
    /// under a temporary name renamed over the old file once complete; false (the old file
    /// left) on any failure.
    bool SaveTable(int kind);

    // The command toolbar's layout.
    void ReadBitmapType();
    int GetBitmapType() const { return bitmap_type_; }
    bool IsSmallBitmaps() const { return bitmap_type_ <= 2; }
    bool IsNormalBitmaps() const { return bitmap_type_ >= 3 && bitmap_type_ <= 5; }
    bool IsLargeBitmaps() const { return bitmap_type_ >= 6; }
    bool IsTextBottom() const { return bitmap_type_ % 3 == 1; }
    bool IsTextRight() const { return bitmap_type_ % 3 == 2; }
    bool ShowsButtonText() const { return bitmap_type_ % 3 != 0; }
    int PictureSize() const { return IsSmallBitmaps() ? 16 : IsNormalBitmaps() ? 24 : 32; }
    void LoadToolbarLayout();
    bool CreateImageLists();
    int LoadCommandImages(int bitmap_id);
    bool BuildToolBar(CommandToolBar *toolbar);
    CommandToolBar *ToolBar() const { return toolbar_; }

    // The moves of the toolbar customisation page over its two lists.
    bool FillButtonList(UiWindow *list, bool available);
    bool SwapButtons(UiWindow *toolbar_list, int index, int other);
    bool CopyButtonRow(UiWindow *toolbar_list, int from, int to);
    bool AddButton(UiWindow *available_list, UiWindow *toolbar_list);
    bool RemoveButton(UiWindow *available_list, UiWindow *toolbar_list);
    void RemoveListEntry(int index, bool positions);
    void InsertListEntry(int index, int entry, bool positions);
    /// The toolbar layout as it is (positions, button count, available commands), to be put
    /// back when the user cancels the customisation.
    struct LayoutSnapshot {
        std::array<int, kPositions> positions{};
        int button_count = 0;
        std::vector<int> available;
    };
    LayoutSnapshot SnapshotLayout() const { return {positions_, button_count_, available_}; }
    void RestoreLayout(const LayoutSnapshot &layout) {
        positions_ = layout.positions;
        button_count_ = layout.button_count;
        available_ = layout.available;
    }

    int Count() const { return int(entries_.size()); }
    const CommandEntry &Entry(int index) const { return entries_[size_t(index)]; }
    int Position(int slot) const { return positions_[size_t(slot)]; }
    int ButtonCount() const { return button_count_; }
    int AvailableCount() const { return int(available_.size()); }
    int Available(int index) const { return available_[size_t(index)]; }
    const CommandImageList *HotImages() const { return hot_.get(); }
    const CommandImageList *ColdImages() const { return cold_.get(); }

private:
    std::string ButtonText(int entry) const;
    std::string SeparatorText() const;
    const std::vector<TextEntry> *DataRootFile(const std::string &file);
    std::vector<CommandEntry> entries_;
    int bitmap_type_ = 3;
    std::array<int, kPositions> positions_;
    int button_count_ = 0;
    std::vector<int> available_;
    std::unique_ptr<CommandImageList> hot_, cold_;
    CommandToolBar *toolbar_ = nullptr;
    mutable std::vector<int> list_data_;
    struct LoadedFile {
        std::string file;
        bool exists = false;
        std::vector<TextEntry> entries;
    };
    std::vector<LoadedFile> data_files_;
};

/// The process's table (the main frame makes it and replaces it on a language change).
ACommandTable *CurrentCommandTable();
void SetCurrentCommandTable(ACommandTable *table);
/// The definition files of the command texts by kind ("menu.dat", ...), "" for another kind.
const char *CommandTextFile(int kind);
