#pragma once
// A path made to fit a row by leaving out its start: "..." and the end of the path,
// from a separator on, so that the file's name and the directories nearest it stay
// ("C:\BBS\DIRS\HAMRADIO.SL2" in 19 columns is ".../DIRS/HAMRADIO.SL2" with `/`).
#include <cstddef>
#include <string>
#include <string_view>

namespace qbx {

// The path itself when it fits in `width` characters; otherwise at most `width`
// characters: "..." and the path's end (cut inside a name only when no separator
// leaves room for anything), or "..." alone when the width leaves no room for more.
std::string ShortenedFromStart(std::string_view path, std::size_t width);

}  // namespace qbx
