/*
 * Writes to a descriptor, resuming after each short write until nothing remains or a call returns
 * 0 or less.
 */
#include "platform/output_stream.h"

namespace qbx {

void FdOutput::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        long r = sys_.Write(fd_, bytes.data(), bytes.size());
        if (r <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(r));
    }
}

}  // namespace qbx
