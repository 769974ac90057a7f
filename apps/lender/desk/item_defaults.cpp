/*
 * Keeps seven item values of a C0402 record in a local file and copies them back into another
 * record. Saving packs the whole record with a masked password and writes its wire buffer. Loading
 * reads the bytes, then checks and unpacks them in a scratch record, and only the seven kept
 * fields cross into the caller's record.
 */
#include "apps/lender/desk/item_defaults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "client/core/settings.h"

namespace {

// Both arrays must have the same length N or the call does not compile. The last byte is forced to
// null, so a field filled to its full width still ends as a string.
template <size_t N>
void CopyField(char (&to)[N], const char (&from)[N]) {
    std::memcpy(to, from, N);
    to[N - 1] = '\0';
}

}  // namespace

std::string ItemDefaultsPath() { return BuildDataProgramPath({"tab", "itemdef.dmp"}); }

bool LoadItemDefaults(const std::string &path, RequestC0402Record &record) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    // One character more than a record: a longer file is not a record of this layout either.
    std::vector<char> data(static_cast<size_t>(kRecordSizeC0402) + 1);
    size_t got = 0;
    // A single read may return less than asked, so the loop goes on until the buffer is full or
    // the file ends; an interrupted read is tried again.
    while (got < data.size()) {
        ssize_t n = ::read(fd, data.data() + got, data.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    if (got < static_cast<size_t>(kRecordSizeC0402)) {
        ::unlink(path.c_str());
        return false;
    }
    // An overlong file gives 20048 here, so the size test in TakeItemDefaults refuses it and the
    // file stays in place.
    return TakeItemDefaults(data.data(), got, record);
}

bool TakeItemDefaults(const char *data, size_t size, RequestC0402Record &record) {
    // Unpacking into a scratch record means that a refused content leaves the caller's record
    // untouched.
    RequestC0402Record saved;
    if (size != static_cast<size_t>(saved.Size())) return false;
    std::memcpy(saved.Wire(), data, size);
    if (saved.Unpack() != 0) return false;
    C0402Message &to = record.Msg();
    const C0402Message &from = saved.Msg();
    CopyField(to.sub_library, from.sub_library);
    CopyField(to.fa87, from.fa87);
    CopyField(to.item_status, from.item_status);
    CopyField(to.collection, from.collection);
    CopyField(to.location, from.location);
    CopyField(to.f125, from.f125);
    CopyField(to.proc_status, from.proc_status);
    return true;
}

ItemDefaultsWrite SaveItemDefaults(const std::string &path, RequestC0402Record &record) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return ItemDefaultsWrite::CanNotOpen;
    // An older file made with wider rights keeps none of them.
    ::fchmod(fd, 0600);
    MessageHeader &header = record.Header();
    // The password is set aside only while Pack copies the header, and is back before anything is
    // written.
    char password[sizeof header.user_password];
    std::memcpy(password, header.user_password, sizeof password);
    std::snprintf(header.user_password, sizeof header.user_password, "%s", "**********");
    int packed = record.Pack();
    std::memcpy(header.user_password, password, sizeof password);
    size_t done = 0;
    const size_t size = static_cast<size_t>(record.Size());
    while (packed == 0 && done < size) {
        ssize_t n = ::write(fd, record.Wire() + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // The packed copy carries the asterisks only, but it is the wire buffer: pack again so
    // no later sender of this record finds them there.
    record.Pack();
    bool closed = ::close(fd) == 0;
    // The result of close counts too, because a write error may be reported only there.
    return (packed == 0 && done == size && closed) ? ItemDefaultsWrite::Written
                                                   : ItemDefaultsWrite::CanNotWrite;
}
