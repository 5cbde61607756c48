/*
 * Turns JSON values into one line of text that ends with a newline, and text back into values.
 */
#pragma once

#include <json/json.h>

namespace sim {

inline std::string JsonText(const Json::Value& value)
{
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    writer["emitUTF8"] = true;
    return Json::writeString(writer, value) + '\n';
}

// Null unless the text holds an object.
inline Json::Value JsonObject(const std::string& text)
{
    Json::Value value;
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    const bool parsed = reader->parse(text.data(), text.data() + text.size(), &value, nullptr);
    // A failed parse may leave a partly filled value, which is dropped here.
    return parsed && value.isObject() ? value : Json::Value();
}

}  // namespace sim
