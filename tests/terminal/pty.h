#pragma once
// A pseudo-terminal for tests: the program works on the slave side, the test reads
// what it writes and types at the master. And a wait for a forked child that cannot
// hang the run.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace qbx {

// A pseudo-terminal: the session works on the slave, the test reads the master.
struct Pty {
    Pty() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
        slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
        // Output as written, without the line discipline's CR before LF.
        struct termios t{};
        if (slave >= 0 && ::tcgetattr(slave, &t) == 0) {
            t.c_oflag &= static_cast<tcflag_t>(~OPOST);
            ::tcsetattr(slave, TCSANOW, &t);
        }
    }
    ~Pty() {
        if (slave >= 0) ::close(slave);
        if (master >= 0) ::close(master);
    }
    bool Ok() const { return master >= 0 && slave >= 0; }

    // What the slave side wrote so far.
    std::string Drain() const {
        std::string s;
        char buf[512];
        for (;;) {
            struct pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0 || (p.revents & POLLIN) == 0) break;
            ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0) break;
            s.append(buf, static_cast<std::size_t>(n));
        }
        return s;
    }

    void SetSize(unsigned short cols, unsigned short rows) const {
        struct winsize ws{};
        ws.ws_col = cols;
        ws.ws_row = rows;
        ::ioctl(master, TIOCSWINSZ, &ws);
    }

    struct termios Attrs() const {
        struct termios t{};
        ::tcgetattr(slave, &t);
        return t;
    }

    // Types at the terminal.
    void Type(const std::string& bytes) const {
        ssize_t n = ::write(master, bytes.data(), bytes.size());
        (void)n;
    }

    int master = -1, slave = -1;
};

inline bool SameSettings(const struct termios& a, const struct termios& b) {
    return a.c_lflag == b.c_lflag && a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cc[VMIN] == b.c_cc[VMIN];
}

// Waits for the child to end or stop (at most some seconds, so a fault cannot hang the run).
inline int WaitFor(pid_t pid, int options) {
    int status = 0;
    for (int i = 0; i < 1000; ++i) {
        pid_t r = ::waitpid(pid, &status, WNOHANG | options);
        if (r == pid) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    ADD_FAILURE() << "the child did not get there";
    return -1;
}

}  // namespace qbx
