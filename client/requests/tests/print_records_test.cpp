// The print, batch-service and job-manager records against bytes built by hand: the record
// sizes, each operation's request bytes and the serving side's reading of them, and the
// replies taken from recorded answers (rows past the room cut, a count of 0, the parameters
// copied back, the print-directory paging).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/requests/print_requests.h"
#include "client/requests/tests/request_support.h"
#include "client/transport/server_connection.h"

namespace {

// Sends print requests through a recorded call and compares the bytes on both sides of it. The
// call keeps what was sent in SentRequests() and answers from RecordedReplies() in order, so
// replies must be set before Send, and back() must be read before the next one. With no reply left
// the call fails with -5, yet the request is kept; the request-bytes test relies on this. Head
// builds the common header for requests and replies alike, and the IFC_Get functions read the same
// bytes as the serving side does.
class PrintRecords : public RecordedCallTest {};

// The library is fixed, so a Send must be given L-BIB to match. The result is 2255 characters
// long, which the sizes and offsets below count on: the 2355 of C1204 is this plus a file name of
// 100.
std::string Head(const char *code, const char *action = "", int error = 0,
                 const char *message = "") {
    HeaderBytes h;
    h.service = code;
    h.action = action;
    h.library = "L-BIB";
    h.code = error;
    h.message = message;
    return h.Bytes();
}

// Takes bytes by value because the reader is handed a writable pointer. Meant for messages that
// need no release: C0171 and C1201 want their Ini call before the read and their Put call after
// it, so the test reads those two by hand.
template <class Message, class Read>
Message ServerReads(std::string bytes, Read read) {
    Message m{};
    int32_t n = static_cast<int32_t>(bytes.size());
    char *p = bytes.data();
    read(n, p, &m);
    return m;
}

// A size counts the fields at their full room, however few rows are in use: C1205 is 2255 + 10 + 4
// + 200 rows of 130 = 28269.
TEST_F(PrintRecords, SizesOfTheClientLayouts) {
    EXPECT_EQ(RequestC1205Record().Size(), 28269);
    EXPECT_EQ(RequestC1204Record().Size(), 2355);
    EXPECT_EQ(RequestC0180Record().Size(), 9393);
    EXPECT_EQ(RequestC0171Record().Size(), 52509);
    EXPECT_EQ(RequestC0172Record().Size(), 52409);
    EXPECT_EQ(RequestC0181Record().Size(), 3020);
    EXPECT_EQ(RequestC1201Record().Size(), 52364);
    EXPECT_EQ(RequestC1202Record().Size(), 2516);
}

TEST_F(PrintRecords, RequestBytesOfEveryOperationAndTheirServerReading) {
    RequestResult out;
    RequestC1205 files;
    files.Send(out, "L-BIB", "LASER");
    std::string golden = Head("C1205") + Pad("LASER", 10) + "0000" + std::string(26000, ' ');
    EXPECT_EQ(SentRequests().back(), golden);
    EXPECT_STREQ(ServerReads<C1205Message>(golden, IFC_GetC1205).target, "LASER");

    RequestC1204 done;
    done.Send(out, "L-BIB", "laser1.prt");
    golden = Head("C1204") + Pad("laser1.prt", 100);
    EXPECT_EQ(SentRequests().back(), golden);
    EXPECT_STREQ(ServerReads<C1204Message>(golden, IFC_GetC1204).filename, "laser1.prt");

    RequestC0180 packages;
    packages.Send(out, "L-BIB");
    // 2259 is the header and the four-digit count; blanks fill the rest up to the record size.
    EXPECT_EQ(SentRequests().back(), Head("C0180") + "0000" + std::string(9393 - 2259, ' '));

    RequestC0171 service;
    struct {
        int program;
        const char *module;
    } modules[] = {{1, "purveyor"}, {2, "registrar"}, {3, "lender"}, {4, "farlend"},
                   {5, ""},         {6, "overseer"},  {7, ""}};
    // Programs 5 and 7 have no module name and send it blank, but the request still goes out. The
    // 200 blanks are the two paths of 100 that a reply fills in.
    for (const auto &m : modules) {
        service.Send(out, "L-BIB", m.program, "menu");
        golden = Head("C0171") + Pad(m.module, 20) + Pad("menu", 30) + Pad("", 200) + "0000" +
                 std::string(50000, ' ');
        EXPECT_EQ(SentRequests().back(), golden) << m.program;
    }
    C0171Message read{};
    IFC_IniC0171(&read);
    // golden still holds the last turn of the loop, program 7.
    int32_t n = static_cast<int32_t>(golden.size());
    char *p = golden.data();
    IFC_GetC0171(n, p, &read);
    EXPECT_STREQ(read.xml_name, "menu");
    // golden's own memory is handed over as the output room, so golden is built anew before its
    // next comparison.
    IFC_PutC0171(n = 0, p = golden.data(), &read); // releases the data area

    RequestC0172 submit;
    std::vector<std::string> parameters = {"P1", "", "P3"};
    submit.Send(out, "L-BIB", "SERVICE", "A service", true, 2, 7, "PRINT-ID", parameters);
    // An empty parameter keeps its place of 1000 characters, so P3 starts at 2000; blanks fill the
    // field up to 50 places.
    std::string fifty = Pad("P1", 1000) + Pad("", 1000) + Pad("P3", 1000) + std::string(47000, ' ');
    EXPECT_EQ(SentRequests().back(), Head("C0172") + Pad("SERVICE", 30) + Pad("A service", 100) +
                                         "Y" + "2" + "07" + Pad("PRINT-ID", 20) + fifty);

    RequestC0181 form;
    form.Get(out, "L-BIB");
    // 765 is three names of 255: file, folder and backup.
    EXPECT_EQ(SentRequests().back(), Head("C0181", "GET") + std::string(765, ' '));
    std::string backup = "unchanged";
    form.Copy(out, "L-BIB", "form.xml", "/forms", backup);
    EXPECT_EQ(SentRequests().back(),
              Head("C0181", "COPY") + Pad("form.xml", 255) + Pad("/forms", 255) + Pad("", 255));
    EXPECT_EQ(backup, "unchanged"); // a failed call gives no name
    form.Implement(out, "L-BIB");
    EXPECT_EQ(SentRequests().back(), Head("C0181", "IMPLEMENT") + std::string(765, ' '));

    RequestC1201 dir;
    dir.Send(out, "L-BIB", 80);
    golden = Head("C1201") + Pad("", 100) + " " + "0080" + "0000" + std::string(50000, ' ');
    EXPECT_EQ(SentRequests().back(), golden);
    C1201Message page{};
    IFC_IniC1201(&page);
    n = static_cast<int32_t>(golden.size());
    p = golden.data();
    IFC_GetC1201(n, p, &page);
    EXPECT_EQ(page.start_point, 80);
    IFC_PutC1201(n = 0, p = golden.data(), &page);

    RequestC1202 log;
    log.Send(out, "L-BIB", 4096);
    golden = Head("C1202") + "004096" + Pad("", 255);
    EXPECT_EQ(SentRequests().back(), golden);
    EXPECT_EQ(ServerReads<C1202Message>(golden, IFC_GetC1202).file_size, 4096);
}

TEST_F(PrintRecords, RepliesTakenWithinTheirRoom) {
    RequestResult out;
    // C1205: a reply claiming 250 files keeps 200.
    std::string rows;
    for (int i = 0; i < 250; ++i)
        rows += Pad("/print/LASER" + std::to_string(i), 100) + Pad("20260101", 30);
    // This reply has 34769 characters against the record's 28269, so the count has to come down to
    // 200 together with the rows.
    RecordedReplies() = {Head("C1205") + Pad("LASER", 10) + "0250" + rows};
    RequestC1205 files;
    files.Send(out, "L-BIB", "LASER");
    ASSERT_EQ(out.error_code, 0);
    EXPECT_EQ(files.Count(), 200);
    EXPECT_STREQ(files.FileName(199), "/print/LASER199");

    // C0180: two packages, then a count of 0 keeps the tables; the message text comes back.
    RecordedReplies() = {Head("C0180", "", 0, "Two packages") + "0002" + "ENG" +
                             Pad("Version 1", 100) + Pad("/gui/ENG/print_template.pck", 255) +
                             "GER" + Pad("Version 2", 100) + Pad("/gui/GER/print_template.pck", 255),
                         Head("C0180") + "0000"};
    RequestC0180 packages;
    packages.Send(out, "L-BIB");
    EXPECT_STREQ(out.message_text, "Two packages");
    ASSERT_EQ(packages.Count(), 2);
    EXPECT_EQ(packages.At(1).language, "GER");
    EXPECT_EQ(packages.At(1).path, "/gui/GER/print_template.pck");
    EXPECT_EQ(packages.At(0).version, "Version 1");
    // The count falls to 0 but At(0) still gives the old row, so a caller must go by Count()
    // before reading one.
    packages.Send(out, "L-BIB");
    EXPECT_EQ(packages.Count(), 0);
    EXPECT_EQ(packages.At(0).version, "Version 1");

    // C0171: exactly no_lines rows, the split ending at the field's end.
    RecordedReplies() = {Head("C0171") + Pad("lender", 20) + Pad("menu", 30) +
                         Pad("/xml/menu.xml", 100) + Pad("/html/menu.html", 100) + "0005" +
                         Entry("R1") + Entry("R2")};
    RequestC0171 service;
    service.Send(out, "L-BIB", 3, "menu");
    EXPECT_EQ(service.DefinitionFile(), "/xml/menu.xml");
    EXPECT_EQ(service.HelpFile(), "/html/menu.html");
    // The reply's count says 5 but its list ends after two entries, so the count is an upper limit
    // and the entries found decide.
    ASSERT_EQ(service.RowCount(), 2);
    EXPECT_STREQ(service.Row(1), "R2");

    // C0172: a list of 3 gets only its 3 entries back, also after a failure.
    std::string back = Pad("Q1", 1000) + Pad("Q2", 1000) + Pad("Q3", 1000) + Pad("Q4", 1000);
    RecordedReplies() = {Head("C0172", "", 0, "Submitted") + Pad("SERVICE", 30) + Pad("", 100) +
                         "N" + "0" + "00" + Pad("", 20) + back + std::string(46000, ' ')};
    RequestC0172 submit;
    std::vector<std::string> parameters = {"P1", "P2", "P3"};
    submit.Send(out, "L-BIB", "SERVICE", "", false, 0, 0, "", parameters);
    // Q4 in the reply is dropped: the list keeps the length it was sent with.
    EXPECT_EQ(parameters, (std::vector<std::string>{"Q1", "Q2", "Q3"}));
    EXPECT_STREQ(out.message_text, "Submitted");
    parameters = {"P1"};
    // No reply is left, so the record holds this request's P1; a Q1 here would be a leftover of
    // the call before.
    submit.Send(out, "L-BIB", "SERVICE", "", false, 0, 0, "", parameters);
    EXPECT_EQ(out.error_code, -5);
    EXPECT_EQ(parameters, (std::vector<std::string>{"P1"})); // the request's own, copied back

    // C0181: the folder and the backup name.
    RecordedReplies() = {Head("C0181", "GET") + Pad("", 255) + Pad("/forms", 255) + Pad("", 255),
                         Head("C0181", "COPY") + Pad("form.xml", 255) + Pad("/forms", 255) +
                             Pad("form.xml.bak", 255)};
    RequestC0181 form;
    form.Get(out, "L-BIB");
    EXPECT_EQ(form.Folder(), "/forms");
    std::string backup;
    form.Copy(out, "L-BIB", "form.xml", form.Folder(), backup);
    EXPECT_EQ(backup, "form.xml.bak");

    // C1202: the batch log's server path.
    RecordedReplies() = {Head("C1202") + "000123" + Pad("/run/batch.log", 255)};
    RequestC1202 log;
    log.Send(out, "L-BIB", 0);
    EXPECT_EQ(log.FileName(), "/run/batch.log");
}

TEST_F(PrintRecords, PrintDirectoryPagesUntilNoMore) {
    auto page = [](int from, int count, const char *more) {
        std::string lines;
        for (int i = from; i < from + count; ++i)
            lines += Part("file" + std::to_string(i) + ".prt"); // Server's form: the text alone
        return Head("C1201") + Pad("/print", 100) + more + Digits(from, 4) + Digits(count, 4) +
               lines;
    };
    RecordedReplies() = {page(0, 80, "Y"), page(80, 20, "N")};
    RequestC1201 dir;
    RequestResult out;
    std::vector<std::string> all;
    int32_t start = 0;
    do {
        dir.Send(out, "L-BIB", start);
        // Without the test for an empty page, a reply with no lines and "Y" would leave start
        // where it is and ask for the same page without end.
        if (out.error_code != 0 || dir.LineCount() == 0) break;
        // Copied into strings because the next Send puts its page into the same object.
        for (int32_t i = 0; i < dir.LineCount(); ++i)
            all.emplace_back(dir.Line(i));
        // Lines are numbered from 0, so the number received so far is the next start: 0, then 80.
        start = static_cast<int32_t>(all.size());
    } while (dir.More());
    ASSERT_EQ(SentRequests().size(), 2u);
    // The start field follows the header, the directory of 100 and the more flag of 1.
    EXPECT_EQ(SentRequests()[1].substr(2255 + 101, 4), "0080");
    ASSERT_EQ(all.size(), 100u);
    EXPECT_EQ(all[0], "file0.prt");
    EXPECT_EQ(all[99], "file99.prt");
    EXPECT_EQ(dir.PrintDir(), "/print");
    EXPECT_FALSE(dir.More());
}

} // namespace
