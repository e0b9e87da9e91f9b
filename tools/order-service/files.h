// The files the service writes at paths it is given (the order log, the ready file). Such a path often
// lies in a folder that other users can write to, such as /tmp: what another user planted there is
// refused, never followed or written into.
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

namespace tavik::orderservice {

// Opens `path` for appending, creating it with `mode` when it does not exist (`created` tells which).
// Refuses a symbolic link, a file that belongs to neither the running user nor root, and a regular file
// with a second name (a hard link). Returns the descriptor, or -1 with `error` set.
int openForAppend(const std::string &path, mode_t mode, bool &created, std::string &error);

// Puts `contents` at `path` in one step: written under a fresh unpredictable name beside it, then
// renamed over it, so a reader never sees half of it. Refuses, as above, what is at `path` already.
bool replaceWhole(const std::string &path, const std::string &contents, mode_t mode, std::string &error);

// write() until all of it is written; false on an error.
bool writeAll(int fd, const char *data, std::size_t size);

} // namespace tavik::orderservice
