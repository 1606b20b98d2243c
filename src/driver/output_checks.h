#pragma once
// The run's outputs kept apart from each other and from its inputs. Before anything is
// read: the run log against QBX.CF, TEMPF.$$$ and the /HEADER and /FOOTER files, and
// the master list against all of them and the lists QBX.CF names. Once CONFIG.SL2 and
// FILEDIR.SL2 are read, and before any list, QBX.CF, index or log line is written: the
// master list, the run log and a QBX.CF the run writes against the BBS's files, and,
// for /A, the master list against the lists of the areas. Two that are one file end
// the run as a command line that cannot run (exit code 64), both named. What is
// gathered stays in the run's files, which no list of the run may replace; the areas'
// files among them are found by their names, so that a run with many areas looks at
// none of them until a name could be one.
#include <optional>
#include <string>
#include <vector>

#include "bbsconfig/bbs_config.h"
#include "bbsdata/area_lists.h"
#include "driver/options.h"
#include "driver/run_files.h"
#include "platform/terminal/console.h"
#include "platform/runtime/environment.h"

namespace qbx {

class OutputChecks {
public:
    OutputChecks(RunFiles& files, Console& console, const Options& options, const Environment& env)
        : files_(files), console_(console), options_(options), env_(env) {}

    // `lists`: the lists QBX.CF names, for /D with a master list or a web site.
    void CheckCommandLine(const std::string& logFile, const std::vector<NamedFile>& lists);
    void CheckBbsFiles(BbsConfig& config, AreaLists& areas);

private:
    // Every area's file list (NAME.SL2) and description file (NAME.EDF) in its data
    // path: a file is one of them when its name is an area's with one of those
    // extensions, and it is that area's file.
    class AreaFiles final : public RunFiles::Family {
    public:
        AreaFiles(RunFiles& files, AreaLists& areas) : files_(files), areas_(areas) {}
        std::optional<RunFiles::File> Match(const FileIdentity& id) override;

    private:
        RunFiles& files_;
        AreaLists& areas_;
    };

    // The files of the web site: in its directory, under the name of one of its pages
    // or of its other files (in any case).
    class SiteFiles final : public RunFiles::Family {
    public:
        SiteFiles(std::string dir, const FileIdentity& id) : dir_(std::move(dir)), id_(id) {}
        std::optional<RunFiles::File> Match(const FileIdentity& id) override;

    private:
        std::string dir_;
        FileIdentity id_;
    };
    // /WEB=DIR: a directory, or nothing yet; the web site's files a family of the
    // run's, none of them one of the run's inputs.
    void CheckWebSite(const std::vector<NamedFile>& lists);

    // An output of the run, with what to do when it is another of its files.
    struct Output {
        std::string what;
        std::string advice;
        std::string dosName;
        FileIdentity id;
    };
    [[noreturn]] void Collide(const Output& output, const std::string& other, const FileIdentity& where);
    // Ends the run when the output is one of the run's files gathered so far.
    void Apart(const Output& output);
    // Adds a file of the BBS, first making sure that no output is it.
    void AddBbsFile(std::string what, const std::string& dosName);

    RunFiles& files_;
    Console& console_;
    const Options& options_;
    const Environment& env_;
    std::vector<Output> outputs_;  // the master list, the run log, a QBX.CF the run writes
    std::optional<Output> master_;
    std::optional<AreaFiles> areaFiles_;
    std::optional<SiteFiles> siteFiles_;
};

}  // namespace qbx
