#pragma once
// The built program running in the background, for tests that change its files while
// it works or stop it at a chosen moment. Its output goes to files in `outDir`.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/run_program.h"

namespace qbx::test {

class BackgroundProgram {
public:
    BackgroundProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                      const std::map<std::string, std::string>& env, const std::string& outDir) {
        outPath_ = outDir + "/stdout.txt";
        pid_ = fork();
        if (pid_ == 0) {
            int in = open("/dev/null", O_RDONLY);
            int out = open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = open((outDir + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            ExecProgram(program, args, cwd, env);
        }
    }
    ~BackgroundProgram() {
        if (pid_ > 0 && !done_) {
            kill(pid_, SIGKILL);
            Wait();
        }
    }
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

    bool Running() {
        if (done_) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            Finish(status);
            return false;
        }
        return true;
    }
    // The exit code, 128 + the signal when one ended it, or -1 when it did not end in time.
    int Wait(std::chrono::milliseconds limit = std::chrono::minutes(2)) {
        auto until = std::chrono::steady_clock::now() + limit;
        while (Running()) {
            if (std::chrono::steady_clock::now() > until) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return code_;
    }
    void Signal(int sig) {
        if (!done_) kill(pid_, sig);
    }
    pid_t Pid() const { return pid_; }

private:
    void Finish(int status) {
        done_ = true;
        code_ = ShellExitCode(status);
    }
    pid_t pid_ = -1;
    bool done_ = false;
    int code_ = -1;
    std::string outPath_;
};

}  // namespace qbx::test
