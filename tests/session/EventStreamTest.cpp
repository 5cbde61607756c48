#include <gtest/gtest.h>

#include "session/EventStream.h"

namespace tarsk {
namespace {

using enum EventCode;
using Events = std::vector<RecorderEvent>;

std::string Part(const std::string& body)
{
    return "--b\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size() + 2) + "\r\n\r\n" + body +
           "\r\n";
}

Events ReadInPieces(std::string_view stream, size_t piece)
{
    Events events;
    std::string pending;
    for (size_t offset = 0; offset < stream.size(); offset += piece) {
        const EventScan scan = ReadEventParts(pending.append(stream.substr(offset, piece)));
        events.insert(events.end(), scan.events.begin(), scan.events.end());
        pending.erase(0, scan.consumed);
    }
    return events;
}

TEST(EventStream, ReadsEventsHoweverTheBytesAreCut)
{
    const std::string stream = "HTTP/1.1 200 OK\r\n\r\n" + Part("Code=AlarmLocal;action=Start;index=3") +
                               Part("Code=videomotion;action=stop;index=33") +
                               Part("Code=VideoLoss;action=START;index=-1");
    const Events expected = {{AlarmLocal, true, 3}, {VideoMotion, false, 1}, {VideoLoss, true, 31}};
    for (size_t piece = 1; piece <= stream.size(); ++piece)
        EXPECT_EQ(ReadInPieces(stream, piece), expected) << piece;
}

TEST(EventStream, WhatCannotBeReadCostsNoLaterEvent)
{
    const std::string unreadable[] = {
        Part("Code=Storage;action=Start;index=0"),
        Part("Code=VideoLoss;action=Pulse;index=0"),
        Part("Code=VideoLoss;action=Start"),
        Part("Code=VideoLoss;action=Start;index=12345678"),
        "Content-Lenght: 40\r\n\r\n",
        "Content-Length: 0\r\n\r\n",
        "Content-Length: -5\r\n\r\n",
        "Content-Length: 65537\r\n\r\n",
        "Content-Length: 99999999999999999999\r\n\r\n",
        "Content-Length:" + std::string(100, '1'),
    };
    for (const std::string& text : unreadable) {
        const std::string stream = text + Part("Code=VideoMotion;action=Start;index=2");
        EXPECT_EQ(ReadInPieces(stream, 5), Events({{VideoMotion, true, 2}})) << text;
    }
}

}  // namespace
}  // namespace tarsk
