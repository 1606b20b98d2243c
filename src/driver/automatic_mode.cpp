#include "driver/automatic_mode.h"

#include <string>

#include "bbsconfig/string_helpers.h"
#include "driver/advice.h"
#include "driver/command_file_generator.h"
#include "platform/dos_errors.h"
#include "platform/program_exit.h"
#include "platform/text_file.h"

namespace qbx {
namespace {

[[noreturn]] void CommandFileUnreadable(Console& console, const std::string& cause, uint16_t code) {
    console.ErrorMessage(std::string(kMessagePrefix) + "cannot read QBX.CF: " + cause);
    if (code == dos::TooManyOpenFiles) console.ErrorMessage(kOpenFileLimitAdvice);
    Halt(1);
}

std::string TrimmedName(const std::string& name) {
    CountedString n(name);
    TrimSpaces(n);
    return n.Str();
}

}  // namespace

std::vector<std::string> AutomaticMode::ReadCommandFile() {
    TextFile commands(dos_, &waiter_);
    commands.Assign(kCommandFileName);
    if (uint16_t code = commands.Reset(); code != 0) {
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

void AutomaticMode::RunEntry(const CommandItem& entry, int32_t done, int32_t inFile) {
    const std::string where = "QBX.CF line " + std::to_string(entry.line);
    if (!entry.entry) {
        problems_.ReportOther(where + " is not a command-file entry, passed over: " + entry.text);
        return;
    }
    state_.DirName = CountedString(entry.name);
    UpperCase(state_.DirName);
    TrimSpaces(state_.DirName);
    if (!run_.FindAreaPath(state_.DirName)) {
        problems_.ReportText(state_.DirName, where + " names no file area");
        return;
    }
    CountedString outputName(entry.output);
    TrimSpaces(outputName);

    if (uint16_t code = run_.OpenOutput(outputName); code != 0) {
        state_.FileCount = 0;
        run_.ReleaseOutputBuffer();
        problems_.Report(state_.DirName, outputName.View(), code, {});
        return;
    }
    screens_.ShowDirectoryCount(done, inFile);
    state_.StartTime = clock_.GetTime();
    screens_.ShowClock();
    if (!directory_.OpenFileDirectory(state_.DirName)) {
        run_.DiscardOutput();
        run_.ReleaseOutputBuffer();
        const DirectoryProblem& p = directory_.Problem();
        if (p.File.empty())
            problems_.ReportText(state_.DirName, where + " names no file area");
        else
            problems_.Report(state_.DirName, p.File, p.Code, p.Cause);
        return;
    }
    state_.TotalRecords = directory_.FileListRecordCount();
    master_.BeginArea(state_.DirName, state_.DirTitle);
    run_.WriteListHeader();
    run_.WalkDirectory(directory_.FileListRoot());
    screens_.ShowProgress(state_.TotalRecords);
    run_.WriteTrailer();
    directory_.CloseFileDirectory();
    master_.EndArea();
    // A list that could not be written whole (a full disk, a write error) is this
    // area's problem: the previous list stays and the run goes on.
    if (uint16_t code = run_.FinishOutput(); code != 0) {
        run_.DiscardOutput();
        state_.FileCount = 0;
        run_.ReleaseOutputBuffer();
        run_.TakeLeftOut();
        problems_.Report(state_.DirName, outputName.View(), code, {});
        return;
    }
    // Logged once the list is in place.
    log_.LogLine(CountedString("Done Processing Dir : ").Append(state_.DirName.View()));
    const uint32_t leftOut = run_.TakeLeftOut();
    const uint32_t listed = state_.FileCount - leftOut;
    ++written_;
    filesWritten_ += listed;
    leftOut_ += leftOut;
    // Where no screen shows the progress, a line per directory tells it.
    if (console_.LineMode()) {
        std::string line = state_.DirName.Str() + ": " + std::to_string(listed) + (listed == 1 ? " file" : " files") +
                           (state_.OutputFile.Outcome() == ReplaceOutcome::Unchanged ? ", unchanged, " : " written to ") +
                           state_.OutputFile.TargetPath();
        if (leftOut != 0) line += " (" + std::to_string(leftOut) + " not on disk, left out)";
        console_.Notice(line);
    }
    state_.FileCount = 0;
    run_.ReleaseOutputBuffer();
}

void AutomaticMode::RunCommandFile() {
    written_ = 0;
    filesWritten_ = 0;
    leftOut_ = 0;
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
    areas_.LoadAreaList(FileAreas, CountedString());
    // The master list is begun before any list is written: one that cannot be made
    // stops the run while every list is as it was.
    if (std::string error; !master_.Begin(options_, error)) {
        console_.ErrorMessage(std::string(kMessagePrefix) + "couldn't create the master list " + master_.Name());
        console_.ErrorMessage(std::string(kMessagePrefix) + error);
        if (error.find(DosErrorText(dos::TooManyOpenFiles)) != std::string::npos)
            console_.ErrorMessage(kOpenFileLimitAdvice);
        Halt(1);
    }
    int32_t done = 0;
    screens_.ShowTitleScreen();
    popups_.OpenTitledPopUp("SL File Decription Atuo-Extraction", 1, 3, 80, 13, 1, 15, 1, 0);
    for (const CommandItem* item : work) RunEntry(*item, ++done, inFile);
    // The master list is the run's own output: one that cannot be written, after the
    // area lists are, ends the run as failed.
    if (std::string error; master_.Finish(error) != 0) {
        console_.ErrorMessage("Error creating file");
        console_.ErrorMessage(std::string(kMessagePrefix) + error);
        Halt(1);
    }
    if (console_.LineMode())
        console_.Notice(std::to_string(written_) + " of " + std::to_string(done) +
                        (done == 1 ? " directory" : " directories") + " written, " + std::to_string(filesWritten_) +
                        (filesWritten_ == 1 ? " file." : " files."));
    // How many entries the DATED lists left out is a notice, which a quiet run leaves out.
    if (leftOut_ != 0 && !console_.Quiet())
        console_.ErrorMessage(std::string(kMessagePrefix) + std::to_string(leftOut_) +
                              (leftOut_ == 1 ? " entry" : " entries") + " whose file is not on disk " +
                              (leftOut_ == 1 ? "was" : "were") + " left out of the DATED lists");
    problems_.Summary(done);
}

}  // namespace qbx
