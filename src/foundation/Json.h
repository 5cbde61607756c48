// JSON as recorders send it: read leniently, whatever its shape.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <json/value.h>

namespace tarsk {

// A value in a parsed text, which it keeps alive. A value that is missing, of another type or out of range reads as
// absent, 0, false or "", so reply["params"]["user"][0] is always safe.
class JsonNode {
public:
    JsonNode() = default;

    JsonNode operator[](std::string_view member) const;
    JsonNode operator[](size_t index) const;

    // Of an array.
    size_t Size() const;
    std::vector<JsonNode> Elements() const;

    // False for null too.
    bool IsPresent() const { return !Value().isNull(); }
    bool IsBool() const { return Value().isBool(); }
    bool IsNumber() const { return Value().isNumeric(); }
    bool IsString() const { return Value().isString(); }
    bool IsObject() const { return Value().isObject(); }

    // A fraction is dropped.
    int32_t AsInt() const;
    uint32_t AsUInt() const;
    int64_t AsInt64() const;

    bool AsBool() const;
    std::string AsString() const;

private:
    friend std::optional<JsonNode> ParseJson(std::string_view text) noexcept;

    explicit JsonNode(std::shared_ptr<const Json::Value> value) : m_value(std::move(value)) {}

    const Json::Value& Value() const { return m_value ? *m_value : Json::Value::nullSingleton(); }
    JsonNode Child(const Json::Value* value) const { return JsonNode({m_value, value}); }

    std::shared_ptr<const Json::Value> m_value;
};

// Nothing when the text does not begin with a JSON value, or nests it absurdly deep.
std::optional<JsonNode> ParseJson(std::string_view text) noexcept;

// Without blanks, members in the byte order of their names, and a line feed at the end.
std::string WriteCompactJson(const Json::Value& value);

}  // namespace tarsk
