// A file descriptor that closes itself: the one owner of a descriptor, moved but never copied.
#pragma once

#include <unistd.h>

#include <utility>

namespace tavik {

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(FileDescriptor &&other) noexcept : m_fd(other.release()) {}
    FileDescriptor &operator=(FileDescriptor &&other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    ~FileDescriptor() { reset(); }

    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }
    explicit operator bool() const { return isValid(); }

    // Closes the descriptor held, if any, and holds `fd` instead.
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd = -1;
};

// The two ends of a pipe.
struct Pipe {
    FileDescriptor read;
    FileDescriptor write;
};

// A new pipe with pipe2's `flags` (O_CLOEXEC, O_NONBLOCK) on both ends; false when none could be made.
inline bool openPipe(Pipe *result, int flags)
{
    int fds[2];
    if (::pipe2(fds, flags) != 0)
        return false;
    result->read.reset(fds[0]);
    result->write.reset(fds[1]);
    return true;
}

} // namespace tavik
