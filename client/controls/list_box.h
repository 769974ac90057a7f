// The screen-line list box: an owner-drawn list of variable-height rows, each a screen line
// drawn segment by segment in columns, with an optional data block and a mark flag per row.
// Rows not fetched yet are placeholders that a paged line source (a RequestWithParams) fills
// run by run as they come into view. The parent hears of paging keys (21 next page, 22
// previous page), Enter (23), every key (1342) and fetched rows (LBN_SELCHANGE).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/text/bidi.h"
#include "client/text/fonts.h"
#include "client/ui/painter.h"
#include "client/ui/ui.h"

class LineBubble;
class ListBoxCaption;
class RequestWithParams;

constexpr int kNotifyNextPage = 21;
constexpr int kNotifyPreviousPage = 22;
constexpr int kNotifyEnter = 23;
constexpr int kMsgListKey = 1342;
constexpr int kMsgFetchRows = 1184;
constexpr int kMsgMeasureAll = 1185;
/// The line shown for a row not fetched yet; a row is a placeholder when its first segment's
/// text begins with the same 14 bytes.
extern const char kPlaceholderLine[];

class AListBox : public UiWindow {
public:
    static constexpr int kMaxRows = 10000;
    static constexpr int kInitialCapacity = 500;
    static constexpr int kMaxRun = 40;
    static constexpr int kColourCacheSize = 100;
    static constexpr int kBitmapCacheSize = 10;
    static constexpr int kMaxRowHeight = 235;

    /// The control table's form: the window comes from the dialog's template.
    AListBox(UiWindow *owner = nullptr, int control_id = -1, bool at_most_three_lines = false,
             bool selection_shown = true);
    ~AListBox() override;

    /// The set-up step once the window exists: settings, rows from an attached source.
    void SetupControl();
    void SetCentredColumns() { centred_ = true; }
    /// 1 Home and End refused, 2 Home, 3 End; other values none.
    void SetBlockedNavKeys(int mode) { blocked_keys_ = mode; }
    void SetPagingNotify(bool on) { paging_notify_ = on; }
    void DisableLineBubble() { bubble_enabled_ = false; }
    /// Whether set-up makes the caption control (before set-up).
    void DisableCaption() { create_caption_ = false; }
    void EnableCaption() { create_caption_ = true; }
    void EnableWindow(bool enable);
    /// Colours and flags of [TextListBox]; the caches emptied; the rows' search strings again.
    void LoadSettings();

    // Rows.
    /// Index of the new row; -1 when the list holds 10000 rows or index > count.
    int InsertLine(const std::string &line, int index, const void *data = nullptr, int length = 0);
    int AddLine(const std::string &line, const void *data = nullptr, int length = 0);
    int DeleteLine(int index);
    void ClearLines();
    int GetLine(std::string *out, int index);
    int GetLineKey(std::string *out, int index);
    int GetLineData(std::vector<char> *out, int *length, int index);
    int SetLineData(const void *data, int length, int index);
    int SetLineFlag(int index, int flag);
    /// The row's flag (0 for none or an index outside the rows).
    int LineFlag(int index) const { return index >= 0 && index < count_ ? rows_[size_t(index)].flag : 0; }
    void ClearLineFlags();
    int LastLineFlag() const { return last_flag_; }
    int GetLineHeight();
    bool IsEmptyLine(int index) const;
    void FillEmptyLines(int n);
    int Count() const { return count_; }
    int Capacity() const { return capacity_; }

    // Paging.
    void SetLineSource(RequestWithParams *source);
    void AttachLineSource(RequestWithParams *source);
    void FillFromSource();
    bool Fetching() const { return fetching_; }
    /// Fetches the run of placeholders around the row (message 1184); 1 when fetched.
    int FetchRowsAround(int row);
    /// Rows of a failed fetch: painted as error lines until the user's next scroll or key.
    bool RowFailed(int index) const;

    // Columns (the caption control above the list).
    /// Makes the caption control: the top 20 pixels of the list's rectangle.
    void CreateCaption();
    ListBoxCaption *Caption() const { return caption_.get(); }
    void SetCaptionLine(const std::string &line);
    const std::string &CaptionLine() const { return caption_line_; }
    const std::string &CaptionKey() const { return caption_key_; }
    void LoadCaptionColumns(const std::string &line, bool apply_user_widths);
    /// The user's fractions from UserTabCol.ini when they fit the columns.
    void LoadUserColumnWidths();
    void SaveUserColumnWidths();
    void RebuildCaptionItems();
    /// The column under the point of the row, -1 for none.
    int ColumnAtPoint(int x, int y, const UiRect &row_rect, int row) const;

    // The bubble of the right button.
    LineBubble *Bubble() const { return bubble_.get(); }
    /// The caption and row lines with the link column (the list's name part and the row's key
    /// in a hidden segment captioned "Link").
    static void AddLinkColumn(std::string *caption_line, std::string *row_line);

    // Printout (F11).
    /// The HTML table of the rows under the caption's titles.
    std::string BuildPrintout() const;
    /// Writes the printout to a file of the per-user temporary folder and prints it; false
    /// when the list is empty or nothing was printed.
    bool PrintHtml();
    const std::string &LastPrintout() const { return last_printout_; }

    // Cells.
    int SelectedCellColumn() const { return cell_column_; }
    int SelectedCellRow() const { return cell_row_; }
    void ClearCellSelection(bool repaint = true);
    /// The text of the row's column on the clipboard, "##" as CR LF; false when empty.
    bool CopyCell(int row, int column);
    bool CellCopying() const { return cell_copying_; }
    int ExtraRowSpace() const { return extra_; }

    // Drawing and measuring.
    void DrawRow(UiPainter &painter, const UiRect &rect, int index, bool selected);
    int MeasureRow(int index, int width);
    /// Draws (or only measures) the text in a cell of width w at (x, y); the height used.
    /// alignment 0 by the text's direction, 1 right, 2 left, 3 centred.
    int DrawSegmentText(UiPainter &painter, int w, const std::string &font_code,
                        const char *utf8, int length, int alignment, int x, int y, bool draw);
    int DrawWideText(UiPainter &painter, int w, const std::string &font_code,
                     std::u16string text, int alignment, int x, int y, bool draw);
    uint32_t GetSegmentColour(const std::string &code);
    /// The picture of a bitmap segment from bmp/ of the common folder; null when the name is
    /// no plain file name or the file cannot be read (reported once per name).
    std::shared_ptr<const UiImage> GetBitmap(const std::string &name);
    /// The columns of a row as pixel spans (x0, x1) and segment indexes for a width.
    struct Column {
        int segment = 0;
        int x0 = 0, x1 = 0;
    };
    /// With a caption control its visible columns (header item v: segment of column v's index
    /// among all columns), else the row's segments.
    std::vector<Column> Columns(const char *line, int width) const;
    uint32_t BackgroundColour() const;

    // Process-wide flags.
    static void EnableInfoListStyle();
    static void LoadLinkSetting();
    static bool GetShowLineLink();
    static void SetShowLineLink(bool on);

    bool InfoList() const { return info_list_; }
    bool SelectionShown() const { return selection_shown_; }
    bool Disabled() const { return disabled_; }

    int64_t OnMessage(const UiEvent &event) override;
    bool PreTranslateKey(const UiKey &key) override;

private:
    struct Row {
        std::string text;
        std::vector<char> data;
        bool has_data = false;
        int flag = 0;
        bool failed = false;
    };
    struct Colours {
        uint32_t bg, info_bg, secondary_bg, focus_bg, focus_fg, focus_highlight_bg,
            focus_highlight_fg, highlight_bg, highlight_fg;
    };
    UiWindow *Owner() const { return owner_ ? owner_ : Parent(); }
    std::string SearchString(const std::string &line) const;
    void DefaultCaptionFrom(const std::string &line);
    void Grow();
    int OnKey(int vk);
    int OnScroll(int code, int position);
    bool OnLeftButton(int x, int y);
    void OnDrawItem(const UiDrawItem &item);
    void ClearFailedRuns();
    void Notify(int code);
    std::string ErrorLine(int row) const;
    void DrawRowText(UiPainter &painter, const UiRect &rect, const std::string &line, int index,
                     bool selected, int flag);

    UiWindow *owner_;
    bool three_lines_, selection_shown_;
    std::vector<Row> rows_;
    int count_ = 0, capacity_ = 0;
    bool centred_ = false, paged_ = false, fetching_ = false, fetch_posted_ = false;
    RequestWithParams *source_ = nullptr;
    int blocked_keys_ = 4;
    bool paging_notify_ = true, bubble_enabled_ = true, disabled_ = false;
    bool info_list_ = false, cell_copying_ = false;
    int extra_ = 0;
    int cell_column_ = -1, cell_row_ = -1;
    int last_flag_ = 0;
    bool print_setup_ = false;
    Colours colours_{};
    std::map<std::string, uint32_t> colour_cache_;
    struct CachedBitmap {
        std::string name;
        std::shared_ptr<const UiImage> image;
    };
    std::vector<CachedBitmap> bitmap_cache_;
    DcObjectStack fonts_;
    bool create_caption_ = true;
    std::unique_ptr<ListBoxCaption> caption_;
    std::string caption_line_, caption_key_;
    std::string last_printout_;
    std::unique_ptr<LineBubble> bubble_;
};

/// Registers the list's factory and set-up step with the control table (kind BDLG_ALISTBOX).
void RegisterListBoxKind();

/// The characters of one line of t from pos wrapped at width w, at least 1: "##" ends the line
/// (both marks become blanks); a line wider than w ends after its last blank, or before the
/// character that overflowed when it has none. widths gets each measured character's width,
/// height the tallest of them.
size_t WrapTextLine(std::u16string &t, size_t pos, int w,
                    const std::function<UiSize(char16_t)> &measure, std::vector<int> &widths,
                    int &height);
