/*
 * Draws progress on standard error, either as a bar redrawn in place or as one line for each new
 * tenth. Show keeps the highest percent so far and decides whether to draw; IsDrawn tells the
 * destructor and Clear whether an unfinished bar is on the line.
 */
#include "client/Progress.h"

#include <cstdio>
#include <io.h>
#include <string>

namespace client {
namespace {

constexpr int kDone = 100;
constexpr int kTenth = kDone / 10;
constexpr int kWidth = 50;

}  // namespace

Progress::Progress() : m_isTerminal(_isatty(_fileno(stderr)) != 0) {}

Progress::~Progress()
{
    if (IsDrawn())
        std::fputc('\n', stderr);
}

void Progress::Show(int percent)
{
    if (percent <= m_percent)
        return;
    // From 19 to 20 the tenth changes, from 20 to 29 it does not. The test for a negative value is
    // needed for the first report, as -1 / 10 and 0 / 10 are both 0.
    const bool isNewTenth = percent / kTenth != m_percent / kTenth || m_percent < 0;
    m_percent = percent;
    if (m_isTerminal)
        Draw(percent == kDone ? "\n" : "");
    else if (isNewTenth)
        Draw("\n");
}

void Progress::Clear()
{
    // The 7 covers what Draw adds to the bar: two brackets, a space, three digits and the percent
    // sign.
    if (IsDrawn())
        std::fprintf(stderr, "\r%*s\r", kWidth + 7, "");
}

bool Progress::IsDrawn() const
{
    // At 100 the bar has already ended its own line.
    return m_isTerminal && m_percent >= 0 && m_percent < kDone;
}

void Progress::Draw(const char* end) const
{
    // With 33 percent this gives 33 * 50 / 100, so 16 marks; the format pads the rest.
    const std::string bar(m_percent * kWidth / kDone, '#');
    std::fprintf(stderr, "%s[%-*s] %3d%%%s", m_isTerminal ? "\r" : "", kWidth, bar.c_str(), m_percent, end);
}

}  // namespace client
