// A small host application that uses the plug-in through COM alone.
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <stdexcept>

#include "client/CommandLine.h"
#include "client/Plugin.h"
#include "foundation/com/Apartment.h"

namespace client {
namespace {

enum ExitCode { kSuccess, kFailure, kWrongUse };

ExitCode Run(const std::string& name, const Command& command, const std::vector<std::string>& words)
{
    try {
        const com::Apartment apartment(COINIT_APARTMENTTHREADED);
        const Plugin plugin;
        command.run(CommandLine(words));
        return kSuccess;
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "%s Usage: client %s %s\n", error.what(), name.c_str(), command.usage);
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
    for (int index = 1; index < count; ++index)
        words.push_back(tarsk::WideToUtf8(arguments[index]));

    const auto& commands = client::Command::All();
    if (const auto command = commands.find(words.empty() ? "" : words.front()); command != commands.end())
        return client::Run(command->first, *command->second, {words.begin() + 1, words.end()});

    for (const auto& [name, command] : commands)
        std::fprintf(stderr, "client %s %s\n", name.c_str(), command->usage);
    return client::kWrongUse;
}
