/*
 * Gives end-to-end tests a disposable BBS and a way to run the real program on it. The constructor
 * installs the program under bin; Make then writes the BBS under c and records it in bbs, which
 * Run and FilesBbs read, so Make has to come first. The log is read from bin, outside the BBS
 * tree, so it outlasts a BBS that a test deletes and makes again.
 */
#pragma once
// A demo BBS in a temporary directory and the built program installed beside it, run
// from the BBS home with drive C: mapped to the BBS's root.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/start_entry.h"
#include "testkit/testkit.h"

namespace qbx::test {

inline const std::string kIndent(33, ' ');

class BbsTest : public ::testing::Test {
protected:
    BbsTest() {
        std::filesystem::create_directories(dir / "bin");
        program = InstallProgram((dir / "bin").string());
    }
    testkit::DemoBbs Make(const testkit::DemoBbsSpec& plan) {
        bbs = testkit::WriteDemoBbs(dir / "c", plan);
        return bbs;
    }
    // The drive mapping is set last and replaces one passed in env.
    RunResult Run(const std::vector<std::string>& args, std::map<std::string, std::string> env = {},
                  const std::string& input = "") {
        env[bbs.driveVariable] = bbs.root.string();
        return RunProgram(program, args, bbs.home.string(), env, input);
    }
    std::string FilesBbs(const std::string& area) const {
        return ReadText(bbs.FilesDir(area) / "FILES.BBS");
    }
    std::string Log() const { return ReadText(dir / "bin" / "Quillbox.Log"); }
    // The log's messages without their time stamps.
    std::vector<std::string> LogMessages() const {
        std::vector<std::string> out;
        std::string log = Log();
        std::size_t start = 0;
        while (start < log.size()) {
            std::size_t end = log.find("\r\n", start);
            // A last line without CR LF is taken up to the end of the log.
            if (end == std::string::npos) end = log.size();
            // The stamp, as in "12-22-2026 09:05:07 ", takes 10 + 1 + 8 + 1 = 20 characters; a
            // line must be at least that long.
            out.push_back(log.substr(start + 20, end - start - 20));
            start = end + 2;
        }
        return out;
    }
    static std::string ReadText(const std::filesystem::path& p) {
        testkit::Bytes b = testkit::ReadFileBytes(p);
        return std::string(b.begin(), b.end());
    }
    // A whole FILES.BBS: the header, the entries as given, the trailer.
    static std::string List(const std::string& dirName, const std::string& entries, unsigned count) {
        // The count comes from the caller and is not derived from the entries.
        return "This is a FILES.BBS of the directory " + dirName + "\r\n\r\n" + entries + std::to_string(count) +
               " files processed.\r\n";
    }
    static testkit::DemoBbsSpec OneArea(const std::string& name, std::vector<testkit::DemoFile> files) {
        testkit::DemoBbsSpec plan;
        testkit::DemoArea area;
        area.name = name;
        area.title = "Area " + name;
        area.files = std::move(files);
        plan.areas = {area};
        plan.writeCommandFile = true;
        return plan;
    }

    testkit::TempDir dir;
    std::string program;
    testkit::DemoBbs bbs;
};

}  // namespace qbx::test
