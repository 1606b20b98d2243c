#include "driver/automatic_mode.h"

#include <string>

#include "bbsconfig/string_helpers.h"
#include "driver/command_file_generator.h"
#include "platform/program_exit.h"
#include "platform/text_file.h"

namespace qbx {

void AutomaticMode::RunCommandFile() {
    int32_t inFile = files_.CountLines(kCommandFileName) / 2;
    TextFile commands(dos_, &waiter_);
    commands.Assign(kCommandFileName);
    if (commands.Reset() != 0) {
        console_.Message("Couldn't open Quillbox Command File : QBX.CF ");
        Halt(1);
    }
    areas_.LoadAreaList(FileAreas, CountedString());
    int32_t done = 0;
    screens_.ShowTitleScreen();
    popups_.OpenTitledPopUp("SL File Decription Atuo-Extraction", 1, 3, 80, 13, 1, 15, 1, 0);
    for (;;) {
        ++done;
        std::string skip, name, output;
        CheckIo(commands.Read(2, skip), "RunCommandFile");
        CheckIo(commands.Read(12, name), "RunCommandFile");
        CheckIo(commands.Read(2, skip), "RunCommandFile");
        CheckIo(commands.Read(255, output), "RunCommandFile");
        for (int i = 0; i < 3; ++i) CheckIo(commands.ReadLn(), "RunCommandFile");

        state_.DirName = CountedString(name);
        UpperCase(state_.DirName);
        TrimSpaces(state_.DirName);
        run_.FindAreaPath(state_.DirName);
        CountedString outputName(output);
        TrimSpaces(outputName);

        if (!run_.OpenOutput(outputName)) {
            log_.LogLine(CountedString("Couldn't create ").Append(outputName.View()).Append("."));
            state_.FileCount = 0;
            run_.ReleaseOutputBuffer();
        } else {
            screens_.ShowDirectoryCount(done, inFile);
            state_.StartTime = clock_.GetTime();
            screens_.ShowClock();
            if (directory_.OpenFileDirectory(state_.DirName)) {
                state_.TotalRecords = directory_.FileListRecordCount();
                run_.WriteListHeader();
                CheckIo(state_.OutputFile.IOResult(), "WriteListHeader");
                run_.WalkDirectory(directory_.FileListRoot());
                log_.LogLine(CountedString("Done Processing Dir : ").Append(state_.DirName.View()));
                screens_.ShowProgress(state_.TotalRecords);
                run_.WriteTrailer();
                CheckIo(state_.OutputFile.IOResult(), "WriteTrailer");
                directory_.CloseFileDirectory();
                CheckIo(state_.OutputFile.Flush(), "RunCommandFile");
                state_.FileCount = 0;
            }
            CheckIo(state_.OutputFile.Close(), "RunCommandFile");
            run_.ReleaseOutputBuffer();
        }
        bool eof = true;
        CheckIo(commands.Eof(eof), "RunCommandFile");
        if (eof) break;
    }
}

}  // namespace qbx
