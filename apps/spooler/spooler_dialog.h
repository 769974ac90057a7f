// Spooler's dialog "PrintDaemon": the list of the libraries it serves and the print cycle run
// from its timer. A cycle lists the waiting print files of every library and target (C1205),
// fetches each into files/<library>/print/spoolerNN.~82, has Server take it out of its print
// directory (C1204) and prints it through the print utility with the target's parameters,
// logging each step to files/spooler.log of the common folder at the data root.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "apps/spooler/spooler_settings.h"
#include "client/frame/base_dialog.h"
#include "client/text/text_resources.h"

class PrintUtility;
class LibraryDirectory;

class SpoolerDialog : public ABaseDialog {
public:
    static constexpr int kTemplate = 2000;
    static constexpr int kList = 400;
    static constexpr int kCycleStatus = 401;  // what the cycle does now
    static constexpr int kLastPrintout = 402; // the last printout and its time
    static constexpr int kCycleTimer = 1;
    static constexpr int kMaxFiles = 200;
    static constexpr const char *kColumns = "SPOOLER_LIBS";

    SpoolerDialog(UiWindow *parent, PrintUtility &print, const LibraryDirectory &directory);
    ~SpoolerDialog() override;

    SpoolerSettings &Settings() { return *settings_; }
    int CycleCount() const { return cycles_; }
    bool LogWanted() const { return log_wanted_; }
    bool InCycle() const { return in_cycle_; }
    /// files/spooler.log of the program folder at the data root.
    static std::string LogPath();

    void FillLibraryList();
    /// One print cycle; timer 1 is armed again with the sleep time taken at its start.
    int RunCycle();
    void PrintTargetFiles(size_t library, size_t target, std::FILE *log);
    /// "spooler<NN>.~82" from LocalFileNumber of the common ZadIvi.ini, which advances (99 back
    /// to 1).
    static std::string NextLocalFileName();
    /// 31 reloads the settings and the list (during a cycle: from the next cycle on), 32 ends
    /// the program (during a cycle: after the file being printed); 1 for both, -3 for others.
    int OnSpoolerCommand(int command, const std::string &text);

    /// What runs before each file: the window events and the siblings' commands.
    void SetPump(std::function<void()> pump) { pump_ = std::move(pump); }
    /// What ends the program (command 32): the frame's close.
    void SetEndHandler(std::function<void()> end) { end_ = std::move(end); }

protected:
    bool OnInitDialog() override;
    int64_t OnMessage(const UiEvent &event) override;
    /// The window closed: the program ends as on command 32. Return presses nothing.
    void OnCancel() override { OnSpoolerCommand(32, ""); }
    void OnOK() override {}

private:
    void Log(std::FILE *log, const std::string &id, const std::string &types,
             const MessageArgs &args);
    /// The kept copy's path (the file's own when no name was free).
    std::string KeepFailedCopy(const std::string &local, std::FILE *log);
    /// The window text "PrintDaemon.Status.<key>" formatted, into control id.
    void ShowStatus(int id, const std::string &key, const std::string &types,
                    const MessageArgs &args);
    void End();
    PrintUtility &print_;
    const LibraryDirectory &directory_;
    std::unique_ptr<SpoolerSettings> settings_;
    int cycles_ = 0;
    bool log_wanted_ = true;
    bool in_cycle_ = false;
    bool reload_pending_ = false;
    bool stop_pending_ = false;
    std::function<void()> pump_;
    std::function<void()> end_;
};
