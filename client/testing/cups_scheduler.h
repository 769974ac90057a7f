// A CUPS scheduler of the test's own, for the client tests that print through CUPS: the
// printing tests, the frame's print browser and the programs above them.
#pragma once

#include <set>
#include <string>

#include "client/testing/test_tools.h"

/// A CUPS scheduler of the test's own: cupsd in the foreground with its configuration, spool
/// and logs in a fresh folder, listening on a free loopback port; CUPS_SERVER points the
/// CUPS tools of this process at it while it runs. Queues print into files of its folder.
class TestCupsScheduler {
public:
    TestCupsScheduler() = default;
    ~TestCupsScheduler();
    TestCupsScheduler(const TestCupsScheduler &) = delete;
    TestCupsScheduler &operator=(const TestCupsScheduler &) = delete;
    /// Starts cupsd and waits until it answers; false (with the reason in Errors()) when not.
    bool Start();
    void Stop();
    /// Adds an enabled raw queue whose device is the file <folder>/<queue>.out (each job
    /// replaces it whole); false on failure.
    bool AddQueue(const std::string &queue);
    std::string QueueOutput(const std::string &queue) const;
    /// Adds an enabled queue of the PDF printer cups-pdf, which writes each job as a PDF file
    /// into PdfFolder(); with makeDefault it becomes the scheduler's default destination. False
    /// when cups-pdf is not installed (PdfPrinterInstalled) or lpadmin fails. cups-pdf writes
    /// the PDFs of every scheduler into that one folder, so the first PDF queue takes a lock
    /// that the scheduler holds until it stops: tests of other processes wait for it rather
    /// than take each other's files.
    bool AddPdfQueue(const std::string &queue, bool makeDefault);
    /// Makes the queue the scheduler's default destination; false on failure.
    bool MakeDefault(const std::string &queue);
    static bool PdfPrinterInstalled();
    /// cups-pdf's output folder for this user: PDF in the home folder.
    static std::string PdfFolder();
    /// The files in PdfFolder() now.
    static std::set<std::string> PdfFiles();
    /// Waits (up to about a minute) until a job of the queue completed and a PDF not among
    /// before is in PdfFolder(); its path, or empty.
    std::string WaitForPdf(const std::string &queue, const std::set<std::string> &before) const;
    std::string Errors() const;

private:
    std::string folder_;
    int port_ = 0;
    int pid_ = -1;
    int pdfLock_ = -1;
    std::string oldServer_;
    bool hadServer_ = false;
};
