// The set-up of the circulation tests beside the real Server: patrons and items of a test's own
// added to the demo records before the pool is built, Server started and named to the client
// as the desk's library, and the desk user DESK logged in.
#pragma once

#include <string>

#include "client/transport/testing/client_fixture.h"

/// The library name the desk tests send their requests to.
extern const char *const kDeskLibrary;

/// A patron of the test's own, in sublibrary ZB: record number (the demo's three patrons come
/// first, so 4 on), surname and first name, and the local record's lines after "201 01"
/// (expiry "202", loan right "204", ...).
struct DeskPatron {
    const char *barcode;
    int number;
    const char *surname, *first;
    const char *perms;
};

/// The perms lines of a patron who may borrow and override checks.
extern const char *const kFullRights;

/// Appends the patron to the demo's patrons, local records and addresses.
void AddDeskPatron(DemoRuntime &demo, const DeskPatron &patron);
/// Appends an item of sublibrary ZB of title (a record number) with its status (also its
/// loan status "A95") and further lines ("A86 12,50\n", ...).
void AddDeskItem(DemoRuntime &demo, const std::string &barcode, int title,
                 const std::string &status, const std::string &more = "");

/// Builds the pool, starts Server with setup, names it in library.ini as kDeskLibrary and logs
/// DESK in; the reason of a failure, else empty.
std::string StartDesk(ClientServerFixture &fixture, const ClientServerSetup &setup = ClientServerSetup());

/// "n!" of the patron with the barcode, by C0106 (empty on a failure).
std::string DeskPatronId(const std::string &barcode);
