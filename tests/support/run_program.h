#pragma once
// Runs the built program as a separate process in a directory of the test's, with
// only the environment the test gives, and collects its output and exit code.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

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
// when it answers false the child ends with 125. The input is written as the program
// takes it while its output is read, so that a program that writes before it has read
// all of a large input cannot stall on a full pipe; one that ends without reading it all
// is no failure here.
inline RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::string& cwd, const std::map<std::string, std::string>& env = {},
                            const std::string& input = "", const std::function<bool()>& inChild = {}) {
    int outPipe[2], errPipe[2], inPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0 || pipe(inPipe) != 0) return {};
    // A write to a program that has closed its input gives EPIPE here, not the signal;
    // the program gets the signal mask it would have had.
    sigset_t pipeSignal, saved;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigprocmask(SIG_BLOCK, &pipeSignal, &saved);
    pid_t pid = fork();
    if (pid == 0) {
        sigprocmask(SIG_SETMASK, &saved, nullptr);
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
    int in = inPipe[1];
    std::size_t sent = 0;
    if (input.empty()) {
        close(in);
        in = -1;
    } else {
        fcntl(in, F_SETFL, fcntl(in, F_GETFL) | O_NONBLOCK);
    }
    RunResult r;
    struct pollfd fds[3] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}, {in, POLLOUT, 0}};
    int open = 2;
    while (open > 0 || fds[2].fd >= 0) {
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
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
        if (fds[2].fd >= 0 && (fds[2].revents & (POLLOUT | POLLHUP | POLLERR)) != 0) {
            ssize_t n = write(fds[2].fd, input.data() + sent, input.size() - sent);
            if (n > 0) sent += static_cast<std::size_t>(n);
            // All of it written, or the program takes no more.
            if (sent == input.size() || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                close(fds[2].fd);
                fds[2].fd = -1;
            }
        }
    }
    if (fds[2].fd >= 0) close(fds[2].fd);
    const struct timespec none{0, 0};
    while (sigtimedwait(&pipeSignal, nullptr, &none) > 0) {
    }
    sigprocmask(SIG_SETMASK, &saved, nullptr);
    int status = 0;
    waitpid(pid, &status, 0);
    r.exitCode = ShellExitCode(status);
    return r;
}

}  // namespace qbx::test
