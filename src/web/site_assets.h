#pragma once
// The style sheet and the script every page links, as the program writes them into
// the site (quillbox.css, quillbox.js). Their sources are src/web/assets/; the build
// embeds them.
#include <string_view>

namespace qbx::web {

std::string_view StyleSheet();
std::string_view Script();

}  // namespace qbx::web
