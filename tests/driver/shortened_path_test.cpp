#include "driver/shortened_path.h"

#include <gtest/gtest.h>

namespace qbx {
namespace {

TEST(ShortenedPathTest, TheStartGivesWaySoTheNameAndTheNearestDirectoriesStay) {
    struct Case {
        std::string path;
        std::size_t width;
        std::string shown;
    } cases[] = {
        {"/srv/bbs/DIRS/HAMRADIO.SL2", 26, "/srv/bbs/DIRS/HAMRADIO.SL2"},  // fits exactly
        {"/srv/bbs/DIRS/HAMRADIO.SL2", 25, ".../bbs/DIRS/HAMRADIO.SL2"},
        {"/srv/bbs/DIRS/HAMRADIO.SL2", 24, ".../DIRS/HAMRADIO.SL2"},       // from the next separator on
        {"/srv/bbs/DIRS/HAMRADIO.SL2", 21, ".../DIRS/HAMRADIO.SL2"},
        {"/srv/bbs/DIRS/HAMRADIO.SL2", 20, ".../HAMRADIO.SL2"},
        {"C:\\BBS\\DIRS\\HAMRADIO.SL2", 21, "...\\DIRS\\HAMRADIO.SL2"},  // DOS separators too
        // No separator leaves room: the name itself is cut from its start.
        {"/srv/bbs/DIRS/HAMRADIO.SL2", 12, "...RADIO.SL2"},
        {"/srv/HAMRADIO.SL2", 4, "...2"},
        {"/srv/HAMRADIO.SL2", 3, "..."},
        {"/srv/HAMRADIO.SL2", 0, "..."},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        const std::string shown = ShortenedFromStart(c.path, c.width);
        EXPECT_EQ(shown, c.shown) << c.path << " in " << c.width;
        if (c.width >= 3) {
            EXPECT_LE(shown.size(), c.width) << c.path << " in " << c.width;
        }
    }
}

}  // namespace
}  // namespace qbx
