/*
 * Factory functions build each scalar node from a type tag and one text field, so numbers and
 * booleans live as text too. Integers and reals go through NumberText, which keeps the text
 * independent of the process locale.
 */
#include "support/jsondata/Value.h"

#include "NumberText.h"

namespace jsondata {

Value::Value(uint32_t type, std::string text) : Item(type), m_text(std::move(text)) {}

Value::~Value() = default;

std::shared_ptr<Value> Value::MakeNull()
{
    // Null carries empty text; only the type tag marks it.
    return std::make_shared<Value>(TYPE_NULL, std::string());
}

std::shared_ptr<Value> Value::MakeBool(bool value)
{
    return std::make_shared<Value>(TYPE_BOOL, value ? "true" : "false");
}

std::shared_ptr<Value> Value::MakeInt(long long value)
{
    // Stored as text, for example -42 becomes "-42".
    return std::make_shared<Value>(TYPE_NUMBER, NumberText::FormatInt(value));
}

std::shared_ptr<Value> Value::MakeUInt(unsigned long long value)
{
    return std::make_shared<Value>(TYPE_NUMBER, NumberText::FormatUInt(value));
}

std::shared_ptr<Value> Value::MakeReal(double value)
{
    // Fixed notation with six decimals: 1.5 becomes "1.500000".
    return std::make_shared<Value>(TYPE_NUMBER, NumberText::FormatReal(value));
}

std::shared_ptr<Value> Value::MakeString(std::string text)
{
    return std::make_shared<Value>(TYPE_STRING, std::move(text));
}

std::shared_ptr<Value> Value::MakeNumberText(std::string text)
{
    // The text is stored unchecked; the bridge turns text that is no number at all into a string.
    return std::make_shared<Value>(TYPE_NUMBER, std::move(text));
}

} // namespace jsondata
