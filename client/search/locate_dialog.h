// The locate dialog of the full record view: the bases of locate.dat in a check list, the ones
// ticked last time ticked again (section "SearchLocate" of the common ZadIvi.ini); on OK the
// caller looks the record up in each chosen base.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/frame/base_dialog.h"
#include "client/search/base_list.h"

/// A chosen locate base: its code (at most 20 characters) and library (at most 5).
struct LocateBase {
    std::string base;
    std::string library;
};

/// Whether the remembered value (codes joined by ",") holds the code as one of its codes: a
/// code that is only part of a remembered one does not count.
bool LocateCodeRemembered(const std::string &remembered, const std::string &code);

class SearchLocate : public ABaseDialog {
public:
    static constexpr int kTemplate = 4016;
    enum : int { kList = 6708, kLabel = 6707 };
    /// Reads locate.dat (a file that cannot be found or read leaves the list empty).
    explicit SearchLocate(UiWindow *parent);
    ~SearchLocate() override;
    /// The ticked bases in list order, after OK.
    const std::vector<LocateBase> &Chosen() const { return chosen_; }
    BaseListFile &Bases() { return *bases_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<BaseListFile> bases_;
    std::vector<LocateBase> chosen_;
};
