// The dry run's option in each spelling, with the batch modes; an interactive mode,
// which writes only what the operator confirms, refuses it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/options.h"

namespace qbx {
namespace {

TEST(DryRunOptionsTest, EverySpellingWithTheBatchModesAndNoneWithTheInteractiveOnes) {
    const std::string refused = "/N (--dry-run) works with /CA, /D and /A, which ask nothing; ";
    struct Case {
        std::vector<std::string> args;
        bool dryRun;
        std::string error;
    } cases[] = {
        {{"/D", "-n"}, true, ""},
        {{"--dry-run", "/A"}, true, ""},
        {{"/ca", "/n"}, true, ""},
        {{"/D", "/ALL=x", "/ONLY", "--DRY-RUN"}, true, ""},
        {{"/MSD", "-n"}, true, ""},
        {{"/D"}, false, ""},
        {{"/D", "-N"}, false, "unknown option -N (did you mean -n?)"},
        {{"/D", "--dry-run=yes"}, false, "the option dry-run takes no value: --dry-run=yes"},
        {{"-n"}, true, refused + "manual extraction writes only what is confirmed on its screen"},
        {{"/CM", "/N"}, true, refused + "/CM writes only what is confirmed on its screen"},
    };
    for (const Case& c : cases) {
        std::string words;
        for (const std::string& a : c.args) words += a + " ";
        SCOPED_TRACE(words);
        const Options o = ParseOptions(c.args);
        EXPECT_EQ(o.dryRun, c.dryRun);
        EXPECT_EQ(o.error, c.error);
        // A dry run writes none of the BBS's files.
        EXPECT_EQ(o.WritesBbsFiles(), !o.dryRun);
    }
}

}  // namespace
}  // namespace qbx
