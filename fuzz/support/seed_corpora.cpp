/*
 * Builds the seeds of five harnesses, most of the work being to write files with the test kit,
 * read them back and join their bytes with the part marker. SeedsFor picks the builder by harness
 * name. The place of a part tells which file it is, so a file left out before a later part needs
 * an empty part in its stead. Command file and description line seeds are plain bytes without
 * parts.
 */
#include "support/seed_corpora.h"

#include <stdexcept>

#include "support/fuzz_bbs.h"
#include "support/fuzz_input.h"
#include "testkit/testkit.h"

namespace qbx::fuzz {

namespace fs = std::filesystem;
using namespace qbx::testkit;

namespace {

std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }
std::string FileText(const fs::path& p) { return Text(ReadFileBytes(p)); }

// ---- extraction: GAMES.SL2, GAMES.EDF, options

FileSpec File(const std::string& name, const std::string& description, std::vector<std::string> extended = {},
              std::size_t chunk = MaxChunk) {
    // The extended text is cut into chunks of `chunk` bytes; a small value makes even a short text
    // run over several records.
    FileSpec f;
    f.name = name;
    f.description = description;
    f.extended.lines = std::move(extended);
    f.extended.chunkSize = chunk;
    return f;
}

std::string ListSeed(const std::vector<FileSpec>& files, const FileListOptions& options = {},
                     const std::string& extra = {}) {
    TempDir dir;
    fs::path list = dir / "GAMES.SL2";
    WriteFileList(list, files, options);
    std::vector<std::string> parts{FileText(list)};
    // Without a description file no marker is written either, so the input has one part and the
    // file counts as absent, not as empty.
    if (options.writeEdf) parts.push_back(FileText(DescriptionFilePathFor(list)));
    if (!extra.empty()) {
        if (parts.size() < 2) parts.emplace_back();
        parts.push_back(extra);
    }
    return JoinParts(parts);
}

std::vector<Seed> ExtractionSeeds() {
    std::vector<Seed> seeds;
    {
        TempDir dir;
        DemoBbs bbs = WriteFuzzBbs(dir.Path(), true);
        // The harness fills the area GAMES from its input, so the lists of the other two areas are
        // also run as if they were that area's.
        for (const char* area : {"GAMES", "UTILS", "UPLOADS"}) {
            std::string list = FileText(bbs.dirsDir / (std::string(area) + ".SL2"));
            std::string edf = FileText(bbs.dirsDir / (std::string(area) + ".EDF"));
            seeds.push_back({std::string("sample-") + area, JoinParts({list, edf})});
        }
        std::string games = FileText(bbs.dirsDir / "GAMES.SL2");
        // The list alone, without a marker: the second part is not there, so neither is the
        // description file.
        seeds.push_back({"no-edf", games});
        // The third part is the options byte; the two files before it are the same as in the GAMES
        // sample.
        seeds.push_back({"no-ems", JoinParts({games, FileText(bbs.dirsDir / "GAMES.EDF"), "\x01"})});
    }

    std::vector<FileSpec> many;
    // Twelve files give the tree shapes below some depth. With chunks of 7 bytes, each extended
    // description needs a chain of records.
    for (int i = 0; i < 12; ++i) {
        std::string n = "FILE" + std::to_string(i) + ".ZIP";
        many.push_back(File(n, "Description of " + n,
                            {"First line of " + n, "", "The third line is longer than the chunk of one record",
                             "the fourth and the last"},
                            7));
    }
    // One entry differs from the rest: it has two lines of its own and no extended text, so the
    // same list covers both forms.
    many[3].line1 = "A first line that differs from the one-line description";
    many[3].line2 = "and a second line";
    many[3].extended = {};
    // Only the names change here; the descriptions go on saying FILE0.ZIP and FILE1.ZIP.
    many[0].name = "CHESS.ZIP";
    many[1].name = "DOOMSHR.ZIP";
    for (TreeShape shape : {TreeShape::LeftChain, TreeShape::RightChain, TreeShape::Cycle}) {
        FileListOptions o;
        o.shape = shape;
        // Only the cycle is scattered; the two chains keep the writer's usual record order. The
        // number in the seed's name is the enum's value, so it changes when TreeShape is
        // reordered.
        o.scatter = shape == TreeShape::Cycle;
        seeds.push_back({"shape-" + std::to_string(static_cast<int>(shape)), ListSeed(many, o)});
    }

    // Three files, each with its own damage, share one list, so a run that gets past one broken
    // chain goes on to the next. The small chunks of 3 and 4 bytes make the first two texts longer
    // than one record.
    std::vector<FileSpec> chains = {File("CHESS.ZIP", "Loops", {"one", "two"}, 3),
                                    File("DOOMSHR.ZIP", "Runs past the end", {"three", "four"}, 4),
                                    File("LONG.TXT", "Chunk length above 250", {std::string(240, 'x'), "y"})};
    chains[0].extended.end = ChainEnd::LoopsToFirst;
    chains[1].extended.end = ChainEnd::NextPastEnd;
    chains[2].extended.recordPatches = {{0, PatchByte(1, 255)}};
    seeds.push_back({"damaged-chains", ListSeed(chains)});

    std::vector<FileSpec> coded = {File("CODES.ZIP", "Stored bytes as they come")};
    coded[0].extended.storedText = std::string("\x06\x1C\xE3\x12\r", 5) + "ab\x01\x05-c\r" + "ab\x01\x00-c\r" +
                                   std::string("\x01\x00\x01\x01\xFF\x01\r", 7) + "\x02\xC1\xC2\r" +
                                   std::string("\x04\x00\x1F\x1A\r", 5) + "\r\r" + std::string(300, 'w') + "\r" +
                                   "no return at the end";
    // At 50 bytes a chunk the 300 w's alone need at least six records, so a single line is carried
    // across record ends.
    coded[0].extended.chunkSize = 50;
    coded.push_back(File("WIDE.ZIP", "A description forty characters long....",
                         {"A description forty characters long.... and then a line long enough to be wrapped at "
                          "forty-four characters",
                          "0", "A description forty characters long...."}));
    seeds.push_back({"stored-codes", ListSeed(coded)});

    // Names that are no plain file names: a parent directory, paths with either slash, a NUL and
    // nothing at all. The NUL needs the explicit length 3, since a string made from the bare
    // literal would stop after the E.
    std::vector<FileSpec> odd = {File("..", "dot dot"), File("A\\B.ZIP", "a path"), File("C/D", "another"),
                                 File(std::string("E\0F", 3), "a NUL"), File("", "no name"),
                                 File("CHESS.ZIP", "", {"", "   padded   "})};
    odd[0].line1 = "dot dot";
    odd[1].line1 = "a line of sixty characters, wrapped at fifty-five of them..";
    odd[1].line2 = "\x01\x02\x1F control bytes";
    seeds.push_back({"odd-names", ListSeed(odd)});

    std::vector<FileSpec> small = {File("CHESS.ZIP", "one", {"ext"}), File("DOOMSHR.ZIP", "two")};
    {
        FileListOptions o;
        // The record size of the list and the one in the record header are separate options: this
        // seed sets the first, the next two set the second.
        o.recordSize = 200;
        seeds.push_back({"record-200", ListSeed(small, o)});
    }
    {
        FileListOptions o;
        o.recordHeader.recordSize = 0;
        seeds.push_back({"record-size-0", ListSeed(small, o)});
    }
    {
        FileListOptions o;
        o.recordHeader.recordSize = 300;
        // The two files disagree with each other as well: 300 in the list's header, 0 in that of
        // the descriptions.
        o.edfHeader.recordSize = 0;
        seeds.push_back({"record-size-300", ListSeed(small, o)});
    }
    {
        FileListOptions o;
        o.dataStart = 301;
        o.edfHeader.dataStart = -5;
        seeds.push_back({"odd-data-start", ListSeed(small, o)});
    }
    {
        FileListOptions o;
        // The list holds two files, so record 1000 does not exist and the search fails at its
        // first step.
        o.header.root = 1000;
        seeds.push_back({"root-past-end", ListSeed(small, o)});
    }
    {
        std::vector<FileSpec> far = small;
        // The two entries miss the description file on either side: one record number lies far
        // beyond its end, the other is negative.
        far[0].extendedRecord = FarPastEnd;
        far[1].extendedRecord = -3;
        seeds.push_back({"description-past-end", ListSeed(far)});
    }
    {
        FileListOptions o;
        o.writeEdf = false;
        // No files and no description file, so the seed is the bytes of an empty list and nothing
        // else.
        seeds.push_back({"empty", ListSeed({}, o)});
    }
    return seeds;
}

// ---- area list: FILEDIR.SL2, FILEDIR.SQX, options and names

AreaSpec Area(const std::string& name, uint8_t attribute = 0) {
    AreaSpec a;
    a.name = name;
    a.dataPath = "C:\\DIRS\\";
    a.title = "The " + name + " area";
    a.filesPath = "C:\\FILES\\" + name + "\\";
    a.attribute = attribute;
    // Derived from the attribute, so that areas with different attributes differ here too:
    // attribute 2 gives 6, attribute 0 gives 0.
    a.flags = attribute * 3u;
    return a;
}

std::string AreaSeed(const std::vector<AreaSpec>& areas, const AreaListOptions& list, IndexKind index,
                     uint8_t options, const std::string& names) {
    TempDir dir;
    fs::path listPath = dir / "FILEDIR.SL2";
    // The list must be written first: the index is made from its file and from the layout returned
    // here.
    TreeLayout layout = WriteAreaList(listPath, areas, list);
    IndexOptions io;
    io.kind = index;
    WriteAreaIndex(dir / "FILEDIR.SQX", listPath, areas, layout, io);
    std::vector<std::string> parts{FileText(listPath)};
    // A missing index still gets an empty part, or the options would move up into its place. Its
    // file is not read, as there may be none.
    parts.push_back(index == IndexKind::Missing ? std::string() : FileText(dir / "FILEDIR.SQX"));
    // Options and names share the third part: its first byte is the options, the text after it one
    // name to a line.
    parts.push_back(std::string(1, static_cast<char>(options)) + names);
    return JoinParts(parts);
}

std::vector<Seed> AreaListSeeds() {
    std::vector<Seed> seeds;
    std::vector<AreaSpec> sample = {Area("GAMES", 1), Area("UPLOADS"), Area("UTILS", 2)};
    // Whole names, the beginning of one (GAM), one in lower case, the inside of one (LOADS), an
    // empty line and a name no area has.
    const std::string names = "GAMES\nGAM\ngames\nUT\nLOADS\n\nXYZ\nUTILS";
    seeds.push_back({"fresh", AreaSeed(sample, {}, IndexKind::Fresh, 0, names)});
    seeds.push_back({"stale", AreaSeed(sample, {}, IndexKind::Stale, 0x01, names)});
    seeds.push_back({"missing", AreaSeed(sample, {}, IndexKind::Missing, 0, names)});
    seeds.push_back({"truncated", AreaSeed(sample, {}, IndexKind::Truncated, 0, names)});
    // Here the text is an order of areas instead of names to look up. It has a comment line, a
    // padded name, a name given twice and an unknown one, and it leaves out UPLOADS.
    seeds.push_back({"reordered", AreaSeed(sample, {}, IndexKind::Fresh, 0x04,
                                           "# the order\n  UTILS  \nGAMES\nGAMES\nNOSUCH\n")});
    seeds.push_back({"little-memory", AreaSeed(sample, {}, IndexKind::Missing, 0x18, names)});

    std::vector<AreaSpec> many;
    // AREA100 to AREA119, and then three names of which GAM is the beginning of the other two.
    for (int i = 0; i < 20; ++i) many.push_back(Area("AREA" + std::to_string(100 + i), static_cast<uint8_t>(i)));
    many.push_back(Area("GAM"));
    many.push_back(Area("GAMES"));
    many.push_back(Area("GAMMA"));
    // The areas are already in order as built; the sort keeps them so when one is added elsewhere.
    std::sort(many.begin(), many.end(), [](const AreaSpec& a, const AreaSpec& b) { return a.name < b.name; });
    // AREA10 begins ten names (AREA100 to AREA109), REA11 lies inside ten others, and GAMM begins
    // GAMMA but is no area itself.
    const std::string manyNames = "GAM\nGAMM\nAREA10\nREA11\nAREA119\n";
    for (TreeShape shape : {TreeShape::LeftChain, TreeShape::Cycle}) {
        AreaListOptions o;
        o.shape = shape;
        o.scatter = true;
        seeds.push_back({"shape-" + std::to_string(static_cast<int>(shape)),
                         AreaSeed(many, o, IndexKind::Missing, 0, manyNames)});
    }
    {
        AreaListOptions o;
        // The tree holds 23 areas, so a count of 40 promises more than there are and the count of
        // 2 below promises fewer.
        o.areaCount = 40;
        seeds.push_back({"count-above-tree", AreaSeed(many, o, IndexKind::Missing, 0, manyNames)});
        o.areaCount = 2;
        seeds.push_back({"count-below-tree", AreaSeed(many, o, IndexKind::Missing, 0, manyNames)});
    }
    {
        AreaListOptions o;
        o.recordSize = 100;
        seeds.push_back({"record-100", AreaSeed(sample, o, IndexKind::Missing, 0, names)});
        o.recordSize = 200;
        seeds.push_back({"record-200", AreaSeed(sample, o, IndexKind::Missing, 0, names)});
        // A new object, because `o` still carries the record size 200.
        AreaListOptions zero;
        zero.header.recordSize = 0;
        seeds.push_back({"record-size-0", AreaSeed(sample, zero, IndexKind::Missing, 0, names)});
    }
    {
        AreaListOptions o;
        o.root = 77;
        seeds.push_back({"root-past-end", AreaSeed(sample, o, IndexKind::Missing, 0, names)});
    }
    std::vector<AreaSpec> mail = {Area("BULLETIN"), Area("GENERAL"), Area("MAIL"), Area("SYSOP")};
    seeds.push_back({"message-areas", AreaSeed(mail, {}, IndexKind::Missing, 0x02, "MAIL\nSYS\nGENERAL\n")});
    // 0x06 joins the 0x02 of the seed above with the 0x04 of "reordered", so the text is again an
    // order.
    seeds.push_back({"message-reordered", AreaSeed(mail, {}, IndexKind::Fresh, 0x06, "SYSOP\nMAIL\n")});
    return seeds;
}

// ---- command file

std::vector<Seed> CommandFileSeeds() {
    TempDir dir;
    DemoBbs bbs = WriteFuzzBbs(dir.Path(), false);
    std::string all;
    // The BBS was made without a QBX.CF, so its text is put together from the entries.
    for (const CommandEntry& e : bbs.commandEntries) all += FormatCommandEntry(e);
    std::vector<Seed> seeds = {{"all-areas", all}};
    seeds.push_back({"lower-case", FormatCommandEntry({"games", "C:\\FILES\\GAMES\\FILES.BBS", "Games"}) +
                                       FormatCommandEntry({"Utils", "c:\\files\\utils\\files.bbs", ""})});
    // Drops the final line end, then all from the line end before it: "a\r\nb\r\nc\r\n" becomes
    // "a\r\nb", so the last line kept has no return either.
    std::string shortLast = all.substr(0, all.size() - 2);
    shortLast = shortLast.substr(0, shortLast.rfind("\r\n"));
    seeds.push_back({"last-lines-missing", shortLast});
    std::string lf, cr;
    for (char c : all) {
        // Each copy loses one half of the line end: "a\r\nb" gives "a\nb" and "a\rb".
        if (c != '\r') lf += c;
        if (c != '\n') cr += c;
    }
    seeds.push_back({"lf-only", lf});
    seeds.push_back({"cr-only", cr});
    // Ctrl-Z ends a text file under DOS; here entries follow it. The text must have at least 40
    // bytes, or substr throws.
    seeds.push_back({"ctrl-z", all.substr(0, 40) + "\x1A" + all.substr(40)});
    // Each title names its case. GAMES comes four times, so an area repeated in one file is
    // covered too.
    seeds.push_back(
        {"odd-outputs", FormatCommandEntry({"GAMES", "C:\\FILES\\", "a directory"}) +
                            FormatCommandEntry({"UTILS", "C:\\NO\\SUCH\\DIR\\FILES.BBS", "no such path"}) +
                            FormatCommandEntry({"UPLOADS", "  C:\\OUT.BBS  ", "spaces"}) +
                            FormatCommandEntry({"NOSUCH", "C:\\NOSUCH.BBS", "no such area"}) +
                            FormatCommandEntry({"GAMES", std::string(300, 'A'), "a long name"}) +
                            FormatCommandEntry({"GAMES", "Q:\\FILES.BBS", "a drive not mapped"}) +
                            FormatCommandEntry({"GAMES", "C:\\..\\..\\FILES.BBS", "outside"})});
    seeds.push_back({"short-lines", "  GA\r\n\r\n\r\n  UTILS       \r\n\r\n"});
    seeds.push_back({"empty", ""});
    return seeds;
}

// ---- configuration: CONFIG.SL2, NODES.SL2, CHAT.SL2, options

std::string ConfigBytes(const ConfigSpec& plan) {
    TempDir dir;
    WriteConfig(dir / "CONFIG.SL2", plan);
    return FileText(dir / "CONFIG.SL2");
}

std::string NodesBytes(std::size_t size) {
    TempDir dir;
    WriteNodes(dir / "NODES.SL2", size);
    return FileText(dir / "NODES.SL2");
}

std::vector<Seed> ConfigSeeds() {
    std::vector<Seed> seeds;
    // Every seed gets all four parts, so the options are always the fourth. Without `chat` the
    // third is empty, not absent.
    auto add = [&](const std::string& name, const ConfigSpec& plan, std::size_t nodes, uint8_t options,
                   bool chat = false) {
        std::vector<std::string> parts{ConfigBytes(plan), NodesBytes(nodes)};
        parts.push_back(chat ? std::string(700, '\x11') : std::string());
        parts.push_back(std::string(1, static_cast<char>(options)));
        seeds.push_back({name, JoinParts(parts)});
    };
    ConfigSpec single;
    add("single-node", single, 256, 0x02);
    ConfigSpec multi;
    multi.nodeCount = 3;
    multi.nodeNumber = 2;
    multi.waitMethod = 1;
    // At 128 bytes a node record, three nodes need 384 bytes; 300 hold two records and 44 bytes of
    // the third.
    add("three-nodes-short-table", multi, 300, 0x06);
    // `multi` keeps its three nodes and node number 2 from the seed above; only the directories
    // and the wait method change.
    multi.chatDir = "C:\\DATA\\";
    multi.dataDir = "C:\\DATA\\";
    multi.waitMethod = 2;
    add("data-dir", multi, 128 * 5, 0x86, true);
    ConfigSpec slbbs;
    slbbs.waitMethod = 7;
    add("via-slbbs", slbbs, 256, 0x03 | 0x08 | 0x60);
    ConfigSpec old;
    old.version = 199;
    add("version-199", old, 256, 0x02);
    ConfigSpec shortFile;
    shortFile.fileSize = 6857;
    add("short-file", shortFile, 256, 0x02);
    ConfigSpec beyond;
    beyond.nodeCount = 2;
    // Node 9 of 2: the number lies beyond the count, and beyond the two records that 256 bytes
    // hold.
    beyond.nodeNumber = 9;
    add("node-number-beyond", beyond, 256, 0x02);
    ConfigSpec negative;
    negative.nodeCount = -1;
    negative.nodeNumber = -1;
    // 100 bytes are less than one node record, so the table is short as well as the counts
    // negative.
    add("negative-counts", negative, 100, 0x0E | 0x20);
    return seeds;
}

// ---- description lines

std::vector<Seed> DescriptionLineSeeds() {
    // Hand-made stored lines. "run-13" needs its explicit length because it holds a NUL. In
    // "run-past-255" the b stands in a literal of its own, since after \xFF it would be read as
    // one more hex digit.
    std::vector<Seed> seeds = {
        {"mode-6", std::string("\x06\x1C\xE3\x12", 4)},
        {"run", "ab\x01\x05-c"},
        {"run-13", std::string("ab\x01\x00-c", 6)},
        {"run-of-markers", std::string("\x01\x03\x01\x01\x02\x01", 6)},
        {"run-past-255", std::string(250, 'a') + std::string("\x01\xFF", 2) + "b"},
        {"dictionary-run", std::string("\x04\x01\x04\x09", 4)},
        {"spaces-overflow", "\x02" + std::string(200, '\xC1')},
        {"only-mode", "\x05"},
    };
    for (const char* text : {"The quick brown fox jumps over the lazy dog", "and the thing you are seeing",
                             "-----------------------------------------", "Runs on any 386 with 4 MB of memory."}) {
        for (int mode : {0, 2, 4, 6}) {
            try {
                // The line is encoded before push_back runs, so a text the encoder rejects for
                // this mode adds no seed. The list's size makes the names distinct: eight seeds
                // stand before these, so the first one added ends in -8.
                seeds.push_back({"coded-" + std::to_string(mode) + "-" + std::to_string(seeds.size()),
                                 EncodeDescriptionLine(text, static_cast<uint8_t>(mode))});
            } catch (const std::invalid_argument&) {
            }
        }
    }
    return seeds;
}

}  // namespace

// Each name needs its branch in SeedsFor, which throws for a name it does not know.
std::vector<std::string> HarnessNames() {
    return {"extraction", "area_list", "description_line", "command_file", "config"};
}

std::vector<Seed> SeedsFor(const std::string& harness) {
    if (harness == "extraction") return ExtractionSeeds();
    if (harness == "area_list") return AreaListSeeds();
    if (harness == "description_line") return DescriptionLineSeeds();
    if (harness == "command_file") return CommandFileSeeds();
    if (harness == "config") return ConfigSeeds();
    throw std::invalid_argument("no harness " + harness);
}

}  // namespace qbx::fuzz
