#pragma once
// Whether a descriptor of this process is open on a file whose path contains `part`:
// the filter by which a fault is injected into the calls on one file only. A file made
// unnamed and named later (the program's temporaries) shows no name of its own through
// its descriptor; its name is found in its directory by its inode.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace qbx::test {

inline bool DescriptorOn(int fd, const char* part) {
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n < 0) return false;
    target[n] = '\0';
    if (std::strstr(target, part) != nullptr) return true;
    const char* hash = std::strrchr(target, '/');
    struct stat st;
    if (hash == nullptr || hash[1] != '#' || std::strstr(target, " (deleted)") == nullptr || ::fstat(fd, &st) != 0 ||
        st.st_nlink == 0)
        return false;
    const std::string dir(target, static_cast<std::size_t>(hash - target));
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return false;
    bool found = false;
    while (struct dirent* e = ::readdir(d)) {
        if (e->d_ino == st.st_ino && std::strstr((dir + "/" + e->d_name).c_str(), part) != nullptr) found = true;
    }
    ::closedir(d);
    return found;
}

}  // namespace qbx::test
