// The documents a run writes besides its lists (the master list, the formats options
// ask for, the web pages to come) are fed by the same walk as each area's list: every
// area the run writes, in QBX.CF's order, with every entry as the list has it; an area
// whose list is not written is taken back; a document that cannot be begun, kept or
// finished ends the run, named. The lists stay what they are without the document.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "driver/list_format.h"
#include "platform/runtime/dos_time.h"
#include "support/program_on_bbs.h"

namespace qbx::test {
namespace {

namespace fs = std::filesystem;

// What a document is told, one line a call; it fails where it is told to.
class RecordingFormat final : public ListFormat {
public:
    enum class FailAt { Nothing, Begin, Abandon, End };
    RecordingFormat(std::vector<std::string>& calls, FailAt failAt) : calls_(calls), failAt_(failAt) {}

    bool BeginDocument(FormatFailure& f) override { return Step("begin", FailAt::Begin, f); }
    void BeginArea(const ListArea& a) override {
        calls_.push_back("area " + std::string(a.name) + " (" + std::string(a.title) + ") of " +
                         std::to_string(a.records));
    }
    bool AddEntry(const ListEntry& e) override {
        std::string line = "  " + std::string(e.name);
        if (e.onDisk) {
            const DosDateTime d = UnpackDosDateTime(e.time);
            char date[16];
            std::snprintf(date, sizeof date, "%04d-%02d-%02d", d.year, d.month, d.day);
            line += " " + std::to_string(e.size) + " " + date;
        } else {
            line += " not on disk";
        }
        line += " \"" + std::string(e.description) + "\"";
        for (std::string_view l : e.lines) line += " | " + std::string(l);
        if (e.extended) line += " (extended)";
        calls_.push_back(line);
        return true;
    }
    void EndArea() override { calls_.push_back("end of area"); }
    bool AbandonArea(FormatFailure& f) override { return Step("abandon", FailAt::Abandon, f); }
    bool EndDocument(FormatFailure& f) override { return Step("end", FailAt::End, f); }

private:
    bool Step(const char* what, FailAt at, FormatFailure& f) {
        calls_.push_back(what);
        if (failAt_ != at) return true;
        f.lines = {"quillbox: the test document failed at " + std::string(what)};
        return false;
    }
    std::vector<std::string>& calls_;
    FailAt failAt_;
};

// The program run in-process with one more document.
int RunWith(ProgramOnBbs& run, const std::vector<std::string>& args, std::unique_ptr<ListFormat> format) {
    InDirectory cd(run.bbs.home);
    run.env.arguments = args;
    Host host{run.fs, run.env, run.time, run.dos, run.upper, run.heap, run.noKeys, run.out, run.err};
    Program program(host);
    program.AddFormat(std::move(format));
    return program.Run();
}

std::string Read(const fs::path& p) {
    testkit::Bytes b = testkit::ReadFileBytes(p);
    return std::string(b.begin(), b.end());
}

const std::vector<std::string> kAreas = {"GAMES", "UTILS", "UPLOADS"};

TEST(RunDocuments, EveryAreaAndEntryInOneWalkBesideTheListsAndTheMasterList) {
    ProgramOnBbs plain(testkit::SampleBbs());
    const fs::path master = plain.root / "all.txt";
    ASSERT_EQ(plain.Run({"/D", "/ALL=" + master.string()}, plain.noKeys), 0) << plain.err.text;

    ProgramOnBbs run(testkit::SampleBbs());
    const fs::path master2 = run.root / "all.txt";
    std::vector<std::string> calls;
    ASSERT_EQ(RunWith(run, {"/D", "/ALL=" + master2.string()},
                      std::make_unique<RecordingFormat>(calls, RecordingFormat::FailAt::Nothing)),
              0)
        << run.err.text;
    const std::vector<std::string> expected = {
        "begin",
        "area GAMES (Games for DOS) of 3",
        "  CHESS.ZIP 48213 1994-03-02 \"Chess with a strong opponent\" | Plays at club level.",
        "  DOOMSHR.ZIP 2394112 1993-12-10 \"The shareware episode\" | Rip and tear through the first episode. |  | "
        "Runs on any 386 with 4 MB of memory. | ----------------------------------------- | Upload the registered "
        "version and lose your | access! (extended)",
        "  TETRIS.ARJ not on disk \"Falling blocks\"",
        "end of area",
        "area UTILS (Utilities and tools) of 2",
        "  LIST77.ZIP 93001 1995-06-30 \"The file viewer everyone uses\" | Version 7.7, with the text and hex modes, "
        "| and a search that ignores case.",
        "  PKZ204G.EXE 202574 1993-02-01 \"The archiver\" | The standard archiver and its extractor. | "
        "Self-extracting: run it in an empty | directory. (extended)",
        "end of area",
        "area UPLOADS (New uploads (not yet checked)) of 0",
        "end of area",
        "end",
    };
    EXPECT_EQ(calls, expected);
    // The lists and the master list are those of a run without the document.
    for (const std::string& area : kAreas)
        EXPECT_EQ(Read(run.bbs.FilesDir(area) / "FILES.BBS"), Read(plain.bbs.FilesDir(area) / "FILES.BBS")) << area;
    EXPECT_EQ(Read(master2), Read(master));
    // And so are its lines, but for where the BBS lies.
    std::string lines = run.out.text;
    for (std::size_t at; (at = lines.find(run.root.Path().string())) != std::string::npos;)
        lines.replace(at, run.root.Path().string().size(), plain.root.Path().string());
    EXPECT_EQ(lines, plain.out.text);
}

TEST(RunDocuments, AnAreaWhoseListIsNotWrittenIsTakenBack) {
    ProgramOnBbs run(testkit::SampleBbs());
    // UTILS's second file cannot be looked up: its list cannot be told.
    run.sys.Fail(Sys::Fstatat, EIO, 1, 1,
                 [](int, const char* path) { return std::strstr(path, "PKZ204G.EXE") != nullptr; });
    std::vector<std::string> calls;
    EXPECT_EQ(RunWith(run, {"/D"}, std::make_unique<RecordingFormat>(calls, RecordingFormat::FailAt::Nothing)), 3);
    const auto utils = std::find(calls.begin(), calls.end(), "area UTILS (Utilities and tools) of 2");
    ASSERT_NE(utils, calls.end());
    ASSERT_GE(calls.end() - utils, 3);
    EXPECT_EQ(utils[2], "abandon") << "no end of area for it";
    EXPECT_EQ(calls.back(), "end");
    EXPECT_FALSE(fs::exists(run.bbs.FilesDir("UTILS") / "FILES.BBS"));
    EXPECT_TRUE(fs::exists(run.bbs.FilesDir("UPLOADS") / "FILES.BBS"));
}

TEST(RunDocuments, ADocumentThatCannotGoOnEndsTheRunNamed) {
    const struct {
        RecordingFormat::FailAt at;
        bool lookupFails;  // UTILS's list is not written, so the document gives it back
        bool listsWritten;
        const char* step;
    } cases[] = {
        {RecordingFormat::FailAt::Begin, false, false, "begin"},
        {RecordingFormat::FailAt::Abandon, true, false, "abandon"},
        {RecordingFormat::FailAt::End, false, true, "end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        ProgramOnBbs run(testkit::SampleBbs());
        if (c.lookupFails)
            run.sys.Fail(Sys::Fstatat, EIO, 1, 1,
                         [](int, const char* path) { return std::strstr(path, "PKZ204G.EXE") != nullptr; });
        std::vector<std::string> calls;
        EXPECT_EQ(RunWith(run, {"/D"}, std::make_unique<RecordingFormat>(calls, c.at)), 1);
        EXPECT_NE(run.err.text.find("quillbox: the test document failed at " + std::string(c.step) + "\n"),
                  std::string::npos)
            << run.err.text;
        EXPECT_EQ(calls.back(), c.step) << "nothing after it";
        // Begun before any list, the run leaves every list as it was; after the lists
        // were put in place, they stay.
        EXPECT_EQ(fs::exists(run.bbs.FilesDir("GAMES") / "FILES.BBS"), c.listsWritten || c.lookupFails);
        EXPECT_EQ(fs::exists(run.bbs.FilesDir("UPLOADS") / "FILES.BBS"), c.listsWritten);
    }
}

}  // namespace
}  // namespace qbx::test
