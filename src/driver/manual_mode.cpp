#include "driver/manual_mode.h"

#include <optional>
#include <string>

#include "driver/program_end.h"
#include "platform/files/system_error_text.h"

namespace qbx {

void ManualMode::ShowFor(int64_t milliseconds) {
    TimeSource& time = clock_.Source();
    const int64_t end = time.Elapsed() + milliseconds * 1'000'000;
    for (;;) {
        // Drawn now, and again after a change of the window's size.
        console_.Flush();
        if (keys_.KeyPressed()) break;
        if (time.Elapsed() >= end) return;
        time.Sleep(20'000'000);
    }
    // The key only ends the wait: the pick list that follows does not see it.
    if (keys_.ReadKey() == 0) keys_.ReadKey();
}

void ManualMode::RunManualMode() {
    pick_.Configure(0x1F, 0x1F, 32, 2, 24, false);
    // Messages stand on the status row inside the box, never at the cursor; the errors
    // among them (a report that stops the run, say) are told again, whole, once the
    // screen is left.
    console_.SetMessageRow(MessageRow{.row = 11, .first = 3, .last = 79, .attr = 0x1F, .keepErrors = true});
    bool ready = true;
    do {
        files_.CycleStartStep();
        screens_.ShowTitleScreen();
        popups_.OpenTitledPopUp("SL File Decription Manual-Extraction", 1, 3, 80, 13, 1, 15, 1, 0);
        popups_.OpenPopUp(32, 2, 47, 24, 0, 15, 1, 1);
        // With no area to pick from, the mode ends instead of repeating the same cycle.
        ready = pick_.PickListReady();
        if (ready) state_.DirName = pick_.PickArea();
        if (!popups_.RemovePopUp()) Halt(1);
        if (ready && !pick_.QuitChosen) ExtractPicked();
        config_.CloseBbsFiles();
        // Every cycle draws its screen anew, so the titled pop-up goes with the cycle.
        if (!popups_.RemovePopUp()) Halt(1);
    } while (ready && !pick_.QuitChosen);
    console_.SetMessageRow(std::nullopt);
    console_.ClrScr();
}

std::optional<CountedString> ManualMode::AskOutputName() {
    for (;;) {
        popups_.OpenTitledPopUp(" Save as ", 2, 13, 78, 15, 0, 15, 1, 1);
        console_.SetTextAttr(0x1F);
        CountedString initial = directory_.Header.DirectoryPath();
        initial.Append("FILES.BBS");
        const bool accepted = field_.EditField(4, 14, initial, fieldState_);
        CountedString name = field_.FieldText(fieldState_);
        name.CutTo(80);
        if (!popups_.RemovePopUp()) Halt(1);
        if (!accepted) return std::nullopt;
        FileIdentity target = runFiles_.Identify(name.View());
        if (const RunFiles::File* taken = runFiles_.Find(target)) {
            problems_.Warn(target.hostPath + " is " + taken->what + "; give the list another name");
            continue;
        }
        if (run_.OpenOutput(name) == 0) return name;
        // On the status row: at the field's cursor the pop-up that asks again would
        // cover it before it was ever seen.
        console_.ErrorMessage("Invalid file name or path");
        run_.ReleaseOutputBuffer();
    }
}

void ManualMode::NotOpened(const DirectoryProblem& p) {
    // On the status row, in the box's colours.
    console_.Message(CountedString("Error: could not open directory ").Append(state_.DirName.View()).View());
    // What kept it closed, on the row below: the file and the cause.
    problems_.DetailRow = MessageRow{.row = 12, .first = 3, .last = 79, .attr = 0x1F, .keepErrors = false};
    if (p.File.empty())
        problems_.ReportText(state_.DirName, "no file area of this name");
    else
        problems_.Report(state_.DirName, p.File, p.Code, p.Cause);
    problems_.DetailRow.reset();
    ShowFor(3000);
}

void ManualMode::ExtractPicked() {
    // The area picked, by its own record: the one of exactly that name first, so that
    // two areas whose names differ only in case are told apart.
    const uint16_t position = run_.FindAreaPath(state_.DirName);
    if (position == 0) {
        NotOpened({});
        return;
    }
    if (!directory_.OpenArea(position)) {
        NotOpened(directory_.Problem());
        return;
    }
    // A files directory that is not there would make every file look missing.
    if (int err = files_.Files().CheckDirectory(state_.FilesPath.View()); err != 0) {
        directory_.CloseFileDirectory();
        NotOpened({state_.FilesPath.Str(), 0, SystemErrorText(err)});
        return;
    }
    if (const DirectoryProblem& u = directory_.Unmade(); !u.File.empty())
        problems_.Warn(problems_.Describe(u.File, u.Code, {}) + "; not made, no extended descriptions");
    state_.TotalRecords = directory_.FileListRecordCount();
    std::optional<CountedString> chosen = AskOutputName();
    if (!chosen) {
        // Left with Esc: no list for this area, and back to the pick list.
        directory_.CloseFileDirectory();
        return;
    }
    const CountedString& output = *chosen;
    files_.CycleStartStep();
    screens_.ShowDirectoryCount(0, 1);
    state_.StartTime = clock_.GetTime();
    screens_.ShowClock();
    screens_.ShowStatus("Logging directory.");
    log_.LogLine(CountedString("Processing Dir : ").Append(state_.DirName.View()));
    screens_.ShowStatus("Seeking head of directory list.");
    run_.WriteListHeader();
    try {
        run_.WalkDirectory(directory_.FileListRoot());
    } catch (const LookupFailure& failure) {
        // Whether the file is on disk cannot be told: the list is not written.
        directory_.CloseFileDirectory();
        run_.DiscardOutput();
        run_.ReleaseOutputBuffer();
        state_.FileCount = 0;
        NotOpened({failure.file, failure.code, failure.error != 0 ? SystemErrorText(failure.error) : std::string()});
        return;
    }
    screens_.ShowProgress(state_.TotalRecords);
    directory_.CloseFileDirectory();
    files_.WalkEndStep();
    screens_.ShowStatus(CountedString("Flushing buffers and saving ").Append(output.View()));
    run_.WriteTrailer();
    // A list that could not be written out whole must not be taken for done: it is
    // named on the status row, the previous one stays, and the next area may be picked.
    if (uint16_t code = run_.FinishOutput(); code != 0) {
        run_.DiscardOutput();
        run_.TakeLeftOut();
        run_.TakeMissing();
        run_.ReleaseOutputBuffer();
        state_.FileCount = 0;
        console_.SetTextAttr(0x1F);
        problems_.Report(state_.DirName, output.View(), code, {});
        ShowFor(3000);
        return;
    }
    log_.LogLine(CountedString("Done Processing Dir : ").Append(state_.DirName.View()));
    // Entries whose file is not on disk are counted in the log.
    if (const uint32_t missing = run_.TakeMissing(); missing != 0)
        log_.LogLine(CountedString(state_.DirName.Str() + ": " + std::to_string(missing) +
                                   (missing == 1 ? " file" : " files") + " not on disk"));
    // A DATED list leaves them out: it says how many.
    if (uint32_t leftOut = run_.TakeLeftOut(); leftOut != 0) {
        console_.ErrorMessage(std::to_string(leftOut) + (leftOut == 1 ? " entry" : " entries") +
                              " whose file is not on disk left out of the DATED list");
        ShowFor(3000);
    }
    run_.ReleaseOutputBuffer();
    state_.FileCount = 0;
}

}  // namespace qbx
