/*
 * Converts between JsonCpp's Json::Value and the node tree, recursing through arrays and objects
 * in both directions. ToTree maps each JsonCpp type to a tagged node, and the Value factories turn
 * scalars into text. ToJson chooses the JSON type from the node's tag and parses number text back,
 * picking the narrowest JSON number that keeps every digit.
 */
#include "JsonCppBridge.h"

#include "NumberText.h"
#include "support/jsondata/List.h"
#include "support/jsondata/Map.h"
#include "support/jsondata/Value.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <json/value.h>

namespace jsondata {

namespace {

// Integers beyond this magnitude do not survive a trip through a double.
constexpr std::int64_t kExactInDouble = std::int64_t(1) << 53;

ItemPtr ArrayToList(const Json::Value& json)
{
    auto list = std::make_shared<List>();
    for (Json::ArrayIndex i = 0; i < json.size(); ++i)
        list->Append(JsonCppBridge::ToTree(json[i]));
    return list;
}

ItemPtr ObjectToMap(const Json::Value& json)
{
    auto map = std::make_shared<Map>();
    for (auto it = json.begin(); it != json.end(); ++it)
        map->Set(it.name(), JsonCppBridge::ToTree(*it));
    return map;
}

Json::Value BoolToJson(const std::string& text)
{
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // Any text other than a case-insensitive "true" is written as false.
    return Json::Value(lower == "true");
}

Json::Value IntegerToJson(std::int64_t value)
{
    // For example, 5000000000 is outside 32 bits but within 2^53, so it becomes a double. 2^60
    // stays a 64-bit integer.
    if (value >= INT_MIN && value <= INT_MAX)
        return Json::Value(static_cast<int>(value));
    if (value >= -kExactInDouble && value <= kExactInDouble)
        return Json::Value(static_cast<double>(value));
    return Json::Value(static_cast<Json::Int64>(value));
}

Json::Value NumberToJson(const std::string& text)
{
    std::int64_t signedValue = 0;
    // The signed parse is tried first, so unsigned is reached only for text such as
    // 18446744073709551615 that exceeds int64_t. Text that parses as no number, such as
    // "1.500000", falls through to a real. Text that is not a number at all is written as a JSON
    // string, not dropped.
    if (NumberText::ParseInt64(text, &signedValue))
        return IntegerToJson(signedValue);
    std::uint64_t unsignedValue = 0;
    if (NumberText::ParseUInt64(text, &unsignedValue))
        return Json::Value(static_cast<Json::UInt64>(unsignedValue));
    double real = 0;
    if (NumberText::ParseDouble(text, &real))
        return Json::Value(real);
    return Json::Value(text);
}

Json::Value ListToJson(const List& list)
{
    Json::Value json(Json::arrayValue);
    for (const ItemPtr& item : list.Items())
        json.append(JsonCppBridge::ToJson(item.get()));
    return json;
}

Json::Value MapToJson(const Map& map)
{
    Json::Value json(Json::objectValue);
    for (const auto& [key, item] : map.Items())
        json[key] = JsonCppBridge::ToJson(item.get());
    return json;
}

} // namespace

ItemPtr JsonCppBridge::ToTree(const Json::Value& json)
{
    switch (json.type()) {
    case Json::intValue:
        return Value::MakeInt(json.asLargestInt());
    case Json::uintValue:
        return Value::MakeUInt(json.asLargestUInt());
    case Json::realValue:
        return Value::MakeReal(json.asDouble());
    case Json::stringValue:
        return Value::MakeString(json.asString());
    case Json::booleanValue:
        return Value::MakeBool(json.asBool());
    case Json::arrayValue:
        return ArrayToList(json);
    case Json::objectValue:
        return ObjectToMap(json);
    // JSON null, and any type not listed, become a null value node.
    case Json::nullValue:
    default:
        return Value::MakeNull();
    }
}

Json::Value JsonCppBridge::ToJson(const Item* item)
{
    if (!item)
        return Json::Value();
    // The tag decides the JSON type; the class check keeps a node whose tag
    // does not fit its class from being misread.
    if (auto value = dynamic_cast<const Value*>(item)) {
        switch (value->GetType()) {
        case TYPE_BOOL:
            return BoolToJson(value->GetText());
        case TYPE_NUMBER:
            return NumberToJson(value->GetText());
        case TYPE_STRING:
            return Json::Value(value->GetText());
        // A null tag, or a tag unknown for a Value, is written as JSON null.
        default:
            return Json::Value();
        }
    }
    if (auto list = dynamic_cast<const List*>(item))
        return ListToJson(*list);
    if (auto map = dynamic_cast<const Map*>(item))
        return MapToJson(*map);
    // An Item that is none of Value, List or Map is written as JSON null.
    return Json::Value();
}

} // namespace jsondata
