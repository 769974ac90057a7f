// Spooler's frame and application object. SpoolerApp makes the framework's process-wide
// objects (date formats, library directory, fonts, language table, texts, the print utility
// with its log-only HTML printing, the server connection) and SpoolerFrame, which opens the
// dialog as the program's window, names and places it, and answers the sibling commands of
// the per-user socket: 0 brings the window forward, 1 is a probe, the others go to the dialog.
#pragma once

#include <memory>
#include <string>

#include "apps/spooler/spooler_dialog.h"

class DateFormat;
class FontTable;
class LanguageTable;
class LibraryDirectory;
class PrintUtility;
class SiblingReceiver;
class TextResources;

class SpoolerFrame {
public:
    SpoolerFrame(PrintUtility &print, const LibraryDirectory &directory);
    ~SpoolerFrame();
    /// Makes the dialog's window, titled "PrintDaemonNuv" Title with [Main] Version and placed
    /// by [PrintDaemon] Position; false when it could not be made.
    bool Create();
    bool IsOpen() const;
    void Close();
    /// 0 forward (0), 1 probe (0), else the dialog's answer.
    int OnProgramCommand(int command, const std::string &text);
    SpoolerDialog &Dialog() { return *dialog_; }

private:
    void Place();
    std::unique_ptr<SpoolerDialog> dialog_;
    bool closed_ = false;
};

class SpoolerApp {
public:
    /// The roots, the profile and the login are set already (StartFramework, LoadSavedLogin);
    /// receiver, when given, is the program's socket, whose commands the frame answers.
    explicit SpoolerApp(SiblingReceiver *receiver);
    ~SpoolerApp();
    SpoolerApp(const SpoolerApp &) = delete;
    SpoolerApp &operator=(const SpoolerApp &) = delete;

    /// Opens the frame and runs until it closes; the exit code (1 when the window could not be
    /// made). realTime: the interface's clock follows the wall clock while nothing happens
    /// (the headless back end, whose clock otherwise stands).
    int Run(bool realTime);
    /// The events and the siblings' commands waiting now; a stop asked by a signal is taken.
    void Pump();
    /// Asks the program to end as command 32 does (during a cycle: after the file in hand).
    /// Safe in a signal handler: it only sets a flag, which the loop and the pump read.
    static void RequestStop();
    SpoolerFrame &Frame() { return *frame_; }
    PrintUtility &Print() { return *print_; }

private:
    void TakeStopRequest();
    SiblingReceiver *receiver_;
    std::unique_ptr<FontTable> fonts_;
    std::unique_ptr<LanguageTable> languages_;
    std::unique_ptr<TextResources> texts_;
    std::unique_ptr<DateFormat> dates_;
    std::unique_ptr<LibraryDirectory> directory_;
    std::unique_ptr<PrintUtility> print_;
    std::unique_ptr<SpoolerFrame> frame_;
    std::string printer_;
};
