// The arrivals of the current order: the list (upper pane; C0514 with the units ordered and
// arrived) and the form of one arrival (lower pane; C0515 read, new, replaced, deleted). The
// ticket of an arrival is printed by C0523. Server keeps the order's arrival state; the once-per-
// order check asks about a closed or completely arrived order and shows the order's notes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "apps/purveyor/frame/purveyor_views.h"
#include "client/frame/form_view.h"
#include "client/shared/key_parsers.h"

class AListBox;
class OrderArrivalExpand;

/// The key of an arrivals list line under the arrival views' name.
struct ArrivalLineKey {
    static void Parse(OrderArrivalKey *out, const char *key) { ParseOrderArrivalKey(out, key); }
};

/// The questions a new arrival asks before it is stored, in their order: "ArrivalUnitsToMany",
/// "ArrivalUnitsCoversAndNotCmp", "ArrivalUnitsCmpAndNotCovers"; none for an order of type "O"
/// whose complete box stays off.
std::vector<std::string> ArrivalUnitQuestions(const std::string &orderType, int32_t ordered,
                                              int32_t arrivedSoFar, int32_t units, bool complete);
/// The units a new arrival starts with: what is still to come, never below 0.
int32_t ArrivalDefaultUnits(int32_t ordered, int32_t arrived);

class OrderArrivalList : public ABaseFormView, public PairedUpperView {
public:
    static constexpr int kTemplate = 5080;
    static constexpr int kTabs = 7498, kList = 6110, kOrdered = 6076, kArrived = 6089, kNew = 6050,
                         kDelete = 6128, kPrint = 6020;

    OrderArrivalList();

    void SetExpandView(OrderArrivalExpand *form);
    OrderArrivalExpand *ExpandView() const { return form_; }
    void LinkLowerView(UiWindow *lower) override;
    void SetListMode(int) override {}

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    void Refresh() override;
    /// The arrivals again, the one of the line number selected (0 the first); 1 when loaded.
    int LoadList(int32_t line);
    /// After the form's save (the saved arrival's line number) or a cancelled new one (0).
    void ReselectLine(int32_t line);
    void ClearList();
    /// The order's questions and notes, once per order shown; 1 to go on.
    int CheckOrder();
    void OnNew();
    void OnDelete();
    void OnPrint();
    void OnSelChange();
    void UpdateButtons();

    const OrderArrivalKey &Key() const { return key_; }
    bool OrderChecked() const { return checked_; }

protected:
    bool OnCommand(int id, int code) override;

private:
    AListBox *List();

    OrderArrivalExpand *form_ = nullptr;
    OrderArrivalKey key_{};
    bool rushNote_ = false, libraryNote_ = false;
    bool checked_ = false;
};

class OrderArrivalExpand : public ABaseFormView {
public:
    static constexpr int kTemplate = 5081;
    static constexpr int kTabs = 6883, kUnits = 6279, kShipment = 6356, kArrival = 6361, kNote = 6287,
                         kComplete = 6302;
    enum : int { kUpdate = 1, kNewMode = 2 };

    OrderArrivalExpand();

    void SetListView(OrderArrivalList *list) { list_ = list; }
    OrderArrivalList *ListView() const { return list_; }

    int SetRecord(int32_t document, int32_t sequence, int32_t line, int32_t ordered, int32_t arrived,
                  const std::string &complete);
    int StartNew(int32_t document, int32_t sequence, int32_t line, int32_t ordered, int32_t arrived,
                 const std::string &complete);
    void Save();
    void OnCancelArrival();
    void ShowRecord();
    void ReadForm();
    void ClearForm();

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    int Mode() const { return mode_; }
    int32_t Line() const { return line_; }

protected:
    bool OnCommand(int id, int code) override;

private:
    int32_t document_ = 0, sequence_ = 0, line_ = 0, ordered_ = 0, arrived_ = 0;
    std::string complete_;
    // The complete flag of the arrival read: an update sends it again (the box is hidden then).
    std::string storedComplete_ = "N";
    int mode_ = kUpdate;
    OrderArrivalList *list_ = nullptr;
};
