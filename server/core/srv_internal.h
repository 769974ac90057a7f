// Process-wide state of the server core, shared by its own files only (one thread).
#pragma once

#include <csignal>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "server/core/srv.h"
#include "server/core/srv_frame.h"
#include "server/dictionary/ctx.h"

// The loop's side of a connection slot: its input and output buffers and its timers, all in
// milliseconds of the monotonic clock (0: not running).
struct SlotIo {
    SrvInput input;
    std::string output;         // reply bytes not yet taken by the socket
    size_t sent = 0;            // of output
    int64_t accepted = 0;       // when the connection was accepted (first byte not yet read)
    int64_t frame_started = 0;  // first byte of the frame being gathered
    int64_t write_progress = 0; // output pending: when the socket last took bytes
    int64_t hold_until = 0;     // the reply is held back until then
    int64_t login_due = 0;      // closed then unless a request passed its user check
    bool peer_closed = false;   // end of stream read; the frames held are still served
    bool close_after_output = false;
    // Accepted past its address's MaxPerAddress as the address is a front end's host: it may
    // serve only a marked front end (its first passed check of another user closes it).
    bool past_address_cap = false;
    std::shared_ptr<struct SrvTransfer> transfer; // file transfer under way (srv_transfer.cpp)
    // A frame whose user check waits for its hash (srv_verify.cpp): kept here and served again
    // once the check is verified; the slot reads nothing meanwhile.
    std::string replay;
    uint64_t verifying = 0;                           // the job under way, 0 when none
    std::shared_ptr<struct UsrPendingCheck> verified; // its outcome, for the frame served again
    std::shared_ptr<struct UsrPendingCheck> verified_patron; // the outcome of a patron's check
    // A batch request kept in replay while its task runs (SRV_TASK_OWNER) or until its turn
    // comes (SRV_TASK_QUEUED), srv_task.cpp; the frame is then served again (task_replay).
    int task_wait = 0;
    bool task_replay = false;
    // When the frames came (ns of the real-time clock, the kernel's stamp of the read that
    // completed them): the one at the front of the input, the one being served or waiting to
    // be served again, and the last read. Queued batch requests resume in this order.
    int64_t frame_arrived = 0;
    int64_t served_arrived = 0;
    int64_t read_arrived = 0;
    // The reply waits for this sync of the changes (srv_sync.cpp) before it leaves; 0: none.
    uint64_t sync_wait = 0;
    uint64_t reply_made = 0; // the order of the reply among those made: they leave in it
    // The request log's lines of the last request served are written by this flush
    // (LOG_Flushes), at the latest when the connection closes.
    uint64_t log_due = 0;
};
constexpr int SRV_TASK_OWNER = 1;
constexpr int SRV_TASK_QUEUED = 2;

// The slot of the request being served is its request context's (COMM.slot), kept after the
// request until the next one.
struct SrvState {
    ConnectionSlot *table = nullptr; // MaxConns rows
    int table_size = 0;
    int rows_used = 0;               // rows from here on are free (slots are taken lowest first)
    std::vector<SlotIo> io;            // one per row
    int last_served = -1;              // index of the slot served last (fair turns)
    int listen_socket = -1;
    uint64_t connections = 0;        // accepted so far: the last connection's number
    int hold_ms = 0;                 // hold asked for by the request being served
    CommSettings settings{};
    int configured_mode = 0; // Encryption setting
    int mode = 0;            // mode of the cycle being run
    char des_key[9] = {};    // 8 key bytes and a terminator
    int loop_state = 0;      // nonzero ends the loop
};

extern SrvState SRV;
// The termination signals.
constexpr int SRV_TERM_SIGNALS[] = {SIGINT, SIGTERM, SIGABRT, SIGQUIT};
// Signal number of a termination signal received, 0 while none.
extern volatile sig_atomic_t SRV_signal;
// Set by SIGHUP: the loop reopens the request log.
extern volatile sig_atomic_t SRV_reopenLog;

// The body buffers: the payload of the request being served (decoded from the frame where it
// lies, in the connection's input; the reply is made in its place) and work (decryption and
// compression). Used within one cycle only; replies go to the output buffer of their
// connection.
extern char SRV_payloadBuffer[];
extern char SRV_workBuffer[];
constexpr int32_t SRV_BUFCAP = SRV_BUFSIZE + SRV_BUFROOM;

/// Milliseconds of the monotonic clock.
int64_t SRV_NowMs();
/// The loop's buffers and timers of a slot.
SlotIo &SRV_Io(ConnectionSlot *slot);
/// Closes the slots idle for longer than MaxIdle.
void SRV_CloseIdle();
/// Closes every used slot and the listening socket.
void SRV_CloseAll();
/// The loop until the loop state is nonzero or a termination signal arrives.
void SRV_Loop();

// ---- Password verification off the loop (srv_verify.cpp) ----

/// Makes the workers' event descriptor (the loop calls it when it starts); the worker threads
/// start with the first jobs.
void SRV_VerifierOpen();
/// Stops the workers and forgets the jobs (the loop's end).
void SRV_VerifierClose();
/// The descriptor readable when verified checks wait for the loop; -1 when closed or while
/// no check is out with the worker (nothing can come then, so the loop need not wait on it).
int SRV_VerifierEvent();
/// Takes the verified checks into their slots, which are then served again.
void SRV_TakeVerified();
/// Before each cycle: the finished staff and patron checks of the frame served again (null
/// for a new frame, and for a check not run).
void SRV_SetReplay(const struct UsrPendingCheck *check, const struct UsrPendingCheck *patron);
/// Whether the cycle just run stopped to wait for its user check or its task.
bool SRV_CycleDeferred();
/// Stops the cycle being run before its reply; its frame is kept for a later serving.
void SRV_DeferCycle();

// ---- The long task (srv_task.cpp) ----

/// The loop starts (true) or ends (false); at the end a running task is cancelled and run to
/// its end.
void SRV_TaskLoopRuns(bool runs);
/// Whether a task waits for its next slice.
bool SRV_TaskRuns();
/// One slice of the task; when it ends, its frame is served again and the next waiting
/// request gets its turn.
void SRV_TaskSlice();
/// The slot at table index goes: its task is cancelled, or its place in the queue dropped.
void SRV_TaskSlotGone(int index);
/// Before each cycle: whether the frame is served again for its task.
void SRV_SetTaskReplay(bool again);
/// After each cycle (deferred: it stopped before its reply): an ended task's frame answered
/// gives the next waiting request its turn.
void SRV_TaskCycleDone(ConnectionSlot *slot, bool deferred);

// ---- Group commit off the loop (srv_sync.cpp) ----

/// The loop starts: the sync thread's event descriptor is made (the thread starts with the
/// first sync).
void SRV_SyncOpen();
/// The loop ends: a running sync is waited for and finished, the thread stopped.
void SRV_SyncClose();
/// The sync that a reply made now must wait for: the next one when something is unsynced,
/// else the running one (the reply may show what it covers); 0 when none.
uint64_t SRV_SyncNeeded();
/// How many syncs are finished: a reply waiting for one up to this number may go.
uint64_t SRV_SyncsDone();
/// The descriptor readable once the running sync has run; -1 while none runs.
int SRV_SyncEvent();
/// Starts a sync of what is unsynced when none runs. True when it was run and finished at
/// once (no thread could be had), with its result.
bool SRV_SyncBegin(int &result);
/// Finishes the running sync once its thread has run it: true, with its result (0, or the
/// first error: a failed sync has marked its pool for recovery).
bool SRV_SyncTake(int &result);
/// Waits for the running sync and finishes it (the loop's end): true, with its result, when
/// one ran.
bool SRV_SyncWait(int &result);
