#include "foundation/Json.h"

#include <cmath>
#include <utility>

#include <json/reader.h>
#include <json/writer.h>

namespace tarsk {
namespace {

// The reader recurses, on a worker's stack.
constexpr int kMaxDepth = 200;

template <class Integer>
Integer ZeroUnlessFits(int64_t value)
{
    return std::in_range<Integer>(value) ? static_cast<Integer>(value) : 0;
}

}  // namespace

JsonNode JsonNode::operator[](std::string_view member) const
{
    return Child(Value().isObject() ? Value().find(member.data(), member.data() + member.size()) : nullptr);
}

JsonNode JsonNode::operator[](size_t index) const
{
    return Child(index < Size() ? &Value()[static_cast<Json::ArrayIndex>(index)] : nullptr);
}

size_t JsonNode::Size() const
{
    return Value().isArray() ? Value().size() : 0;
}

std::vector<JsonNode> JsonNode::Elements() const
{
    std::vector<JsonNode> elements(Size());
    for (size_t i = 0; i < elements.size(); ++i)
        elements[i] = (*this)[i];
    return elements;
}

int32_t JsonNode::AsInt() const
{
    return ZeroUnlessFits<int32_t>(AsInt64());
}

uint32_t JsonNode::AsUInt() const
{
    return ZeroUnlessFits<uint32_t>(AsInt64());
}

int64_t JsonNode::AsInt64() const
{
    constexpr double kInt64Limit = 0x1p63;
    const bool fits = Value().isInt64() || (IsNumber() && std::abs(Value().asDouble()) < kInt64Limit);
    return fits ? Value().asInt64() : 0;
}

bool JsonNode::AsBool() const
{
    return Value().isBool() && Value().asBool();
}

std::string JsonNode::AsString() const
{
    return IsString() ? Value().asString() : std::string();
}

std::optional<JsonNode> ParseJson(std::string_view text) noexcept
{
    try {
        Json::CharReaderBuilder builder;
        builder["collectComments"] = false;
        builder["stackLimit"] = kMaxDepth;
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());

        auto root = std::make_shared<Json::Value>();
        if (text.empty() || !reader->parse(text.data(), text.data() + text.size(), root.get(), nullptr))
            return std::nullopt;
        return JsonNode(std::move(root));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string WriteCompactJson(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value) + '\n';
}

}  // namespace tarsk
