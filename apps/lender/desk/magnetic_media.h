// The device on a serial port that sensitises or desensitises an item's security strip, with its
// own sequence for magnetic media. Each operation opens the port, sets 9600 8N1 raw (the port's
// other settings kept), writes the sequence without a line end, optionally reads the device's
// 5-character answer and closes the port again. Settings of [MagneticMedia966] in lender.ini.
//
// Port n is [MagneticMedia966] Device when that is set, else /dev/ttyS<n-1>; the port is
// opened exclusively (an advisory lock, as serial programs take it) and a port another program
// holds fails to open. The wait for the answer and its read are bounded by [MagneticMedia966]
// Timeout (seconds, default 2), so a silent device cannot hold the desk.
#pragma once

#include <string>

class MagneticMediaDevice {
public:
    static constexpr int kAnswerLength = 5;
    static constexpr size_t kSequenceMax = 10;

    /// Reads the settings.
    MagneticMediaDevice();
    virtual ~MagneticMediaDevice();
    MagneticMediaDevice(const MagneticMediaDevice &) = delete;
    MagneticMediaDevice &operator=(const MagneticMediaDevice &) = delete;

    bool HasPort() const { return port_ != 0; }
    /// Sends the magnetize sequence (after a loan), the demagnetize sequence (after a return)
    /// or the magnetic-media sequence. A failure is shown in a box and ends the operation.
    void Magnetize() { Send(magnetize_); }
    void Demagnetize() { Send(demagnetize_); }
    void SendMediaSequence() { Send(media_); }

    int Port() const { return port_; }
    bool NeedResponse() const { return need_response_; }
    const std::string &DevicePath() const { return device_; }
    const std::string &MagnetizeSequence() const { return magnetize_; }
    const std::string &DemagnetizeSequence() const { return demagnetize_; }
    const std::string &MediaSequence() const { return media_; }
    /// The last answer (empty before each operation).
    const std::string &Answer() const { return answer_; }
    int TimeoutSeconds() const { return timeout_; }

protected:
    bool OpenPort();
    bool WriteSequence(const std::string &sequence);
    bool WatchEvents();
    /// True when characters came; false on a failed wait, a hang-up or the time-out.
    bool WaitEvent();
    bool ReadAnswer();
    bool ClosePort();

private:
    void Send(const std::string &sequence);
    /// "<call> failed with error <errno> (<text>)." in a box without owner or title.
    void Fail(const char *call, int error, const char *text = nullptr);

    int port_ = 0;
    bool need_response_ = false;
    int timeout_ = 2;
    std::string device_, magnetize_, demagnetize_, media_, answer_;
    int fd_ = -1;
};
