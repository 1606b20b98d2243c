// Writes the seed corpus of every harness, or of those named, into DIR/<harness>/.
//   make_fuzz_seeds DIR [HARNESS...]
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/seed_corpora.h"
#include "testkit/file_bytes.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds DIR [HARNESS...]\n");
        return 2;
    }
    std::filesystem::path dir = argv[1];
    // With DIR alone this range is empty, which selects all harnesses below. The argc check above
    // keeps argv + 2 from passing the end.
    std::vector<std::string> harnesses(argv + 2, argv + argc);
    if (harnesses.empty()) harnesses = qbx::fuzz::HarnessNames();
    for (const std::string& h : harnesses) {
        std::filesystem::path out = dir / h;
        // A directory that already exists is accepted, and seeds already there under other names
        // stay.
        std::filesystem::create_directories(out);
        std::vector<qbx::fuzz::Seed> seeds = qbx::fuzz::SeedsFor(h);
        for (const qbx::fuzz::Seed& s : seeds) qbx::testkit::WriteFileBytes(out / s.name, s.bytes);
        std::printf("%s: %zu seeds\n", h.c_str(), seeds.size());
    }
    return 0;
}
