// The wording in which each search logs the calls that they all share.
#pragma once

#include "foundation/log/Log.h"

namespace tarsk {

// Nothing is logged for a null format.
struct SearchLogText {
    const char* format = nullptr;
    LogLevel level = LogLevel::Operate;
};

struct SearchLogTexts {
    // These take the value.
    SearchLogText type{"Search type=%d."};
    SearchLogText eventFilter;
    SearchLogText identifierFilter{"Track id=%d."};
    SearchLogText putFirstAndLast;
    SearchLogText getFirstAndLast;

    // These take the time as text.
    SearchLogText putStartTime;
    SearchLogText getStartTime;
    SearchLogText putEndTime;
    SearchLogText getEndTime;

    // These take the search's name and, at a start, its time-out.
    SearchLogText startCalled;
    SearchLogText scheduled{"%s search: Start(). This search will be scheduled.", LogLevel::Debug};
    SearchLogText stopCalled;
    SearchLogText removed{"%s search: Stop(). This search will be removed.", LogLevel::Debug};

    // This takes the search's name and the percent.
    SearchLogText progress;
};

inline constexpr SearchLogTexts kDataSizeTexts{
    .putStartTime = {"Put start time:%s.", LogLevel::Debug},
    .getStartTime = {"get start tiem:%s", LogLevel::Debug},
    .putEndTime = {"put end time:%s", LogLevel::Debug},
    .getEndTime = {"get end timestamp:%s.", LogLevel::Debug},
};

inline constexpr SearchLogTexts kTimelineTexts{
    .type = {"Get type=%d."},
    .eventFilter = {"Event type=%d."},
    .putFirstAndLast = {"Value=%d."},
    .getFirstAndLast = {"Value=%d."},
};

inline constexpr SearchLogTexts kVcaConfigTexts{
    .type = {"Get type=%d."},
    .identifierFilter = {},
    .getFirstAndLast = {"Get first and last only=%d."},
    .startCalled = {"Start search,search type=%s, timeout=%d."},
    .scheduled = {},
    .stopCalled = {"Stop search, search type=%s."},
    .removed = {},
};

inline constexpr SearchLogTexts kEventTexts{
    .eventFilter = {"Event type=%d."},
    .putFirstAndLast = {"Value=%d."},
    .getFirstAndLast = {"Value=%d."},
    .scheduled = {"%s search: Start(). This search will be scheduled.Timeout=%d."},
    .removed = {"%s search: Stop(). This search will be removed."},
};

inline constexpr SearchLogTexts kSmartTexts{
    .startCalled = {""},
    .stopCalled = {""},
    .progress = {"%s search: progress=%ld", LogLevel::Debug},
};

inline constexpr SearchLogTexts kTrackTexts{
    .type = {"Get type=%d."},
    .identifierFilter = {"Add identifier filter, track ID=%d."},
    .getFirstAndLast = {"Get first and last only flag=%d."},
    .startCalled = {"Start search, search type=%s, timeout=%d."},
    .scheduled = {},
    .stopCalled = {"Stop search, search type=%s"},
    .removed = {},
};

inline constexpr SearchLogTexts kEventLogTexts{
    .putStartTime = {"timestamp = %s.", LogLevel::Debug},
    .putEndTime = {"timestamp = %s.", LogLevel::Debug},
    .scheduled = {"%s search: Start(). This search will be scheduled."},
};

}  // namespace tarsk

#define LOG_SEARCH(text, ...) ((text).format ? TARSK_LOG((text).level, (text).format, __VA_ARGS__) : void())
