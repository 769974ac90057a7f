// The client's one TCP connection to its server: connected from an address text of the library
// directory ("host:port"), kept open between calls, moving exact byte counts in pieces while a
// pump keeps the program responsive and may cancel, closed after every failure.
//
// Every wait (name resolution, the connect, each send and receive) runs in rounds of at most
// 100 ms; before each round the installed pump is called. A pump that sets the cancel flag ends
// the wait within that round with kSocketCancelled and the socket closed. There is no overall
// time limit: an unattended program cancels from its pump.
//
// [Main] CloseConnection ("Y": a new connection per call) and [Main] SocketDebug ("N": no
// system error texts shown) are read from the common ini files once, at the first use after
// start or after SocketCleanup.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Results (the socket itself is 0 or greater).
constexpr int kSocketNoSocket = -2;       // no socket could be made
constexpr int kSocketUnknownHost = -4;    // the host name does not resolve
constexpr int kSocketConnectFailed = -5;  // the connection was refused or failed
constexpr int kSocketSendFailed = -6;     // sending failed (a closed peer among others)
constexpr int kSocketReceiveFailed = -7;  // receiving failed
constexpr int kSocketCancelled = -22;     // the pump set the cancel flag
constexpr int kSocketPeerClosed = -44;    // the peer closed while bytes were still expected

/// Largest piece one send or receive call moves, and the longest wait between pump calls.
constexpr int32_t kSocketPiece = 8192;
constexpr int kSocketRoundMs = 100;

/// Called before every wait round; it serves the program's events and may call
/// SetSocketCancel(true). An empty pump installs none.
using SocketPump = std::function<void()>;
void SetSocketPump(SocketPump pump);
/// Calls the installed pump once (the pauses of a caller between attempts).
void RunSocketPump();

/// The kept connection when it still stands (a probe of 1 microsecond sees nothing readable)
/// and was made to the same address, else a new one; the socket or a negative result. An
/// address without a port, or with port 0, means port 80.
int SocketConnect(const char *address);
/// Whether the last SocketConnect gave a connection kept from before (not a new one).
bool SocketConnectionWasKept();
/// A number that changes with every new connection (a socket number may come again).
long SocketConnectionSerial();
/// While held, SocketConnect to the same address keeps the open connection also under
/// CloseConnection "Y", so that a file transfer runs on the connection its login check
/// passed on; the release closes it under "Y".
void SocketHoldConnection(bool hold);
/// Sends all length bytes on the socket; with pump set the installed pump runs between
/// rounds. 0, kSocketSendFailed or kSocketCancelled; a failure closes the connection. Never
/// raises SIGPIPE.
int SocketSend(bool pump, int socket, const char *data, int32_t length);
/// Receives exactly length bytes. 0, kSocketReceiveFailed, kSocketPeerClosed or
/// kSocketCancelled; a failure closes the connection.
int SocketReceive(bool pump, int socket, char *buffer, int32_t length);
/// Shuts the connection down both ways (bytes still queued are delivered), closes it, forgets
/// its address and clears the cancel flag.
void SocketClose();
/// SocketClose, the last error forgotten; the settings are read again at the next use.
void SocketCleanup();

void SetSocketCancel(bool cancel);
bool IsSocketCancelled();
/// false when [Main] CloseConnection begins with "Y".
bool KeepsConnection();
/// false when [Main] SocketDebug begins with "N".
bool SocketDebugEnabled();

/// Whether a system error number was recorded by the last failure.
bool HasSocketError();
/// "[Errno=n]\n" and the system's text for it, once RecordSocketError has built it.
const std::string &LastSocketErrorText();
/// Builds the last error text from the recorded number (callers pass where they are; that is
/// not written).
void RecordSocketError(const char *source, int line);

/// The address text split as SocketConnect reads it: the host before the first ":", the port
/// after it (missing, zero or not a number: 80). false when the port is above 65535.
bool SplitSocketAddress(const std::string &address, std::string &host, int &port);
