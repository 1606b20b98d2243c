#include "platform/files/output_stream.h"

namespace qbx {

int FdOutput::WriteChecked(std::string_view bytes) {
    while (!bytes.empty()) {
        long r = sys_.Write(fd_, bytes.data(), bytes.size());
        if (r < 0) return static_cast<int>(r);
        if (r == 0) return -EIO;
        bytes.remove_prefix(static_cast<std::size_t>(r));
    }
    return 0;
}

}  // namespace qbx
