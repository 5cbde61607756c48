// A small host application that uses the plug-in through COM alone.
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <stdexcept>

#include "client/CommandLine.h"
#include "client/Plugin.h"
#include "foundation/com/Apartment.h"

namespace client {
namespace {

// The values are the exit statuses 0, 1 and 2 that kForms promises, so the order matters.
enum ExitCode { kSuccess, kFailure, kWrongUse };

constexpr const char* kForms = R"(
URL     http[s]://user:password@host[:port]
TIME    2024-03-01T10:00:00Z, in UTC
--input counts the video inputs from 1, in the order of info; --track is a track id, from 0.
--seconds is time on the clock, in whole seconds.
Results go to standard output, all else to standard error. The exit status is 0 on success, 1 on a failure and
2 on a wrong use.
)";

void PrintUsage(FILE* stream, const std::string& name, const Command& command)
{
    std::fprintf(stream, "client %s %s\n", name.c_str(), command.Usage().c_str());
    std::string summary = command.summary;
    // Indents the lines after the first. Each line feed becomes five characters, and the search
    // resumes behind them: one found at 10 is followed by a search from 15. Resuming at 10 would
    // find the same line feed forever.
    for (size_t end = 0; (end = summary.find('\n', end)) != std::string::npos; end += 5)
        summary.replace(end, 1, "\n    ");
    std::fprintf(stream, "    %s\n", summary.c_str());
}

void PrintHelp(FILE* stream)
{
    std::fprintf(stream, "Usage: client COMMAND [URL] [OPTION...]\n\n");
    for (const auto& [name, command] : Command::All())
        PrintUsage(stream, name, *command);
    std::fprintf(stream, "%s\nclient COMMAND --help shows one command.\n", kForms);
}

// Runs one command and turns its outcome into an exit status.
ExitCode Run(const std::string& name, const Command& command, const std::vector<std::string>& words)
{
    // Help is looked for before the words are parsed, so it works even when required options are
    // missing, and without starting COM or the plug-in.
    if (std::ranges::find(words, "--help") != words.end()) {
        PrintUsage(stdout, name, command);
        std::printf("%s", kForms);
        return kSuccess;
    }
    try {
        // The words are checked first, so that a wrong use is reported without loading the
        // plug-in. The order of the next two matters as well: locals are destroyed in reverse, so
        // the plug-in shuts down, pumping messages, while the apartment still exists.
        const CommandLine line(command.options, words);
        const com::Apartment apartment(COINIT_APARTMENTTHREADED);
        const Plugin plugin;
        command.run(line);
        return kSuccess;
    } catch (const std::invalid_argument& error) {
        // This handler has to precede the one for std::exception, which is a base of
        // std::invalid_argument and would take these errors too. It also gets values that the
        // command itself finds unreadable during run.
        std::fprintf(stderr, "%s Usage: client %s %s\n", error.what(), name.c_str(), command.Usage().c_str());
        return kWrongUse;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "client %s failed: %s\n", name.c_str(), error.what());
        return kFailure;
    }
}

}  // namespace
}  // namespace client

int wmain(int count, wchar_t** arguments)
{
    // The output is UTF-8 with plain line feeds, and is shown as it comes.
    for (FILE* stream : {stdout, stderr}) {
        _setmode(_fileno(stream), _O_BINARY);
        std::setvbuf(stream, nullptr, _IONBF, 0);
    }
    SetConsoleOutputCP(CP_UTF8);

    std::vector<std::string> words;
    // Index 0 is the program itself, so words begins with the command's name.
    for (int index = 1; index < count; ++index)
        words.push_back(tarsk::WideToUtf8(arguments[index]));

    const auto& commands = client::Command::All();
    // The name is dropped from the words passed on. With no words there is no front to read, hence
    // the substitute key.
    if (const auto command = commands.find(words.empty() ? "" : words.front()); command != commands.end())
        return client::Run(command->first, *command->second, {words.begin() + 1, words.end()});
    if (!words.empty() && words.front() == "--help") {
        // Help that was asked for is a result, so it goes to standard output with success; the
        // same text after a missing or unknown command goes to standard error as a wrong use.
        client::PrintHelp(stdout);
        return client::kSuccess;
    }

    if (!words.empty())
        std::fprintf(stderr, "There is no command %s.\n\n", words.front().c_str());
    client::PrintHelp(stderr);
    return client::kWrongUse;
}
