// Calls COM members as expressions. Every function here throws com::Error when the call fails.
#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "foundation/WideText.h"
#include "foundation/com/Automation.h"

#include "qor.h"

namespace client {

namespace com = tarsk::com;
using tarsk::ComPtr;

com::Bstr ToBstr(std::string_view utf8);

template <class Interface>
ComPtr<Interface> Create(REFCLSID id)
{
    ComPtr<Interface> object;
    com::Check(CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, __uuidof(Interface), object.PutVoid()));
    return object;
}

template <class Interface>
ComPtr<Interface> Create(const wchar_t* progId)
{
    CLSID id;
    com::Check(CLSIDFromProgID(progId, &id));
    return Create<Interface>(id);
}

// The result of a member whose last parameter is its result: Get(input, &IVideoInput::get_Name).
// A text comes as UTF-8, a VARIANT_BOOL as bool, and an object as a ComPtr.
template <class Object, class Interface, class... Parameters, class... Arguments>
auto Get(const ComPtr<Object>& object, HRESULT (Interface::*member)(Parameters...), Arguments&&... arguments)
{
    using Result = std::remove_pointer_t<std::tuple_element_t<sizeof...(Arguments), std::tuple<Parameters...>>>;
    const auto call = [&](Result* result) {
        com::Check((*object.template As<Interface>().*member)(arguments..., result));
    };

    if constexpr (std::is_same_v<Result, BSTR>) {
        com::Bstr text;
        call(text.Put());
        return tarsk::WideToUtf8(text.View());
    } else if constexpr (std::is_convertible_v<Result, IUnknown*>) {
        ComPtr<std::remove_pointer_t<Result>> other;
        call(other.Put());
        return other;
    } else {
        std::conditional_t<std::is_same_v<Result, VARIANT>, com::Variant, Result> value{};
        call(&value);
        if constexpr (std::is_same_v<Result, VARIANT_BOOL>)
            return value != VARIANT_FALSE;
        else
            return value;
    }
}

// All items of a collection: Items(Get(proxy, &IDeviceProxy::get_Relays)).
template <class Collection>
auto Items(const ComPtr<Collection>& collection)
{
    const auto item = [&](long index) {
        if constexpr (requires { collection->get_Item(index, nullptr); })
            return Get(collection, &Collection::get_Item, index);
        else
            return Get(collection, &Collection::get_Item, com::Variant(index));
    };

    std::vector<decltype(item(1))> items;
    for (long index = 1, count = Get(collection, &Collection::get_Count); index <= count; ++index)
        items.push_back(item(index));
    return items;
}

ComPtr<ITime64> MakeTime(DATE utc);

// Times as "2024-03-01T10:00:00Z". Parsing throws std::invalid_argument.
DATE ParseTime(const std::string& text);
std::string FormatTime(DATE utc);

}  // namespace client
