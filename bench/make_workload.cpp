// Writes the benchmark's BBS into a directory (see testkit/workload.h).
// Usage: make_workload DIRECTORY [--entries N] [--areas M] [--left-chain] [--seed S]
//                                [--no-files]
// Prints the BBS home (run the program there, with QUILLBOX_DRIVE_C set to DIRECTORY).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "testkit/workload.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: make_workload DIRECTORY [--entries N] [--areas M] [--left-chain] [--seed S] [--no-files]\n");
    return 2;
}

bool Number(const char* text, unsigned long long& out) {
    char* end = nullptr;
    out = std::strtoull(text, &end, 10);
    return end != text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    qbx::testkit::WorkloadSpec plan;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        unsigned long long n = 0;
        if ((a == "--entries" || a == "--areas" || a == "--seed") && i + 1 < argc && Number(argv[i + 1], n)) {
            ++i;
            if (a == "--entries") plan.entries = n;
            else if (a == "--areas") plan.areas = n;
            else plan.seed = n;
        } else if (a == "--left-chain") {
            plan.shape = qbx::testkit::TreeShape::LeftChain;
        } else if (a == "--no-files") {
            plan.filesOnDisk = false;
        } else {
            return Usage();
        }
    }
    if (plan.areas < 1 || plan.areas > 65535) {
        std::fprintf(stderr, "make_workload: 1 to 65535 areas\n");
        return 2;
    }
    std::filesystem::path root(argv[1]);
    std::filesystem::remove_all(root);
    qbx::testkit::DemoBbs bbs = qbx::testkit::WriteWorkload(root, plan);
    std::printf("%s\n", bbs.home.string().c_str());
    return 0;
}
