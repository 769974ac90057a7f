// The currencies of the administration page: the list of the library's currencies with the
// ratio valid at a date (C0118) above, the form of one currency and its ratio below; every
// change is one C0119 ("ADD-C", "MODIFY-C", "DELETE-C", "ADD-R", "MODIFY-R", "DELETE-R").
#pragma once

#include <cstdint>
#include <string>

#include "apps/purveyor/frame/purveyor_views.h"
#include "client/frame/form_view.h"

class AListBox;
class CurrencyExpand;

/// One currency list line's key: code 3 | ratio date 8 (0: no ratio valid at the list date) |
/// units 6 | name 50 | ratio 12 (millionths).
struct CurrencyLine {
    std::string code;
    std::string name;
    int32_t ratioDate = 0;
    int32_t units = 1;
    double ratio = 0;
    /// The shared parser's reading; a null line gives units 1 and everything else empty.
    static CurrencyLine Parse(const char *key);
};

class Currency : public ABaseFormView, public LowerViewLinked {
public:
    static constexpr int kTemplate = 5047;
    static constexpr int kTabs = 7501, kDateLabel = 6014, kDate = 6150, kGo = 6903, kTitle = 6453, kList = 6449,
                         kAddRatio = 6234, kDeleteRatio = 6230, kAddCurrency = 6109, kDeleteCurrency = 6173;

    Currency();

    void SetExpandView(CurrencyExpand *form) { form_ = form; }
    /// The layout's link: the form below, which reports back to this list.
    void SetLowerView(UiWindow *view) override;
    CurrencyExpand *ExpandView() const { return form_; }
    const CurrencyLine &Line() const { return line_; }
    int32_t ListDate() const { return listDate_; }
    const std::string &LoadedLibrary() const { return loaded_; }

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    void Refresh() override;

    /// The list again at the date of the date edit.
    void ApplyDate();
    /// The list again: code null keeps the selected index, empty only gives the list the focus
    /// back, else selects that currency; date null keeps the list date. 0 when the list failed.
    int Relist(const char *code, const int32_t *date);
    void OnSelectionChanged();
    void DeleteRatio();
    void DeleteCurrency();

protected:
    bool OnCommand(int id, int code) override;
    bool PreTranslateKey(const UiKey &key) override;

private:
    bool ListCurrencies();
    void ShowTitle();
    void ClearAll();
    AListBox *List();

    CurrencyExpand *form_ = nullptr;
    int32_t listDate_ = 0;
    CurrencyLine line_;
    std::string loaded_;
};

class CurrencyExpand : public ABaseFormView {
public:
    static constexpr int kTemplate = 5052;
    static constexpr int kTabs = 6839;
    // Screen 0, the ratio.
    static constexpr int kCodeR = 6061, kNameR = 6194, kUnitsR = 6181, kDateR = 6149, kRatio = 6110, kSaveRatio = 6450;
    // Screen 1, the currency.
    static constexpr int kCodeC = 6062, kNameC = 6195, kUnitsC = 6182, kSaveCurrency = 6453;

    CurrencyExpand();

    void SetListView(Currency *list) { list_ = list; }
    const CurrencyLine &Line() const { return line_; }
    bool AddingRatio() const { return addingRatio_; }
    bool AddingCurrency() const { return addingCurrency_; }

    void OnInitialUpdate() override;
    void OnFormInitialized() override;

    int ShowCurrency(const CurrencyLine &line);
    int AddRatio();
    int AddCurrency();
    void SaveRatio();
    void SaveCurrency();
    void Cancel();
    void ClearForm();

protected:
    bool OnCommand(int id, int code) override;
    int64_t OnMessage(const UiEvent &event) override;

private:
    void SetText(int id, const std::string &text);
    std::string Text(int id);
    void SetUnits(int id, int32_t units);
    void EnableEdit(int id, bool on);
    void SetScreens(int ratio, int currency);

    Currency *list_ = nullptr;
    CurrencyLine line_;
    bool addingRatio_ = false, addingCurrency_ = false;
};
