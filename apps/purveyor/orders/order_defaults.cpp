// The order form's arithmetic and defaults file (order_defaults.h).
#include "apps/purveyor/orders/order_defaults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "client/core/settings.h"

namespace {

// One N for both arrays, so two fields of different sizes do not compile. The last byte is set to
// zero because the copied bytes come from a file and may hold no terminator.
template <size_t N>
void copyText(char (&to)[N], const char (&from)[N]) {
    std::memcpy(to, from, N);
    to[N - 1] = '\0';
}

// A single write may take only part of the data, so the loop goes on from what is left: if 4096 of
// 4770 bytes are taken, the next round writes 674. An error or a count of 0 ends it with false.
bool writeAll(int fd, const char *data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

}  // namespace

// With 80 listed and 25 percent, "-" gives 80 * 75 / 100 = 60 and "+" gives 125 * 80 / 100 = 100.
// Nothing is rounded or limited here, so a discount above 100 percent turns negative.
double EstimatedOrderPrice(double listed, double percent, char sign) {
    if (sign == '-') return listed * (100.0 - percent) / 100.0;
    if (sign == '+') return (percent + 100.0) * listed / 100.0;
    return listed;
}

std::string OrderDefaultsPath() { return BuildDataProgramPath({"tab", "orderdef.dmp"}); }

bool OrderDefaultsFromBytes(const std::string &bytes, RequestC0503Record &order) {
    // Checked before anything is copied, so a short input leaves order untouched. Bytes beyond one
    // record are ignored.
    if (bytes.size() < size_t(kRecordSizeC0503)) return false;
    // The bytes are decoded in a record of their own, since Unpack fills a whole message and order
    // must receive only the chosen part of it.
    RequestC0503Record scratch;
    scratch.Reset();
    std::memcpy(scratch.Wire(), bytes.data(), size_t(kRecordSizeC0503));
    scratch.Unpack();
    // Only these fields: never the order number, the title, the header (its user and
    // password) or anything the server fills in.
    const C0503Message &d = scratch.Msg();
    C0503Message &m = order.Msg();
    copyText(m.f102_2, d.f102_2);
    copyText(m.f102_3, d.f102_3);
    copyText(m.f106, d.f106);
    copyText(m.sub_library, d.sub_library);
    copyText(m.extra_63, d.extra_63);
    copyText(m.f111, d.f111);
    copyText(m.f110, d.f110);
    copyText(m.f118, d.f118);
    copyText(m.f125, d.f125);
    copyText(m.f124, d.f124);
    copyText(m.f114, d.f114);
    copyText(m.f126, d.f126);
    copyText(m.app_link, d.app_link);
    copyText(m.ben_link, d.ben_link);
    copyText(m.f112, d.f112);
    copyText(m.f113, d.f113);
    m.f129 = d.f129;
    m.f147 = d.f147;
    copyText(m.f128, d.f128);
    return true;
}

// Any failure to open counts as no defaults, not only a missing file.
OrderDefaultsRead TakeOrderDefaults(const std::string &path, RequestC0503Record &order) {
    std::FILE *in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) return OrderDefaultsRead::kNone;
    // The buffer is one record long, so a longer file is read only that far and still counts as
    // whole.
    std::string bytes(static_cast<size_t>(kRecordSizeC0503), '\0');
    size_t got = std::fread(bytes.data(), 1, bytes.size(), in);
    std::fclose(in);
    bytes.resize(got);
    if (!OrderDefaultsFromBytes(bytes, order)) {
        std::remove(path.c_str());
        return OrderDefaultsRead::kShortDeleted;
    }
    return OrderDefaultsRead::kTaken;
}

// The caller's record is changed on the way: its header loses the password and its wire form is
// rebuilt.
OrderDefaultsWrite WriteOrderDefaults(const std::string &path, RequestC0503Record &record) {
    std::string temp = path + ".XXXXXX";
    // mkstemp writes the final name into its argument, so it needs a writable, terminated buffer
    // and not the string itself.
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());  // owner-only from the start
    if (fd < 0) return OrderDefaultsWrite::kCannotOpen;
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    // The next request writes the login's password into the header again.
    std::snprintf(record.Header().user_password, sizeof record.Header().user_password, "%s", "**********");
    // Packed after the asterisks are set; in the other order the wire bytes would still carry the
    // password.
    record.Pack();
    bool written = writeAll(fd, record.Wire(), size_t(kRecordSizeC0503));
    // A close can report a write that failed late, so its result counts like that of the write
    // itself.
    if (::close(fd) != 0) written = false;
    if (!written || std::rename(name.data(), path.c_str()) != 0) {
        ::unlink(name.data());
        return OrderDefaultsWrite::kCannotWrite;
    }
    return OrderDefaultsWrite::kWritten;
}
