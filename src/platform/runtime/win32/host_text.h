#pragma once
// What Windows gives as UTF-16 (the command line, variables, the program's and the
// current directory) as the program's own bytes, code page 437, which the file system
// turns back into UTF-16 on the way to the system.
//
// A path with a character code page 437 does not have is given by its short name
// (C:\USERS\LUKASZ~1) where the system has one for it; a character that has no form
// even then becomes "?", which no name on Windows holds, so such a path is refused
// by every call, with the text shown, instead of being taken for another file.
#include <string>
#include <string_view>

namespace qbx::win32 {

std::string HostText(std::u16string_view text, bool mayBeAPath);

}  // namespace qbx::win32
