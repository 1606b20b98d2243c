/*
 * Partial writes are continued from where they stopped until nothing is left or one fails.
 */
#include "platform/files/output_stream.h"

namespace qbx {

FsError FileOutput::WriteChecked(std::string_view bytes) {
    while (!bytes.empty()) {
        std::size_t done = 0;
        if (FsError r = fs_.Write(handle_, bytes.data(), bytes.size(), done); r) return r;
        // Success with nothing written would otherwise loop for ever.
        if (done == 0) return FindingError(Finding::IoError);
        bytes.remove_prefix(done);
    }
    return {};
}

}  // namespace qbx
