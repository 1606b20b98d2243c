// The decoding of stored description lines, in each of the codings the BBS writes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bbsdata/description_coding.h"
#include "testkit/description_encoder.h"

namespace {

const std::string kPlain = "The shareware version of the game, with the installer and the editing tools you need";

void BM_DecodeDescriptionLine(benchmark::State& state) {
    const auto mode = static_cast<uint8_t>(state.range(0));
    const qbx::CountedString stored(qbx::testkit::EncodeDescriptionLine(kPlain, mode));
    for (auto _ : state) {
        qbx::CountedString line = stored;
        qbx::DecodeDescriptionLine(line);
        benchmark::DoNotOptimize(line);
    }
    state.SetLabel("mode " + std::to_string(mode));
}
BENCHMARK(BM_DecodeDescriptionLine)->Arg(0)->Arg(2)->Arg(4)->Arg(6);

// A line of runs: every third byte starts a run token.
void BM_DecodeRuns(benchmark::State& state) {
    std::string stored;
    for (int i = 0; i < 20; ++i) stored += std::string("\x01\x05-", 3) + "ab";
    const qbx::CountedString line0(stored);
    for (auto _ : state) {
        qbx::CountedString line = line0;
        qbx::DecodeDescriptionLine(line);
        benchmark::DoNotOptimize(line);
    }
}
BENCHMARK(BM_DecodeRuns);

}  // namespace
