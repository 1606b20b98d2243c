/*
 * Runs the whole program once per call on new fakes and returns its exit code and screen text.
 * Only the confined file calls and the file system on them last from run to run, so their count of
 * refusals adds up.
 */
#include "support/program_run.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "driver/program.h"

namespace qbx::fuzz {

void ShowWhenAsked(int exitCode, const std::string& text) {
    if (std::getenv("QBX_FUZZ_SHOW") == nullptr) return;
    std::fprintf(stderr, "%s-- exit code %d\n", text.c_str(), exitCode);
}

ProgramResult ProgramRunner::Run(const std::vector<std::string>& args, const std::string& emsPages) {
    FakeEnvironment env;
    env.variables["QUILLBOX_DRIVE_C"] = root_;
    env.variables["QUILLBOX_EMS_PAGES"] = emsPages;
    env.programDirectory = root_ + "/";
    env.arguments = args;
    FakeTimeSource time(FakeTimeSource::At(2024, 5, 6, 10, 30, 0));
    FakeDosSystem dos;
    HostUpperMemory upper;
    HeapInfo heap;
    NoKeyboard keys;
    StringOutput out, err;
    Host host{fs_, env, time, dos, upper, heap, keys, out, err};
    ProgramResult result;
    // The temporary Program is destroyed at the end of this statement, before its output strings
    // are moved away.
    result.exitCode = std::make_unique<Program>(host)->Run();
    result.out = std::move(out.text);
    result.err = std::move(err.text);
    ShowWhenAsked(result.exitCode, result.out + result.err);
    return result;
}

}  // namespace qbx::fuzz
