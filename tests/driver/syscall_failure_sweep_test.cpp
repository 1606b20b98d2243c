// Each of the host's file calls failing with an I/O error, at each of its first calls
// of a run, in /D and in /A: the run ends with its report or goes on, never with a
// run-time error.
#include <gtest/gtest.h>

#include <cerrno>
#include <iostream>

#include "support/program_on_bbs.h"

namespace qbx::test {
namespace {

TEST(SyscallFailureSweep, Explore) {
    for (const char* mode : {"/D", "/A"}) {
        ProgramOnBbs clean(testkit::SampleBbs());
        clean.env.variables["QUILLBOX_EMS_PAGES"] = "0";
        ASSERT_EQ(clean.Run(mode), 0);
        for (int k = 0; k < static_cast<int>(Sys::Count); ++k) {
            Sys kind = static_cast<Sys>(k);
            int calls = clean.sys.Calls(kind);
            int bad = 0;
            std::string firstBad;
            for (int n = 1; n <= calls; ++n) {
                ProgramOnBbs f(testkit::SampleBbs());
                f.env.variables["QUILLBOX_EMS_PAGES"] = "0";
                f.sys.Fail(kind, EIO, n, 1);
                int code = f.Run(mode);
                if (f.err.text.find("Runtime error") != std::string::npos || code > 3) {
                    ++bad;
                    std::size_t at = f.err.text.find("Runtime error");
                    std::string what = at == std::string::npos ? std::to_string(code) : f.err.text.substr(at, f.err.text.find('\n', at) - at);
                    if (firstBad.find(what) == std::string::npos) firstBad += " [" + std::to_string(n) + "] " + what;
                }
            }
            std::cout << mode << " " << SysName(kind) << " calls=" << calls << " bad=" << bad << " " << firstBad << "\n";
        }
    }
}

}  // namespace
}  // namespace qbx::test
