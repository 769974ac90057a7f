/*
 * Prepares a demo Server for desk tests by appending text records to the demo's files, then
 * building, starting and logging in. Patrons and items must be appended before StartDesk, because
 * its load call builds the pool from those files. DeskPatronId comes last, as it sends a request.
 */
#include "client/requests/circulation/testing/desk_setup.h"

#include <cstdio>
#include <fstream>

#include "client/requests/patron_requests.h"

const char *const kDeskLibrary = "L-PAT";
const char *const kFullRights = "202 20991231\n204 Y\n205 Y\n206 Y\n207 Y\n209 Y\n210 Y\n";

void AddDeskPatron(DemoRuntime &demo, const DeskPatron &p) {
    const std::string &d = demo.dir();
    char bor[16];
    // Pads the record number to nine digits, so 4 becomes 000000004, the form both BOR lines below
    // carry.
    std::snprintf(bor, sizeof bor, "%09d", p.number);
    // The stream is a temporary: it closes at the end of the statement, so the text is written out
    // before the next step.
    std::ofstream(d + "/records/patrons.txt", std::ios::app)
        << "\n100 " << p.barcode << "\nID  " << p.barcode << "\nNAM 1  $a " << p.surname
        << " $b " << p.first << "\n102 " << p.surname << "\nSUB ZB\nTYP 01\n";
    std::ofstream(d + "/records/perms.txt", std::ios::app)
        << "\nSUB ZB\nBOR    $L " << bor << "\n201 01\n" << p.perms;
    std::ofstream(d + "/records/addresses.txt", std::ios::app)
        << "\n100 " << p.first << " " << p.surname << "\n101 1 Test Road\nBOR    $L " << bor
        << "\nSEQ 1\n";
}

void AddDeskItem(DemoRuntime &demo, const std::string &barcode, int title,
                 const std::string &status, const std::string &more) {
    char bib[16];
    std::snprintf(bib, sizeof bib, "%09d", title);
    std::ofstream(demo.dir() + "/records/items.txt", std::ios::app)
        << "\nBAR " << barcode << "\nBIB " << bib << "\nSUB ZB\nSTA " << status << "\nA95 "
        << status << "\n" << more;
}

std::string StartDesk(ClientServerFixture &fixture, const ClientServerSetup &setup) {
    DemoRuntime &demo = fixture.Runtime();
    if (!demo.load()) return "the demo pool was not built";
    if (!fixture.Start(setup, 3)) return "Server did not start: " + fixture.Errors();
    std::string line = "Demo patrons";
    // Pads the 12-character title with blanks to 31, so the library name starts at the 32nd
    // column.
    line.resize(31, ' ');
    std::ofstream(demo.dir() + "/client/install/vembacom/tab/library.ini", std::ios::app)
        << line << kDeskLibrary << " " << fixture.Address() << "\n";
    fixture.LogIn(3, "DESK", "DEMO-DESK");
    return "";
}

std::string DeskPatronId(const std::string &barcode) {
    RequestResult out;
    RequestC0106 &ids = *RequestC0106::Instance();
    ids.CheckId(out, kDeskLibrary, barcode);
    if (out.error_code != 0) return "";
    return std::to_string(PatronRecordNumber(ids.RecordId())) + "!";
}
