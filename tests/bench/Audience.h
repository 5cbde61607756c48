#pragma once

#include <functional>
#include <memory>

#include "bench/Bench.h"

namespace bench {

// What arrived in one stretch of time.
struct Tally {
    void Add(std::string_view bytes);
    // Adds the frames, bytes, losses and delays of another stretch; not its times.
    void Include(const Tally& other);

    double megabytes = 0;
    std::vector<double> delays;  // in milliseconds, of the frames that the simulator has stamped
    double seconds = 0;
    double cpuSeconds = 0;
    double frames = 0;
    double lostFrames = 0;    // between those that came
    double memoryGrowth = 0;  // MB in a typical second
    double memoryGained = 0;  // MB in all
};

// Receives the live video and metadata of the inputs of these devices, for as long as it exists: of every input, or
// of those that `isChosen` picks by the device's place in the list and the input's, from 0.
class Audience {
public:
    using Choice = std::function<bool(size_t device, size_t input)>;

    explicit Audience(const std::vector<ComPtr<IDeviceProxy>>& proxies, const Choice& isChosen = nullptr);
    ~Audience();

    // Waits up to a minute beyond the warm-up for any channel that has delivered nothing yet, and then throws if one
    // still has not.
    Tally Watch(std::chrono::seconds warmUp, std::chrono::seconds time);

    // The frames since the last take, and the bytes and delays of their payloads. Throws when a channel has delivered
    // nothing yet.
    Tally Take();

private:
    class Counter;

    std::shared_ptr<Counter> m_counter;  // a sink may still be running when its stream has been stopped
    std::vector<ComPtr<IOpenLiveStream2>> m_streams;
    std::vector<Connection> m_connections;
};

}  // namespace bench
