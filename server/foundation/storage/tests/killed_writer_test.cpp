// A writer process with the journal on runs a mixed load (records that grow and shrink, id
// lists, a data file that is emptied now and then, a commit every 1 to 40 changes) and is
// killed with SIGKILL wherever it happens to be. The repair open must then hold every change
// covered by a commit, later changes whole or not at all, and pass the pool check; in both
// cache modes, and with the changes of a write-through pool made in groups (DBM_GroupBegin,
// DBM_GroupEnd of 1 to 30 changes, small rings), whose journal entries wait in memory: there every change
// the pool shows after the kill must stand in the journal. The writer reports each change and each commit through a pipe before the
// parent decides when to kill it, so the parent knows what was committed. A key is found as
// committed or as a sequence of its later changes left it; in write-back mode a list's runs
// reach the disk in the cache's order, so any of its uncommitted changes may be there.
//
// Every other round checkpoints the pool's redo log often, so that kills also land inside a
// checkpoint; the open after the kill writes the log onto the files before the repair.
// KV_CRASH_ROUNDS sets the rounds per cache mode (default 6; scripts/crash-storage runs
// hundreds), KV_CRASH_SEED the first seed; with KV_CRASH_KEEP set, a failing round's folder is
// kept, and beside it (`<folder>.before`) the files as the kill left them.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"

namespace {

namespace fs = std::filesystem;

constexpr int RECS = 1;  // record file: 12 inline bytes, the rest in chains
constexpr int LISTS = 2; // list file of ids, 8 inline bytes
constexpr int DATA = 3;  // data file, everything in chains, emptied now and then

int envInt(const char *name, int fallback) {
    const char *v = std::getenv(name);
    return v != nullptr && *v != 0 ? std::atoi(v) : fallback;
}

// What the writer reports: a change about to run ('I') or done ('D'), a commit about to
// run ('B') or done ('C').
struct Note {
    char phase;
    char op; // 'P' put (insert or update), 'X' delete, 'A' add id, 'R' remove id, 'F' empty
    int16_t file;
    uint32_t key;
    uint32_t value; // id, or the data length
    uint32_t seed;  // of the data bytes
};

std::vector<uint8_t> dataOf(uint32_t key, uint32_t seed, uint32_t len) {
    std::vector<uint8_t> d(len);
    for (uint32_t i = 0; i < len; ++i) d[i] = static_cast<uint8_t>(seed * 31 + i * 7 + key);
    return d;
}

std::vector<uint8_t> keyBytes(int file, uint32_t key) {
    std::vector<uint8_t> k(file == DATA ? 8 : 4, 0);
    MEM_PutFW(k.data() + k.size() - 4, static_cast<int32_t>(key));
    return k;
}

uint32_t keyValue(const uint8_t *k, int file) { return MEM_GetFW(k + (file == DATA ? 4 : 0)); }

// The keys of a file, in order.
std::vector<uint32_t> keysOf(int file) {
    std::vector<uint32_t> keys;
    std::vector<uint8_t> k = keyBytes(file, 0);
    DbmDatum kd{static_cast<uint32_t>(k.size()), k.data()};
    DbmCursor cur{};
    int rc = DBM_Set("LIB", file, &kd, &cur, nullptr, nullptr);
    while (rc == 0) {
        keys.push_back(keyValue(k.data(), file));
        rc = DBM_Get("LIB", file, &kd, &cur, nullptr, nullptr);
    }
    EXPECT_EQ(rc, 3) << "scan of file " << file;
    return keys;
}

// A record or datum read whole; nullopt when absent.
std::optional<std::vector<uint8_t>> readData(int file, uint32_t key) {
    std::vector<uint8_t> k = keyBytes(file, key);
    DbmDatum kd{static_cast<uint32_t>(k.size()), k.data()};
    int32_t len = 0;
    int rc = DBM_GetLength("LIB", file, &kd, &len);
    if (rc == 1) return std::nullopt;
    EXPECT_EQ(rc, 0);
    std::vector<uint8_t> buf(static_cast<size_t>(len) + 1);
    DbmDatum d{static_cast<uint32_t>(buf.size()), buf.data()};
    rc = DBM_Read("LIB", file, &kd, &d, nullptr);
    EXPECT_EQ(rc, 0);
    buf.resize(d.length);
    return buf;
}

std::set<uint32_t> readList(uint32_t key) {
    std::set<uint32_t> ids;
    std::vector<uint8_t> k = keyBytes(LISTS, key), buf(400);
    DbmDatum kd{4, k.data()};
    DbmDatum d{static_cast<uint32_t>(buf.size()), buf.data()};
    DbmContinuation cont{};
    int rc = DBM_Read("LIB", LISTS, &kd, &d, &cont);
    while (rc == 0 || rc == 2) {
        for (uint32_t i = 0; i + 4 <= d.length; i += 4)
            ids.insert((buf[i + 1] << 16) | (buf[i + 2] << 8) | buf[i + 3]);
        if (rc == 0) break;
        d.length = static_cast<uint32_t>(buf.size());
        rc = DBM_Next("LIB", LISTS, &d, &cont);
    }
    EXPECT_TRUE(rc == 0 || rc == 1) << rc;
    return ids;
}

void send(int out, const Note &n) {
    if (write(out, &n, sizeof n) != sizeof n) _exit(3);
}

[[noreturn]] void writer(const std::string &path, const std::string &journal, char cache,
                         uint32_t seed, int out) {
    // Groups run with small rings, so that blocks leave the cache in the middle of a group.
    if (cache == 'G') DBM_SetRingSlots(12, 12);
    // Every other round checkpoints its redo log every 32 kB, so that kills land between
    // checkpoints and inside them.
    if (seed % 2 == 1) DBM_SetRedo(true, 32 * 1024);
    if (DBM_OpenPool("LIB", path.c_str(), 'U', cache == 'W' ? 'W' : ' ') != 0) _exit(2);
    if (DBM_SetSave("LIB", journal.c_str()) != 0) _exit(2);
    std::mt19937 rng(seed);
    // What is there now, to choose changes that apply.
    std::set<uint32_t> recs, data;
    std::map<uint32_t, std::set<uint32_t>> lists;
    for (uint32_t k : keysOf(RECS)) recs.insert(k);
    for (uint32_t k : keysOf(DATA)) data.insert(k);
    for (uint32_t k : keysOf(LISTS)) lists[k] = readList(k);
    auto pick = [&](const std::set<uint32_t> &s) {
        auto it = s.begin();
        std::advance(it, rng() % s.size());
        return *it;
    };
    int grouped = 0; // changes left in the group under way (cache 'G')
    for (;;) {
        const int changes = 1 + static_cast<int>(rng() % 40);
        for (int c = 0; c < changes; ++c) {
            if (cache == 'G' && grouped == 0) {
                if (DBM_GroupBegin("LIB") != 0) _exit(6);
                grouped = 1 + static_cast<int>(rng() % 30);
            }
            Note n = {};
            n.phase = 'I';
            n.seed = rng();
            const int what = static_cast<int>(rng() % 100);
            int rc = 0;
            if (what < 45) {
                n.file = RECS;
                if (!recs.empty() && rng() % 4 == 0) {
                    n.op = 'X';
                    n.key = pick(recs);
                } else {
                    n.op = 'P';
                    n.key = recs.empty() || rng() % 2 ? 1 + rng() % 3000 : pick(recs);
                    n.value = 1 + rng() % (rng() % 3 == 0 ? 7000 : 300);
                }
            } else if (what < 85) {
                n.file = LISTS;
                n.key = 1 + rng() % 12;
                auto &ids = lists[n.key];
                if (!ids.empty() && rng() % 3 == 0) {
                    n.op = 'R';
                    n.value = pick(ids);
                } else {
                    n.op = 'A';
                    n.value = 1 + rng() % 20000;
                    if (ids.count(n.value)) n.op = 'R';
                }
            } else if (what < 99) {
                n.file = DATA;
                n.op = !data.empty() && rng() % 5 == 0 ? 'X' : 'P';
                n.key = n.op == 'X' ? pick(data) : 1 + rng() % 400;
                n.value = 1 + rng() % 3000;
            } else {
                n.file = DATA;
                n.op = 'F';
            }
            send(out, n);
            std::vector<uint8_t> k = keyBytes(n.file, n.key);
            DbmDatum kd{static_cast<uint32_t>(k.size()), k.data()};
            if (n.op == 'P') {
                std::vector<uint8_t> d = dataOf(n.key, n.seed, n.value);
                DbmDatum dd{n.value, d.data()};
                std::set<uint32_t> &have = n.file == RECS ? recs : data;
                rc = have.count(n.key) ? DBM_Update("LIB", n.file, &kd, &dd)
                                       : DBM_Insert("LIB", n.file, &kd, &dd);
                have.insert(n.key);
            } else if (n.op == 'X') {
                rc = DBM_Delete("LIB", n.file, &kd);
                (n.file == RECS ? recs : data).erase(n.key);
            } else if (n.op == 'A' || n.op == 'R') {
                uint8_t v[4];
                MEM_PutFW(v, static_cast<int32_t>(n.value));
                DbmDatum vd{4, v};
                rc = n.op == 'A' ? DBM_ListIns("LIB", LISTS, &kd, &vd)
                                 : DBM_ListDel("LIB", LISTS, &kd, &vd);
                if (n.op == 'A') lists[n.key].insert(n.value);
                else lists[n.key].erase(n.value);
            } else {
                rc = DBM_DeleteFile("LIB", DATA);
                data.clear();
            }
            if (rc != 0) _exit(4);
            if (cache == 'G' && --grouped == 0 && DBM_GroupEnd("LIB") != 0) _exit(6);
            n.phase = 'D';
            send(out, n);
        }
        if (grouped > 0 && DBM_GroupEnd("LIB") != 0) _exit(6);
        grouped = 0;
        Note b = {};
        b.phase = 'B';
        send(out, b);
        if (DBM_Commit("LIB") != 0) _exit(5);
        b.phase = 'C';
        send(out, b);
    }
}

// One key's state: a datum (or none) for RECS and DATA, a set of ids for LISTS.
struct State {
    std::optional<std::vector<uint8_t>> datum;
    std::set<uint32_t> ids;
    bool operator==(const State &o) const { return datum == o.datum && ids == o.ids; }
};

using Model = std::map<std::pair<int, uint32_t>, State>;

State apply(State s, const Note &n) {
    switch (n.op) {
    case 'P': s.datum = dataOf(n.key, n.seed, n.value); break;
    case 'X':
    case 'F': s.datum.reset(); break;
    case 'A': s.ids.insert(n.value); break;
    case 'R': s.ids.erase(n.value); break;
    }
    return s;
}

State readState(int file, uint32_t key) {
    State s;
    if (file == LISTS) s.ids = readList(key);
    else s.datum = readData(file, key);
    return s;
}

// The (file, key) of every change entry of the journal from byte `from` on.
std::set<std::pair<int, std::vector<uint8_t>>> journaled(const std::string &journal, long from) {
    std::set<std::pair<int, std::vector<uint8_t>>> out;
    FILE *f = std::fopen(journal.c_str(), "rb");
    if (f == nullptr) return out;
    uint8_t h[DBM_JOURNAL_HEADER + DBM_JOURNAL_CHECK];
    int version = 0;
    if (std::fread(h, 1, DBM_JOURNAL_HEADER, f) == DBM_JOURNAL_HEADER) version = DBM_JournalVersion(h);
    std::fseek(f, from, SEEK_SET);
    const size_t headSize = DBM_JOURNAL_HEADER + (version > 0 ? DBM_JOURNAL_CHECK : 0);
    while (std::fread(h, 1, headSize, f) == headSize) {
        DbmJournalFrame frame;
        if (DBM_JournalHead(h, version, &frame) != 0) break;
        std::vector<uint8_t> key(frame.keyLen);
        if (frame.keyLen > 0 && std::fread(key.data(), 1, key.size(), f) != key.size()) break;
        const long rest = static_cast<long>(frame.size - headSize - key.size());
        if (std::fseek(f, rest, SEEK_CUR) != 0) break;
        if (h[16] == 1) out.insert({(h[12] << 8) | h[13], key});
    }
    std::fclose(f);
    return out;
}

struct Figures {
    int rounds = 0, commits = 0, changes = 0, uncommittedSeen = 0, lost = 0, inCommit = 0;
};

class KilledWriterTest : public ::testing::TestWithParam<char> {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kvdbm-killed-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        path = dir + "/lib";
        journal = dir + "/lib.save";
    }
    void TearDown() override {
        DBM_CloseAll();
        if (HasFailure() && std::getenv("KV_CRASH_KEEP") != nullptr) {
            std::printf("kept: %s\n", dir.c_str());
            return;
        }
        fs::remove_all(dir);
        fs::remove_all(dir + ".before");
    }
    std::string dir, path, journal;
};

TEST_P(KilledWriterTest, CommittedChangesSurviveTheRepair) {
    const char cache = GetParam();
    const int rounds = envInt("KV_CRASH_ROUNDS", 6);
    const uint32_t seed = static_cast<uint32_t>(envInt("KV_CRASH_SEED", 5150)) + (cache == 'W') + 2 * (cache == 'G');
    ASSERT_EQ(DBM_InitPool("LIB", path.c_str()), 0);
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', ' '), 0);
    ASSERT_EQ(DBM_CreateFile("LIB", RECS, 'R', 4, 12, 'F', 32767, ' '), 0);
    ASSERT_EQ(DBM_CreateFile("LIB", LISTS, 'L', 4, 8, 'F', 4, ' '), 0);
    ASSERT_EQ(DBM_CreateFile("LIB", DATA, 'D', 8, 0, 'F', 32767, ' '), 0);
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);

    Model committed; // absent keys are not listed
    Figures fig;
    std::mt19937 rng(seed);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("cache '" + std::string(1, cache) + "', seed " + std::to_string(seed) +
                     ", round " + std::to_string(round));
        const long journalFrom =
            fs::exists(journal) ? static_cast<long>(fs::file_size(journal)) : 0;
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        std::fflush(stdout); // the child must not write out the parent's buffered lines
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            writer(path, journal, cache, seed * 7919 + round, fds[1]);
        }
        close(fds[1]);
        // Kill after a random number of reports; the writer is somewhere past that point.
        const int target = 10 + static_cast<int>(rng() % 700);
        std::vector<Note> pending; // changes since the last commit reported done
        int notes = 0;
        bool killed = false, inCommit = false;
        Note note;
        while (read(fds[0], &note, sizeof note) == sizeof note) {
            if (note.phase == 'I') pending.push_back(note);
            if (note.phase == 'B') inCommit = true;
            if (note.phase == 'C') {
                fig.commits++;
                inCommit = false;
                for (const Note &n : pending) {
                    fig.changes++;
                    if (n.op == 'F') {
                        for (auto it = committed.begin(); it != committed.end();)
                            it = it->first.first == DATA ? committed.erase(it) : std::next(it);
                        continue;
                    }
                    auto at = std::make_pair(int(n.file), n.key);
                    State s = apply(committed[at], n);
                    if (s == State{}) committed.erase(at);
                    else committed[at] = s;
                }
                pending.clear();
            }
            if (++notes == target && !killed) {
                kill(pid, SIGKILL);
                killed = true;
            }
        }
        close(fds[0]);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << status;
        if (inCommit) fig.inCommit++;

        // Each key may be in its committed state or in any later state its pending changes
        // lead to, in their order.
        if (std::getenv("KV_CRASH_KEEP") != nullptr) {
            fs::remove_all(dir + ".before");
            fs::copy(dir, dir + ".before", fs::copy_options::recursive);
        }
        ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'C', ' '), 0);
        DbmCheckReport rep;
        ASSERT_EQ(DBM_CheckPool("LIB", &rep), 0) << rep.text;
        EXPECT_EQ(rep.unreachable, 0) << "blocks that nothing reaches after the repair";
        EXPECT_EQ(rep.strayItems, 0) << "orphan items after the repair";
        std::map<std::pair<int, uint32_t>, std::vector<State>> allowed;
        for (const auto &[at, s] : committed) allowed[at] = {s};
        auto states = [&](std::pair<int, uint32_t> at) -> std::vector<State> & {
            auto it = allowed.find(at);
            if (it == allowed.end()) it = allowed.emplace(at, std::vector<State>{State{}}).first;
            return it->second;
        };
        std::map<std::pair<int, uint32_t>, std::vector<Note>> opsOf; // pending, per key
        for (const Note &n : pending) {
            if (n.op != 'F') opsOf[{int(n.file), n.key}].push_back(n);
            if (n.op == 'F') {
                for (auto &[at, v] : allowed)
                    if (at.first == DATA) v.push_back(State{});
                continue;
            }
            auto &v = states({int(n.file), n.key});
            v.push_back(apply(v.back(), n));
        }
        Model now;
        for (int file : {RECS, LISTS, DATA})
            for (uint32_t k : keysOf(file)) {
                EXPECT_TRUE(allowed.count({file, k})) << "file " << file << " key " << k
                                                      << ": never stored";
                now[{file, k}] = readState(file, k);
            }
        int uncommitted = 0;
        for (const auto &[at, v] : allowed) {
            auto it = now.find(at);
            const State got = it == now.end() ? State{} : it->second;
            bool ok = false;
            for (size_t i = 0; i < v.size() && !ok; ++i)
                if (v[i] == got) {
                    ok = true;
                    if (i > 0 && !(v[i] == v[0])) ++uncommitted;
                }
            if (cache == 'G' && ok && at.first != DATA && !(got == v.front())) {
                // Write-ahead: a change that reached the pool stands in the journal.
                static std::set<std::pair<int, std::vector<uint8_t>>> entries;
                static int entriesRound = -1;
                if (entriesRound != round) {
                    entries = journaled(journal, journalFrom);
                    entriesRound = round;
                }
                EXPECT_TRUE(entries.count({at.first, keyBytes(at.first, at.second)}))
                    << "file " << at.first << " key " << at.second
                    << ": changed on disk but not in the journal";
            }
            if (!ok && cache != ' ' && at.first == LISTS) {
                // Write-back (and a group) writes the runs of a list in its own order: of its uncommitted
                // changes any may have reached the disk, each whole. Each id is then as
                // committed or as one of its own pending changes left it.
                std::set<uint32_t> ids = v.front().ids;
                ids.insert(got.ids.begin(), got.ids.end());
                for (const Note &n : opsOf[at]) ids.insert(n.value);
                ok = true;
                for (uint32_t id : ids) {
                    std::set<bool> may{v.front().ids.count(id) > 0};
                    for (const Note &n : opsOf[at])
                        if (n.value == id) may.insert(n.op == 'A');
                    if (!may.count(got.ids.count(id) > 0)) ok = false;
                }
                if (ok) ++uncommitted;
            }
            if (!ok) ++fig.lost;
            std::string diff;
            if (!ok && at.first == LISTS) {
                // Against the committed ids and the last state the pending changes lead to.
                for (const State *ref : {&v.front(), &v.back()}) {
                    diff += ref == &v.front() ? "; vs committed:" : "; vs last:";
                    for (uint32_t id : ref->ids)
                        if (!got.ids.count(id)) diff += " -" + std::to_string(id);
                    for (uint32_t id : got.ids)
                        if (!ref->ids.count(id)) diff += " +" + std::to_string(id);
                }
            }
            EXPECT_TRUE(ok) << "file " << at.first << " key " << at.second
                            << ": neither committed nor a later state ("
                            << (got.datum ? got.datum->size() : 0) << " bytes, "
                            << got.ids.size() << " ids, " << v.size() - 1 << " pending" << diff
                            << ")";
        }
        fig.uncommittedSeen += uncommitted;
        fig.rounds++;
        committed = now;
        ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    }
    std::printf("killed writer, cache '%c': %d rounds, %d commits covering %d changes, %d "
                "kills during a commit, %d uncommitted changes found whole, %d lost\n",
                cache, fig.rounds, fig.commits, fig.changes, fig.inCommit, fig.uncommittedSeen,
                fig.lost);
}

INSTANTIATE_TEST_SUITE_P(CacheModes, KilledWriterTest, ::testing::Values(' ', 'W', 'G'),
                         [](const auto &info) {
                             return std::string(info.param == 'W'   ? "WriteBack"
                                                : info.param == 'G' ? "Groups"
                                                                    : "WriteThrough");
                         });

} // namespace
