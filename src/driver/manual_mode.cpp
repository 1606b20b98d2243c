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
        screens_.ShowTitleScreen();
        popups_.OpenTitledPopUp("SL File Decription Manual-Extraction", 1, 3, 80, 13, 1, 15, 1, 0);
        popups_.OpenPopUp(32, 2, 47, 24, 0, 15, 1, 1);
        // With no area to pick from, the mode ends instead of repeating the same cycle.
        ready = pick_.PickListReady();
        CountedString picked;
        if (ready) picked = pick_.PickArea();
        if (!popups_.RemovePopUp()) Halt(1);
        if (ready && !pick_.QuitChosen) ExtractPicked(picked);
        config_.CloseBbsFiles();
        // Every cycle draws its screen anew, so the titled pop-up goes with the cycle.
        if (!popups_.RemovePopUp()) Halt(1);
    } while (ready && !pick_.QuitChosen);
    console_.SetMessageRow(std::nullopt);
    console_.ClrScr();
}

std::unique_ptr<ListFile> ManualMode::AskOutputName(CountedString& name) {
    for (;;) {
        popups_.OpenTitledPopUp(" Save as ", 2, 13, 78, 15, 0, 15, 1, 1);
        console_.SetTextAttr(0x1F);
        CountedString initial = directory_.Header.DirectoryPath();
        initial.Append("FILES.BBS");
        const bool accepted = field_.EditField(4, 14, initial, fieldState_);
        name = field_.FieldText(fieldState_);
        name.CutTo(80);
        if (!popups_.RemovePopUp()) Halt(1);
        if (!accepted) return nullptr;
        FileIdentity target = runFiles_.Identify(name.View());
        if (const RunFiles::File* taken = runFiles_.Find(target)) {
            problems_.Warn(target.hostPath + " is " + taken->what + "; give the list another name");
            continue;
        }
        uint16_t code = 0;
        if (std::unique_ptr<ListFile> list = run_.OpenList(name, code)) return list;
        // On the status row: at the field's cursor the pop-up that asks again would
        // cover it before it was ever seen.
        console_.ErrorMessage("Invalid file name or path");
    }
}

void ManualMode::NotOpened(const CountedString& area, const DirectoryProblem& p) {
    // On the status row, in the box's colours.
    console_.Message(CountedString("Error: could not open directory ").Append(area.View()).View());
    // What kept it closed, on the row below: the file and the cause.
    problems_.DetailRow = MessageRow{.row = 12, .first = 3, .last = 79, .attr = 0x1F, .keepErrors = false};
    if (p.File.empty())
        problems_.ReportText(area, "no file area of this name");
    else
        problems_.Report(area, p.File, p.Code, p.Cause);
    problems_.DetailRow.reset();
    ShowFor(3000);
}

void ManualMode::ExtractPicked(const CountedString& picked) {
    // The area picked, by its own record: the one of exactly that name first, so that
    // two areas whose names differ only in case are told apart.
    const std::optional<FoundArea> found = run_.FindArea(picked);
    if (!found) {
        NotOpened(picked, {});
        return;
    }
    const CountedString dirName = found->Name();
    if (!run_.OpenArea(*found)) {
        NotOpened(dirName, directory_.Problem());
        return;
    }
    // A files directory that is not there would make every file look missing.
    const CountedString filesPath = found->FilesPath();
    if (int err = files_.Files().CheckDirectory(filesPath.View()); err != 0) {
        directory_.CloseFileDirectory();
        NotOpened(dirName, {filesPath.Str(), 0, SystemErrorText(err)});
        return;
    }
    if (const DirectoryProblem& u = directory_.Unmade(); !u.File.empty())
        problems_.Warn(problems_.Describe(u.File, u.Code, {}) + "; not made, no extended descriptions");
    CountedString output;
    std::unique_ptr<ListFile> list = AskOutputName(output);
    if (!list) {
        // Left with Esc: no list for this area, and back to the pick list.
        directory_.CloseFileDirectory();
        return;
    }
    screens_.Area().name = dirName;
    screens_.ShowDirectoryCount(0, 1);
    screens_.Area().startTime = clock_.GetTime();
    screens_.ShowClock();
    screens_.ShowStatus("Logging directory.");
    log_.LogLine(CountedString("Processing Dir : ").Append(dirName.View()));
    screens_.ShowStatus("Seeking head of directory list.");
    AreaResult result = run_.ExtractArea(*found, {.list = std::move(list), .run = {}},
                                         {.finishing = "Flushing buffers and saving " + output.Str()});
    if (result.status == AreaResult::Status::LookupFailed) {
        // Whether the file is on disk cannot be told: the list is not written.
        const LookupFailure& failure = result.lookup;
        NotOpened(dirName,
                  {failure.file, failure.code, failure.error != 0 ? SystemErrorText(failure.error) : std::string()});
        return;
    }
    // A list that could not be written out whole must not be taken for done: it is
    // named on the status row, the previous one stays, and the next area may be picked.
    if (result.status != AreaResult::Status::Written) {
        console_.SetTextAttr(0x1F);
        problems_.Report(dirName, output.View(), result.listCode, {});
        ShowFor(3000);
        return;
    }
    log_.LogLine(CountedString("Done Processing Dir : ").Append(dirName.View()));
    // Entries whose file is not on disk are counted in the log.
    if (const uint32_t missing = result.missing; missing != 0)
        log_.LogLine(CountedString(dirName.Str() + ": " + std::to_string(missing) +
                                   (missing == 1 ? " file" : " files") + " not on disk"));
    // A DATED list leaves them out: it says how many.
    if (const uint32_t leftOut = result.listTally.leftOut; leftOut != 0) {
        console_.ErrorMessage(std::to_string(leftOut) + (leftOut == 1 ? " entry" : " entries") +
                              " whose file is not on disk left out of the DATED list");
        ShowFor(3000);
    }
}

}  // namespace qbx
