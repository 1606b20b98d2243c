#pragma once
// The program's data layer over a BBS in a fresh directory, on real files behind the
// fault injector.
//
// The BBS lies in a fresh directory that stands for drive C: and is the current
// directory meanwhile (TEMPF.$$$ goes there):
//   CONFIG.SL2      its DataDir is C:\DATA\ (so DATA/)
//   DATA/           FILEDIR.SL2, FILEDIR.SQX, SUBBOARD.SL2, SUBBOARD.SQX
//   DIRS/           every area's data path C:\DIRS\: NAME.SL2, NAME.EDF
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bbsconfig/multitasker.h"
#include "bbsdata/data_layer.h"
#include "platform/runtime/dos_clock.h"
#include "platform/runtime/memory.h"
#include "driver/program_end.h"
#include "platform/runtime/time_source.h"
#include "support/in_directory.h"
#include "support/program_end.h"
#include "support/rig.h"
#include "testkit/testkit.h"

namespace qbx::test {

namespace fs = std::filesystem;

inline constexpr const char* kDirsPath = "C:\\DIRS\\";

// What the data layer stands on in a test, built before it: the BBS's directory (the
// current one meanwhile), the platform services, a clock that stands still, the
// multitasker, the heap and the exit actions.
struct DataLayerGround {
    // `emsPages`: the value of QUILLBOX_EMS_PAGES, unset when empty.
    explicit DataLayerGround(const std::string& emsPages) : cd(root.Path().string()) {
        rig.env.variables["QUILLBOX_DRIVE_C"] = root.Path().string();
        if (!emsPages.empty()) rig.env.variables["QUILLBOX_EMS_PAGES"] = emsPages;
    }
    DataServices Services() {
        return {.files = rig.files,
                .dos = rig.dos,
                .waiter = rig.waiter,
                .multitasker = multitasker,
                .env = rig.env,
                .console = rig.console,
                .heap = heap,
                .exits = exits};
    }

    testkit::TempDir root;
    InDirectory cd;
    PlatformRig rig;
    FakeTimeSource time;
    DosClock clock{time};
    Multitasker multitasker{rig.dos, clock};
    HeapInfo heap;
    ExitStack exits;
};

class DataLayer : public DataLayerGround, public qbx::DataLayer {
public:
    explicit DataLayer(const std::string& emsPages = "") : DataLayerGround(emsPages), qbx::DataLayer(Services()) {
        fs::create_directories(root / "DATA");
        fs::create_directories(root / "DIRS");
        testkit::ConfigSpec plan;
        plan.dataDir = "C:\\DATA\\";
        testkit::WriteConfig(root / "CONFIG.SL2", plan);
    }

    // The start-ups in the program's order; the configuration is read from CONFIG.SL2.
    void Start() {
        StartUp();
        if (!config.LoadBbsConfig(config_flags::Config)) ADD_FAILURE() << "CONFIG.SL2 not loaded";
    }
    // The end of the program: every exit action.
    Ending End() {
        int code = 0;
        std::optional<RuntimeError> error;
        RunExitActions(exits, code, error);
        return {!error && code == 0, code, error ? error->number : 0};
    }

    fs::path Data(const std::string& name) const { return root / "DATA" / name; }
    fs::path Dirs(const std::string& name) const { return root / "DIRS" / name; }

    // A file area whose data path is DIRS/.
    static testkit::AreaSpec Area(const std::string& name, uint8_t attribute = 0, uint32_t flags = 0) {
        testkit::AreaSpec a;
        a.name = name;
        a.dataPath = kDirsPath;
        a.title = "Title of " + name;
        a.filesPath = "C:\\FILES\\" + name + "\\";
        a.attribute = attribute;
        a.flags = flags;
        return a;
    }
    static std::vector<testkit::AreaSpec> Areas(const std::vector<std::string>& names) {
        std::vector<testkit::AreaSpec> areas;
        for (const std::string& n : names) areas.push_back(Area(n));
        return areas;
    }

    // FILEDIR.SL2 (or SUBBOARD.SL2) and its index.
    testkit::TreeLayout WriteAreas(const std::vector<testkit::AreaSpec>& specs, const testkit::AreaListOptions& list = {},
                                   const testkit::IndexOptions& index = {}, AreaKind kind = FileAreas) {
        std::string base = kind == FileAreas ? "FILEDIR" : "SUBBOARD";
        testkit::TreeLayout layout = testkit::WriteAreaList(Data(base + ".SL2"), specs, list);
        testkit::WriteAreaIndex(Data(base + ".SQX"), Data(base + ".SL2"), specs, layout, index);
        return layout;
    }

    // An area's NAME.SL2 with its NAME.EDF in DIRS/.
    testkit::TreeLayout WriteDirectory(const std::string& name, const std::vector<testkit::FileSpec>& files,
                                       const testkit::FileListOptions& options = {}) {
        return testkit::WriteFileList(Dirs(name + ".SL2"), files, options);
    }

    // Counts the calls of one kind whose path contains `part` (fd calls have none),
    // from now on; the count lives as long as the fixture.
    int& CountCalls(Sys kind, const std::string& part) {
        counters_.push_back(std::make_unique<int>(0));
        int* n = counters_.back().get();
        rig.sys.Fail(kind, 5, 1, 1, [n, part](int, const char* path) {
            if (std::strstr(path, part.c_str()) != nullptr) ++*n;
            return false;
        });
        return *n;
    }

private:
    std::vector<std::unique_ptr<int>> counters_;
};

inline testkit::IndexOptions Index(testkit::IndexKind kind, std::optional<int64_t> secondsAfterList = std::nullopt) {
    testkit::IndexOptions o;
    o.kind = kind;
    o.secondsAfterList = secondsAfterList;
    return o;
}

// The names of the index entries, in index order.
inline std::vector<std::string> IndexNames(const testkit::Bytes& index) {
    std::vector<std::string> names;
    for (std::size_t at = 0; at + 16 <= index.size(); at += 16)
        names.push_back(CountedString::FromField(&index[at + 2], 8).Str());
    return names;
}

}  // namespace qbx::test
