// What the host's file calls do to a whole run, in-process: interruptions anywhere
// and a command file another node holds for a while change nothing that is written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>

#include "support/program_on_bbs.h"

namespace qbx::test {
namespace {

namespace fs = std::filesystem;

// The sample BBS with the program beside it, run in-process.
struct SampleRun : ProgramOnBbs {
    SampleRun() : ProgramOnBbs(testkit::SampleBbs()) {
        env.variables["QUILLBOX_EMS_PAGES"] = "0";  // TEMPF.$$$ is written and read too
    }
    // QBX.CF and every list, by path below the root.
    std::map<std::string, std::string> Written() const {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(root.Path())) {
            std::string n = e.path().filename().string();
            if (n != "QBX.CF" && n != "FILES.BBS") continue;
            testkit::Bytes b = testkit::ReadFileBytes(e.path());
            files[fs::relative(e.path(), root.Path()).string()] = std::string(b.begin(), b.end());
        }
        return files;
    }
};

// The path a descriptor of this process is open on.
std::string PathOf(int fd) {
    std::error_code ec;
    return fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string();
}

TEST(HostFaults, EveryCallInterruptedOnceWritesWhatAnUninterruptedRunWrites) {
    struct Outcome {
        int code = -1;
        std::map<std::string, std::string> written;
        std::string out, err;
        int injected = 0;
    };
    auto run = [](bool interrupted) {
        SampleRun f;
        if (interrupted) {
            // Each call answers EINTR before it goes through; a close answers EINTR
            // every time, after it has released the descriptor.
            for (int k = 0; k < static_cast<int>(Sys::Count); ++k) {
                Sys kind = static_cast<Sys>(k);
                if (kind == Sys::Close) {
                    f.sys.Fail(kind, EINTR, 1, 0);
                    continue;
                }
                auto flip = std::make_shared<bool>(false);
                f.sys.Fail(kind, EINTR, 1, 0, [flip](int, const char*) { return *flip = !*flip; });
            }
        }
        Outcome o;
        o.code = f.Run("/A");
        o.written = f.Written();
        // The BBS's own directory named in the output differs from run to run.
        auto mine = [&](std::string text) {
            const std::string root = f.root.Path().string();
            for (std::size_t at; (at = text.find(root)) != std::string::npos;) text.replace(at, root.size(), "ROOT");
            return text;
        };
        o.out = mine(f.out.text);
        o.err = mine(f.err.text);
        o.injected = f.sys.Injected();
        return o;
    };
    Outcome clean = run(false);
    Outcome hit = run(true);
    ASSERT_EQ(clean.code, 0) << clean.out << clean.err;
    EXPECT_GT(clean.written.size(), 2u);
    EXPECT_GT(hit.injected, 100);
    EXPECT_EQ(hit.code, clean.code) << hit.out << hit.err;
    EXPECT_EQ(hit.written, clean.written);
    EXPECT_EQ(hit.out, clean.out);
    EXPECT_EQ(hit.err, clean.err);
}

TEST(HostFaults, ACommandFileAnotherNodeHoldsIsReadOnceItIsFree) {
    SampleRun clean;
    ASSERT_EQ(clean.Run("/A"), 0);
    SampleRun held;
    ASSERT_EQ(held.Run("/CA"), 0);
    // The first five reads of QBX.CF are refused, then it is free.
    held.sys.Fail(Sys::Pread, EACCES, 1, 5, [](int fd, const char*) { return PathOf(fd).ends_with("/QBX.CF"); });
    EXPECT_EQ(held.Run("/D"), 0) << held.out.text << held.err.text;
    EXPECT_EQ(held.sys.Injected(), 5);
    EXPECT_EQ(held.Written(), clean.Written());
    EXPECT_EQ(held.err.text, "");
}

}  // namespace
}  // namespace qbx::test
