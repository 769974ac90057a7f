// The lists of one item's holds (dialog 5051): the shared list dialog `ItemHoldListDialog` (the
// item's lines above, its holds below, read with C0436, with Expand, Update, Delete, Print and
// the optional print of the first hold after a delay), the return desk's `RetHoldList`, and the
// hooks through which the patron views hand the desk the hold update dialog and the menu's
// hold-list utilities (PRINT_HOLD_WAIT, PRINT_HOLD_LETTER).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/frame/base_dialog.h"
#include "client/requests/request_base.h"

/// The automatic print of a hold list as its settings section gives it.
struct HoldAutoSelect {
    bool autoClose = true;  // close after a letter was printed
    int delayMs = 0;        // 0: no automatic print
    int mode = 1;           // 1: exactly one hold listed; 2: at least one
};
/// AutoSelect: off when it begins with N/n; else the seconds after the first comma when above 0
/// and at most 10, else 1.5; in milliseconds, truncated.
int HoldAutoSelectDelay(const std::string &value);
/// AutoSelectMode: 2 for M/m, 1 for anything else.
int HoldAutoSelectMode(const std::string &value);
/// AutoClose, AutoSelect and AutoSelectMode of the section of the program ini.
HoldAutoSelect ReadHoldAutoSelect(const char *section);

class ItemHoldListDialog : public ABaseDialog {
public:
    static constexpr int kTemplate = 5051, kTitles = 6579, kHolds = 6621, kExpand = 6992, kUpdate = 7016,
                         kDelete = 6973, kPrint = 7005, kTimer = 1;
    enum class Source { Return, Util };
    /// Reads the item's holds (C0436 RETURN or UTIL). *failure 0: the dialog may be shown;
    /// otherwise the failed request's status (shown over parent), or 1 when emptyIsFailure and
    /// no hold is listed ("UtilHoldListEmpty").
    ItemHoldListDialog(UiWindow *parent, const std::string &name, Source source, int32_t docNumber,
                       int32_t itemSequence, bool emptyIsFailure, int *failure);
    ~ItemHoldListDialog() override;

    const std::vector<std::string> &Keys() const { return keys_; }
    /// The automatic print is waiting for its delay.
    bool AutoPrintPending() const { return timerRunning_; }
    /// What the constructor's *failure received.
    int Failure() const { return failure_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    int64_t OnMessage(const UiEvent &event) override;

    virtual void OnPrint() = 0;
    /// The settings section of the deletion letter.
    virtual const char *DeleteSection() const = 0;
    void OnExpand();
    void OnUpdate();
    void OnDelete();

    /// Starts the automatic print when its settings and the listed holds allow it.
    void UseAutoSelect(const HoldAutoSelect &settings) { auto_ = settings; }
    const HoldAutoSelect &AutoSelect() const { return auto_; }
    void StopAutoPrint();
    /// The list's own C0436 again; false after a failure (shown).
    bool Reload();
    /// Both lists from the last C0436, the selection kept by its index, the keys copied.
    void Fill();
    int HoldCount() const;
    std::string SelectedKey() const;
    std::string Library() const { return library_; }
    int32_t DocNumber() const { return docNumber_; }
    /// An Update whose re-read fails ends the dialog (else it stays with the old lines).
    bool endOnFailedUpdateReload_ = true;

private:
    void UpdateButtons();
    void Send(RequestResult &out);
    Source source_;
    std::string library_;
    int32_t docNumber_ = 0, itemSequence_ = 0;
    std::vector<std::string> keys_;
    int selected_ = -1;
    int failure_ = 0;
    HoldAutoSelect auto_;
    bool timerRunning_ = false;
};

/// The holds waiting for an item just returned ([ReturnHold]): Print sends its letter
/// ("ReturnHold01".."04", RETURN, "R"); the dialog closes after the last hold is printed or
/// deleted.
class RetHoldList : public ItemHoldListDialog {
public:
    RetHoldList(UiWindow *owner, int32_t docNumber, int32_t itemSequence, bool *failed);

protected:
    void OnPrint() override;
    const char *DeleteSection() const override { return "ReturnHold"; }
};

/// The hold update dialog as the patron views supply it: 2 when nothing changed. Unset, it is
/// "not there" (logged) and answers 2.
using HoldUpdater = std::function<int(UiWindow *parent, const std::string &key)>;
void SetHoldUpdater(HoldUpdater updater);
int UpdateHoldOf(UiWindow *parent, const std::string &key);

/// The menu's hold-list utilities (mode 0 PRINT_HOLD_WAIT, 1 PRINT_HOLD_LETTER) as the patron
/// views supply them; unset, the commands are "not there" (logged).
using HoldListUtility = std::function<int(UiWindow *parent, int mode)>;
void SetHoldListUtility(HoldListUtility utility);
int RunHoldListUtilityOf(UiWindow *parent, int mode);
