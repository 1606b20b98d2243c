#pragma once
// The numbers of one SGR sequence's parameters ("1;37;44" gives 1, 37, 44); an empty
// parameter counts as 0, as a terminal takes it.
#include <string>
#include <vector>

namespace qbx::test {

inline std::vector<int> SgrParams(const std::string& params) {
    std::vector<int> codes;
    std::size_t start = 0;
    while (start <= params.size()) {
        std::size_t end = params.find(';', start);
        if (end == std::string::npos) end = params.size();
        codes.push_back(end == start ? 0 : std::stoi(params.substr(start, end - start)));
        start = end + 1;
    }
    return codes;
}

}  // namespace qbx::test
