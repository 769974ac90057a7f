// Cash transactions, payments and waivers, cash lists and the cash station report over the
// wire: the real Server on the demo pool with a fixture of patrons and transactions, its
// clock set through the test build's [Test] Clock file.
#include <dirent.h>

#include <cmath>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/codecs/gen/admin.h"
#include "server/foundation/mem.h"
#include "server/requests/common/tests/desk_wire.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

namespace {

using deskwire::desk;

DemoRuntime *cash = nullptr;

// One transaction of the fixture; the import numbers them 1, 2, ... in file order.
struct Tx {
    long borrower;
    const char *indicator;
    const char *amount;
    const char *status = "O";
    const char *date = "20240301";
    const char *sub = "ZB";
    const char *user = "";
    const char *station = "";
};

// The fixture's transactions by borrower; filled once by SetUpTestSuite.
std::map<long, std::vector<long>> txOf;
long nextTx = 1;
std::ostringstream txFile;

void add(const Tx &t) {
    txFile << "101 " << t.date << "\n110 " << t.status << "\n200 0014\n201 " << t.indicator
           << "\n202 " << std::setw(12) << std::setfill(' ') << t.amount << "\n";
    if (t.sub[0] != 0) txFile << "SUB " << t.sub << "\n";
    if (t.user[0] != 0) txFile << "205 " << t.user << "\n";
    if (t.station[0] != 0) txFile << "207 " << t.station << "\n";
    char bor[32];
    std::snprintf(bor, sizeof bor, "BOR    $L %09ld\n\n", t.borrower);
    txFile << bor;
    txOf[t.borrower].push_back(nextTx++);
}

// Borrowers of the fixture (record numbers after the demo's three).
enum : long {
    kMultiP = 4, kTotalP, kSumP, kMultiW, kTotalW, kCreditPay, kPartialW, kCents, kCleared,
    kOther, kCopies, kBlock, kPaged, kSublib, kElsewhere, kReport, kCredit, kSumZero, kLong,
    kTwice, kLast
};

class Cash : public testing::Test {
public:
    static void SetUpTestSuite() {
        cash = new DemoRuntime;
        ASSERT_TRUE(cash->make(KV_SOURCE_DIR, "kv_cash_"));
        const std::string &d = cash->dir();
        ASSERT_TRUE(cash->setPort());
        ASSERT_TRUE(cash->writeConfig(cash->config() + "\n(Test)\nClock = " + d + "/clock\n"));
        std::ofstream(d + "/clock") << "20240601 1000\n";
        std::ofstream patrons(d + "/records/patrons.txt", std::ios::app);
        std::ofstream perms(d + "/records/perms.txt", std::ios::app);
        for (long id = kMultiP; id < kLast; ++id) {
            patrons << "\nID  2000900000" << std::setw(4) << std::setfill('0') << id
                    << "\nNAM 1  $a Cash" << id << " $b Test\nSUB ZB\n";
            perms << "\nSUB ZB\nBOR    $L " << std::setw(9) << std::setfill('0') << id
                  << "\n201 01\n202 20991231\n"
                  << (id == kBlock ? "218        20,00\n" : "");
        }
        patrons.close();
        perms.close();
        add({kMultiP, "D", "10,00"});
        add({kMultiP, "D", "10,00"});
        add({kMultiP, "D", "10,00"});
        for (int i = 0; i < 3; ++i)
            add({kTotalP, "D", "10,00"});
        add({kSumP, "C", "5,00"});
        add({kSumP, "D", "8,00"});
        add({kSumP, "D", "7,00"});
        add({kMultiW, "D", "10,00"});
        add({kMultiW, "C", "5,00"});
        add({kTotalW, "D", "10,00"});
        add({kTotalW, "C", "5,00"});
        add({kCreditPay, "D", "10,00"});
        add({kPartialW, "D", "10,00"});
        add({kCents, "D", "0,10"});
        add({kCents, "D", "0,20"});
        add({kCleared, "D", "10,00", "C"});
        add({kOther, "D", "10,00"});
        add({kCopies, "D", "10,00"});
        add({kBlock, "D", "25,00"});
        for (int i = 0; i < 45; ++i)
            add({kPaged, "D", "1,00", i < 40 ? "O" : "C"});
        for (int i = 0; i < 50; ++i)
            add({kSublib, "D", "1,00"});
        for (int i = 0; i < 3; ++i)
            add({kSublib, "D", "1,00", "O", "20240301", "ZW"});
        for (int i = 0; i < 2; ++i)
            add({kSublib, "D", "1,00", "O", "20240301", ""});
        add({kElsewhere, "D", "1,00", "O", "20240301", "ZW"});
        // The station report's range: 10 to 20 January; the last one lies outside.
        add({kReport, "D", "10,00", "O", "20240110", "ZB", "DESK", "127.0.0.1"});
        add({kReport, "D", "20,00", "C", "20240111", "ZB", "DESK", "10.0.0.9"});
        add({kReport, "C", "5,00", "O", "20240112", "ZB", "OTHER", "127.0.0.1"});
        add({kReport, "D", "7,50", "W", "20240113", "ZB", "OTHER", "10.0.0.9"});
        add({kReport, "C", "2,50", "C", "20240114", "ZB", "DESK", "127.0.0.1"});
        add({kReport, "D", "99,00", "O", "20240125", "ZB", "DESK", "127.0.0.1"});
        add({kCredit, "C", "4,00"});
        add({kSumZero, "C", "5,00"});
        add({kSumZero, "D", "10,00"});
        // The long one: four texts of 7000 characters that the tree view's markup escapes.
        std::string text(7000, '<');
        txFile << "101 20240301\n110 O\n200 0014\n201 D\n202         1,00\nSUB ZB\n206 " << text
               << "\n208 " << text << "\n209 " << text << "\n210 " << text
               << "\nBOR    $L " << std::setw(9) << std::setfill('0') << kLong << "\n\n";
        txOf[kLong].push_back(nextTx++);
        add({kTwice, "D", "10,00"});
        std::ofstream(d + "/records/cash.txt") << txFile.str();
        ASSERT_TRUE(cash->load());
        ASSERT_TRUE(cash->start(KV_SERVER_PROGRAM));
    }
    static void TearDownTestSuite() {
        cash->remove();
        delete cash;
        cash = nullptr;
    }

protected:
    void SetUp() override { ASSERT_TRUE(client_.open(cash->port)); }

    // Sends a message packed by put and returns the reply's record (header included).
    template <class Message, class Put>
    std::string send(const char *code, const std::string &action, Message &m, Put put,
                     int *error = nullptr) {
        WireLogin l = desk();
        std::vector<char> buffer(100000);
        char *cursor = buffer.data();
        int32_t length = 0;
        put(length, cursor, &m);
        WireReply reply;
        EXPECT_TRUE(client_.call(l, WIRE_Header(l, code, action) +
                                        std::string(buffer.data() + IFC_HDR_LEN,
                                                    static_cast<size_t>(length) - IFC_HDR_LEN),
                                 reply));
        if (error != nullptr)
            *error = reply.header.error_code != 0 ? reply.header.error_control_id : 0;
        return reply.record();
    }

    struct Paid {
        int error = 0;
        int open = -1;
        long cents = -1;
        std::string sign, printfile;
    };

    Paid pay(const std::string &action, long borrower, const std::vector<long> &sequences,
             double amount, const char *sign = "D", int copies = 0) {
        C0708Message m;
        IFC_IniC0708(&m);
        m.id = static_cast<int32_t>(borrower);
        m.pay_amount = amount;
        std::snprintf(m.pay_type, sizeof m.pay_type, "%s", sign);
        m.payment_mode = 3;
        std::snprintf(m.payment_note, sizeof m.payment_note, "%s", "at the desk");
        m.no_receipts = copies;
        for (size_t i = 0; i < sequences.size(); ++i)
            m.transaction_numbers[i] = static_cast<int32_t>(sequences[i]);
        Paid p;
        std::string b = send("C0708", action, m, IFC_PutC0708, &p.error);
        C0708Message back;
        IFC_IniC0708(&back);
        int32_t remaining = static_cast<int32_t>(b.size());
        char *in = b.data();
        if (b.size() > IFC_HDR_LEN) IFC_GetC0708(remaining, in, &back);
        p.open = back.no_open;
        p.cents = std::lround(back.open_amount * 100);
        p.sign = back.open_type;
        p.printfile = back.printfile;
        while (!p.printfile.empty() && p.printfile.back() == ' ')
            p.printfile.pop_back();
        return p;
    }

    struct Listed {
        int error = 0;
        std::string sign, sum;
        int lines = -1, entries = -1, total = -1;
        std::vector<std::string> rows; // the transaction lines, heading left out
    };

    static std::vector<std::string> entries(const std::string &data) {
        std::vector<std::string> out;
        for (size_t at = 0; at + 4 <= data.size();) {
            int n = std::atoi(data.substr(at, 4).c_str());
            if (n < 5 || at + static_cast<size_t>(n) > data.size()) break;
            out.push_back(data.substr(at + 4, static_cast<size_t>(n) - 4));
            at += static_cast<size_t>(n);
        }
        return out;
    }

    Listed list(long borrower, const char *status = "", int start = 0, int lines = 0) {
        C0705Message m;
        IFC_IniC0705(&m);
        m.id = static_cast<int32_t>(borrower);
        std::snprintf(m.cash_status, sizeof m.cash_status, "%s", status);
        m.start = start;
        m.no_lines = lines;
        Listed l;
        std::string b = send("C0705", "", m, [](int32_t &len, char *&cur, C0705Message *msg) {
            return IFC_PutC0705(len, cur, msg, 1);
        }, &l.error);
        MEM_DataFree(&m.cshdata);
        if (b.size() < IFC_HDR_LEN + 69) return l;
        std::string f = b.substr(IFC_HDR_LEN);
        l.sign = f.substr(17, 1);
        l.sum = f.substr(18, 14);
        l.total = std::stoi(f.substr(47, 6));
        l.lines = std::stoi(f.substr(59, 4));
        l.entries = std::stoi(f.substr(63, 6));
        std::vector<std::string> all = entries(f.substr(69));
        if (!all.empty()) all.erase(all.begin()); // the heading
        l.rows = all;
        return l;
    }

    // One list line: a 4-character line head, then the columns (status, date, text,
    // indicator, amount), each a 4-digit length, 9 characters of layout and the value; the
    // cash line key closes the line: patron 12, transaction 15, title 9, status 1, waivable
    // 1, debit or credit 1, amount in hundredths 14.
    struct Line {
        std::string status, amount, key;
        long id = 0;
    };
    static Line parse(const std::string &row) {
        std::vector<std::string> columns;
        size_t at = 4;
        while (columns.size() < 5 && at + 13 <= row.size()) {
            int n = std::atoi(row.substr(at, 4).c_str());
            if (n < 13 || at + static_cast<size_t>(n) > row.size()) break;
            columns.push_back(row.substr(at + 13, static_cast<size_t>(n) - 13));
            at += static_cast<size_t>(n);
        }
        Line l;
        if (columns.size() < 5) return l;
        l.status = columns[0];
        l.amount = columns[4].substr(columns[4].find_first_not_of(' ') == std::string::npos
                                         ? columns[4].size()
                                         : columns[4].find_first_not_of(' '));
        l.key = row.substr(at);
        l.id = l.key.size() >= 27 ? std::atol(l.key.substr(12, 15).c_str()) : 0;
        return l;
    }

    // The statuses of the borrower's transactions in the list's order (oldest first).
    std::string statuses(long borrower) {
        std::string s;
        for (const std::string &row : list(borrower, "", 1, 100).rows)
            s += parse(row).status.empty() ? "?" : parse(row).status;
        return s;
    }

    // The amounts of the borrower's open transactions, oldest first.
    std::vector<std::string> openAmounts(long borrower) {
        std::vector<std::string> out;
        for (const std::string &row : list(borrower, "O", 1, 100).rows)
            out.push_back(parse(row).amount);
        return out;
    }

    // The print file's printouts: each begins with its "## - " lines. Replies name the file by
    // its real path; a name the test gives is relative to Server's working folder.
    static std::vector<std::string> printouts(const std::string &path) {
        std::ifstream in(!path.empty() && path[0] == '/' ? path : cash->dir() + "/run/" + path);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> out;
        size_t at = 0;
        while ((at = text.find("## - ", at)) != std::string::npos) {
            size_t next = text.find("\n## - ", at);
            // Header lines of one printout follow each other directly.
            while (next != std::string::npos && text.compare(next + 1, 5, "## - ") == 0 &&
                   text.find('\n', next + 1) != std::string::npos &&
                   text.substr(at, next - at).find('<') == std::string::npos)
                next = text.find("\n## - ", next + 1);
            out.push_back(text.substr(at, next == std::string::npos ? std::string::npos
                                                                     : next + 1 - at));
            if (next == std::string::npos) break;
            at = next + 1;
        }
        return out;
    }

    // xmllint's verdict on the XML of one printout (its "## - " lines taken off).
    static bool wellFormed(const std::string &printout) {
        size_t xml = printout.find('<');
        if (xml == std::string::npos) return false;
        std::string file = cash->dir() + "/printout.xml";
        std::ofstream(file) << printout.substr(xml);
        return WIRE_Run("xmllint --noout '" + file + "' 2>/dev/null") == 0;
    }

    WireClient client_;
};

TEST_F(Cash, PaymentsAndWaivers) {
    struct Row {
        const char *what, *action;
        long borrower;
        std::vector<long> picked; // indexes of the borrower's transactions (1-based)
        double amount;
        const char *sign;
        int error, open;
        long cents;
        const char *balanceSign;
        const char *statuses; // oldest first, after the payment
    } rows[] = {
        // T3 and T2 cleared, T2's rest carried (5,00 open); T1 open.
        {"MULTI-P 15.00 on three debits of 10.00", "MULTI-P", kMultiP, {1, 2, 3}, 15.00, "D",
         0, 2, 1500, "D", "OCCO"},
        {"TOTAL-P 35.00 against 30.00", "TOTAL-P", kTotalP, {}, 35.00, "D", 0, 1, 500, "C",
         "CCCO"},
        {"SUM-P with a credit of 5.00", "SUM-P", kSumP, {}, 10.00, "D", 0, 0, 0, "D", "CCC"},
        {"MULTI-W leaves a selected credit open", "MULTI-W", kMultiW, {1, 2}, 0, "D", 0, 1, 500,
         "C", "WO"},
        {"TOTAL-W waives credits too", "TOTAL-W", kTotalW, {}, 0, "D", 0, 0, 0, "D", "WW"},
        {"TOTAL-P of 12.34 C carries debit and amount", "TOTAL-P", kCreditPay, {}, 12.34, "C",
         0, 1, 2234, "D", "CO"},
        {"PARTIAL-W of 0.00 clears nothing", "PARTIAL-W", kPartialW, {1}, 0, "D", 0, 1, 1000,
         "D", "O"},
        {"0.10 + 0.20 paid with 0.30 ends at 0", "MULTI-P", kCents, {1, 2}, 0.30, "D", 0, 0, 0,
         "D", "CC"},
        // 6.00 "C" and the open credit of 5.00 leave nothing to pay with: nothing changes,
        // the credit included.
        {"SUM-P with nothing available", "SUM-P", kSumZero, {}, 6.00, "C", 0, 2, 500, "D",
         "OO"},
        // One debit of 10.00 selected twice, 20.00 paid: cleared once, 10.00 to his credit.
        {"a transaction selected twice is paid once", "MULTI-P", kTwice, {1, 1}, 20.00, "D", 0,
         1, 1000, "C", "CO"},
        {"an empty selection", "MULTI-P", kCleared, {}, 1.00, "D", 457, -1, -1, "", "C"},
        {"nothing open", "TOTAL-P", kCleared, {}, 1.00, "D", 100, -1, -1, "", "C"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<long> sequences;
        for (long i : r.picked)
            sequences.push_back(txOf[r.borrower][static_cast<size_t>(i - 1)]);
        Paid p = pay(r.action, r.borrower, sequences, r.amount, r.sign);
        EXPECT_EQ(p.error, r.error);
        if (r.error == 0) {
            EXPECT_EQ(p.open, r.open);
            EXPECT_EQ(p.cents, r.cents);
            EXPECT_EQ(p.sign, r.balanceSign);
        }
        EXPECT_EQ(statuses(r.borrower), r.statuses);
    }
    // The carries and credits are exact to the hundredth (the list shows them with the point).
    EXPECT_EQ(openAmounts(kMultiP), (std::vector<std::string>{"10.00", "5.00"}));
    EXPECT_EQ(openAmounts(kTotalP), (std::vector<std::string>{"5.00"}));
    EXPECT_EQ(openAmounts(kCreditPay), (std::vector<std::string>{"22.34"}));
    EXPECT_TRUE(openAmounts(kCents).empty());
}

TEST_F(Cash, OnlyTheBorrowersOwnTransactionsArePaid) {
    // Borrower kOther's own transaction with one of kMultiP's: refused, nothing cleared.
    std::string before = statuses(kMultiP);
    Paid p = pay("MULTI-P", kOther, {txOf[kOther][0], txOf[kMultiP][0]}, 20.00);
    EXPECT_EQ(p.error, 457);
    EXPECT_EQ(statuses(kOther), "O");
    EXPECT_EQ(statuses(kMultiP), before);
}

TEST_F(Cash, ReceiptCopiesInOnePrintFile) {
    Paid p = pay("TOTAL-P", kCopies, {}, 10.00, "D", 3);
    ASSERT_EQ(p.error, 0);
    ASSERT_FALSE(p.printfile.empty());
    std::vector<std::string> parts = printouts(p.printfile);
    ASSERT_EQ(parts.size(), 3u);
    for (const std::string &part : parts) {
        EXPECT_EQ(part.rfind("## - ", 0), 0u);
        EXPECT_TRUE(wellFormed(part)) << part;
        EXPECT_NE(part.find("at the desk"), std::string::npos) << part;
    }
    // A print file name from outside the server's temporary names is not used.
    C0708Message m;
    IFC_IniC0708(&m);
    m.id = kPartialW;
    m.no_receipts = 1;
    std::snprintf(m.printfile, sizeof m.printfile, "%s", "../etc/korvella.cfg");
    m.transaction_numbers[0] = static_cast<int32_t>(txOf[kPartialW][0]);
    int error = -1;
    std::string b = send("C0708", "PARTIAL-W", m, IFC_PutC0708, &error);
    EXPECT_EQ(error, 0);
    C0708Message back;
    IFC_IniC0708(&back);
    int32_t remaining = static_cast<int32_t>(b.size());
    char *in = b.data();
    IFC_GetC0708(remaining, in, &back);
    std::string name = back.printfile;
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    EXPECT_EQ(name.find("korvella"), std::string::npos) << name;
    char temp[PATH_MAX];
    ASSERT_NE(realpath((cash->dir() + "/run/tmp").c_str(), temp), nullptr);
    EXPECT_EQ(name.rfind(std::string(temp) + "/", 0), 0u) << name;
    // Nothing was waived (0.00), the receipt prints all the same.
    EXPECT_EQ(statuses(kPartialW), "O");
    std::vector<std::string> receipt = printouts(name);
    ASSERT_EQ(receipt.size(), 1u);
    EXPECT_TRUE(wellFormed(receipt[0])) << receipt[0];

    // The receipt of one transaction.
    C0703Message one;
    IFC_IniC0703(&one);
    one.sequence = static_cast<int32_t>(txOf[kCopies][0]);
    b = send("C0703", "", one, IFC_PutC0703, &error);
    EXPECT_EQ(error, 0);
    // The reply's print file name (a reply field that the request does not carry).
    ASSERT_GE(b.size(), IFC_HDR_LEN + 102);
    name = b.substr(IFC_HDR_LEN + 2, 100);
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    receipt = printouts(name);
    ASSERT_EQ(receipt.size(), 1u) << name;
    EXPECT_TRUE(wellFormed(receipt[0])) << receipt[0];
    // The amount as the patron reads it: with the decimal point, as the desk's screen shows it.
    EXPECT_NE(receipt[0].find("class=\"amount\">10.00<"), std::string::npos) << receipt[0];
    EXPECT_EQ(receipt[0].find("10,00"), std::string::npos) << receipt[0];
    std::ifstream config(cash->dir() + "/etc/korvella.cfg");
    std::string line;
    std::getline(config, line);
    EXPECT_NE(line.rfind("## - ", 0), 0u) << line; // the configuration is untouched
}

// The cash entry screen: the title's display, the type's text, the sublibrary; a booking
// with its open count, balance and block; other words change nothing.
TEST_F(Cash, EntryScreenAndBooking) {
    auto screen = [&](const std::string &action, long borrower, long title, const char *type,
                      const char *amount, C0706Message *back) {
        // The codec's one structure: its clear leaves the table, so every field is set here.
        C0706Message &m = *IFC_GetReqC0706();
        MEM_DataFree(&m.cshdata);
        m = C0706Message{};
        IFC_IniC0706(&m);
        m.id = static_cast<int32_t>(borrower);
        m.doc_number = static_cast<int32_t>(title);
        std::snprintf(m.f200, sizeof m.f200, "%s", type);
        std::snprintf(m.f201, sizeof m.f201, "%s", "D");
        m.f202 = std::atof(amount);
        std::snprintf(m.f101, sizeof m.f101, "%s", "20240601");
        std::snprintf(m.f110, sizeof m.f110, "%s", "O");
        std::snprintf(m.f205, sizeof m.f205, "%s", "FORGED");
        std::snprintf(m.f209, sizeof m.f209, "%s", "entered");
        int error = 0;
        std::string b = send("C0706", action, m, IFC_PutC0706, &error);
        MEM_DataFree(&m.cshdata);
        m = C0706Message{};
        IFC_IniC0706(&m);
        int32_t remaining = static_cast<int32_t>(b.size());
        char *in = b.data();
        if (b.size() > IFC_HDR_LEN) IFC_GetC0706(remaining, in, &m);
        *back = m;
        back->cshdata = DataBuffer{};
        MEM_DataFree(&m.cshdata);
        return error;
    };
    C0706Message r;
    EXPECT_EQ(screen("INIT", kBlock, 1, "0014", "0", &r), 0);
    EXPECT_GT(r.no_lines, 0);
    EXPECT_STREQ(r.sub_library, "ZB");
    EXPECT_STRNE(r.f209, "entered"); // the type's text
    EXPECT_EQ(screen("INIT", kBlock, 0, "0000", "0", &r), 0);
    EXPECT_EQ(r.no_lines, 0);
    EXPECT_STREQ(r.f209, "entered");
    for (const char *word : {"GET", "REPLACE", "DELETE"}) {
        SCOPED_TRACE(word);
        EXPECT_EQ(screen(word, kBlock, 0, "0014", "5", &r), 0);
        EXPECT_STREQ(r.f205, "FORGED");
        EXPECT_EQ(r.no_open, 0);
        EXPECT_EQ(list(kBlock).rows.size(), 1u);
    }
    // Booking 5.00 on top of 25.00 reaches the limit of 20.00: the block is set.
    EXPECT_EQ(screen("NEW", kBlock, 0, "0014", "5.00", &r), 0);
    EXPECT_EQ(r.no_open, 2);
    EXPECT_EQ(std::lround(r.open_amount * 100), 3000);
    EXPECT_STREQ(r.open_type, "D");
    Listed booked = list(kBlock, "O");
    ASSERT_EQ(booked.rows.size(), 2u);
    // The booking names the logged-in user and the client, not what the screen sent.
    C0710Message t;
    IFC_IniC0710(&t);
    t.sequence = static_cast<int32_t>(parse(booked.rows[1]).id);
    int treeError = -1;
    std::string tree = send("C0710", "", t, IFC_PutC0710, &treeError);
    MEM_DataFree(&t.cshdata);
    EXPECT_EQ(treeError, 0);
    EXPECT_NE(tree.find("DESK"), std::string::npos) << tree;
    EXPECT_NE(tree.find("127.0.0.1"), std::string::npos) << tree;
    EXPECT_EQ(tree.find("FORGED"), std::string::npos) << tree;
    auto blocked = [&]() {
        char body[16];
        std::snprintf(body, sizeof body, "%012ld", static_cast<long>(kBlock));
        WireLogin l = desk();
        WireReply reply;
        EXPECT_TRUE(client_.call(l, WIRE_Header(l, "C0404", "") + body, reply));
        return reply.record().find("Block 4") != std::string::npos;
    };
    EXPECT_TRUE(blocked());
    // The block follows the balance after a payment: 15.00 paid leaves 15.00.
    Paid p = pay("TOTAL-P", kBlock, {}, 15.00);
    EXPECT_EQ(p.error, 0);
    EXPECT_EQ(p.cents, 1500);
    EXPECT_FALSE(blocked());
}

TEST_F(Cash, ListsOfABorrower) {
    // 45 transactions, 40 open: 20 lines from the first, then the next 20 from 21.
    Listed first = list(kPaged);
    EXPECT_EQ(first.error, 0);
    EXPECT_EQ(first.lines, 20);
    EXPECT_EQ(first.rows.size(), 20u);
    EXPECT_EQ(first.total, 45);
    EXPECT_EQ(first.entries, 45);
    EXPECT_EQ(first.sum, "00000000004000");
    EXPECT_EQ(first.sign, "D");
    Listed next = list(kPaged, "", 21, 20);
    EXPECT_EQ(next.rows.size(), 20u);
    EXPECT_EQ(next.entries, 45);
    Listed open = list(kPaged, "O");
    EXPECT_EQ(open.entries, 40);
    EXPECT_EQ(open.sum, "00000000004000");

    // The current sublibrary only: 50 of 55 left, 40 lines and the heading.
    auto sublibrary = [&](long borrower) {
        C0711Message m;
        IFC_IniC0711(&m);
        m.id = static_cast<int32_t>(borrower);
        int error = 0;
        std::string b = send("C0711", "", m, IFC_PutC0711, &error);
        MEM_DataFree(&m.cshdata);
        EXPECT_EQ(error, 0);
        std::string f = b.size() > IFC_HDR_LEN ? b.substr(IFC_HDR_LEN) : "";
        if (f.size() < 46) return std::make_pair(-1, 0);
        return std::make_pair(std::stoi(f.substr(42, 4)),
                              static_cast<int>(entries(f.substr(46)).size()));
    };
    EXPECT_EQ(sublibrary(kSublib), std::make_pair(41, 41));
    EXPECT_EQ(sublibrary(kElsewhere).first, 0);

    // One transaction for the tree view.
    C0710Message t;
    IFC_IniC0710(&t);
    t.id = kCredit;
    t.sequence = static_cast<int32_t>(txOf[kCredit][0]);
    int error = -1;
    std::string b = send("C0710", "", t, IFC_PutC0710, &error);
    MEM_DataFree(&t.cshdata);
    EXPECT_EQ(error, 0);
    // the amount, stored as 4,00, with the point, as the cash list shows it
    EXPECT_NE(b.find("4.00"), std::string::npos) << b.substr(IFC_HDR_LEN, 300);
    EXPECT_EQ(b.find("4,00"), std::string::npos) << b.substr(IFC_HDR_LEN, 300);
    // A text longer than 50000 characters is cut there.
    t.sequence = static_cast<int32_t>(txOf[kLong][0]);
    b = send("C0710", "", t, IFC_PutC0710, &error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(b.size(), IFC_HDR_LEN + 27 + 50000) << b.substr(IFC_HDR_LEN, 300);
}

// Every line of the cash screen (C0705) and of the sub-totals (C0711) is keyed by the cash
// line key the desk books by: the patron, the transaction, its status, debit or credit and
// the amount in hundredths.
TEST_F(Cash, LinesKeyedByPatronTransactionStatusAndAmount) {
    struct Want {
        const char *status, *sign, *amount;
    } want[] = {{"O", "D", "00000000001000"}, {"C", "D", "00000000002000"},
                {"O", "C", "00000000000500"}, {"W", "D", "00000000000750"},
                {"C", "C", "00000000000250"}, {"O", "D", "00000000009900"}};
    std::vector<std::string> keys;
    for (size_t i = 0; i < 6; ++i) {
        char key[64];
        std::snprintf(key, sizeof key, "%012ld%015ld%09d%sY%s%s", static_cast<long>(kReport),
                      txOf[kReport][i], 0, want[i].status, want[i].sign, want[i].amount);
        keys.push_back(key);
    }
    std::vector<std::string> listed;
    for (const std::string &row : list(kReport, "", 1, 100).rows)
        listed.push_back(parse(row).key);
    EXPECT_EQ(listed, keys);

    C0711Message m;
    IFC_IniC0711(&m);
    m.id = static_cast<int32_t>(kReport);
    int error = -1;
    std::string b = send("C0711", "", m, IFC_PutC0711, &error);
    MEM_DataFree(&m.cshdata);
    ASSERT_EQ(error, 0);
    ASSERT_GE(b.size(), IFC_HDR_LEN + 46);
    std::vector<std::string> rows = entries(b.substr(IFC_HDR_LEN + 46));
    ASSERT_FALSE(rows.empty()) << "the heading";
    rows.erase(rows.begin());
    std::vector<std::string> subTotals;
    for (const std::string &row : rows)
        subTotals.push_back(parse(row).key);
    EXPECT_EQ(subTotals, keys);
}

TEST_F(Cash, PrintedCashListOfACreditBalance) {
    C0704Message m;
    IFC_IniC0704(&m);
    m.id = kCredit;
    int error = -1;
    std::string b = send("C0704", "", m, IFC_PutC0704, &error);
    ASSERT_EQ(error, 0);
    C0704Message back;
    IFC_IniC0704(&back);
    int32_t remaining = static_cast<int32_t>(b.size());
    char *in = b.data();
    IFC_GetC0704(remaining, in, &back);
    std::string name = back.printfile;
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    std::vector<std::string> parts = printouts(name);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_TRUE(wellFormed(parts[0])) << parts[0];
    EXPECT_NE(parts[0].find("class=\"sign\">C<"), std::string::npos) << parts[0];
    EXPECT_NE(parts[0].find("Cash"), std::string::npos) << parts[0];
}

TEST_F(Cash, StationReport) {
    struct Row {
        const char *what, *action, *from, *to;
        bool filtered;
        const char *all, *cleared, *open, *waived; // debit|credit
    } rows[] = {
        {"everything", "", "20240110", "20240120", false, "37.50|7.50", "20.00|2.50",
         "10.00|5.00", "7.50|0.00"},
        {"the requesting user", "ID", "20240110", "20240120", true, "30.00|2.50", "20.00|2.50",
         "10.00|0.00", "0.00|0.00"},
        {"the requesting client", "IP", "20240110", "20240120", true, "10.00|7.50",
         "0.00|2.50", "10.00|5.00", "0.00|0.00"},
        {"a range without transactions", "", "20230101", "20230131", false, "0.00|0.00",
         "0.00|0.00", "0.00|0.00", "0.00|0.00"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        C0709Message m;
        IFC_IniC0709(&m);
        std::snprintf(m.date_from, sizeof m.date_from, "%s", r.from);
        std::snprintf(m.date_to, sizeof m.date_to, "%s", r.to);
        std::snprintf(m.sort_flag, sizeof m.sort_flag, "%s", "N");
        int error = -1;
        std::string b = send("C0709", r.action, m, IFC_PutC0709, &error);
        ASSERT_EQ(error, 0);
        C0709Message back;
        IFC_IniC0709(&back);
        int32_t remaining = static_cast<int32_t>(b.size());
        char *in = b.data();
        IFC_GetC0709(remaining, in, &back);
        std::string name = back.printfile;
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        std::vector<std::string> parts = printouts(name);
        ASSERT_EQ(parts.size(), 1u);
        const std::string &p = parts[0];
        EXPECT_TRUE(wellFormed(p)) << p;
        // The header and the totals are records built for the printout: on the demo's page
        // one value per field classed by its tag, in tag order; compared without blanks.
        std::string squeezed;
        for (char c : p)
            if (c != ' ' && c != '\n') squeezed += c;
        auto field = [](const std::string &tag, const std::string &value) {
            return "<spanclass=\"" + tag + "\">" + value + "</span>";
        };
        // the period and each transaction's date in the desks' form, DD.MM.YYYY
        auto shown = [](const std::string &d) {
            return d.substr(6, 2) + "." + d.substr(4, 2) + "." + d.substr(0, 4);
        };
        EXPECT_NE(squeezed.find(field("VON", shown(r.from))), std::string::npos) << p;
        EXPECT_NE(squeezed.find(field("BIS", shown(r.to))), std::string::npos) << p;
        EXPECT_FALSE(std::regex_search(p, std::regex("class=\"date\">[0-9]{8}<"))) << p;
        if (std::string(r.from) == "20240110")
            EXPECT_TRUE(std::regex_search(p, std::regex("class=\"date\">[0-3][0-9]\\.01\\.2024<")))
                << p;
        EXPECT_EQ(squeezed.find("class=\"FLT\">" + std::string(r.action)) != std::string::npos, r.filtered)
            << p;
        EXPECT_EQ(squeezed.find("class=\"FLC\"") != std::string::npos, r.filtered) << p;
        const char *labels[] = {"Alltransactions", "Paid", "Open", "Waived"};
        const char *totals[] = {r.all, r.cleared, r.open, r.waived};
        for (int i = 0; i < 4; ++i) {
            std::string t = totals[i];
            std::string want = field("HBN", t.substr(t.find('|') + 1)) + field("SLL", t.substr(0, t.find('|'))) +
                               field("TXT", labels[i]);
            EXPECT_NE(squeezed.find(want), std::string::npos) << want << "\n" << p;
        }
    }
}

} // namespace
