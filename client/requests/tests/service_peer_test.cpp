// The two batch-service and form-designer codes Server has no handler for, against a loopback
// peer playing recorded replies: the 50 parameters copied back (a list of 3 sends 47 empty
// ones and only its 3 entries are overwritten), and the folder and backup names answered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/requests/print_requests.h"
#include "client/requests/tests/request_support.h"

namespace {

// Sets neither an error code nor a user. The replies therefore count as successful, while the
// request headers compared further down need the user added.
std::string Head(const char *code, const char *action, const char *message = "") {
    HeaderBytes h;
    h.service = code;
    h.action = action;
    h.library = "L-BIB";
    h.message = message;
    return h.Bytes();
}

TEST(ServicePeer, ParametersFolderAndBackupFromRecordedReplies) {
    // The replies are played in this order, so the calls below must follow it: submit, get, copy.
    std::vector<std::string> replies = {
        Head("C0172", "", "Submitted") + Pad("SERVICE", 30) + Pad("", 100) + "N000" +
            Pad("", 20) + Pad("R1", 1000) + Pad("R2", 1000) + Pad("R3", 1000) +
            Pad("R4", 1000) + std::string(46000, ' '),
        Head("C0181", "GET") + Pad("", 255) + Pad("/forms", 255) + Pad("", 255),
        Head("C0181", "COPY") + Pad("form.xml", 255) + Pad("/forms", 255) +
            Pad("form.xml.1", 255)};
    ReplayedSession session(replies);
    ASSERT_TRUE(session.Ready());
    {
        RequestResult out;
        std::vector<std::string> parameters = {"P1", "P2", "P3"};
        RequestC0172 submit;
        submit.Send(out, "L-BIB", "SERVICE", "A service", true, 1, 0, "", parameters);
        EXPECT_EQ(out.error_code, 0) << out.error_text;
        EXPECT_STREQ(out.message_text, "Submitted");
        // The reply also has "R4" and blanks up to 50 × 1000 characters, yet the list keeps its
        // length of three.
        EXPECT_EQ(parameters, (std::vector<std::string>{"R1", "R2", "R3"}));

        RequestC0181 form;
        form.Get(out, "L-BIB");
        EXPECT_EQ(form.Folder(), "/forms");
        std::string backup;
        // Passes on the folder that Get has just read from the second of the three 255-character
        // fields. The backup name is answered in the third.
        form.Copy(out, "L-BIB", "form.xml", form.Folder(), backup);
        EXPECT_EQ(backup, "form.xml.1");
    }
    session.Close();
    const std::vector<std::string> &requests = session.Requests();
    ASSERT_EQ(requests.size(), 3u);
    HeaderBytes h;
    h.service = "C0172";
    h.library = "L-BIB";
    h.user = "CLERK";
    // The three parameters and 47 blank ones make up 50 fields of 1000 characters; the true, 1 and
    // 0 of the call arrive as "Y100".
    EXPECT_EQ(requests[0], h.Bytes() + Pad("SERVICE", 30) + Pad("A service", 100) + "Y100" +
                               Pad("", 20) + Pad("P1", 1000) + Pad("P2", 1000) +
                               Pad("P3", 1000) + std::string(47000, ' '));
    h.service = "C0181";
    h.action = "COPY";
    // The third field goes out blank, as the backup name exists only in the reply.
    EXPECT_EQ(requests[2], h.Bytes() + Pad("form.xml", 255) + Pad("/forms", 255) + Pad("", 255));
}

} // namespace
