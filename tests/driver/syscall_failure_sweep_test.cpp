// Each of the host's file calls failing with an I/O error at each of its calls of a
// run, in /D and in /A, with and without expanded memory: the run ends with the report
// of the file at fault (READ or WRITE and exit code 2 for a BBS file), names the area
// it could not write and goes on, or ends naming what it cannot go on without — never
// with a run-time error, and never with a list other than the one a clean run writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <string>

#include "support/program_on_bbs.h"

namespace qbx::test {
namespace {

namespace fs = std::filesystem;

struct Sweep {
    const char* mode;
    const char* emsPages;
};

// QBX.CF and every list, by path below the root.
std::map<std::string, std::string> Written(const ProgramOnBbs& run) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(run.root.Path())) {
        const std::string n = e.path().filename().string();
        if (n != "QBX.CF" && n != "FILES.BBS") continue;
        testkit::Bytes b = testkit::ReadFileBytes(e.path());
        files[fs::relative(e.path(), run.root.Path()).string()] = std::string(b.begin(), b.end());
    }
    return files;
}

bool HasReportLine(const std::string& text) {
    for (const std::string& line : SplitLines(text))
        if ((line.rfind("READ Error ", 0) == 0 || line.rfind("WRITE Error ", 0) == 0) &&
            line.find(" on file ") != std::string::npos)
            return true;
    return false;
}

// The sample BBS with its area tree in name order, as a BBS keeps it: an index rebuilt
// after a failure (it follows the tree) then lists the areas as the clean run's does,
// so /A's QBX.CF is the same.
testkit::DemoBbsSpec NameOrdered() {
    testkit::DemoBbsSpec plan = testkit::SampleBbs();
    std::sort(plan.areas.begin(), plan.areas.end(),
              [](const testkit::DemoArea& a, const testkit::DemoArea& b) { return a.name < b.name; });
    return plan;
}

class SyscallFailureSweep : public testing::TestWithParam<Sweep> {};

TEST_P(SyscallFailureSweep, EveryCallFailingAtEachOfItsCallsEndsInOrderNeverWithARunTimeError) {
    const Sweep& s = GetParam();
    ProgramOnBbs clean(NameOrdered());
    clean.env.variables["QUILLBOX_EMS_PAGES"] = s.emsPages;
    ASSERT_EQ(clean.Run(s.mode), 0) << clean.err.text;
    const std::map<std::string, std::string> cleanLists = Written(clean);
    int runs = 0;
    for (int k = 0; k < static_cast<int>(Sys::Count); ++k) {
        const Sys kind = static_cast<Sys>(k);
        for (int n = 1; n <= clean.sys.Calls(kind); ++n) {
            SCOPED_TRACE(std::string(SysName(kind)) + " failing at its call " + std::to_string(n));
            ProgramOnBbs f(NameOrdered());
            f.env.variables["QUILLBOX_EMS_PAGES"] = s.emsPages;
            const std::map<std::string, std::string> before = Written(f);
            f.sys.Fail(kind, EIO, n, 1);
            const int code = f.Run(s.mode);
            ++runs;
            const std::string all = f.out.text + f.err.text;
            EXPECT_EQ(all.find("Runtime error"), std::string::npos) << all;
            EXPECT_TRUE(code >= 0 && code <= 3) << code << "\n" << all;
            if (code == 2) {
                EXPECT_TRUE(HasReportLine(f.err.text)) << all;
            }
            // A list is the clean run's, or as it was before (the area named, or the
            // run ended).
            for (const auto& [path, bytes] : Written(f)) {
                auto c = cleanLists.find(path);
                auto b = before.find(path);
                ASSERT_NE(c, cleanLists.end()) << path;
                EXPECT_TRUE(bytes == c->second || (b != before.end() && bytes == b->second)) << path << "\n" << bytes;
            }
            if (code == 0) {
                EXPECT_EQ(Written(f), cleanLists);
            }
        }
    }
    EXPECT_GT(runs, 100);  // the clean run made calls enough for the sweep to mean something
}

INSTANTIATE_TEST_SUITE_P(All, SyscallFailureSweep,
                         testing::Values(Sweep{"/D", "0"}, Sweep{"/A", "0"}, Sweep{"/D", "2048"},
                                         Sweep{"/A", "2048"}),
                         [](const testing::TestParamInfo<Sweep>& i) {
                             return std::string(i.param.mode + 1) + (i.param.emsPages[0] == '0' ? "_TempFileOnly"
                                                                                                : "_ExpandedMemory");
                         });

}  // namespace
}  // namespace qbx::test
