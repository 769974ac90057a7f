// The saved login and station id (saved_login.h).
#include "client/transport/saved_login.h"

#include <unistd.h>

#include <cstring>
#include <vector>

#include "client/core/sealed_values.h"
#include "client/core/settings.h"
#include "client/transport/message_coding.h"
#include "client/transport/server_connection.h"

namespace {

// A stored value of the older form: the scrambler's, on a length rounded up to 4.
std::string Unscrambled(const std::string &stored) {
    std::string out;
    if (stored.empty() || !UnscrambleStoredValue(stored, out)) return "";
    while (!out.empty() && static_cast<unsigned char>(out.back()) <= ' ') out.pop_back();
    return out;
}

std::string Scrambled(const std::string &text) {
    char out[64] = {};
    int length = 0;
    ScrambleValue(text.substr(0, 48).c_str(), out, length);
    return std::string(out, static_cast<size_t>(length));
}

std::string Opened(const std::string &stored, const char *label) {
    std::string value;
    int rc = OpenSealedValue(stored, label, value);
    if (rc == 0) return Unscrambled(stored);
    return value;  // empty when it does not open
}

} // namespace

std::string SavedLoginPath() {
    return BuildDataCommonPath({"tab", ""}) + "password.dat";
}

std::string StationIdPath() {
    return BuildDataCommonPath({"tab", ""}) + "stationid.dat";
}

bool LoadSavedLogin() {
    LoginState login = CurrentLogin();
    login.userName.clear();
    login.password.clear();
    login.overrideLogin = false;
    login.savedUserName.clear();
    login.savedPassword.clear();
    std::vector<std::string> values;
    ReadCountedValues(SavedLoginPath(), values);
    if (values.size() >= 2) {
        login.userName = Opened(values[0], "user").substr(0, 10);
        login.password = Opened(values[1], "password").substr(0, 10);
    }
    for (auto &v : values) ::explicit_bzero(v.data(), v.size());
    SetLoginState(login);
    ::explicit_bzero(login.password.data(), login.password.size());
    return !CurrentLogin().userName.empty();
}

bool SaveLogin() {
    const LoginState &login = CurrentLogin();
    std::vector<std::string> values(2);
    if (!SealValue(login.userName, "user", values[0]) ||
        !SealValue(login.password, "password", values[1])) {
        DeleteSavedLogin();
        return false;
    }
    return WriteCountedValues(SavedLoginPath(), values);
}

void DeleteSavedLogin() {
    ::unlink(SavedLoginPath().c_str());
}

void LoadStationId() {
    LoginState login = CurrentLogin();
    login.stationId.clear();
    std::vector<std::string> values;
    ReadCountedValues(StationIdPath(), values);
    if (!values.empty()) login.stationId = Unscrambled(values[0]).substr(0, 20);
    SetLoginState(login);
}

bool SaveStationId() {
    DeleteStationIdFile();
    const std::string &id = CurrentLogin().stationId;
    if (id.empty()) return true;
    return WriteCountedValues(StationIdPath(), {Scrambled(id)});
}

void DeleteStationIdFile() {
    ::unlink(StationIdPath().c_str());
}
