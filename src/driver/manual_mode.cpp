#include "driver/manual_mode.h"

#include <string>

#include "platform/program_exit.h"

namespace qbx {

void ManualMode::Delay(int64_t milliseconds) {
    console_.Flush();
    clock_.Source().Sleep(milliseconds * 1'000'000);
}

void ManualMode::RunManualMode() {
    pick_.Configure(0x1F, 0x1F, 32, 2, 24, false);
    bool ready = true;
    do {
        files_.CycleStartStep();
        screens_.ShowTitleScreen();
        popups_.OpenTitledPopUp("SL File Decription Manual-Extraction", 1, 3, 80, 13, 1, 15, 1, 0);
        popups_.OpenPopUp(32, 2, 47, 24, 0, 15, 1, 1);
        // With no area to pick from, the mode ends instead of repeating the same cycle.
        ready = pick_.PickListReady();
        if (ready) state_.DirName = pick_.PickArea();
        popups_.RemovePopUp();
        if (ready && !pick_.QuitChosen) ExtractPicked();
        config_.CloseBbsFiles();
        // Every cycle draws its screen anew, so the titled pop-up goes with the cycle.
        popups_.RemovePopUp();
    } while (ready && !pick_.QuitChosen);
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
        popups_.RemovePopUp();
        if (!accepted) return std::nullopt;
        if (run_.OpenOutput(name) == 0) return name;
        // On the status row: at the field's cursor the pop-up that asks again would
        // cover it before it was ever seen.
        console_.GotoXY(3, 11);
        console_.ErrorMessage("Invalid file name or path");
        run_.ReleaseOutputBuffer();
    }
}

void ManualMode::ExtractPicked() {
    if (!directory_.OpenFileDirectory(state_.DirName)) {
        // On the status row, in the box's colours: at the cursor, after the title
        // screen's last line, it would scroll the screen.
        console_.GotoXY(3, 11);
        console_.SetTextAttr(0x1F);
        console_.Message(CountedString("Error: could not open directory ").Append(state_.DirName.View()).View());
        // What kept it closed, on the row below.
        const DirectoryProblem& p = directory_.Problem();
        problems_.Row = 12;
        if (p.File.empty())
            problems_.ReportText(state_.DirName, "no file area of this name");
        else
            problems_.Report(state_.DirName, p.File, p.Code, p.Cause);
        problems_.Row = 11;
        Delay(1000);
        return;
    }
    run_.FindAreaPath(state_.DirName);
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
    run_.WalkDirectory(directory_.FileListRoot());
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
        run_.ReleaseOutputBuffer();
        state_.FileCount = 0;
        console_.SetTextAttr(0x1F);
        problems_.Report(state_.DirName, output.View(), code, {});
        Delay(1000);
        return;
    }
    log_.LogLine(CountedString("Done Processing Dir : ").Append(state_.DirName.View()));
    // A DATED list leaves out the entries whose file is not on disk: it says how many.
    if (uint32_t leftOut = run_.TakeLeftOut(); leftOut != 0) {
        console_.GotoXY(3, 11);
        console_.ErrorMessage(std::to_string(leftOut) + (leftOut == 1 ? " entry" : " entries") +
                              " whose file is not on disk left out of the DATED list");
        Delay(1000);
    }
    run_.ReleaseOutputBuffer();
    state_.FileCount = 0;
}

}  // namespace qbx
