// The daily shutdown schedule: a stop at a time of day, on every day or on chosen weekdays,
// or at once ("DOWN"); and the time of the daily save. All times come from the foundation's
// clock.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "server/frame/svc.h"
#include "server/foundation/dat.h"
#include "server/foundation/par.h"

namespace {

constexpr const char *DAY_NAMES[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

struct Schedule {
    int state = SVC_RUNNING;
    char time[6] = "";
    char days[21] = "";
    int armed = 0;
    int delay = 0;        // seconds from the reference time to the shutdown
    time_t reference = 0; // when the delay was computed
    int date = 0;         // YYYYMMDD of the reference day
} shutdownSchedule;

tm localOf(time_t t) {
    tm local{};
    localtime_r(&t, &local);
    return local;
}

// The date of t, converted once per second: the loop asks for it on every pass.
int dateOf(time_t t) {
    static time_t convertedAt = -1;
    static int date = 0;
    if (t != convertedAt) {
        tm l = localOf(t);
        date = (l.tm_year + 1900) * 10000 + (l.tm_mon + 1) * 100 + l.tm_mday;
        convertedAt = t;
    }
    return date;
}

// Index 0 (Mon) to 6 (Sun) of t's weekday.
int dayIndex(time_t t) {
    return (localOf(t).tm_wday + 6) % 7;
}

int nameIndex(const char *name, size_t n) {
    if (n != 3) return -1;
    for (int i = 0; i < 7; ++i)
        if (std::strncmp(name, DAY_NAMES[i], 3) == 0) return i;
    return -1;
}

// The first n characters of text without trailing blanks into target.
void takeText(char *target, const char *text, size_t n) {
    std::snprintf(target, n + 1, "%s", text);
    for (size_t i = std::strlen(target); i > 0 && target[i - 1] == ' '; --i)
        target[i - 1] = 0;
}

int twoDigits(const char *p, int &value) {
    if (p[0] < '0' || p[0] > '9' || p[1] < '0' || p[1] > '9') return -1;
    value = (p[0] - '0') * 10 + (p[1] - '0');
    return 0;
}

} // namespace

int SVC_GetEndTime() {
    if (shutdownSchedule.time[0] == 0 || std::strlen(shutdownSchedule.time) < 5) return 0;
    int hours = 0, minutes = 0;
    if (twoDigits(shutdownSchedule.time, hours) != 0 || twoDigits(shutdownSchedule.time + 3, minutes) != 0) return 0;
    if (hours > 24 || minutes > 60 || (hours == 0 && minutes == 0)) return 0;
    int target = hours * 60 + minutes;
    tm l = localOf(DAT_Now());
    int now = l.tm_hour * 60 + l.tm_min;
    if (now > target) {
        shutdownSchedule.armed = 0;
        return target * 60;
    }
    shutdownSchedule.armed = 1;
    return (target - now) * 60;
}

int SVC_IsShutdownDay(time_t t) {
    if (shutdownSchedule.days[0] == 0) return 1;
    int today = dayIndex(t);
    // A list of names, or one range: the names of a range are not matched one by one, so a
    // range that wraps or names an unknown day gives no day at all.
    if (std::strchr(shutdownSchedule.days, '-') == nullptr)
        return std::strstr(shutdownSchedule.days, DAY_NAMES[today]) != nullptr ? 1 : 0;
    char copy[sizeof shutdownSchedule.days];
    std::memcpy(copy, shutdownSchedule.days, sizeof copy);
    char *dash = std::strchr(copy, '-');
    if (dash == nullptr) return 0;
    size_t before = static_cast<size_t>(dash - copy);
    if (before < 3 || dash[1] == 0) return 0;
    int from = nameIndex(dash - 3, 3);
    int to = nameIndex(dash + 1, std::strlen(dash + 1));
    if (from < 0 || to < 0) return 0;
    return today >= from && today <= to ? 1 : 0;
}

const char *SVC_SetShutdown(const char *time, const char *days) {
    const char *t = time != nullptr ? time : PAR_GetString(PAR_MAINSET, "Shutdown", "Time");
    takeText(shutdownSchedule.time, t, 5);
    if (std::strncmp(shutdownSchedule.time, "DOWN", 4) == 0) {
        shutdownSchedule.state = SVC_SHUTDOWN;
        return time;
    }
    const char *d = days != nullptr ? days : PAR_GetString(PAR_MAINSET, "Shutdown", "Weekday");
    takeText(shutdownSchedule.days, d, 20);
    shutdownSchedule.delay = SVC_GetEndTime();
    if (shutdownSchedule.delay != 0) std::printf("Shutdown %s at %s\n", shutdownSchedule.days, shutdownSchedule.time);
    std::fflush(stdout);
    shutdownSchedule.reference = DAT_Now();
    if (shutdownSchedule.armed) shutdownSchedule.armed = SVC_IsShutdownDay(shutdownSchedule.reference);
    shutdownSchedule.date = dateOf(shutdownSchedule.reference);
    return time;
}

int SVC_CheckShutdown() {
    time_t now = DAT_Now();
    // A shutdown due at the very end of the day (24:00) is taken before the day changes.
    if (shutdownSchedule.delay != 0 && shutdownSchedule.armed && dateOf(now) != shutdownSchedule.date && now - shutdownSchedule.reference >= shutdownSchedule.delay)
        shutdownSchedule.state = SVC_SHUTDOWN;
    if (dateOf(now) != shutdownSchedule.date) {
        shutdownSchedule.reference = now;
        shutdownSchedule.date = dateOf(now);
        std::printf("%s Good morning\n", DAT_Sysdate(nullptr));
        std::fflush(stdout);
        shutdownSchedule.delay = SVC_GetEndTime();
        if (shutdownSchedule.armed) shutdownSchedule.armed = SVC_IsShutdownDay(shutdownSchedule.reference);
    }
    if (shutdownSchedule.delay != 0 && shutdownSchedule.armed && now - shutdownSchedule.reference > shutdownSchedule.delay) shutdownSchedule.state = SVC_SHUTDOWN;
    return shutdownSchedule.state;
}

int SVC_GetState() {
    return shutdownSchedule.state;
}

void SVC_ResetShutdown() {
    shutdownSchedule = Schedule{};
}

namespace {

struct DailySave {
    int minute = -1; // of the day, -1 for none
    int doneOn = 0;  // YYYYMMDD of the last day whose save is done (or was passed at the start)
} dailySave;

int minuteOf(time_t t) {
    tm l = localOf(t);
    return l.tm_hour * 60 + l.tm_min;
}

} // namespace

void SVC_SetDailySave(const char *time) {
    char text[6] = "";
    takeText(text, time != nullptr ? time : PAR_GetString(PAR_MAINSET, "PoolSave", "DailyTime"), 5);
    dailySave = DailySave{};
    int hours = 0, minutes = 0;
    if (std::strlen(text) < 5 || twoDigits(text, hours) != 0 || twoDigits(text + 3, minutes) != 0 ||
        hours > 23 || minutes > 59 || (hours == 0 && minutes == 0))
        return;
    dailySave.minute = hours * 60 + minutes;
    const time_t now = DAT_Now();
    // Started after today's time: the first save is tomorrow's.
    if (minuteOf(now) >= dailySave.minute) dailySave.doneOn = dateOf(now);
}

bool SVC_DailySaveDue() {
    if (dailySave.minute < 0) return false;
    const time_t now = DAT_Now();
    const int today = dateOf(now);
    if (today == dailySave.doneOn || minuteOf(now) < dailySave.minute) return false;
    dailySave.doneOn = today;
    return true;
}
