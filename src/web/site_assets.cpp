/*
 * Gives the embedded style sheet and script as string views.
 */
#include "web/site_assets.h"

#include "web/embedded_assets.h"

namespace qbx::web {

std::string_view StyleSheet() { return embedded::kStyleSheet; }
std::string_view Script() { return embedded::kScript; }

}  // namespace qbx::web
