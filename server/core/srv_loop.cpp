// The select loop over the connection table: accept, serve one request per pass, idle check.
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include "server/core/ios.h"
#include "server/core/srv_internal.h"
#include "server/core/srv_seams.h"
#include "server/core/svc.h"
#include "server/foundation/dat.h"
#include "server/foundation/str.h"

SrvState SRV;
volatile sig_atomic_t SRV_signal = 0;

namespace {

const char *appName(const ConnectionSlot *slot) {
    return slot->application_id[0] != 0 ? slot->application_id : "GENERIC";
}

// Graceful close: the reply bytes still queued go out before the FIN. Unread input is drained
// first, since closing a socket with unread input resets the connection and drops them.
void closeSocket(int socket) {
    shutdown(socket, SHUT_WR);
    char scrap[4096];
    for (int i = 0; i < 64; ++i) {
        ssize_t n = recv(socket, scrap, sizeof scrap, MSG_DONTWAIT);
        if (n <= 0) break;
    }
    close(socket);
}

// Takes the first free slot for a new connection; null when none is taken.
ConnectionSlot *acceptSlot() {
    ConnectionSlot *slot = nullptr;
    for (int i = 0; i < SRV.table_size && slot == nullptr; ++i)
        if (SRV.table[i].state == SRV_FREE) slot = &SRV.table[i];

    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    int fd;
    do {
        fd = accept(SRV.listen_socket, reinterpret_cast<sockaddr *>(&peer), &len);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        SVC_Printf(SVC_ERROR, "Error in accept: %s\n", IOS_ErrorMessage(1));
        return nullptr;
    }
    // A descriptor beyond the select set's reach cannot be served either.
    if (slot == nullptr || fd >= FD_SETSIZE) {
        SVC_Printf(SVC_ERROR, "%s Connection table full - rejecting\n", DAT_Sysdate(nullptr));
        closeSocket(fd);
        return nullptr;
    }
    inet_ntop(AF_INET, &peer.sin_addr, slot->client_address, sizeof slot->client_address);
    std::snprintf(slot->client_port, sizeof slot->client_port, "%u",
                  static_cast<unsigned>(ntohs(peer.sin_port)));
    slot->socket = fd;
    slot->state = SRV_NEW;
    SVC_Printf(SVC_TRAFFIC, "%s Server [%d] Initialized from Address %s:%s\n", DAT_Sysdate(nullptr),
               slot->slot_number, slot->client_address, slot->client_port);
    return slot;
}

void serveSlot(ConnectionSlot *slot) {
    SRV.current = slot;
    slot->last_activity = UTI_TimeKey();
    SRV.mode = SRV.configured_mode;
    if (IOS_CheckIP(slot->client_address, "UNENCRYPTED") == 0) SRV.mode = 0;
    slot->buffer = SRV_recvBuffer;
    slot->length = 0;
    if (SRV_HandleMessage(slot) != 0) {
        SRV_CloseSlot(slot);
    } else {
        slot->state = SRV_WAITING;
        slot->buffer = nullptr;
        slot->length = 0;
    }
    SRV.mode = SRV.configured_mode;
}

} // namespace

void SRV_SetCurrentSlot(ConnectionSlot *slot) {
    SRV.current = slot;
}

char *SRV_GetClientAddr(char *address, size_t addressSize, char *port, size_t portSize) {
    if (SRV.current != nullptr) {
        if (address != nullptr && addressSize > 0)
            std::snprintf(address, addressSize, "%s", SRV.current->client_address);
        if (port != nullptr && portSize > 0)
            std::snprintf(port, portSize, "%s", SRV.current->client_port);
    }
    return address;
}

const char *SRV_GetSessionId() {
    if (SRV.current == nullptr) return nullptr;
    return std::strlen(SRV.current->session_id) == SRV_TEXT_MAX ? SRV.current->session_id : nullptr;
}

const char *SRV_GetApplication() {
    return SRV.current == nullptr ? nullptr : SRV.current->application_id;
}

void SRV_ClearSlot(ConnectionSlot *slot) {
    int number = slot->slot_number;
    std::memset(slot, 0, sizeof *slot);
    slot->socket = -1;
    slot->state = SRV_FREE;
    slot->slot_number = number;
}

void SRV_CloseSlot(ConnectionSlot *slot) {
    if (slot->socket >= 0) {
        SVC_Printf(SVC_TRAFFIC, "%s Server [%d] Closed Connection [Address=%s / Application=%s]\n",
                   DAT_Sysdate(nullptr), slot->slot_number, slot->client_address, appName(slot));
        closeSocket(slot->socket);
    }
    SRV_ClearSlot(slot);
}

void SRV_ServeReady(const fd_set &readSet, const fd_set &writeSet) {
    for (int i = 0; i < SRV.table_size; ++i) {
        ConnectionSlot *slot = &SRV.table[i];
        if (slot->state == SRV_WRITING && FD_ISSET(slot->socket, &writeSet)) SRV_CloseSlot(slot);
    }
    for (int i = 0; i < SRV.table_size; ++i) {
        ConnectionSlot *slot = &SRV.table[i];
        if (slot->state == SRV_WAITING && FD_ISSET(slot->socket, &readSet)) {
            serveSlot(slot);
            return;
        }
    }
    if (SRV.listen_socket >= 0 && FD_ISSET(SRV.listen_socket, &readSet)) {
        ConnectionSlot *slot = acceptSlot();
        if (slot != nullptr) serveSlot(slot);
    }
}

void SRV_CloseIdle() {
    UtiTimeKey now = UTI_TimeKey();
    for (int i = 0; i < SRV.table_size; ++i) {
        ConnectionSlot *slot = &SRV.table[i];
        if (slot->state == SRV_FREE) continue;
        if (now > slot->last_activity &&
            now - slot->last_activity > static_cast<UtiTimeKey>(SRV.settings.max_idle)) {
            SVC_Printf(SVC_TRAFFIC, "%s Server [%d] Timed out [Address=%s / Application=%s]\n",
                       DAT_Sysdate(nullptr), slot->slot_number, slot->client_address,
                       appName(slot));
            SRV_CloseSlot(slot);
        }
    }
}

void SRV_CloseAll() {
    for (int i = 0; i < SRV.table_size; ++i)
        if (SRV.table[i].state != SRV_FREE) SRV_CloseSlot(&SRV.table[i]);
    if (SRV.listen_socket >= 0) close(SRV.listen_socket);
    SRV.listen_socket = -1;
}

void SRV_Loop() {
    // Termination signals stay blocked except inside the wait, so a request being served is
    // always finished before the loop looks at the signal.
    sigset_t blocked, waitMask;
    sigemptyset(&blocked);
    for (int s : SRV_TERM_SIGNALS)
        sigaddset(&blocked, s);
    sigprocmask(SIG_BLOCK, &blocked, &waitMask);
    for (int s : SRV_TERM_SIGNALS)
        sigdelset(&waitMask, s);

    while (SRV.loop_state == 0 && SRV_signal == 0) {
        fd_set readSet, writeSet;
        FD_ZERO(&readSet);
        FD_ZERO(&writeSet);
        FD_SET(SRV.listen_socket, &readSet);
        int highest = SRV.listen_socket;
        for (int i = 0; i < SRV.table_size; ++i) {
            const ConnectionSlot *slot = &SRV.table[i];
            if (slot->socket < 0) continue;
            if (slot->state == SRV_READING || slot->state == SRV_WAITING)
                FD_SET(slot->socket, &readSet);
            else if (slot->state == SRV_WRITING)
                FD_SET(slot->socket, &writeSet);
            if (slot->socket > highest) highest = slot->socket;
        }
        SRV.loop_state = SVC_CheckShutdown();
        if (SRV.loop_state != 0) break;

        timespec wait{1, 0};
        int rc = pselect(highest + 1, &readSet, &writeSet, nullptr, &wait, &waitMask);
        if (SRV_signal != 0) break;
        if (rc < 0) {
            if (errno != EINTR) SVC_Printf(SVC_ERROR, "Select failed: %s\n", IOS_ErrorMessage(1));
        } else if (rc > 0) {
            SRV_ServeReady(readSet, writeSet);
            SRV.loop_state = SVC_GetState();
        } else {
            SRV_CloseIdle();
        }
    }
    sigprocmask(SIG_SETMASK, &waitMask, nullptr);
}
