// Writes the demo BBS into a directory: the test kit's sample BBS with two more areas
// and the entries that show the list's rules (a trimmed description, one repeated in
// its first line, a "0" line, lines that need wrapping, a 12-character name).
// Usage: make_demo_bbs DIRECTORY
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "testkit/demo_bbs.h"

using qbx::testkit::DemoArea;
using qbx::testkit::DemoBbsSpec;
using qbx::testkit::DemoFile;

namespace {

// Builds a plan of a demo BBS in memory, writes it to the directory given and prints the BBS's
// home. DemoPlan starts from the test kit's sample, changes areas it finds through AreaNamed,
// which needs a name the plan has, and adds new ones. Before anything is written, main reads the
// arguments and asks MayReplace whether the directory may be cleared; that answer has to come
// first, since everything in the directory is then deleted.
DemoArea& AreaNamed(DemoBbsSpec& plan, const std::string& name) {
    return *std::find_if(plan.areas.begin(), plan.areas.end(), [&](const DemoArea& a) { return a.name == name; });
}

DemoBbsSpec DemoPlan() {
    DemoBbsSpec plan = qbx::testkit::SampleBbs();

    DemoArea& games = AreaNamed(plan, "GAMES");
    // Files are picked by position here and in the insertion below, so the sample's GAMES area
    // must hold at least two.
    games.files[1].extended = {"Rip and tear through the first episode of the game that made everyone late for work.",
                               "", "Runs on any 386 with 4 MB of memory.", "0",
                               "Upload the registered version and lose your access!"};
    games.files.insert(games.files.begin() + 2, {"NEWGAME.ZIP", "NEWGAME.ZIP", "NEWGAME.ZIP The best game of the year",
                                                 "", {}, true, 77120, {1996, 7, 3, 10, 0, 0}});

    DemoArea& utils = AreaNamed(plan, "UTILS");
    // The spaces around the description are meant: they give the list something to trim.
    utils.files.push_back({"README", "  Read me first  ", "", "", {}, true, 1234, {1996, 7, 3, 8, 15, 0}});
    // The name is 12 characters long with its dot, 10 before it and 1 after, so it fills the width
    // without having the 8.3 shape.
    utils.files.push_back({"BACKUPTOOL.Z", "A new game by ACME", "A new game by ACME and friends", "", {}, true, 15360,
                           {1997, 11, 21, 18, 40, 0}});

    DemoArea docs;
    docs.name = "DOCS";
    docs.title = "Texts, FAQs and documentation";
    docs.files = {
        {"MODEMFAQ.TXT", "Frequently asked questions about modems", "", "",
         {"Everything about init strings, S-registers, error correction and compression, from the",
          "basics of the Hayes command set to the fine points of V.34 and the long story of how",
          "the 56k standards came about, written by a sysop who has seen every modem there is."},
         true, 187345, {1998, 4, 1, 12, 0, 0}},
        {"BBSLIST.TXT", "Boards in the area", "Updated monthly; please send corrections to the sysop here.", "", {},
         true, 20480, {1999, 1, 5, 7, 7, 0}},
    };

    DemoArea ham;
    ham.name = "HAMRADIO";
    ham.title = "Amateur radio";
    ham.files = {{"PACKET.ZIP", "Packet radio terminal", "For TNCs in KISS mode.", "Needs a serial port and a TNC.",
                  {}, true, 65000, {1995, 9, 9, 9, 9, 0}}};

    // Added only now, after the last use of games and utils: growing the list may move its areas
    // and leave those references dangling.
    plan.areas.push_back(docs);
    plan.areas.push_back(ham);
    // Sorting puts the new areas in their places by name among the sample's.
    std::sort(plan.areas.begin(), plan.areas.end(), [](const DemoArea& a, const DemoArea& b) { return a.name < b.name; });
    return plan;
}

constexpr const char* kUsage =
    "usage: make_demo_bbs [--] DIRECTORY\n"
    "Writes a demo SearchLight BBS into DIRECTORY (drive C: of the BBS's paths) and prints\n"
    "its home, where quillbox runs with QUILLBOX_DRIVE_C=DIRECTORY. A demo BBS already\n"
    "there is replaced; a directory that holds anything else is left alone.\n";

// Exit code 64 marks a wrong command line; a directory that may not be replaced ends with 1
// instead.
int UsageError(const std::string& what) {
    std::fprintf(stderr, "make_demo_bbs: %s\n%s", what.c_str(), kUsage);
    return 64;
}

// What may be replaced: nothing yet, an empty directory, or a demo BBS written before.
bool MayReplace(const std::filesystem::path& root, std::string& why) {
    std::error_code ec;
    // The link itself is looked at, not what it points to, so a symbolic link to a directory is
    // refused as no directory.
    const auto status = std::filesystem::symlink_status(root, ec);
    if (!std::filesystem::exists(status)) return true;
    if (!std::filesystem::is_directory(status)) {
        why = "is not a directory";
        return false;
    }
    if (std::filesystem::is_empty(root, ec) && !ec) return true;
    // Both marks are needed: a directory with a FILES folder but no BBS/CONFIG.SL2 is left alone.
    if (std::filesystem::is_regular_file(root / "BBS" / "CONFIG.SL2", ec) &&
        std::filesystem::is_directory(root / "FILES", ec))
        return true;
    why = "holds files and is no demo BBS";
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const char* directory = nullptr;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (options && (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0)) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (options && std::strcmp(a, "--") == 0) {
            // From here on a leading dash is part of a name, so "-- -demo" writes to a directory
            // called "-demo".
            options = false;
            continue;
        }
        // A single "-" is no option and passes as a directory name.
        if (options && a[0] == '-' && a[1] != '\0') return UsageError(std::string("unknown option ") + a);
        if (directory != nullptr) return UsageError("one directory only");
        directory = a;
    }
    if (directory == nullptr || directory[0] == '\0') return UsageError("no directory given");
    std::filesystem::path root(directory);
    if (std::string why; !MayReplace(root, why)) {
        std::fprintf(stderr, "make_demo_bbs: %s %s; name a new directory\n", directory, why.c_str());
        return 1;
    }
    // Clears the old demo completely, so no file of an earlier plan stays among the new ones. For
    // a directory that does not exist yet this does nothing.
    std::filesystem::remove_all(root);
    qbx::testkit::DemoBbs bbs = qbx::testkit::WriteDemoBbs(root, DemoPlan());
    // The home is all that goes to the standard output, while errors go to stderr, so a script can
    // take the line as it is.
    std::printf("%s\n", bbs.home.string().c_str());
    return 0;
}
