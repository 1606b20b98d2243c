#pragma once
// The process environment, the command line and the program's own directory.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qbx {

class Environment {
public:
    virtual ~Environment() = default;
    virtual std::optional<std::string> Get(std::string_view name) const = 0;
    // The directory of the program file, ending in a separator.
    virtual std::string ProgramDirectory() const = 0;
    // The parameters after the program name.
    virtual const std::vector<std::string>& Arguments() const = 0;
    // The working directory's host path, for messages.
    virtual std::string CurrentDirectory() const = 0;
};

class HostEnvironment final : public Environment {
public:
    HostEnvironment(int argc, char** argv);
    std::optional<std::string> Get(std::string_view name) const override;
    std::string ProgramDirectory() const override { return programDirectory_; }
    const std::vector<std::string>& Arguments() const override { return arguments_; }
    std::string CurrentDirectory() const override;

private:
    std::vector<std::string> arguments_;
    std::string programDirectory_;
};

class FakeEnvironment final : public Environment {
public:
    std::optional<std::string> Get(std::string_view name) const override;
    std::string ProgramDirectory() const override { return programDirectory; }
    const std::vector<std::string>& Arguments() const override { return arguments; }
    std::string CurrentDirectory() const override { return currentDirectory; }

    std::string currentDirectory = ".";
    std::map<std::string, std::string, std::less<>> variables;
    std::string programDirectory = "./";
    std::vector<std::string> arguments;
};

}  // namespace qbx
