#pragma once
// Whether a descriptor of this process is open on a file whose path contains `part`:
// the filter by which a fault is injected into the calls on one file only.
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace qbx::test {

inline bool DescriptorOn(int fd, const char* part) {
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n < 0) return false;
    target[n] = '\0';
    return std::strstr(target, part) != nullptr;
}

}  // namespace qbx::test
