// Writes the demo BBS into a directory: five file areas with plain, two-line and long
// extended descriptions, lines that need wrapping, a file missing on disk and a
// 12-character name. Usage: make_demo_bbs DIRECTORY
#include <cstdio>
#include <filesystem>

#include "testkit/demo_bbs.h"

using qbx::testkit::DemoArea;
using qbx::testkit::DemoBbsSpec;
using qbx::testkit::DemoFile;

namespace {

DemoBbsSpec DemoSpec() {
    DemoBbsSpec plan;
    plan.config.nodeCount = 2;

    DemoArea games;
    games.name = "GAMES";
    games.title = "Games for DOS";
    games.files = {
        {"CHESS.ZIP", "Chess with a strong opponent", "Plays at club level.", "", {}, true, 48213,
         {1994, 3, 2, 21, 14, 6}},
        {"DOOMSHR.ZIP", "The shareware episode", "", "",
         {"Rip and tear through the first episode of the game that made everyone late for work.", "",
          "Runs on any 386 with 4 MB of memory.", "0", "Upload the registered version and lose your access!"},
         true, 2394112, {1993, 12, 10, 0, 1, 0}},
        {"NEWGAME.ZIP", "NEWGAME.ZIP", "NEWGAME.ZIP The best game of the year", "", {}, true, 77120,
         {1996, 7, 3, 10, 0, 0}},
        {"TETRIS.ARJ", "Falling blocks", "", "", {}, false, 0, {1990, 1, 1, 0, 0, 0}},
    };

    DemoArea utils;
    utils.name = "UTILS";
    utils.title = "Utilities and tools";
    utils.flags = 0x00000005;
    utils.files = {
        {"LIST77.ZIP", "The file viewer everyone uses", "Version 7.7, with the text and hex modes,",
         "and a search that ignores case.", {}, true, 93001, {1995, 6, 30, 9, 30, 0}},
        {"PKZ204G.EXE", "The archiver", "", "",
         {"The standard archiver and its extractor.", "Self-extracting: run it in an empty directory."}, true,
         202574, {1993, 2, 1, 2, 4, 0}},
        {"README", "  Read me first  ", "", "", {}, true, 1234, {1996, 7, 3, 8, 15, 0}},
        {"BACKUPTOOL.Z", "A new game by ACME", "A new game by ACME and friends", "", {}, true, 15360,
         {1997, 11, 21, 18, 40, 0}},
    };

    DemoArea docs;
    docs.name = "DOCS";
    docs.title = "Texts, FAQs and documentation";
    docs.files = {
        {"MODEMFAQ.TXT", "Frequently asked questions about modems", "", "",
         {"Everything about init strings, S-registers, error correction and compression, from the",
          "basics of the Hayes command set to the fine points of V.34 and the long story of how",
          "the 56k standards came about, written by a sysop who has seen every modem there is."},
         true, 187345, {1998, 4, 1, 12, 0, 0}},
        {"BBSLIST.TXT", "Boards in the area", "Updated monthly; please send corrections to the sysop here.",
         "", {}, true, 20480, {1999, 1, 5, 7, 7, 0}},
    };

    DemoArea ham;
    ham.name = "HAMRADIO";
    ham.title = "Amateur radio";
    ham.files = {
        {"PACKET.ZIP", "Packet radio terminal", "For TNCs in KISS mode.", "Needs a serial port and a TNC.", {},
         true, 65000, {1995, 9, 9, 9, 9, 0}},
    };

    DemoArea uploads;
    uploads.name = "UPLOADS";
    uploads.title = "New uploads (not yet checked)";

    plan.areas = {docs, games, ham, uploads, utils};
    return plan;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo_bbs DIRECTORY\n");
        return 2;
    }
    std::filesystem::path root(argv[1]);
    std::filesystem::remove_all(root);
    qbx::testkit::DemoBbs bbs = qbx::testkit::WriteDemoBbs(root, DemoSpec());
    std::printf("%s\n", bbs.home.string().c_str());
    return 0;
}
