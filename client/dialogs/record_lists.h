// The keyword search for vendors, budgets and patrons, and the sub-library or order-unit codes
// of a vendor or budget record moved between the record's list and the library's code table.
#pragma once

#include <string>

#include "client/frame/base_dialog.h"

/// The caller creates it, runs it when status is 0 and deletes it. kind 70 vendors, 76
/// budgets, 303 patrons.
class KeyWordsList : public ABaseDialog {
public:
    static constexpr int kTemplate = 3068;
    static constexpr int kEdit = 6402, kList = 6379, kSearch = 6467;
    static constexpr int kMaxText = 510;
    KeyWordsList(UiWindow *parent, const char *library, char *first, char *second, int kind, int vendor_kind,
                 int *status, int flag);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

private:
    const char *Table() const;
    void Search();
    std::string library_, text_;
    char *first_, *second_;
    int kind_, vendor_kind_, flag_;
};

class RecordSubLibrary : public ABaseDialog {
public:
    static constexpr int kTemplate = 3082;
    static constexpr int kChosen = 6068, kTable = 6182, kAdd = 6484, kRemove = 6483;
    static constexpr int kMaxAdded = 50;
    /// kind 1 budget order units, 2 vendor order units, 3 and 4 vendor sub-libraries, 5 global
    /// order units.
    RecordSubLibrary(UiWindow *parent, const std::string &library, int kind, const std::string &key, int *status);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

private:
    void OnAdd();
    void OnRemove();
    void UpdateRemove();
    std::string library_, key_;
    int kind_;
};

/// 2 when the record or the code table cannot be read, else the dialog's answer.
int EditRecordSubLibraries(UiWindow *parent, const std::string &library, int kind, const std::string &key);
