#pragma once
// What to do about a cause the user can remove, told beside the message that names it.
#include <string_view>

namespace qbx {

// For "too many open files", wherever it is met.
inline constexpr std::string_view kOpenFileLimitAdvice =
    "quillbox: raise the limit of open files (ulimit -n) in the shell that starts quillbox, and try again";

}  // namespace qbx
