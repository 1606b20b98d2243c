/*
 * Looks variables up in a map; a missing name gives nullopt, an empty value stays a value.
 */
#include "platform/runtime/environment.h"

namespace qbx {

std::optional<std::string> FakeEnvironment::Get(std::string_view name) const {
    auto it = variables.find(name);
    if (it == variables.end()) return std::nullopt;
    return it->second;
}

}  // namespace qbx
