// A benchmark measures the plug-in, through COM and with its log on, against a floor from the same run.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "client/EventSink.h"
#include "client/Plugin.h"

namespace bench {

using namespace client;
using namespace std::chrono_literals;

// Each benchmark defines this; it runs with the plug-in started, in a single-threaded apartment.
void Run();

// The words that follow the program's name.
const std::vector<std::string_view>& Arguments();

// Whether the program's arguments name this part of its benchmark, or name none.
bool IsChosen(std::string_view part);

enum class Bound { AtMost, AtLeast };

struct Measurement {
    std::string_view name;
    std::string_view unit;
    double figure = 0;
    double floor = 0;
};

// Each prints one line. A miss makes the program fail in the end.
void ReportRatio(const Measurement& measurement, Bound bound, double target);  // figure / floor
void ReportExcess(const Measurement& measurement, double target);              // figure - floor, at most
void ReportFigure(std::string_view name, std::string_view unit, double figure, Bound bound, double target);

// Seconds on a steady clock, and seconds that this process's threads have run.
double WallSeconds();
double CpuSeconds();

// The memory that this process has in use.
double MemoryMegabytes();

// The system's load averages of the last one, five and fifteen minutes, to print beside a figure.
std::string LoadAverage();

// 0.5 gives the median.
double Percentile(std::vector<double> values, double fraction);

}  // namespace bench
