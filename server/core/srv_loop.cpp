// The loop over the connection table. Every socket is non-blocking: a pass reads what the
// ready sockets hold into their input buffers, serves one whole frame per connection in turn
// (starting after the slot served last), then the frames that came in meanwhile on the
// connections that had nothing to read, writes the replies as the sockets take them, and
// runs the timers: the first frame of a new connection, a frame that does not complete, a
// reply that is not taken, a reply held back. No client waits for another one.
// The request log's lines of a pass go out with one write once the pass's replies are sent,
// before the next pass serves any connection's next request.
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <unordered_map>

#include "server/frame/frame.h"
#include "server/frame/ios.h"
#include "server/core/log.h"
#include "server/core/srv_internal.h"
#include "server/core/srv_transfer.h"
#include "server/frame/svc.h"
#include "server/foundation/dat.h"
#include "server/foundation/storage/dbm.h"

SrvState SRV;
volatile sig_atomic_t SRV_signal = 0;
volatile sig_atomic_t SRV_reopenLog = 0;

namespace {

// A new connection must send its first byte within this time.
constexpr int64_t FIRST_BYTE_MS = 1000;
// The longest wait of one pass: the shutdown and the idle checks run at least this often.
constexpr int64_t PASS_MS = 1000;
// Bytes asked of one read when no frame length is known yet.
constexpr int32_t READ_PIECE = 16 * 1024;
// Connections taken from the listen queue in one pass at most.
constexpr int ACCEPTS_PER_PASS = 256;

const char *appName(const ConnectionSlot *slot) {
    return slot->application_id[0] != 0 ? slot->application_id : "GENERIC";
}

int64_t waitMs() {
    return static_cast<int64_t>(SRV.settings.wait > 0 ? SRV.settings.wait : IOS_DEFAULT_WAIT) *
           1000;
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

bool outputPending(const SlotIo &io) {
    return io.sent < io.output.size();
}

// The reply waits for a sync of the changes that is not finished yet.
bool syncHeld(const SlotIo &io) {
    return io.sync_wait > SRV_SyncsDone();
}

// What a connection slot is doing, read off its buffers and timers in this order: the one
// place that looks at them all, so that every step of the loop asks the same question.
enum class SlotState {
    Free,         // no connection
    Held,         // its reply is held back until hold_until (a failed login)
    Verifying,    // its frame waits for its password hash, verified off the loop
    Task,         // its batch request runs as the loop's task, or waits for its turn
    Again,        // its frame is to be served again (its check verified, its task ended)
    Syncing,      // its reply waits for the sync of the changes
    Writing,      // its reply leaves as the socket takes it
    Compressing,  // a fetch compresses its file one slice per pass
    Transferring, // a file transfer in another phase (a store receiving its data)
    Ready,        // a whole frame waits in the input
    Ended,        // the peer closed and nothing is left to serve
    Reading,      // it waits for input: nothing yet, or part of a frame
};

SlotState stateOf(const ConnectionSlot *slot, const SlotIo &io) {
    if (slot->state == SRV_FREE) return SlotState::Free;
    if (io.hold_until != 0) return SlotState::Held;
    if (io.verifying != 0) return SlotState::Verifying;
    if (io.task_wait != 0) return SlotState::Task;
    if (!io.replay.empty()) return SlotState::Again;
    if (outputPending(io)) return syncHeld(io) ? SlotState::Syncing : SlotState::Writing;
    if (SRV_TransferPhase(io) == SrvTransferPhase::COMPRESSING) return SlotState::Compressing;
    if (io.transfer) return SlotState::Transferring;
    if (io.input.frame() > 0) return SlotState::Ready;
    return io.peer_closed ? SlotState::Ended : SlotState::Reading;
}

// A request under way: its connection is not idle, nor closed for a newer one.
bool underWay(SlotState state) {
    switch (state) {
    case SlotState::Held:
    case SlotState::Verifying:
    case SlotState::Task:
    case SlotState::Again:
    case SlotState::Syncing:
    case SlotState::Writing:
        return true;
    default:
        return false;
    }
}

// A frame to serve in this pass: a whole one in the input, or one to serve again.
bool servable(const ConnectionSlot *slot, const SlotIo &io) {
    const SlotState state = stateOf(slot, io);
    return state == SlotState::Ready ||
           (state == SlotState::Again && !outputPending(io) && !io.transfer);
}

// Replies made so far: the order of each (SlotIo::reply_made).
uint64_t repliesMade = 0;

void readError(ConnectionSlot *slot, int error) {
    errno = error;
    if (error == ECONNRESET)
        SVC_Printf(SVC_NOTICE, "%s Client Quit Connection\n", DAT_Sysdate(nullptr));
    else
        SVC_Printf(SVC_ERROR, "%s Server [%d] Socket read error: %s\n", DAT_Sysdate(nullptr),
                   slot->slot_number, IOS_ErrorMessage(1));
    SRV_CloseSlot(slot);
}

void writeError(ConnectionSlot *slot, int error) {
    errno = error;
    SVC_Printf(SVC_ERROR, "%s Server [%d] Socket write error: %s\n", DAT_Sysdate(nullptr),
               slot->slot_number, IOS_ErrorMessage(1));
    SRV_CloseSlot(slot);
}

// Sends what the socket takes of the pending output (one call); false when the slot was
// closed. clock: a reading of the monotonic clock taken just before (the end of the request
// whose reply this is), or -1 to read it here.
bool flushOutput(ConnectionSlot *slot, SlotIo &io, int64_t now, int64_t clock = -1) {
    if (syncHeld(io)) return true;
    io.sync_wait = 0;
    if (outputPending(io)) {
        const size_t before = io.sent;
        int rc = IOS_WriteSome(slot->socket, io.output.data(), io.output.size(), io.sent);
        if (io.sent != before) io.write_progress = now;
        if (rc < 0) {
            writeError(slot, errno);
            return false;
        }
        if (rc == 0) return true; // the socket is full; the next pass goes on
    }
    if (io.transfer) {
        // The next piece of a file being sent goes out in the next pass.
        int more = SRV_TransferRefill(slot, io, now);
        if (more < 0) {
            SRV_CloseSlot(slot);
            return false;
        }
        if (more > 0) return true;
    }
    io.output.clear();
    if (io.output.capacity() > 64 * 1024) std::string().swap(io.output);
    io.sent = 0;
    io.write_progress = 0;
    // Idle from when the reply has left.
    slot->last_activity = (clock >= 0 ? clock : SRV_NowMs()) / 1000;
    if (io.input.size() > 0) io.frame_started = now; // reading goes on from now
    if (io.close_after_output || (io.peer_closed && io.input.frame() <= 0)) {
        SRV_CloseSlot(slot);
        return false;
    }
    slot->state = io.input.size() > 0 ? SRV_READING : SRV_WAITING;
    return true;
}

// One read of what the socket holds; false when the slot was closed.
bool readInput(ConnectionSlot *slot, SlotIo &io, int64_t now) {
    if (SRV_TransferPhase(io) == SrvTransferPhase::RECEIVING) return SRV_TransferRead(slot, io, now);
    int32_t want = READ_PIECE;
    if (io.input.size() >= SRV_HEAD_LEN) {
        int32_t scan = io.input.frame();
        if (scan == SRV_FRAME_PARTIAL) {
            // The rest of the announced body in one read where the socket has it.
            int32_t body = 0;
            for (int i = 6; i < SRV_HEAD_LEN; ++i)
                body = body * 10 + (io.input.data()[i] - '0');
            int32_t missing = SRV_HEAD_LEN + body - io.input.size();
            if (missing > want) want = missing;
        }
    }
    const bool whole = io.input.frame() > 0;
    const int32_t n = IOS_ReadStamped(slot->socket, io.input.space(want), want, io.read_arrived);
    if (n == IOS_AGAIN) return true;
    if (n < 0) {
        readError(slot, errno);
        return false;
    }
    if (n == 0) {
        if (io.input.frame() > 0 || outputPending(io) || io.hold_until != 0) {
            io.peer_closed = true; // what was asked is still answered
            return true;
        }
        if (io.input.size() > 0) {
            readError(slot, ECONNABORTED); // a frame cut short
            return false;
        }
        SVC_Printf(SVC_NOTICE, "%s Client Closed Connection\n", DAT_Sysdate(nullptr));
        SRV_CloseSlot(slot);
        return false;
    }
    if (io.input.size() == 0) io.frame_started = now;
    io.input.added(n);
    if (!whole && io.input.frame() > 0) io.frame_arrived = io.read_arrived;
    if (slot->state == SRV_NEW || slot->state == SRV_WAITING) slot->state = SRV_READING;
    io.accepted = 0;
    if (io.input.frame() == SRV_FRAME_BAD) {
        readError(slot, EPROTO);
        return false;
    }
    return true;
}

// Serves the whole frame at the front of the slot's input. clock: a reading of the monotonic
// clock still current (the end of the request served just before), or -1 to read it here.
// Returns the reading taken at the end of a request whose reply is pending, else -1.
int64_t serveFrame(ConnectionSlot *slot, SlotIo &io, int64_t now, int64_t clock) {
    COMM.slot = slot;
    slot->last_activity = (clock >= 0 ? clock : SRV_NowMs()) / 1000;
    SRV.mode = SRV.configured_mode;
    if (IOS_CheckIP(slot->client_address, "UNENCRYPTED") == 0) SRV.mode = 0;

    int32_t length = 0;
    std::shared_ptr<UsrPendingCheck> verified = std::move(io.verified);
    std::shared_ptr<UsrPendingCheck> verifiedPatron = std::move(io.verified_patron);
    // The frame is read where it lies: in the connection's input (taken from it now, its bytes
    // kept until the cycle ends) or in the frame kept to be served again. The cycle decodes it
    // into the request's payload area.
    std::string again;
    const char *frame = nullptr;
    int32_t size = 0;
    if (!io.replay.empty()) {
        again.swap(io.replay);
        frame = again.data();
        size = static_cast<int32_t>(again.size());
    } else {
        size = io.input.frame();
        frame = io.input.data();
        io.input.take(size);
        io.frame_started = io.input.size() > 0 ? now : 0;
        io.served_arrived = io.frame_arrived;
        // A next frame already whole came with the last read at the latest.
        if (io.input.frame() > 0) io.frame_arrived = io.read_arrived;
    }
    SRV_ParseFrameHead(frame, slot->client_version, length);
    slot->buffer = const_cast<char *>(frame) + SRV_HEAD_LEN;
    slot->length = length;
    slot->state = SRV_READING;
    SRV.hold_ms = 0;

    SRV_SetReplay(verified.get(), verifiedPatron.get());
    SRV_SetTaskReplay(io.task_replay);
    io.task_replay = false;
    int rc = SRV_HandleMessage(slot);
    if (LOG_Pending()) io.log_due = LOG_Flushes() + 1; // written at the latest when it closes
    bool deferred = SRV_CycleDeferred();
    SRV_SetReplay(nullptr, nullptr);
    SRV_TaskCycleDone(slot, deferred);
    if (deferred && slot->state != SRV_FREE) {
        // Served again once the worker has verified the check; nothing was answered yet. The
        // staff login verified already stays with the frame (its patron check may be next).
        if (again.empty())
            io.replay.assign(frame, static_cast<size_t>(size));
        else
            io.replay.swap(again);
        io.input.release();
        if (!io.verified) io.verified = std::move(verified);
        SRV.hold_ms = 0;
        SRV.mode = SRV.configured_mode;
        slot->buffer = nullptr;
        slot->length = 0;
        return -1;
    }
    io.input.release();
    int hold = SRV.hold_ms;
    SRV.hold_ms = 0;
    SRV.mode = SRV.configured_mode;
    slot->buffer = nullptr;
    slot->length = 0;
    if (slot->state == SRV_FREE) return -1; // closed while its reply was written
    if (rc != 0) {
        if (!outputPending(io)) {
            SRV_CloseSlot(slot);
            return -1;
        }
        io.close_after_output = true;
    }
    if (!outputPending(io)) {
        if (io.peer_closed && io.input.frame() <= 0) {
            SRV_CloseSlot(slot);
            return -1;
        }
        slot->state = io.input.size() > 0 ? SRV_READING : SRV_WAITING;
        return -1;
    }
    slot->state = SRV_WRITING;
    // A change answered as done is on stable storage before its answer leaves ([Storage]
    // Sync): the reply waits for the sync that covers what the pools hold now.
    io.sync_wait = SRV_SyncNeeded();
    io.reply_made = ++repliesMade;
    // Counted from the end of the request: serving it may have taken a while.
    int64_t done = SRV_NowMs();
    if (hold > 0) {
        io.hold_until = done + hold;
        return done;
    }
    io.write_progress = done;
    return done;
}

// Sends what the socket takes of the replies of the slots that still wait (a full socket, a
// finished compression); a reply waits for the sync it needs (releaseSynced sends those).
void sendReplies(const std::vector<int> &slots, int64_t now) {
    for (int i : slots) {
        ConnectionSlot *slot = &SRV.table[i];
        SlotIo &io = SRV.io[static_cast<size_t>(i)];
        if (slot->state != SRV_FREE && io.hold_until == 0 && outputPending(io))
            flushOutput(slot, io, now);
    }
}

// The reply of a request just served leaves at once, as an echo's would: the log lines of
// the pass follow its replies in one write. Replies held back for their lines waited for the
// serving of the others, and a write of the log costs as much as serving a cheap request.
// clock: the reading taken at the end of its serving (serveFrame).
void sendServed(int i, int64_t now, int64_t clock) {
    ConnectionSlot *slot = &SRV.table[i];
    SlotIo &io = SRV.io[static_cast<size_t>(i)];
    if (slot->state == SRV_FREE || io.hold_until != 0 || !outputPending(io)) return;
    flushOutput(slot, io, now, clock);
}

// A sync finished: the replies that waited for it go, or, when it failed, their
// connections close, since the changes they answer may be lost (the storage has logged the
// failure and refuses further changes). The replies that wait for the next sync close too:
// they were made before the failure was known.
// The replies that one sync covers leave in the order in which they were made, not in the
// order of their rows: a client that asked one connection after another is answered so.
// done: the syncs finished that it covers (a later one may have been started since).
void releaseSynced(int result, int64_t now, uint64_t done = SRV_SyncsDone()) {
    static std::vector<int> due; // table indexes
    due.clear();
    for (int i = 0; i < SRV.table_size; ++i) {
        ConnectionSlot *slot = &SRV.table[i];
        SlotIo &io = SRV.io[static_cast<size_t>(i)];
        if (slot->state == SRV_FREE || io.sync_wait == 0) continue;
        if (result != 0)
            SRV_CloseSlot(slot);
        else if (io.sync_wait <= done)
            due.push_back(i);
    }
    std::sort(due.begin(), due.end(), [](int a, int b) {
        return SRV.io[static_cast<size_t>(a)].reply_made < SRV.io[static_cast<size_t>(b)].reply_made;
    });
    for (int i : due) {
        ConnectionSlot *slot = &SRV.table[i];
        SlotIo &io = SRV.io[static_cast<size_t>(i)];
        io.sync_wait = 0;
        io.write_progress = now; // the reply's time to be taken starts now
        if (io.hold_until == 0) flushOutput(slot, io, now);
    }
}

// The pass's changes go to the disk in one sync, started when none runs; one that could not
// run off the loop is finished here. A sync that ended while the pass served is taken first:
// its replies go, and the next one starts now, covering this pass's changes (the loop sees
// the sync's event only at its next wait, and the pass after that would start the sync).
void beginSync(int64_t now) {
    int result = 0;
    if (SRV_SyncTake(result)) releaseSynced(result, now);
    if (SRV_SyncBegin(result)) releaseSynced(result, now);
}

// A sync ended (its event woke the pass): the changes served while it ran go to the disk at
// once, before its replies are sent and this pass serves, so that the disk does not wait for
// them. A failed sync closes the connections that wait and starts none.
void takeSync(int64_t now) {
    int result = 0;
    if (!SRV_SyncTake(result)) return;
    const uint64_t done = SRV_SyncsDone();
    int next = 0;
    const bool ranHere = result == 0 && SRV_SyncBegin(next);
    releaseSynced(result, now, done);
    if (ranHere) releaseSynced(next, now);
}

// A used slot on which no request passed its user check.
bool unchecked(const ConnectionSlot &slot) {
    return slot.state != SRV_FREE && slot.checked_user[0] == 0;
}

int uncheckedSlots() {
    int n = 0;
    for (int i = 0; i < SRV.table_size; ++i)
        if (unchecked(SRV.table[i])) ++n;
    return n;
}

// Whether the client has sent a request that the loop has not served yet: a whole frame in the
// input, or bytes the socket holds unread (accepted in this pass, not read yet).
bool requestWaiting(const ConnectionSlot &slot, const SlotIo &io) {
    if (io.input.frame() > 0) return true;
    int unread = 0;
    return ioctl(slot.socket, FIONREAD, &unread) == 0 && unread > 0;
}

// The connection without a user check to close for a new one: the oldest of the address that
// holds most of them. Those with a request under way (sent and not served yet, a check being
// verified, a held reply, a task, a reply not yet taken) are left alone: many clients that
// connect at once are all answered.
ConnectionSlot *oldestUnchecked() {
    std::unordered_map<std::string, int> perAddress;
    for (int i = 0; i < SRV.table_size; ++i)
        if (unchecked(SRV.table[i])) ++perAddress[SRV.table[i].client_address];
    ConnectionSlot *best = nullptr;
    int bestCount = 0;
    for (int i = 0; i < SRV.table_size; ++i) {
        ConnectionSlot &slot = SRV.table[i];
        const SlotIo &io = SRV.io[static_cast<size_t>(i)];
        const SlotState state = stateOf(&slot, io);
        if (!unchecked(slot) || underWay(state) || state == SlotState::Compressing ||
            state == SlotState::Transferring || requestWaiting(slot, io))
            continue;
        int count = perAddress[slot.client_address];
        if (best == nullptr || count > bestCount ||
            (count == bestCount && slot.connection_number < best->connection_number)) {
            best = &slot;
            bestCount = count;
        }
    }
    return best;
}

// The slots an address holds that no front end's marked user holds.
int heldBy(const char *address) {
    int held = 0;
    for (int i = 0; i < SRV.table_size; ++i)
        if (SRV.table[i].state != SRV_FREE && SRV.table[i].front_end_user[0] == 0 &&
            std::strcmp(SRV.table[i].client_address, address) == 0)
            ++held;
    return held;
}

void rejectOverCap(int fd, const char *address, int held) {
    SVC_Printf(SVC_ERROR, "%s Address %s holds %d connections already - rejecting\n",
               DAT_Sysdate(nullptr), address, held);
    closeSocket(fd);
}

// Connections past their address's limit from a host where no marked front end has passed a
// check lately (after a start, say): a front end's first calls come together, and the first
// check on a connection already in makes the host known. They wait here without a slot, at
// most as many as the limit, until the host is known (then they are let in as a front end's),
// the address is under its limit, or FIRST_BYTE_MS pass (then they are rejected as before).
struct Parked {
    int fd;
    IosPeer peer;
    int64_t since;
};
std::vector<Parked> parked;

bool placeConnection(int fd, const IosPeer &peer, int64_t now, bool pastCap);

// Takes the first free slot for a new connection; false when the listen queue is empty.
bool acceptOne(int64_t now) {
    int fd = -1;
    IosPeer peer;
    if (IOS_AcceptOne(SRV.listen_socket, fd, peer, 1) != 1) return false;
    // One address holds at most MaxPerAddress slots, so that it cannot take the whole table.
    // The connections of a front end (its service user marked so passed a check on them)
    // count by that user, not by the address: the host of a front end, seen lately, may open
    // more, but one that then logs in as anybody else is closed (SRV_NoteUserCheck).
    const char *address = peer.address;
    const int held = heldBy(address);
    const bool pastCap = SRV.settings.max_per_address > 0 && held >= SRV.settings.max_per_address;
    if (pastCap && !SRV_FrontEndHost(address, now)) {
        int waiting = 0;
        for (const Parked &p : parked)
            waiting += std::strcmp(p.peer.address, address) == 0;
        if (waiting < SRV.settings.max_per_address) {
            parked.push_back({fd, peer, now});
            return true;
        }
        rejectOverCap(fd, address, held);
        return true;
    }
    return placeConnection(fd, peer, now, pastCap);
}

// The parked connections whose wait is decided: let in, or rejected.
void admitParked(int64_t now) {
    for (size_t k = 0; k < parked.size();) {
        const Parked p = parked[k];
        const int held = heldBy(p.peer.address);
        const bool pastCap = held >= SRV.settings.max_per_address;
        if (!pastCap || SRV_FrontEndHost(p.peer.address, now)) {
            parked.erase(parked.begin() + static_cast<std::ptrdiff_t>(k));
            placeConnection(p.fd, p.peer, now, pastCap);
        } else if (now - p.since >= FIRST_BYTE_MS) {
            parked.erase(parked.begin() + static_cast<std::ptrdiff_t>(k));
            rejectOverCap(p.fd, p.peer.address, held);
        } else {
            ++k;
        }
    }
}

// A new connection into the first free slot (or one that passed no check); true.
bool placeConnection(int fd, const IosPeer &peer, int64_t now, bool pastCap) {
    ConnectionSlot *slot = nullptr;
    for (int i = 0; i < SRV.table_size && slot == nullptr; ++i)
        if (SRV.table[i].state == SRV_FREE) slot = &SRV.table[i];
    // Connections that passed no user check hold at most half the table: past that, and in a
    // full table, the oldest of them goes for the new one, so that a client that logs in
    // always finds a slot.
    if (slot == nullptr || uncheckedSlots() >= std::max(1, SRV.table_size / 2)) {
        ConnectionSlot *oldest = oldestUnchecked();
        // While the table has room, one that is new itself (its first byte not come yet) is
        // given its second to send: clients that connect at once all stay.
        if (oldest != nullptr && slot != nullptr && SRV_Io(oldest).accepted != 0) oldest = nullptr;
        if (oldest != nullptr) {
            SVC_Printf(SVC_ERROR,
                       "%s Server [%d] No user check passed [Address=%s] - closed for a new "
                       "connection\n",
                       DAT_Sysdate(nullptr), oldest->slot_number, oldest->client_address);
            SRV_CloseSlot(oldest);
            if (slot == nullptr) slot = oldest;
        }
    }
    if (slot == nullptr) {
        SVC_Printf(SVC_ERROR, "%s Connection table full - rejecting\n", DAT_Sysdate(nullptr));
        closeSocket(fd);
        return true;
    }
    IOS_NoDelay(fd);
    SRV.rows_used = std::max(SRV.rows_used, slot->slot_number);
    std::snprintf(slot->client_address, sizeof slot->client_address, "%s", peer.address);
    std::snprintf(slot->client_port, sizeof slot->client_port, "%s", peer.port);
    slot->socket = fd;
    slot->state = SRV_NEW;
    slot->last_activity = SRV_NowMs() / 1000;
    slot->connection_number = ++SRV.connections;
    SRV_Io(slot).accepted = now;
    SRV_Io(slot).past_address_cap = pastCap;
    // Echoes and requests without a user check do not count: only a passed one keeps it.
    if (SRV.settings.login_time > 0)
        SRV_Io(slot).login_due = now + static_cast<int64_t>(SRV.settings.login_time) * 1000;
    SVC_Printf(SVC_TRAFFIC, "%s Server [%d] Initialized from Address %s:%s\n", DAT_Sysdate(nullptr),
               slot->slot_number, slot->client_address, slot->client_port);
    return true;
}

// The timers of a slot that ran out; false when the slot was closed.
bool runTimers(ConnectionSlot *slot, SlotIo &io, int64_t now) {
    if (io.accepted != 0 && now - io.accepted >= FIRST_BYTE_MS) {
        SVC_Printf(SVC_ERROR, "%s No Data on new Connection\n", DAT_Sysdate(nullptr));
        SVC_Printf(SVC_NOTICE, "%s Client Closed Connection\n", DAT_Sysdate(nullptr));
        SRV_CloseSlot(slot);
        return false;
    }
    // A user check whose hash is still being verified started within the limit: the slot
    // waits for its outcome (a failed one is closed at the next turn).
    if (io.login_due != 0 && slot->checked_user[0] == 0 && now >= io.login_due &&
        io.hold_until == 0 && io.verifying == 0 && !outputPending(io)) {
        SVC_Printf(SVC_ERROR,
                   "%s Server [%d] No user check passed within %d s [Address=%s] - closed\n",
                   DAT_Sysdate(nullptr), slot->slot_number, SRV.settings.login_time,
                   slot->client_address);
        SRV_CloseSlot(slot);
        return false;
    }
    // A frame is timed while the loop reads; it does not read behind a pending reply.
    bool reading = io.hold_until == 0 && io.verifying == 0 && !outputPending(io);
    if (reading && io.input.size() > 0 && io.input.frame() == SRV_FRAME_PARTIAL &&
        now - io.frame_started >= waitMs()) {
        readError(slot, ETIMEDOUT);
        return false;
    }
    if (io.hold_until != 0 && now >= io.hold_until) {
        io.hold_until = 0;
        io.write_progress = now;
        return flushOutput(slot, io, now);
    }
    if (io.hold_until == 0 && outputPending(io) && !syncHeld(io) &&
        now - io.write_progress >= waitMs()) {
        writeError(slot, ETIMEDOUT);
        return false;
    }
    if (!outputPending(io) && SRV_TransferPhase(io) == SrvTransferPhase::RECEIVING &&
        now - SRV_TransferProgress(io) >= waitMs()) {
        readError(slot, ETIMEDOUT); // a store whose data stopped coming
        return false;
    }
    return true;
}

// The next moment a timer of the slot runs out, or limit when it is earlier.
int64_t nextTimer(const ConnectionSlot *slot, const SlotIo &io, int64_t limit) {
    auto earlier = [&](int64_t t) {
        if (t < limit) limit = t;
    };
    if (io.accepted != 0) earlier(io.accepted + FIRST_BYTE_MS);
    if (io.login_due != 0 && slot->checked_user[0] == 0) earlier(io.login_due);
    if (io.hold_until != 0)
        earlier(io.hold_until);
    else if (outputPending(io) && !syncHeld(io))
        earlier(io.write_progress + waitMs());
    else if (SRV_TransferPhase(io) == SrvTransferPhase::RECEIVING)
        earlier(SRV_TransferProgress(io) + waitMs());
    else if (io.input.size() > 0 && io.input.frame() == SRV_FRAME_PARTIAL)
        earlier(io.frame_started + waitMs());
    return limit;
}

} // namespace

int64_t SRV_NowMs() {
    return SRV_FrameNowMs();
}

SlotIo &SRV_Io(ConnectionSlot *slot) {
    return SRV.io[static_cast<size_t>(slot->slot_number - 1)];
}

void SRV_SetCurrentSlot(ConnectionSlot *slot) {
    COMM.slot = slot;
}

char *SRV_GetClientAddr(char *address, size_t addressSize, char *port, size_t portSize) {
    // Asked for twice per request by the request log: copied, not formatted.
    auto copy = [](char *target, size_t size, const char *text) {
        if (target == nullptr || size == 0) return;
        size_t n = strnlen(text, size - 1);
        std::memcpy(target, text, n);
        target[n] = 0;
    };
    if (COMM.slot != nullptr) {
        copy(address, addressSize, COMM.slot->client_address);
        copy(port, portSize, COMM.slot->client_port);
    }
    return address;
}

const char *SRV_GetSessionId() {
    if (COMM.slot == nullptr) return nullptr;
    return std::strlen(COMM.slot->session_id) == SRV_TEXT_MAX ? COMM.slot->session_id : nullptr;
}

const char *SRV_GetApplication() {
    return COMM.slot == nullptr ? nullptr : COMM.slot->application_id;
}

const char *SRV_ResultSetOwner() {
    static char owner[SRV_TEXT_MAX + 24];
    if (COMM.slot == nullptr) return "";
    const char *session = SRV_GetSessionId();
    if (session != nullptr)
        std::snprintf(owner, sizeof owner, "S%s", session);
    else
        std::snprintf(owner, sizeof owner, "C%llu",
                      static_cast<unsigned long long>(COMM.slot->connection_number));
    return owner;
}

void SRV_HoldReply(int ms) {
    if (ms > SRV.hold_ms) SRV.hold_ms = ms;
}

int SRV_TakeHold() {
    int ms = SRV.hold_ms;
    SRV.hold_ms = 0;
    return ms;
}

int SRV_QueueOutput(ConnectionSlot *slot, const char *data, int32_t length) {
    if (slot->socket < 0 || length < 0) return -1;
    size_t index = static_cast<size_t>(slot->slot_number - 1);
    if (index >= SRV.io.size()) {
        // A slot outside the table (a request cycle run on its own): write it straight away.
        return IOS_SelSend(slot->socket, data, length) == 0 ? 0 : -1;
    }
    SRV.io[index].output.append(data, static_cast<size_t>(length));
    return 0;
}

void SRV_ClearSlot(ConnectionSlot *slot) {
    int number = slot->slot_number;
    if (number > 0) SRV_TaskSlotGone(number - 1);
    std::memset(slot, 0, sizeof *slot);
    slot->socket = -1;
    slot->state = SRV_FREE;
    slot->slot_number = number;
    size_t index = static_cast<size_t>(number - 1);
    if (number > 0 && index < SRV.io.size()) {
        SRV.io[index] = SlotIo{};
        // The passes look at the rows below the highest used one only.
        if (number == SRV.rows_used)
            while (SRV.rows_used > 0 && SRV.table[SRV.rows_used - 1].state == SRV_FREE)
                --SRV.rows_used;
    }
}

void SRV_CloseSlot(ConnectionSlot *slot) {
    // The connection's log lines are in the log before its client sees it closed.
    if (size_t row = static_cast<size_t>(slot->slot_number - 1);
        slot->slot_number >= 1 && row < SRV.io.size() && SRV.io[row].log_due > LOG_Flushes())
        LOG_Flush();
    if (slot->socket >= 0) {
        SVC_Printf(SVC_TRAFFIC, "%s Server [%d] Closed Connection [Address=%s / Application=%s]\n",
                   DAT_Sysdate(nullptr), slot->slot_number, slot->client_address, appName(slot));
        closeSocket(slot->socket);
    }
    SRV_ClearSlot(slot);
}

void SRV_CloseIdle() {
    // Idle time is counted on the monotonic clock: a date that moves (the clock set, the test
    // clock) makes no connection idle.
    UtiTimeKey now = SRV_NowMs() / 1000;
    for (int i = 0; i < SRV.table_size; ++i) {
        ConnectionSlot *slot = &SRV.table[i];
        if (slot->state == SRV_FREE) continue;
        if (static_cast<size_t>(i) < SRV.io.size()) {
            // A request under way is not idle: its check being verified, its reply held back or
            // still being written, its task running. Its idle time starts once it is done.
            if (underWay(stateOf(slot, SRV.io[static_cast<size_t>(i)]))) {
                slot->last_activity = now;
                continue;
            }
        }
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

// ---- The passes of the loop ----

namespace {

// What an entry of a pass's poll set stands for besides a slot's table index, the listener
// and the wait's timer.
constexpr int VERIFIER = -3; // the verification workers' event descriptor
constexpr int SIGNALS = -4;  // the signal descriptor, always the first
constexpr int SYNCED = -5;   // the sync thread's event descriptor
constexpr int QUIET = SYNCED - 1; // the quiet descriptors' epoll set, always the first

// The descriptors that are seldom ready (the signals, the listener, the wait's timer) in one
// epoll set, which the pass's poll set holds as one entry: each descriptor of a poll set is
// hooked to its wait queue and unhooked again at every sleep, and the two of them cost as much
// as a tenth of a cheap request. A pass on which the set is ready asks it which of them are
// (one more call, taken only then). Without an epoll set they are entries of their own.
class QuietSet {
public:
    QuietSet(int signals, const SrvWaitTimer &timer) : timer_(timer.fd()) {
        fd_ = epoll_create1(EPOLL_CLOEXEC);
        if (fd_ < 0) return;
        if ((signals >= 0 && !add(signals)) || (timer_ >= 0 && !add(timer_))) {
            close(fd_);
            fd_ = -1;
        }
        signals_ = signals;
    }
    ~QuietSet() {
        if (fd_ >= 0) close(fd_);
    }
    QuietSet(const QuietSet &) = delete;
    QuietSet &operator=(const QuietSet &) = delete;

    int fd() const { return fd_; }
    // The listener is in the set while accepting is not paused (its queue would stay
    // readable); false when it could not be put in, and the pass waits on it itself.
    bool followListener(int listener, int64_t now) {
        const bool wanted = listener >= 0 && now >= IOS_AcceptPausedUntil();
        if (listener != listener_ && listener_ >= 0) {
            epoll_ctl(fd_, EPOLL_CTL_DEL, listener_, nullptr);
            listener_ = -1;
        }
        if (wanted && listener_ < 0) {
            if (!add(listener)) return false;
            listener_ = listener;
        } else if (!wanted && listener_ >= 0) {
            epoll_ctl(fd_, EPOLL_CTL_DEL, listener_, nullptr);
            listener_ = -1;
        }
        return true;
    }
    // Which of them are ready (the set's entry was); the timer's expiry is taken.
    void take(SrvWaitTimer &timer, bool &signals, bool &listener) const {
        epoll_event ready[3];
        int n = epoll_wait(fd_, ready, 3, 0);
        for (int k = 0; k < n; ++k) {
            const int fd = ready[k].data.fd;
            if (fd == timer_)
                timer.ran();
            else if (fd == signals_)
                signals = true;
            else if (fd == listener_)
                listener = true;
        }
    }

private:
    bool add(int fd) {
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.fd = fd;
        return epoll_ctl(fd_, EPOLL_CTL_ADD, fd, &e) == 0;
    }
    int fd_ = -1;
    int signals_ = -1;
    int timer_ = -1;
    int listener_ = -1; // in the set now, -1 for none
};

// What the wait found ready besides the entries of the poll set.
struct QuietReady {
    bool signals = false;
    bool listener = false;
};

// The poll set of one pass.
struct PassSet {
    SrvProgram program; // the listener, the table and the event descriptors
    std::vector<pollfd> fds;
    std::vector<int> of; // what each entry stands for
    int used = 0;        // slots from here on are free (slots are taken lowest first)
    explicit PassSet(size_t room) {
        fds.reserve(room);
        of.reserve(room);
    }
};

// The termination signals and SIGHUP stay blocked for the whole loop, so that a request being
// served is always finished before the loop looks at a signal; they are read from a
// descriptor of the wait (without one, the wait unblocks them itself). The mask is restored
// at the end.
struct LoopSignals {
    sigset_t blocked, waitMask;
    int fd = -1;
    LoopSignals() {
        sigemptyset(&blocked);
        for (int s : SRV_TERM_SIGNALS)
            sigaddset(&blocked, s);
        sigaddset(&blocked, SIGHUP);
        sigprocmask(SIG_BLOCK, &blocked, &waitMask);
        for (int s : SRV_TERM_SIGNALS)
            sigdelset(&waitMask, s);
        sigdelset(&waitMask, SIGHUP);
        fd = signalfd(-1, &blocked, SFD_NONBLOCK | SFD_CLOEXEC);
    }
    ~LoopSignals() {
        if (fd >= 0) close(fd);
        sigprocmask(SIG_SETMASK, &waitMask, nullptr);
    }
    LoopSignals(const LoopSignals &) = delete;
    LoopSignals &operator=(const LoopSignals &) = delete;
};

// What the loop waits for on a used slot (POLLIN, POLLOUT or nothing); a slot with work in
// this pass brings the wake-up to now.
short slotEvents(const ConnectionSlot *slot, const SlotIo &io, int64_t now, int64_t &wake) {
    switch (stateOf(slot, io)) {
    case SlotState::Held: // nothing is read or written meanwhile
    case SlotState::Verifying:
    case SlotState::Syncing: // woken by the sync's end
    case SlotState::Ended:
    case SlotState::Free:
        return 0;
    case SlotState::Task:
        return io.peer_closed ? 0 : POLLIN; // a close cancels the task
    case SlotState::Again:       // served again in this pass
    case SlotState::Compressing: // a slice of compression in this pass
    case SlotState::Ready:       // served in this pass
        wake = now;
        return 0;
    case SlotState::Writing:
        return POLLOUT;
    case SlotState::Transferring:
        if (io.input.frame() > 0) wake = now;
        return io.input.frame() > 0 || io.peer_closed ? 0 : POLLIN;
    case SlotState::Reading:
        return POLLIN;
    }
    return 0;
}

// What the loop waits for on slot i and its socket (-1 for a free slot); the slot's timers
// bring the wake-up forward.
short slotWants(int i, int64_t now, int64_t &wake, int &socket) {
    const ConnectionSlot *slot = &SRV.table[i];
    socket = -1;
    if (slot->state == SRV_FREE) return 0;
    const SlotIo &io = SRV.io[static_cast<size_t>(i)];
    short events = slotEvents(slot, io, now, wake);
    wake = nextTimer(slot, io, wake);
    socket = slot->socket;
    return events;
}

bool slotOpen(int i) {
    return SRV.table[i].state != SRV_FREE;
}

// The poll set of a pass: the quiet set (else the signals), the workers' and the sync's
// events, the listener (not while accepting is paused; in the quiet set when there is one)
// and every used slot; the pass's wake-up (at most PASS_MS away).
int64_t buildPassSet(PassSet &set, QuietSet &quiet, int signals, int64_t now) {
    int64_t wake = now + PASS_MS;
    SrvProgram &program = set.program;
    program.listener = SRV.listen_socket;
    program.rows = SRV.rows_used; // the rows above are free
    program.wants = slotWants;
    program.extras.clear();
    if (quiet.fd() >= 0) {
        program.extras.push_back({quiet.fd(), QUIET});
        if (quiet.followListener(SRV.listen_socket, now)) program.listener = -1;
    } else if (signals >= 0) {
        program.extras.push_back({signals, SIGNALS});
    }
    if (SRV_VerifierEvent() >= 0) program.extras.push_back({SRV_VerifierEvent(), VERIFIER});
    if (SRV_SyncEvent() >= 0) program.extras.push_back({SRV_SyncEvent(), SYNCED});
    SRV_BuildSelectSets(program, set.fds, set.of, now, wake);
    set.used = SRV.rows_used;
    if (SRV_TaskRuns()) wake = now; // the task's next slice comes in this pass
    // Trace lines go out every few milliseconds, not once per pass.
    int64_t traceDue = SVC_FlushDue(now);
    if (traceDue >= 0) wake = std::min(wake, now + traceDue);
    // So are the request log's lines: one write for the requests of many passes.
    int64_t logDue = LOG_FlushDue(now);
    if (logDue >= 0) wake = std::min(wake, now + logDue);
    return wake;
}

// Waits for the pass's poll set until wake; as SRV_WaitPass, the number of ready entries
// without the timer's, the quiet set's descriptors counted as entries of their own.
int waitPass(PassSet &set, QuietSet &quiet, SrvWaitTimer &timer, const LoopSignals &signals,
             int64_t wake, int64_t now, QuietReady &ready) {
    ready = QuietReady{};
    const sigset_t *mask = signals.fd >= 0 ? nullptr : &signals.waitMask;
    if (quiet.fd() < 0) {
        int rc = SRV_WaitPass(set.fds, set.of, &timer, wake, now, mask);
        ready.signals = signals.fd >= 0 && rc > 0 && set.fds[0].revents != 0;
        return rc;
    }
    // The timer is in the quiet set: an expiry is found there.
    int rc = SRV_WaitPass(set.fds, set.of, &timer, wake, now, mask, true);
    if (rc > 0 && set.fds[0].revents != 0) {
        quiet.take(timer, ready.signals, ready.listener);
        rc += (ready.signals ? 1 : 0) + (ready.listener ? 1 : 0) - 1;
    }
    return rc;
}

// The signals that came (a termination ends the loop, SIGHUP reopens the request log); true
// when the signal descriptor was ready, which is then no longer counted in rc.
bool takeSignals(const LoopSignals &signals, bool ready, int &rc) {
    bool signalled = signals.fd >= 0 && ready;
    if (signalled) {
        signalfd_siginfo info[4];
        ssize_t got;
        while ((got = read(signals.fd, info, sizeof info)) > 0)
            for (size_t k = 0; k < static_cast<size_t>(got) / sizeof info[0]; ++k) {
                if (info[k].ssi_signo == SIGHUP)
                    SRV_reopenLog = 1;
                else
                    SRV_signal = static_cast<sig_atomic_t>(info[k].ssi_signo);
            }
        --rc;
    }
    if (SRV_reopenLog != 0 && SRV_signal == 0) {
        SRV_reopenLog = 0;
        LOG_Reopen();
        SVC_Printf(SVC_NOTICE, "%s SIGHUP: request log closed, opened anew with its next line\n",
                   DAT_Sysdate(nullptr));
    }
    return signalled;
}

// What the ready entries hold: verified checks and a finished sync are taken, the sockets
// read or written. True when the listener is ready (listenReady: in the quiet set).
bool readReady(const PassSet &set, int rc, int64_t now, bool listenReady) {
    for (size_t k = 0; k < set.fds.size() && rc > 0; ++k) {
        const int what = set.of[k];
        if (set.fds[k].revents == 0 || what == SRV_ENTRY_TIMER || what == SIGNALS ||
            what == QUIET)
            continue;
        if (what == VERIFIER) {
            SRV_TakeVerified();
        } else if (what == SYNCED) {
            takeSync(now);
        } else if (what == SRV_ENTRY_LISTENER) {
            listenReady = true;
        } else if (SRV.table[what].state != SRV_FREE) {
            ConnectionSlot *slot = &SRV.table[what];
            SlotIo &io = SRV.io[static_cast<size_t>(what)];
            if ((set.fds[k].events & POLLOUT) == 0)
                readInput(slot, io, now);
            else if ((set.fds[k].revents & (POLLOUT | POLLERR | POLLHUP)) != 0)
                flushOutput(slot, io, now);
        }
    }
    return listenReady;
}

// A slice of each compression under way; a finished one is counted with the served, whose
// replies are sent at the end of the pass. Whether a slice ran.
bool compressSlices(int used, std::vector<int> &served) {
    bool ran = false;
    for (int i = 0; i < used; ++i) {
        ConnectionSlot *slot = &SRV.table[i];
        SlotIo &io = SRV.io[static_cast<size_t>(i)];
        if (slot->state == SRV_FREE || SRV_TransferPhase(io) != SrvTransferPhase::COMPRESSING)
            continue;
        ran = true;
        int step = SRV_TransferCompress(slot, io);
        if (step < 0)
            SRV_CloseSlot(slot);
        else if (step > 0)
            served.push_back(i);
    }
    return ran;
}

// One request per connection per pass, in turn from the slot after the one served last, so
// that no connection waits behind the ones before it in the table. clock: a reading of the
// monotonic clock still current, or -1; the end of each request gives the next one.
void serveInTurn(int used, int64_t now, int64_t clock, std::vector<int> &served) {
    SRV_InTurn(used, SRV.last_served, [&](int i) {
        ConnectionSlot *slot = &SRV.table[i];
        SlotIo &io = SRV.io[static_cast<size_t>(i)];
        if (!servable(slot, io)) return true;
        clock = serveFrame(slot, io, now, clock);
        sendServed(i, now, clock);
        served.push_back(i);
        SRV.last_served = i;
        SRV.loop_state = SVC_GetState();
        return SRV.loop_state == 0;
    });
}

// Connections polled for input that had none: their next request has often come in while
// the pass served the others. One look without waiting reads those and serves them in this
// pass, rather than a whole pass later.
void lateLook(const PassSet &set, std::vector<int> &served) {
    if (SRV.loop_state != 0 || served.empty()) return;
    static std::vector<int> late; // their table indexes
    SRV_LateLook(set.fds, set.of, slotOpen, late);
    if (late.empty()) return;
    int64_t at = SRV_NowMs();
    int64_t clock = at;
    for (size_t k = 0; k < late.size() && SRV.loop_state == 0; ++k) {
        int i = late[k];
        ConnectionSlot *slot = &SRV.table[i];
        SlotIo &io = SRV.io[static_cast<size_t>(i)];
        if (slot->state == SRV_FREE || io.task_wait != 0) continue;
        if (!readInput(slot, io, at) || !servable(slot, io)) continue;
        clock = serveFrame(slot, io, at, clock);
        sendServed(i, at, clock);
        served.push_back(i);
        SRV.loop_state = SVC_GetState();
    }
}

} // namespace

void SRV_Loop() {
    LoopSignals signals;
    // Lines of the request log and of standard output go out every few ms.
    SVC_Defer(1);
    LOG_Defer(1);
    SRV_VerifierOpen();
    SRV_SyncOpen();
    SRV_TaskLoopRuns(true);
    SrvWaitTimer timer;
    QuietSet quiet(signals.fd, timer);
    PassSet set(static_cast<size_t>(SRV.table_size) + 5);
    std::vector<int> served; // slots served in the pass

    while (SRV.loop_state == 0 && SRV_signal == 0) {
        int64_t now = SRV_NowMs();
        int64_t wake = buildPassSet(set, quiet, signals.fd, now);
        if (!parked.empty()) wake = std::min(wake, now + 10); // their wait is looked at often
        SRV.loop_state = SVC_CheckShutdown();
        if (SRV.loop_state != 0) break;
        QuietReady ready;
        int rc = waitPass(set, quiet, timer, signals, wake, now, ready);
        const bool signalled = takeSignals(signals, ready.signals, rc);
        if (SRV_signal != 0) break;
        if (signalled && rc == 0) continue; // as a wait a signal interrupts
        if (rc < 0) {
            if (errno != EINTR) SVC_Printf(SVC_ERROR, "Select failed: %s\n", IOS_ErrorMessage(1));
            continue;
        }
        now = SRV_NowMs();
        const bool listenReady = readReady(set, rc, now, ready.listener);
        for (int i = 0; i < set.used; ++i)
            if (SRV.table[i].state != SRV_FREE)
                runTimers(&SRV.table[i], SRV.io[static_cast<size_t>(i)], now);
        served.clear();
        // The reading after the wait is still current unless a compression slice ran.
        const bool compressed = compressSlices(set.used, served);
        serveInTurn(set.used, now, compressed ? -1 : now, served);
        lateLook(set, served);
        sendReplies(served, now); // what still waits: a full socket, a finished compression
        if (SRV.loop_state != 0) break;
        SRV_TaskSlice();
        SRV_DailyJobs();
        beginSync(now); // what this pass changed, unless a sync runs: then the next one
        admitParked(now);
        if (listenReady)
            for (int k = 0; k < ACCEPTS_PER_PASS && acceptOne(now); ++k) {
            }
        if (rc == 0) SRV_CloseIdle();
    }
    // The replies that wait for a sync get it before the connections close: the running one,
    // then one of what is left.
    for (int round = 0; round < 2; ++round) {
        int result = 0;
        if (SRV_SyncWait(result)) releaseSynced(result, SRV_NowMs());
        beginSync(SRV_NowMs());
    }
    for (const Parked &p : parked)
        closeSocket(p.fd);
    parked.clear();
    SVC_Summarize(1);
    SVC_Flush();
    LOG_Flush();
    SVC_Defer(0);
    LOG_Defer(0);
    SRV_TaskLoopRuns(false);
    SRV_SyncClose();
    SRV_VerifierClose();
}
