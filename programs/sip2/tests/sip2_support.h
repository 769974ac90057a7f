// The SIP2 test client: builds self-check messages, adds the sequence number AY (0 to 9 in
// turn) and the checksum AZ, checks each answer's checksum and sequence number, resends its
// last message on a resend request (96) and asks for the answer again (97) when an answer is
// bad. Only the C++ library and POSIX: the command-line client (main/sip2_client.cpp) links
// it as well.
#pragma once

#include <string>

namespace sip2test {

/// The SIP2 checksum of text: the 16-bit two's complement of its byte sum, "%4.4X".
std::string Checksum(const std::string &text);
/// Whether a message or answer ends in AZ and the right checksum of all before.
bool ChecksumGood(const std::string &text);
/// The value of a variable field of an answer (empty when missing); found says whether it is.
std::string Field(const std::string &answer, const std::string &code, char delimiter = '|',
                  bool *found = nullptr);
/// The date and time form of the messages, "YYYYMMDD    HHMISS", of the local time now.
std::string SipDate();

/// Messages: status (99), login (93), end of patron session (35), fee paid (37), item status
/// update (19), resend (97), each without AY and AZ.
std::string StatusMessage();
std::string LoginMessage(const std::string &user, const std::string &password,
                         const std::string &location = "");
std::string EndSessionMessage(const std::string &institution, const std::string &patron);
std::string FeePaidMessage(const std::string &institution, const std::string &patron);
std::string ItemStatusMessage(const std::string &institution, const std::string &item);

class Sip2Client {
public:
    Sip2Client() = default;
    Sip2Client(const Sip2Client &) = delete;
    Sip2Client &operator=(const Sip2Client &) = delete;
    ~Sip2Client() { close(); }

    /// Connects to host and port, retrying while the server is still starting (ms at most);
    /// from the loopback address source when one is given.
    bool open(int port, int ms = 10000, const std::string &host = "127.0.0.1",
              const std::string &source = "");
    void close();
    int fd() const { return fd_; }

    /// Error detection: every message gets AY and AZ, every answer is checked.
    bool errorDetection = false;
    char delimiter = '|';
    /// The next sequence number (0 to 9, then 0 again).
    int sequence = 0;

    /// The message with AY and the next sequence number, AZ and its checksum.
    std::string Protect(const std::string &message);
    /// Sends bytes as they are.
    bool SendRaw(const std::string &bytes);
    /// Reads one answer up to its CR (the CR not kept); false when the peer closed or ms passed
    /// (with ms 0: whether a whole answer has come already).
    bool ReadAnswer(std::string &answer, int ms = 10000);
    /// Whether the peer closes the connection within ms (reading and dropping what comes).
    bool ClosedByPeer(int ms = 10000);

    /// One exchange: the message (protected with error detection), its answer; on a 96 the
    /// message goes again (three times at most), on an answer whose checksum or sequence
    /// number is wrong a 97 asks for it again (once). why says what went wrong.
    bool Exchange(const std::string &message, std::string &answer, std::string *why = nullptr);
    /// The messages the last Exchange sent, in order, as on the wire.
    std::string sent;

private:
    int fd_ = -1;
};

/// The text of a file, empty when it cannot be read.
std::string ReadText(const std::string &path);

} // namespace sip2test
