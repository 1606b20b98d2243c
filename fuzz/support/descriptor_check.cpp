/*
 * Counts the process's open descriptors by walking /proc/self/fd and compares that count with the
 * one taken at construction. One walker serves both count and report, so both skip the same
 * entries.
 */
#include "support/descriptor_check.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qbx::fuzz {

namespace {

template <typename Each>
void ForEachDescriptor(Each each) {
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) return;
    int own = ::dirfd(dir);
    while (struct dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        int fd = std::atoi(e->d_name);
        // The walk's own descriptor is listed too, but is gone afterwards.
        if (fd != own) each(fd);
    }
    ::closedir(dir);
}

}  // namespace

int OpenDescriptors() {
    int n = 0;
    ForEachDescriptor([&](int) { ++n; });
    return n;
}

void DescriptorCheck::Verify() const {
    int after = OpenDescriptors();
    if (after <= before_) return;
    std::fprintf(stderr, "==qbx-fuzz== %d file descriptor(s) left open by this input:\n", after - before_);
    ForEachDescriptor([](int fd) {
        char target[512] = {};
        std::string link = "/proc/self/fd/" + std::to_string(fd);
        // readlink adds no NUL; the zeroed buffer and its spare last byte end the string.
        ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0) std::fprintf(stderr, "  %d -> %s\n", fd, target);
    });
    std::abort();
}

}  // namespace qbx::fuzz
