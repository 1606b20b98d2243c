#include "driver/program.h"

int main(int argc, char** argv) {
    qbx::PosixSysCalls sys;
    qbx::HostEnvironment env(argc, argv);
    qbx::HostTimeSource time;
    qbx::HostDosSystem dos(time);
    qbx::HostUpperMemory upper;
    qbx::HeapInfo heap;
    qbx::FdOutput out(sys, 1);
    qbx::FdOutput err(sys, 2);
    qbx::Host host{sys, env, time, dos, upper, heap, out, err, true};
    qbx::Program program(host);
    return program.Run();
}
