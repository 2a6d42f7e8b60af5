/*
 * Reads files through ReadAtMost, which stops at a byte count: ReadStreamBytes asks for one byte
 * past the limit to tell an oversized input, and ReadFileHead just truncates. Writing goes to a
 * uniquely named temporary beside the target, which is synced and renamed over it; a device or
 * pipe is truncated and written in place instead. Failures put a message naming the path into
 * *error when it is given.
 */
#include "platform/filebytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "platform/strformat.h"

namespace marovan {

namespace {

FilePtr Open(const std::string& name, std::string* error) {
    FilePtr f(std::fopen(name.c_str(), "rb"));
    if (!f && error) *error = Format("%sが開けません", name.c_str());
    return f;
}

// Reads until `max` bytes are in or the stream ends. False on a read error.
bool ReadAtMost(std::FILE* stream, size_t max, std::string& bytes) {
    bytes.clear();
    char buffer[65536];
    while (bytes.size() < max) {
        const size_t want = std::min(sizeof buffer, max - bytes.size());
        const size_t n = std::fread(buffer, 1, want, stream);
        bytes.append(buffer, n);
        // A short read means end of file or an error; ferror tells them apart, so a file that ends
        // early still succeeds.
        if (n < want) return !std::ferror(stream);
    }
    return true;
}

std::string CannotRead(std::string_view name) {
    return Format("%.*sが読めません", static_cast<int>(name.size()), name.data());
}

}  // namespace

bool ReplaceFileBytes(const std::filesystem::path& path, std::string_view bytes, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const bool link = fs::symlink_status(path, ec).type() == fs::file_type::symlink;
    // The temporary is built from the resolved target, so the rename replaces the link's target
    // rather than the link itself.
    const fs::path target = link ? fs::weakly_canonical(path, ec) : path;
    const std::string name = path.string();
    auto fail = [&](const char* what) {
        if (error) *error = Format("%s%s", name.c_str(), what);
        return false;
    };
    if (link && ec) return fail("が書き込みオープンできません");
    // The same folder, so that the rename cannot cross file systems; a name no other writer uses.
    static std::atomic<unsigned> serial{0};
    fs::path temp = target;
    // Example: process 1234's third write yields "name.1234-2.tmp"; O_EXCL below refuses to reuse
    // a leftover file of that name.
    temp += Format(".%d-%u.tmp", static_cast<int>(::getpid()), serial.fetch_add(1));
    struct stat old {};
    const bool hadOld = ::stat(target.c_str(), &old) == 0;
    // A device or a pipe cannot be replaced: it is written as it is.
    const bool special = hadOld && !S_ISREG(old.st_mode);
    const int fd = special ? ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC)
                           : ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return fail("が書き込みオープンできません");
    // A replaced regular file keeps its permission bits; a new one gets 0666 less the umask.
    bool ok = !hadOld || special || ::fchmod(fd, old.st_mode & 07777) == 0;
    for (size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A write interrupted by a signal is retried; any other zero or negative result ends the
        // loop as a failure.
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    ok = ok && (special || ::fsync(fd) == 0);
    ok = ::close(fd) == 0 && ok;
    if (special) return ok || fail("に書き込めません");
    if (ok) {
        fs::rename(temp, target, ec);
        ok = !ec;
    }
    if (!ok) {
        // On any failure the temporary is removed, so the old file stays as it was.
        fs::remove(temp, ec);
        return fail("に書き込めません");
    }
    return true;
}

bool ReadStreamBytes(std::FILE* stream, std::string_view name, size_t limit, std::string& bytes,
                     std::string* error) {
    // One byte past the limit tells a file that goes on from one that ends there.
    if (!ReadAtMost(stream, limit + 1, bytes)) {
        if (error) *error = CannotRead(name);
        return false;
    }
    // Example: with limit 10, an 11-byte read means the file is larger, so the bytes are discarded
    // rather than returned truncated.
    if (bytes.size() > limit) {
        bytes.clear();
        if (error)
            *error = Format("%.*sは%zuバイトを超えるため読み込みません", static_cast<int>(name.size()),
                            name.data(), limit);
        return false;
    }
    return true;
}

bool ReadFileBytes(const std::filesystem::path& path, size_t limit, std::string& bytes, std::string* error) {
    const std::string name = path.string();
    const FilePtr f = Open(name, error);
    return f && ReadStreamBytes(f.get(), name, limit, bytes, error);
}

bool ReadFileHead(const std::filesystem::path& path, size_t limit, std::string& bytes, std::string* error) {
    const std::string name = path.string();
    const FilePtr f = Open(name, error);
    if (!f) return false;
    if (!ReadAtMost(f.get(), limit, bytes)) {
        if (error) *error = CannotRead(name);
        return false;
    }
    return true;
}

}  // namespace marovan
