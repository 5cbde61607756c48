/*
 * Parses the input as JSON and, if that succeeds, walks down from the root through elements and
 * members named "a", requiring that the typed readings of a node agree.
 */
#include <cstdint>

#include "foundation/Json.h"
#include "fuzz/Require.h"

using namespace tarsk;

namespace {

// Any value can be read as any type.
void ReadAll(const JsonNode& node)
{
    Require(node.IsNumber() || (node.AsInt() == 0 && node.AsUInt() == 0 && node.AsInt64() == 0));
    Require(node.IsString() || node.AsString().empty());
    Require(node.IsPresent() || !node.AsBool());
    // A number may be read as 0 where it does not fit, but not as a truncated value.
    Require(node.AsInt() == 0 || node.AsInt() == node.AsInt64());
    Require(node.AsUInt() == 0 || node.AsUInt() == node.AsInt64());
    // One past the last element must give an absent node.
    Require(!node[node.Size()].IsPresent());

    for (const JsonNode& element : node.Elements())
        ReadAll(element);
    if (node["a"].IsPresent())
        ReadAll(node["a"]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (const auto root = ParseJson({reinterpret_cast<const char*>(data), size}))
        ReadAll(*root);
    return 0;
}
