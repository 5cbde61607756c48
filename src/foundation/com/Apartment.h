#pragma once

#include "foundation/com/Error.h"

namespace tarsk::com {

// Keeps the calling thread in a COM apartment.
class Apartment {
public:
    explicit Apartment(COINIT model) noexcept : m_isEntered(SUCCEEDED(CoInitializeEx(nullptr, model))) {}
    Apartment(const Apartment&) = delete;
    Apartment& operator=(const Apartment&) = delete;
    ~Apartment()
    {
        if (m_isEntered)
            CoUninitialize();
    }

private:
    const bool m_isEntered;
};

}  // namespace tarsk::com
