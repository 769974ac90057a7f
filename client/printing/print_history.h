// The print history as its browser reads it, without a window: the day and hour folders of a
// library's history (newest first), an hour's files sorted by their times (read once), the
// first lines of a stored printout with its header's address, the scan of an XML printout for
// the form designer, the re-print options with their enabling rules, and the re-print of the
// selected files through the print utility.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "client/printing/print_utility.h"

struct PrintHistoryFile {
    std::string name, path;
    std::string size;         // the length in bytes as decimal text
    struct timespec time {};  // birth time where the file system keeps it, else modification
    bool timeKnown = false;   // false: the file was gone when it was listed (sorts last)
};

struct PrintHistoryHour {
    std::string name, path;
    std::vector<PrintHistoryFile> files;  // read on first use
};

struct PrintHistoryDay {
    std::string name, path;
    std::vector<PrintHistoryHour> hours;
};

/// files/<library>/print/history of the print utility (the same lower-case names it writes);
/// empty when the library is not one the print utility writes for.
std::string PrintHistoryFolder(PrintUtility &utility, const std::string &library);
/// The day folders newest first, each with its hour folders newest first (files not read).
std::vector<PrintHistoryDay> ReadHistoryDays(const std::string &folder);
std::vector<PrintHistoryHour> ReadHistoryHours(const std::string &dayPath);
/// The plain files of the hour (no folders, no hidden files), newest first by their times.
std::vector<PrintHistoryFile> ScanHistoryFiles(const std::string &hourPath);

/// The first lines of a stored printout as the preview shows them.
struct PrintHistoryPreview {
    std::vector<std::string> lines;
    bool utf8 = false;
    std::string email;
};
/// Ten lines, then "..........." when there is more, or one empty line when there is not;
/// nothing for an empty path or a file that cannot be opened.
PrintHistoryPreview ReadHistoryPreview(PrintUtility &utility, const std::string &path);
/// A preview line as it is drawn, in UTF-8: decoded (UTF-8, else the client's code page
/// 1252), at most 5000 characters, Arabic letters shaped, in visual order (right to left when
/// its letters are mostly Hebrew or Arabic).
std::string PreviewVisualLine(const std::string &line, bool utf8);

/// What the designer needs of an XML printout.
struct PrintHistoryXslScan {
    bool opened = false, xmlXsl = false;
    int sections = 0;
    bool sublib = false, patron = false, vendor = false, transfer = false;
};
PrintHistoryXslScan ScanXslSample(const std::string &path);

constexpr int MAIL_SETUP_PRINT = 0, MAIL_SETUP_MAIL = 1, MAIL_SETUP_BOTH = 2;

/// The re-print options and their enabling rules.
class PrintHistoryOptions {
public:
    /// The print utility's configuration (0 to 3) is the start value.
    explicit PrintHistoryOptions(int configuration);
    int Configuration() const { return configuration_; }
    /// The entry the configuration list shows: the configuration, or 0 for one it does not
    /// offer (3).
    int ShownConfiguration() const { return configuration_ <= 2 ? configuration_ : 0; }
    int MailSetup() const { return mailSetup_; }
    bool PrintSetup() const { return printSetup_; }
    const std::string &Address() const { return address_; }
    bool MailSetupEnabled() const { return mailSetupEnabled_; }
    bool AddressEnabled() const { return addressEnabled_; }

    void ChooseConfiguration(int configuration);
    void ChoosePrintSetup(bool on) { printSetup_ = on; }
    void ChooseMailSetup(int setup) { mailSetup_ = setup >= 0 && setup <= 2 ? setup : 0; }
    /// The address typed; an empty one selects print.
    void EditAddress(const std::string &address);
    void SetSelectionCount(int count);
    void SetMailAddress(const std::string &address) { address_ = address; }

private:
    int configuration_;
    int mailSetup_ = MAIL_SETUP_PRINT;
    bool printSetup_ = true;
    std::string address_;
    int count_ = 0;
    bool mailSetupEnabled_, addressEnabled_;
};

/// The re-print of the selected files (list order; current: the one file's path when exactly
/// one is selected). cannotMail asks "IDS_CANNOT_SEND_MAIL" and answers 1 to print instead.
/// The number of printouts processed.
int ReprintHistoryFiles(PrintUtility &utility, const std::string &library,
                        const std::vector<std::string> &selected, const PrintHistoryOptions &options,
                        const std::function<int()> &cannotMail);
