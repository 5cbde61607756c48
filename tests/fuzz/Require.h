#pragma once

#include <cstdlib>

// Makes a finding of an input for which a property does not hold.
inline void Require(bool holds)
{
    if (!holds)
        std::abort();
}
