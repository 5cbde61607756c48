#pragma once

#include <cstdint>
#include <initializer_list>
#include <random>

namespace tarsk::test {

// The choices of one thread. The same seed gives the same choices, though not the same timing.
class Dice {
public:
    explicit Dice(uint32_t seed) : m_engine(seed) {}

    uint32_t NewSeed() { return m_engine(); }
    int Below(int limit) { return static_cast<int>(m_engine() % limit); }
    bool OneIn(int count) { return Below(count) == 0; }

    template <class T>
    T OneOf(std::initializer_list<T> values)
    {
        return values.begin()[m_engine() % values.size()];
    }

private:
    std::mt19937 m_engine;
};

}  // namespace tarsk::test
