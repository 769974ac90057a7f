// The sub-libraries whose check-in work the serials views show ([General] FilterCheckinSublibs,
// written when the program ends): the check-in control pane, and the two small choices the
// issue group list's Add asks: one sub-library with its collections, or a set of sub-libraries.
#pragma once

#include <string>

#include "client/frame/base_dialog.h"
#include "client/frame/form_view.h"

class ControlSetup : public ABaseFormView {
public:
    static constexpr int kTemplate = 5162;
    static constexpr int kTabs = 7486, kList = 7374, kOk = 1, kCancel = 2;
    static constexpr size_t kMaxValue = 1000;

    ControlSetup();

    void OnFormInitialized() override;
    void Refresh() override;
    /// The ticked codes become the setting; nothing is sent.
    void OnOK();
    /// The stored choice is shown again.
    void OnCancelEdit();

protected:
    bool OnCommand(int id, int code) override;

private:
    std::string library_;  // of the last refresh
};

/// One sub-library (combo) and its collections (ticked): the codes go to the two buffers on OK.
class SubLibColl : public ABaseDialog {
public:
    static constexpr int kTemplate = 5161;
    static constexpr int kSubLibrary = 7366, kCollections = 7365, kLine = 98;

    SubLibColl(UiWindow *parent, std::string *sub_library, std::string *collections);
    /// The combo's code into the sub-library buffer; the collections reloaded for it.
    void OnSubLibraryChange();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

private:
    std::string library_;
    std::string *sub_library_, *collections_;
};

/// A set of sub-libraries, starting from FilterCheckinSublibs; the setting is not changed.
class CheckInSetup : public ABaseDialog {
public:
    static constexpr int kTemplate = 5163;
    static constexpr int kList = 7376, kLine = 98;

    CheckInSetup(UiWindow *parent, std::string *sub_libraries);

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    std::string library_;
    std::string *sub_libraries_;
};
