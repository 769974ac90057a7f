// The client side of the file transfer on a request connection: fetch ("FTP", "FTX") and
// store ("FTZ") commands, their 10-byte status tokens and the raw data that follows them.
#pragma once

#include <string>

/// What a fetch brought: the status token and, after a size token, the data it announced.
struct WireFetch {
    std::string token;
    std::string data;
};

/// The frame of a transfer command: version "no_ver", the body unencoded.
std::string WIRE_TransferFrame(const std::string &body);
/// Sends the fetch command (command "FTP" or "FTX") of path and reads its token and the data
/// it announces; false when the connection fails or closes first.
bool WIRE_Fetch(int fd, const std::string &command, const std::string &path, WireFetch &out,
                int ms = 20000);
/// Sends the store command of path with data's size; after "OK        " sends the first sent
/// bytes of data (all of them when sent is negative). token gets the status token; false when
/// the connection fails.
bool WIRE_Store(int fd, const std::string &path, const std::string &data, std::string &token,
                long sent = -1, int ms = 20000);
/// Sends bytes as they are; false when the connection fails.
bool WIRE_SendAll(int fd, const std::string &bytes);
/// Reads exactly n bytes within ms; false when the connection fails, closes or is too slow.
bool WIRE_RecvExact(int fd, char *buffer, size_t n, int ms = 20000);
/// True when the peer closed the connection within ms (no byte arrives before the end).
bool WIRE_PeerClosed(int fd, int ms = 5000);
