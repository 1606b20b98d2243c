/*
 * Writes a whole small BBS below a root folder and returns a DemoBbs with its paths and command
 * entries. WriteDemoBbs first writes the configuration and node table, then collects the area
 * records, creates the files and file lists area by area, and ends with the area list, its index
 * and the optional command file. SampleBbs supplies a ready plan for it.
 */
#include "testkit/demo_bbs.h"

#include "testkit/file_bytes.h"
#include "testkit/file_list_writer.h"

namespace qbx::testkit {

namespace fs = std::filesystem;

namespace {

// The date is set last, because writing and resizing the file would change its time again. The
// folder must already exist.
void PutFileOnDisk(const fs::path& dir, const DemoFile& f) {
    fs::path p = dir / f.name;
    WriteFileBytes(p, Bytes{});
    ResizeFile(p, f.size);
    SetFileDosTime(p, PackDosDateTime(f.date));
}

FileSpec ToFileSpec(const DemoFile& f) {
    FileSpec s;
    s.name = f.name;
    s.description = f.description;
    s.line1 = f.line1;
    s.line2 = f.line2;
    s.extended.lines = f.extended;
    return s;
}

}  // namespace

DemoBbs WriteDemoBbs(const fs::path& root, const DemoBbsSpec& plan) {
    DemoBbs bbs;
    bbs.root = root;
    bbs.home = root / "BBS";
    bbs.dataDir = bbs.home / "DATA";
    bbs.dirsDir = bbs.home / "DIRS";
    bbs.driveVariable = "QUILLBOX_DRIVE_C";
    fs::create_directories(bbs.dataDir);
    fs::create_directories(bbs.dirsDir);

    // The plan is const, so the default goes into a copy. An empty dataDir is replaced here and
    // therefore never reaches the file.
    ConfigSpec config = plan.config;
    if (config.dataDir.empty()) config.dataDir = DemoDataDir;
    WriteConfig(bbs.home / "CONFIG.SL2", config);
    WriteNodes(bbs.dataDir / "NODES.SL2", plan.nodesSize);

    std::vector<AreaSpec> areas;
    for (const DemoArea& a : plan.areas) {
        AreaSpec s;
        s.name = a.name;
        s.dataPath = a.dataPath.empty() ? std::string(DemoDirsPath) : a.dataPath;
        s.title = a.title;
        // FilesPath is the path stored in the records and command entries, while FilesDir below is
        // the folder in which the files are really created.
        s.filesPath = DemoBbs::FilesPath(a.name);
        s.attribute = a.attribute;
        s.flags = a.flags;
        areas.push_back(s);
        // The entries are collected even when no command file is to be written, so a caller can
        // still use them from the result.
        bbs.commandEntries.push_back({a.name, s.filesPath + "FILES.BBS", a.title});
    }

    for (const DemoArea& a : plan.areas) {
        fs::path files = bbs.FilesDir(a.name);
        fs::create_directories(files);
        // A generator takes precedence: the count is then generatedCount, and the area's files
        // list is ignored.
        const bool generated = static_cast<bool>(a.generate);
        const std::size_t count = generated ? a.generatedCount : a.files.size();
        // Such an area keeps its record in the area list and its files on disk, but gets no file
        // list of its own.
        if (!a.writeFileList) {
            for (std::size_t i = 0; i < count; ++i) {
                DemoFile f = generated ? a.generate(i) : a.files[i];
                if (f.onDisk) PutFileOnDisk(files, f);
            }
            continue;
        }
        FileListOptions options;
        options.header.attribute = a.attribute;
        options.header.flags = a.flags;
        options.header.directoryPath = DemoBbs::FilesPath(a.name);
        options.shape = a.shape;
        // The callback builds entry i, puts the file on disk if it is marked so, and returns the
        // list's form of it. A large generated area is thus never held here as a whole.
        WriteFileList(
            bbs.dirsDir / (a.name + ".SL2"), count,
            [&](std::size_t i) {
                DemoFile f = generated ? a.generate(i) : a.files[i];
                if (f.onDisk) PutFileOnDisk(files, f);
                return ToFileSpec(f);
            },
            options);
    }

    AreaListOptions listOptions;
    listOptions.shape = plan.areaShape;
    fs::path list = bbs.dataDir / "FILEDIR.SL2";
    // The index comes after the list, since it needs both the layout returned here and the list
    // file's time stamp.
    TreeLayout layout = WriteAreaList(list, areas, listOptions);
    IndexOptions indexOptions;
    indexOptions.kind = plan.index;
    WriteAreaIndex(bbs.dataDir / "FILEDIR.SQX", list, areas, layout, indexOptions);

    if (plan.writeCommandFile) WriteCommandFile(bbs.home / "QBX.CF", bbs.commandEntries);
    return bbs;
}

// The sample covers the differing cases in a few entries: GAMES has an extended description with
// an empty line and a file that is listed but not on disk, UTILS has a file with both extra
// description lines, and UPLOADS has no files at all.
DemoBbsSpec SampleBbs() {
    DemoBbsSpec plan;
    plan.config.nodeCount = 2;

    DemoArea games;
    games.name = "GAMES";
    games.title = "Games for DOS";
    games.attribute = 0x01;
    games.files = {
        {"CHESS.ZIP", "Chess with a strong opponent", "Plays at club level.", "", {}, true, 48213,
         {1994, 3, 2, 21, 14, 6}},
        {"DOOMSHR.ZIP", "The shareware episode", "", "",
         {"Rip and tear through the first episode.", "", "Runs on any 386 with 4 MB of memory.",
          "-----------------------------------------", "Upload the registered version and lose your access!"},
         true, 2394112, {1993, 12, 10, 0, 1, 0}},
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
    };

    DemoArea empty;
    empty.name = "UPLOADS";
    empty.title = "New uploads (not yet checked)";

    plan.areas = {games, utils, empty};
    plan.writeCommandFile = true;
    return plan;
}

}  // namespace qbx::testkit
