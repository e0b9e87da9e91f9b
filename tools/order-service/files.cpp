#include "files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tavik::orderservice {

namespace {

std::string refusal(const std::string &path, const std::string &why)
{
    return "refusing " + path + ": " + why;
}

// Why a file found at a path is not the service's to write; empty when it is.
std::string plantedReason(const struct stat &st)
{
    if (S_ISLNK(st.st_mode))
        return "it is a symbolic link";
    // Root may read every file anyway; any other owner could read the customers' data written there.
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return "it belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    if (S_ISREG(st.st_mode) && st.st_nlink > 1)
        return "it has another name too (a hard link)";
    return {};
}

} // namespace

bool writeAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

int openForAppend(const std::string &path, mode_t mode, bool &created, std::string &error)
{
    // O_NONBLOCK: a planted FIFO fails at once instead of holding the start up until someone reads it.
    const int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    created = true;
    int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, mode);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = ::open(path.c_str(), flags);
    }
    if (fd < 0) {
        error = errno == ELOOP ? refusal(path, "it is a symbolic link")
                               : "cannot open " + path + ": " + std::strerror(errno);
        return -1;
    }
    // Checked on what was opened, so nothing can be swapped in between the check and the writes.
    struct stat st {};
    std::string why = ::fstat(fd, &st) == 0 ? plantedReason(st) : std::string(std::strerror(errno));
    if (why.empty() && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        why = std::strerror(errno);
    if (!why.empty()) {
        ::close(fd);
        error = refusal(path, why);
        return -1;
    }
    return fd;
}

bool replaceWhole(const std::string &path, const std::string &contents, mode_t mode, std::string &error)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        const std::string why = plantedReason(st);
        if (!why.empty()) {
            error = refusal(path, why);
            return false;
        }
    } else if (errno != ENOENT) {
        error = "cannot check " + path + ": " + std::strerror(errno);
        return false;
    }

    // A name of its own that nobody can guess and that no planted file can hold (created exclusively).
    const std::string pattern = path + ".XXXXXX";
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back('\0');
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = "cannot create a file beside " + path + ": " + std::strerror(errno);
        return false;
    }
    bool written = ::fchmod(fd, mode) == 0 && writeAll(fd, contents.data(), contents.size());
    written = ::close(fd) == 0 && written;
    // rename() replaces a link planted at `path` since the check; it never writes where one points.
    if (!written || ::rename(temporary.data(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        ::unlink(temporary.data());
        return false;
    }
    return true;
}

} // namespace tavik::orderservice
