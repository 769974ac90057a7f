// Printing a print file of Server's on paper in the acquisitions Server tests: the print
// utility fetches it and prints it on the queue of a print.ini row of the test's own at a CUPS
// scheduler of the test's own, which turns it into a PDF.
#pragma once

#include <string>

class LibraryDirectory;

/// Prints Server's print file on the queue and reads the queue's PDF back with pdftotext until
/// it holds want (a bounded wait: the scheduler writes the job a moment after lp returns); the
/// text read, empty when nothing arrived.
std::string PrintedThroughQueue(LibraryDirectory *directory, const std::string &serverFile,
                                const std::string &want);
