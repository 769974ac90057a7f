// The SIP2 test client and the Kiosk process (see sip2_support.h).
#include "programs/sip2/tests/sip2_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

namespace sip2test {

namespace {

// The steady clock keeps the deadlines built on it right when the system time is changed during a
// wait.
int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

std::string Checksum(const std::string &text) {
    unsigned sum = 0;
    // As unsigned char, bytes above 127 add their full value even where plain char is signed.
    for (unsigned char c : text)
        sum += c;
    char out[8];
    // Negating in unsigned arithmetic is well defined, and the mask keeps 16 bits, so there are
    // always four digits. For "97AZ" the bytes sum to 0x010B, which gives "FEF5".
    std::snprintf(out, sizeof out, "%4.4X", (0u - sum) & 0xFFFFu);
    return out;
}

bool ChecksumGood(const std::string &text) {
    size_t n = text.size();
    if (n < 6 || text.compare(n - 6, 2, "AZ") != 0) return false;
    // The sum covers the "AZ" itself, so only the four digits are cut off. They are compared as
    // text: lower-case hex does not match.
    return Checksum(text.substr(0, n - 4)) == text.substr(n - 4);
}

std::string Field(const std::string &answer, const std::string &code, char delimiter, bool *found) {
    // Variable fields start after a delimiter or right after the fixed part: the first
    // occurrence of the code that starts a field.
    for (size_t at = answer.find(code); at != std::string::npos; at = answer.find(code, at + 1)) {
        // Before the first delimiter any position is accepted, because the length of the fixed
        // part is not known here; after it the code must follow a delimiter directly. In
        // "941AOmain|AB12|", AO matches at 3 and AB at 10, giving "12".
        if (at > 0 && answer[at - 1] != delimiter && answer.find(delimiter) < at) continue;
        size_t end = answer.find(delimiter, at + 2);
        if (found != nullptr) *found = true;
        return answer.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2);
    }
    // Only found tells a missing field from one that is present but empty.
    if (found != nullptr) *found = false;
    return "";
}

std::string SipDate() {
    time_t t = time(nullptr);
    tm local{};
    localtime_r(&t, &local);
    char out[32];
    std::strftime(out, sizeof out, "%Y%m%d    %H%M%S", &local);
    return out;
}

std::string StatusMessage() { return "9900302.00"; }

std::string LoginMessage(const std::string &user, const std::string &password,
                         const std::string &location) {
    // Values go in unescaped, so a '|' inside one would end its field early.
    return "9300CN" + user + "|CO" + password + "|CP" + location + "|";
}

std::string EndSessionMessage(const std::string &institution, const std::string &patron) {
    return "35" + SipDate() + "AO" + institution + "|AA" + patron + "|AC|AD1234|";
}

std::string FeePaidMessage(const std::string &institution, const std::string &patron) {
    return "37" + SipDate() + "0100USDBV1.50|AO" + institution + "|AA" + patron + "|";
}

std::string ItemStatusMessage(const std::string &institution, const std::string &item) {
    return "19" + SipDate() + "AO" + institution + "|AB" + item + "|AC|CHshelf|";
}

bool Sip2Client::open(int port, int ms, const std::string &host, const std::string &source) {
    // Drops an earlier connection first, so the object can be reopened; sequence is not reset.
    close();
    int64_t end = nowMs() + ms;
    do {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        if (!source.empty()) {
            sockaddr_in from{};
            from.sin_family = AF_INET;
            inet_pton(AF_INET, source.c_str(), &from.sin_addr);
            // The port stays 0, so the system picks one. A failed bind ends the call at once,
            // while a failed connect is retried with a new socket.
            if (bind(s, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0) {
                ::close(s);
                return false;
            }
        }
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, host.c_str(), &a.sin_addr);
        if (connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) {
            fd_ = s;
            return true;
        }
        ::close(s);
        // With no descriptors, poll is just a 50 ms pause between attempts.
        poll(nullptr, 0, 50);
    } while (nowMs() < end);
    return false;
}

void Sip2Client::close() {
    if (fd_ >= 0) ::close(fd_);
    // The -1 makes a second close, such as the destructor's, do nothing.
    fd_ = -1;
}

std::string Sip2Client::Protect(const std::string &message) {
    std::string m = message + "AY" + std::to_string(sequence) + "AZ";
    // The number must stay a single digit, since Exchange finds it at a fixed place from the end.
    sequence = (sequence + 1) % 10;
    return m + Checksum(m);
}

bool Sip2Client::SendRaw(const std::string &bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a broken
        // connection into an error return instead of a SIGPIPE.
        ssize_t n = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool Sip2Client::ReadAnswer(std::string &answer, int ms) {
    answer.clear();
    int64_t end = nowMs() + ms;
    for (;;) {
        // With no time left what has come is still read: ms 0 asks whether an answer is there.
        int left = std::max(0, static_cast<int>(end - nowMs()));
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, left) != 1) return false;
        char c = 0;
        // Reading single bytes leaves everything after the CR in the socket for the next call.
        ssize_t n = recv(fd_, &c, 1, 0);
        if (n <= 0) return false;
        if (c == '\r') return true;
        answer += c;
    }
}

bool Sip2Client::ClosedByPeer(int ms) {
    int64_t end = nowMs() + ms;
    char piece[512];
    for (;;) {
        int left = static_cast<int>(end - nowMs());
        // Unlike ReadAnswer, ms 0 returns false here without looking at the socket.
        if (left <= 0) return false;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, left) != 1) return false;
        ssize_t n = recv(fd_, piece, sizeof piece, 0);
        // A receive error, such as a reset, counts as closed too.
        if (n <= 0) return true;
    }
}

bool Sip2Client::Exchange(const std::string &message, std::string &answer, std::string *why) {
    auto fail = [&](const std::string &text) {
        if (why != nullptr) *why = text;
        return false;
    };
    sent.clear();
    // Protect runs once per exchange, so a resend repeats the same bytes and sequence number.
    std::string wire = errorDetection ? Protect(message) : message;
    // The message ends in the digit, "AZ" and four hex digits, so the digit is seventh from the
    // end.
    std::string expected = errorDetection ? wire.substr(wire.size() - 7, 1) : "";
    bool askedAgain = false;
    for (int resends = 0;;) {
        sent += wire + "\r";
        if (!SendRaw(wire + "\r")) return fail("send failed");
        if (!ReadAnswer(answer)) return fail("no answer");
        if (!errorDetection) return true;
        // Checked before the checksum, so a 96 needs neither a valid one nor a sequence number.
        // The fourth 96 in one exchange fails it.
        if (answer.rfind("96", 0) == 0) {
            if (++resends > 3) return fail("resend requested too often");
            continue;
        }
        // ChecksumGood only ensures six characters; the size test must come before the
        // subtractions of 9 and 7, which would wrap on a shorter answer.
        bool good = ChecksumGood(answer) && answer.size() >= 9 &&
                    answer.compare(answer.size() - 9, 2, "AY") == 0 &&
                    answer.substr(answer.size() - 7, 1) == expected;
        if (good) return true;
        if (askedAgain) return fail("bad answer: " + answer);
        askedAgain = true;
        // The 97 carries no AY, and expected stays as it was: the repeated answer must still bear
        // the first message's number. A 96 from now on resends this 97.
        wire = "97AZ" + Checksum("97AZ");
    }
}

std::string ReadText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    // Without any input this sets the fail state of s, but str() still returns an empty string.
    s << in.rdbuf();
    return s.str();
}

} // namespace sip2test
