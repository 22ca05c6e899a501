#pragma once
// A scalar node. Whatever its tag, the content is kept as UTF-8 text:
// null holds "", a boolean "true" or "false", a number its decimal text
// ("%d", "%u" or "%f"), a string the string itself.

#include "support/jsondata/Item.h"

#include <string>

namespace jsondata {

class Value : public Item {
public:
    Value(uint32_t type, std::string text);
    ~Value() override;

    const std::string& GetText() const { return m_text; }

    static std::shared_ptr<Value> MakeNull();
    static std::shared_ptr<Value> MakeBool(bool value);
    static std::shared_ptr<Value> MakeInt(long long value);
    static std::shared_ptr<Value> MakeUInt(unsigned long long value);
    static std::shared_ptr<Value> MakeReal(double value);
    static std::shared_ptr<Value> MakeString(std::string text);
    // A number node whose text is already formatted (as read from JSON text).
    static std::shared_ptr<Value> MakeNumberText(std::string text);

private:
    std::string m_text;
};

} // namespace jsondata
