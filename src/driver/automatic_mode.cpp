#include "driver/automatic_mode.h"

#include <string>

#include "bbsconfig/string_helpers.h"
#include "driver/advice.h"
#include "driver/command_file_generator.h"
#include "platform/files/dos_errors.h"
#include "driver/program_end.h"
#include "platform/files/system_error_text.h"
#include "platform/files/text_file.h"

namespace qbx {
namespace {

[[noreturn]] void CommandFileUnreadable(Console& console, const std::string& cause, uint16_t code) {
    console.ErrorMessage(std::string(kMessagePrefix) + "cannot read QBX.CF: " + cause);
    if (code == dos::TooManyOpenFiles) console.ErrorMessage(kOpenFileLimitAdvice);
    Halt(1);
}

std::string FilesNotOnDisk(uint64_t n) {
    return std::to_string(n) + (n == 1 ? " file" : " files") + " not on disk";
}

// How the list took its place: "written to PATH", or in a dry run what it would do.
std::string OutcomeText(const TextFile& list) {
    switch (list.Outcome()) {
        case ReplaceOutcome::Replaced: return " written to " + list.TargetPath();
        case ReplaceOutcome::Unchanged: return ", unchanged, " + list.TargetPath();
        case ReplaceOutcome::WouldChange: return ", would change, " + list.TargetPath();
    }
    return {};
}

std::string TrimmedName(const std::string& name) {
    CountedString n(name);
    TrimSpaces(n);
    return n.Str();
}

}  // namespace

std::vector<NamedFile> AutomaticMode::ListsNamed() {
    TextFile commands(dos_, &waiter_);
    commands.Assign(kCommandFileName);
    std::vector<std::string> lines;
    if (commands.Reset() != 0 || ReadAllLines(commands, lines) != 0) return {};
    std::vector<NamedFile> lists;
    for (const CommandItem& item : ReadCommandLines(lines)) {
        if (!item.entry || options_.Excludes(TrimmedName(item.name))) continue;
        lists.push_back({"the list that QBX.CF line " + std::to_string(item.line) + " writes for " +
                             TrimmedName(item.name),
                         TrimmedName(item.output)});
    }
    return lists;
}

std::vector<std::string> AutomaticMode::ReadCommandFile() {
    TextFile commands(dos_, &waiter_);
    commands.Assign(kCommandFileName);
    // /A made it in memory only: it is read from there.
    if (state_.CommandFileText) commands.ResetFromText(*state_.CommandFileText);
    if (uint16_t code = state_.CommandFileText ? 0 : commands.Reset(); code != 0) {
        console_.ErrorMessage("Couldn't open Quillbox Command File : QBX.CF ");
        std::string here = files_.CurrentDirectory();
        if (code == dos::FileNotFound) {
            console_.ErrorMessage(std::string(kMessagePrefix) + "there is no QBX.CF in the current directory, " + here +
                                  "; quillbox /CA writes one with an entry for every file area");
        } else {
            if (here.empty() || here.back() != '/') here += '/';
            console_.ErrorMessage(std::string(kMessagePrefix) + here + kCommandFileName + ": " + commands.Cause(code));
            if (code == dos::TooManyOpenFiles) console_.ErrorMessage(kOpenFileLimitAdvice);
        }
        Halt(1);
    }
    std::vector<std::string> lines;
    if (uint16_t code = ReadAllLines(commands, lines); code != 0)
        CommandFileUnreadable(console_, commands.Cause(code), code);
    return lines;
}

bool AutomaticMode::OutputTaken(const std::string& where, const CountedString& area, const FileIdentity& output) {
    const RunFiles::File* taken = runFiles_.Find(output);
    std::string stays;
    if (taken == nullptr) {
        taken = listsWritten_.Find(output);
        stays = "; that list stays";
    }
    if (taken == nullptr) return false;
    problems_.ReportText(area, where + " names as its output " + taken->what + " (" + output.hostPath + ")" + stays);
    return true;
}

bool AutomaticMode::RunEntry(const CommandItem& entry, int32_t done, int32_t inFile) {
    const std::string where = "QBX.CF line " + std::to_string(entry.line);
    if (!entry.entry) {
        problems_.ReportOther(where + " is not a command-file entry, passed over: " + entry.text);
        return true;
    }
    // The name as the entry has it (as /CA wrote it): the area of exactly that name,
    // else one whose name differs only in case; from then on the area's own name.
    CountedString named(entry.name);
    TrimSpaces(named);
    const std::optional<FoundArea> found = run_.FindArea(named);
    if (!found) {
        problems_.ReportText(named, where + " names no file area");
        return true;
    }
    const CountedString dirName = found->Name();
    const CountedString filesPath = found->FilesPath();
    // A files directory that is not there (an unmounted share, a mistyped path) would
    // make every file look missing. Told before the output, which mostly lies in it.
    if (int err = dos_.CheckDirectory(filesPath.View()); err != 0) {
        problems_.Report(dirName, filesPath.View(), 0, SystemErrorText(err));
        NotRead(*found);
        return true;
    }
    CountedString outputName(entry.output);
    TrimSpaces(outputName);
    const std::string area = dirName.Str();
    if (options_.WritesLists()) {
        FileIdentity output = runFiles_.Identify(outputName.View());
        if (const RunFiles::File* w = listsWritten_.Find(output); w != nullptr && w->area == area) {
            problems_.Warn(where + " names " + area + " and its output " + output.hostPath +
                           " again; the list is written once");
            return false;
        }
        if (OutputTaken(where, dirName, output)) {
            NotRead(*found);
            return true;
        }
    } else if (areasRead_.count(area) != 0) {
        problems_.Warn(where + " names " + area + " again; it is in the " + GatheredBy() + " once");
        return false;
    }

    AreaOutputs outputs{.list = nullptr, .run = formats_.All()};
    if (options_.WritesLists()) {
        uint16_t code = 0;
        outputs.list = run_.OpenList(outputName, code);
        if (code != 0) {
            problems_.Report(dirName, outputName.View(), code, {});
            NotRead(*found);
            return true;
        }
    }
    screens_.Area().name = dirName;
    screens_.ShowDirectoryCount(done, inFile);
    screens_.Area().startTime = clock_.GetTime();
    screens_.ShowClock();
    if (!run_.OpenArea(*found)) {
        // The list begun goes: the previous one stays.
        if (outputs.list) outputs.list->Discard();
        const DirectoryProblem& p = directory_.Problem();
        if (p.File.empty())
            problems_.ReportText(dirName, where + " names no file area");
        else
            problems_.Report(dirName, p.File, p.Code, p.Cause);
        NotRead(*found);
        return true;
    }
    if (const DirectoryProblem& u = directory_.Unmade(); !u.File.empty())
        problems_.Warn(area + ": " + problems_.Describe(u.File, u.Code, {}) +
                       "; it is not made, and the area's extended descriptions read as empty");
    AreaResult result = run_.ExtractArea(*found, std::move(outputs), {});
    if (result.status != AreaResult::Status::Written) {
        NotWritten(result, dirName, outputName);
        return true;
    }
    // Logged once the list is in place.
    log_.LogLine(CountedString("Done Processing Dir : ").Append(dirName.View()));
    // Without area lists the master list is the run's list: its figures are the area's.
    const FormatTally tally = options_.WritesLists() ? result.listTally : MasterTally(result);
    const uint32_t leftOut = tally.leftOut;
    const uint32_t missing = result.missing;
    const uint32_t listed = result.entries - result.listTally.leftOut;
    if (missing != 0) log_.LogLine(CountedString(dirName.Str() + ": " + FilesNotOnDisk(missing)));
    ++written_;
    if (options_.WritesLists() && result.list->File().Outcome() == ReplaceOutcome::WouldChange) ++wouldChange_;
    leftOut_ += leftOut;
    missing_ += missing;
    const uint64_t forMaster = tally.added;
    if (options_.WritesLists()) {
        filesWritten_ += listed;
        listsWritten_.Add("the list of area " + area + " that " + where + " wrote",
                          runFiles_.Identify(outputName.View()), area);
    } else {
        filesWritten_ += forMaster;
        areasRead_.insert(area);
    }
    // Where no screen shows the progress, a line per directory tells it.
    if (console_.LineMode()) {
        std::string line;
        if (!options_.WritesLists())
            line = area + ": " + std::to_string(forMaster) + (forMaster == 1 ? " file" : " files") + " for the " +
                   GatheredBy();
        else
            line = area + ": " + std::to_string(listed) + (listed == 1 ? " file" : " files") +
                   OutcomeText(result.list->File());
        if (missing != 0) line += ", " + std::to_string(missing) + " not on disk";
        console_.Notice(line);
    }
    return true;
}

FormatTally AutomaticMode::MasterTally(const AreaResult& result) const {
    const std::span<ListFormat* const> all = formats_.All();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i] == &master_) return result.runTallies[i];
    // Without a master list, the web site has every entry of the area.
    return result.runTallies.empty() ? FormatTally{} : result.runTallies.front();
}

void AutomaticMode::NotRead(const FoundArea& area) {
    const CountedString name = area.Name(), title = area.Title();
    const ListArea listed{name.View(), title.View(), 0};
    for (ListFormat* format : formats_.All()) format->AreaNotRead(listed);
}

const char* AutomaticMode::GatheredBy() const { return options_.allPath ? "master list" : "web site"; }

void AutomaticMode::NotWritten(const AreaResult& result, const CountedString& area, const CountedString& output) {
    // The area is in no document, which gathers the areas written.
    if (result.status == AreaResult::Status::AbandonFailed) DocumentFailed(result.abandon);
    if (result.status == AreaResult::Status::LookupFailed) {
        const LookupFailure& failure = result.lookup;
        problems_.Report(area, failure.file, failure.code,
                         failure.error != 0 ? SystemErrorText(failure.error) : std::string());
        return;
    }
    problems_.Report(area, output.View(), result.listCode, {});
}

void AutomaticMode::DocumentFailed(const FormatFailure& failure) {
    for (const std::string& line : failure.lines) console_.ErrorMessage(line);
    Halt(1);
}

void AutomaticMode::RunCommandFile() {
    written_ = 0;
    wouldChange_ = 0;
    filesWritten_ = 0;
    leftOut_ = 0;
    missing_ = 0;
    const std::vector<CommandItem> items = ReadCommandLines(ReadCommandFile());
    // A file that does not start with an entry is no command file at all (a list
    // written over it, say): one message instead of one per line.
    if (!items.empty() && !items.front().entry) {
        console_.ErrorMessage(std::string(kMessagePrefix) + "QBX.CF line " + std::to_string(items.front().line) +
                              " is not a command-file entry; was it written by quillbox /CA?");
        Halt(1);
    }
    // An area /EXCLUDE names is left out, as if its entry were not there.
    std::vector<const CommandItem*> work;
    for (const CommandItem& item : items)
        if (!item.entry || !options_.Excludes(TrimmedName(item.name))) work.push_back(&item);
    const auto inFile = static_cast<int32_t>(work.size());
    areas_.ReloadAreaList(FileAreas);
    // The documents (the master list) are begun before any list is written: one that
    // cannot be made stops the run while every list is as it was.
    for (ListFormat* format : formats_.All()) {
        if (FormatFailure failure; !format->BeginDocument(failure)) {
            for (const std::string& line : failure.lines) console_.ErrorMessage(line);
            const std::string_view tooMany = DosErrorText(dos::TooManyOpenFiles);
            if (!failure.lines.empty() && failure.lines.back().find(tooMany) != std::string::npos)
                console_.ErrorMessage(kOpenFileLimitAdvice);
            Halt(1);
        }
    }
    int32_t done = 0;
    screens_.ShowTitleScreen();
    popups_.OpenTitledPopUp("SL File Decription Atuo-Extraction", 1, 3, 80, 13, 1, 15, 1, 0);
    // Problems, warnings and the summary stand on the status row inside the box until
    // the next status, and are told again on standard error once the screen is left.
    console_.SetMessageRow(MessageRow{.row = 11, .first = 3, .last = 79, .attr = 0x1F, .keepErrors = true});
    for (const CommandItem* item : work) {
        ++done;
        if (!RunEntry(*item, done, inFile)) --done;
    }
    // The documents are the run's own output: one that cannot be written, after the
    // area lists are, ends the run as failed.
    for (ListFormat* format : formats_.All())
        if (FormatFailure failure; !format->EndDocument(failure)) DocumentFailed(failure);
    // A dry run says once what the master list would do; a real run has written it.
    if (options_.dryRun && master_.ToFile())
        console_.Notice("master list: " + std::to_string(master_.Files()) + (master_.Files() == 1 ? " file" : " files") +
                        OutcomeText(master_.List()));
    // Warnings first: the summary is the run's last word. Files dated in the future are
    // a warning, which a quiet run tells too; how many entries the DATED lists left out
    // is a notice, which it leaves out.
    for (ListFormat* format : formats_.All())
        if (std::string note = format->Note(); !note.empty()) console_.ErrorMessage(note);
    if (leftOut_ != 0 && !console_.Quiet())
        console_.ErrorMessage(std::string(kMessagePrefix) + std::to_string(leftOut_) +
                              (leftOut_ == 1 ? " entry" : " entries") + " whose file is not on disk " +
                              (leftOut_ == 1 ? "was" : "were") + " left out of the DATED lists");
    if (console_.LineMode()) {
        std::string did = !options_.WritesLists() ? " read, "
                          : options_.dryRun       ? " would be written (" + std::to_string(wouldChange_) +
                                                  " would change), "
                                                  : " written, ";
        std::string line = std::to_string(written_) + " of " + std::to_string(done) +
                           (done == 1 ? " directory" : " directories") + did + std::to_string(filesWritten_) +
                           (filesWritten_ == 1 ? " file" : " files") +
                           (options_.WritesLists() ? "" : std::string(" for the ") + GatheredBy());
        if (missing_ != 0) line += ", " + std::to_string(missing_) + " not on disk";
        console_.Notice(line + ".");
    }
    problems_.Summary(done);
}

}  // namespace qbx
