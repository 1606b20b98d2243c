#pragma once
// A run must give back every file descriptor it opened: the program itself runs one
// directory after another in one process, so a descriptor lost per directory, or per
// failure, ends a large run with "too many open files". A harness checks this after
// every input and aborts (a finding) when descriptors are left open.
namespace qbx::fuzz {

int OpenDescriptors();

class DescriptorCheck {
public:
    DescriptorCheck() : before_(OpenDescriptors()) {}
    // Aborts, naming the descriptors left open, when there are more than before.
    void Verify() const;

private:
    int before_;
};

}  // namespace qbx::fuzz
