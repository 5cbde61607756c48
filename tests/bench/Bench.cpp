#include "bench/Bench.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <psapi.h>

#include "foundation/com/Apartment.h"

namespace bench {
namespace {

bool g_hasMissed = false;
std::vector<std::string_view> g_arguments;

void PrintFigure(std::string_view name, std::string_view unit, double figure)
{
    std::printf("%-50s %9.2f %-6s", std::string(name).c_str(), figure, std::string(unit).c_str());
}

void Judge(double value, Bound bound, double target)
{
    const bool isMet = bound == Bound::AtMost ? value <= target : value >= target;
    std::printf("  target %s %-5g %s\n", bound == Bound::AtMost ? "<=" : ">=", target, isMet ? "met" : "MISSED");
    std::fflush(stdout);
    g_hasMissed |= !isMet;
}

void Report(const Measurement& measurement, const char* comparison, double value, Bound bound, double target)
{
    PrintFigure(measurement.name, measurement.unit, measurement.figure);
    std::printf(" floor %9.2f  %-6s %6.2f", measurement.floor, comparison, value);
    Judge(value, bound, target);
}

}  // namespace

void ReportRatio(const Measurement& measurement, Bound bound, double target)
{
    Report(measurement, "ratio", measurement.figure / measurement.floor, bound, target);
}

void ReportExcess(const Measurement& measurement, double target)
{
    Report(measurement, "excess", measurement.figure - measurement.floor, Bound::AtMost, target);
}

void ReportFigure(std::string_view name, std::string_view unit, double figure, Bound bound, double target)
{
    PrintFigure(name, unit, figure);
    std::printf("%31s", "");
    Judge(figure, bound, target);
}

const std::vector<std::string_view>& Arguments()
{
    return g_arguments;
}

bool IsChosen(std::string_view part)
{
    return g_arguments.empty() || std::ranges::find(g_arguments, part) != g_arguments.end();
}

double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double CpuSeconds()
{
    constexpr double kSecondsPerUnit = 1e-7;
    FILETIME created, ended, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
    return static_cast<double>(std::bit_cast<uint64_t>(kernel) + std::bit_cast<uint64_t>(user)) * kSecondsPerUnit;
}

double MemoryMegabytes()
{
    PROCESS_MEMORY_COUNTERS counters{};
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<double>(counters.WorkingSetSize) / 1e6;
}

std::string LoadAverage()
{
    std::array<char, 64> text{"unknown"};
    if (FILE* file = std::fopen("Z:\\proc\\loadavg", "r")) {
        double loads[3] = {};
        if (std::fscanf(file, "%lf %lf %lf", &loads[0], &loads[1], &loads[2]) == 3)
            std::snprintf(text.data(), text.size(), "%.1f, %.1f, %.1f", loads[0], loads[1], loads[2]);
        std::fclose(file);
    }
    return text.data();
}

double Percentile(std::vector<double> values, double fraction)
{
    std::ranges::sort(values);
    return values.at(static_cast<size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5));
}

}  // namespace bench

int main(int count, char** arguments)
{
    bench::g_arguments.assign(arguments + 1, arguments + count);
    try {
        const tarsk::com::Apartment apartment(COINIT_APARTMENTTHREADED);
        const client::Plugin plugin;
        bench::Run();
        return bench::g_hasMissed ? 1 : 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "The benchmark failed: %s\n", error.what());
        return 1;
    }
}
