#pragma once
// Runs the built program as a separate process in a directory of the test's, with
// only the environment the test gives, and collects its output and exit code.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/program_lines.h"

namespace qbx::test {

struct RunResult {
    int exitCode = -1;
    std::string out, err;
    std::vector<std::string> OutLines() const { return SplitLines(out); }
    std::vector<std::string> ErrLines() const { return SplitLines(err); }
};

// A child's wait status as a shell gives it: its exit code, or 128 + the signal.
inline int ShellExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// A copy of the program in `dir`, so that its run log (kept beside the program) is
// the test's own.
inline std::string InstallProgram(const std::string& dir) {
    std::string target = dir + "/quillbox";
    std::filesystem::copy_file(QBX_BINARY, target, std::filesystem::copy_options::overwrite_existing);
    return target;
}

// In a child process: changes to cwd and becomes the program, with only PATH, the
// sanitizer options and `env` in its environment. Never returns.
[[noreturn]] inline void ExecProgram(const std::string& program, const std::vector<std::string>& args,
                                     const std::string& cwd, const std::map<std::string, std::string>& env) {
    if (chdir(cwd.c_str()) != 0) _exit(126);
    std::vector<std::string> envStrings{"PATH=/usr/bin:/bin"};
    if (const char* asan = getenv("ASAN_OPTIONS")) envStrings.push_back(std::string("ASAN_OPTIONS=") + asan);
    for (auto& [k, v] : env) envStrings.push_back(k + "=" + v);
    std::vector<char*> envp, argv;
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string prog = program;
    argv.push_back(prog.data());
    std::vector<std::string> argCopy = args;
    for (auto& a : argCopy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execve(prog.c_str(), argv.data(), envp.data());
    _exit(127);
}

// `inChild` runs in the child before it becomes the program (to drop privileges, say);
// when it answers false the child ends with 125.
inline RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::string& cwd, const std::map<std::string, std::string>& env = {},
                            const std::string& input = "", const std::function<bool()>& inChild = {}) {
    int outPipe[2], errPipe[2], inPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0 || pipe(inPipe) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(inPipe[0], 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1], inPipe[0], inPipe[1]}) close(fd);
        if (inChild && !inChild()) _exit(125);
        ExecProgram(program, args, cwd, env);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    close(inPipe[0]);
    if (!input.empty()) {
        ssize_t ignored = write(inPipe[1], input.data(), input.size());
        (void)ignored;
    }
    close(inPipe[1]);
    RunResult r;
    struct pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP)) == 0) continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? r.out : r.err).append(buf, static_cast<std::size_t>(n));
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    r.exitCode = ShellExitCode(status);
    return r;
}

}  // namespace qbx::test
