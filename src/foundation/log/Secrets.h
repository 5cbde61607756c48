#pragma once

#include <span>

namespace tarsk {

// Replaces with '*' every password, login digest, authorization value and session id that a query, a header or
// JSON in the text carries. Works in place and returns the new length, which is never greater.
size_t MaskSecrets(std::span<char> text) noexcept;

}  // namespace tarsk
