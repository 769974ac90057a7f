// Updater's dialog and its application object. UpdaterApp makes the framework's process-wide
// objects without a main window and runs UpdateListDialog ("Version", template 1001) as the
// program's only window: the dialog builds its list of the files newer on the server as soon
// as it shows, and Ok or Selective fetch all or the selected ones, each with the transfer's
// progress window.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apps/updater/update_plan.h"
#include "client/frame/base_dialog.h"

class DateFormat;
class FontTable;
class LanguageTable;
class LibraryDirectory;
class TextResources;

class UpdateListDialog : public ABaseDialog {
public:
    static constexpr int kTemplate = 1001;
    enum : int { kList = 101, kSelective = 102, kListTimer = 1 };
    static constexpr size_t kMaxSelected = 200;

    UpdateListDialog();

    const UpdateSettings &Settings() const { return settings_; }
    const std::string &ServerAddress() const { return address_; }
    const std::vector<UpdateLine> &Lines() const { return lines_; }
    /// Whether the dialog was minimised while the list was being fetched (for its tests).
    bool MinimisedWhileListing() const { return minimised_while_listing_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(int id, int code) override;
    int64_t OnMessage(const UiEvent &event) override;

private:
    void OnTimer();
    void OnSelective();
    void OnSelectionChange();
    /// Fetches the lines (indexes into lines_, empty for all); the dialog ends when all came.
    void Download(const std::vector<size_t> &which);
    UpdateSettings settings_;
    std::string address_;
    std::vector<UpdateLine> lines_;
    bool minimised_while_listing_ = false;
};

class UpdaterApp {
public:
    /// executable: the program's path; its folder becomes the working folder, the installation
    /// root lies two folders up and the data root comes from [General] DataRoot of the default
    /// profile. Empty keeps the roots already set (the tests set them). pump runs while a server
    /// call waits, after the interface's events.
    explicit UpdaterApp(const std::string &executable, std::function<void()> pump = nullptr);
    ~UpdaterApp();
    UpdaterApp(const UpdaterApp &) = delete;
    UpdaterApp &operator=(const UpdaterApp &) = delete;

    /// [Main] Version as the protocol version, the saved login (none: the login dialog, whose
    /// cancel ends with IDCANCEL), the custom controls, then the dialog run modally; its end
    /// code.
    int InitInstance();

private:
    std::unique_ptr<FontTable> fonts_;
    std::unique_ptr<LanguageTable> languages_;
    std::unique_ptr<TextResources> texts_;
    std::unique_ptr<DateFormat> dates_;
    std::unique_ptr<LibraryDirectory> directory_;
};
