#include "streaming/PlaybackPaths.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "foundation/Text.h"

namespace tarsk {
namespace {

constexpr int32_t kNormalRate = 100;
constexpr int kMaxSpeed = 16;
constexpr DATE kOneDay = 1;

std::string ControlPath(std::string_view streamId)
{
    return "cgi-bin/playBack.cgi?action=control&streamId=" + EscapeQueryValue(streamId);
}

std::string SeekTime(DATE localTime)
{
    return FormatUrlDateTime(localTime) + Format(".%03d", DateMilliseconds(localTime));
}

const char* FullFrame(const PlaybackControl& control) noexcept
{
    return control.hasQjFlag && control.transaction.IsPause() ? "&fullFrame=1" : "";
}

}  // namespace

int RateToDvrSpeed(int32_t rate) noexcept
{
    const auto multiple = static_cast<unsigned>(std::clamp(std::abs(rate / kNormalRate), 1, kMaxSpeed));
    const auto step = static_cast<int>(std::bit_floor(multiple));
    return rate < 0 ? -step : step;
}

std::string GetStreamPath(const PlaybackOpening& opening)
{
    return Format("cgi-bin/playBack.cgi?action=getStream&channel=%u&subtype=0&startTime=%s&endTime=%s"
                  "&transactionId=%u&export=%s&pause=true&sessionId=%d",
                  opening.channel, FormatUrlDateTime(opening.localStart).c_str(),
                  FormatUrlDateTime(opening.localEnd != 0 ? opening.localEnd : opening.localStart + kOneDay).c_str(),
                  opening.deviceTransactionId, opening.isExport ? "true" : "false", opening.sessionId);
}

std::string ExportPlayPath(std::string_view streamId, DATE localStart, uint32_t deviceTransactionId)
{
    return ControlPath(streamId) + Format("&cmd=play&seekTime=%s&transactionId=%u&export=true&pause=false",
                                          FormatUrlDateTime(localStart).c_str(), deviceTransactionId);
}

std::string SeekPath(const PlaybackControl& control)
{
    const TransactionRecord& transaction = control.transaction;
    return ControlPath(control.streamId) + Format("&cmd=play&seekTime=%s&transactionId=%u&speed=%d%s",
                                                  SeekTime(control.localTime).c_str(), transaction.deviceTransactionId,
                                                  RateToDvrSpeed(transaction.rate), FullFrame(control));
}

std::string SpeedPath(const PlaybackControl& control)
{
    const TransactionRecord& transaction = control.transaction;
    if (transaction.IsPause())
        return ControlPath(control.streamId) +
               Format("&cmd=pause&transactionId=%u%s", transaction.deviceTransactionId, FullFrame(control));
    return ControlPath(control.streamId) + Format("&seekTime=%s&cmd=play&speed=%d&transactionId=%u",
                                                  SeekTime(control.localTime).c_str(), RateToDvrSpeed(transaction.rate),
                                                  transaction.deviceTransactionId);
}

}  // namespace tarsk
