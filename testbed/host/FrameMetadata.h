// The payload of a metadata item, as the stand-in host writes it: the numbers as they lie in memory, then the texts,
// each with its terminator.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lumora {

struct FrameMetadataNumbers {
    uint32_t itemFlags = 0;
    uint32_t extendedFlags = 0;
    float streamRate = 0;
    int32_t timeOffset = 0;
};

struct FrameMetadata : FrameMetadataNumbers {
    std::wstring deviceName;
    std::wstring macAddress;
    std::wstring inputName;
    std::wstring text;
};

inline constexpr std::wstring FrameMetadata::*kFrameMetadataTexts[] = {
    &FrameMetadata::deviceName, &FrameMetadata::macAddress, &FrameMetadata::inputName, &FrameMetadata::text};

// Into `bytes`, whose storage the caller may keep for the next.
inline void EncodeFrameMetadata(const FrameMetadata& metadata, std::vector<uint8_t>& bytes)
{
    const auto append = [&](const void* data, size_t size) {
        const size_t at = bytes.size();
        bytes.resize(at + size);
        std::memcpy(bytes.data() + at, data, size);
    };
    const FrameMetadataNumbers& numbers = metadata;
    bytes.clear();
    append(&numbers, sizeof numbers);
    for (const auto text : kFrameMetadataTexts) {
        const std::wstring& value = metadata.*text;
        append(value.c_str(), (value.size() + 1) * sizeof(wchar_t));
    }
}

// Empty when the payload is cut short.
inline std::optional<FrameMetadata> DecodeFrameMetadata(std::span<const uint8_t> bytes)
{
    FrameMetadataNumbers numbers;
    if (bytes.size() < sizeof numbers)
        return std::nullopt;
    std::wstring texts((bytes.size() - sizeof numbers) / sizeof(wchar_t), L'\0');
    std::memcpy(&numbers, bytes.data(), sizeof numbers);
    std::memcpy(texts.data(), bytes.data() + sizeof numbers, texts.size() * sizeof(wchar_t));

    FrameMetadata metadata{numbers};
    for (const auto text : kFrameMetadataTexts) {
        const size_t end = texts.find(L'\0');
        if (end == std::wstring::npos)
            return std::nullopt;
        metadata.*text = texts.substr(0, end);
        texts.erase(0, end + 1);
    }
    return metadata;
}

}  // namespace lumora
