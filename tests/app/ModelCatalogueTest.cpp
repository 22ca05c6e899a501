// The catalogue entries the list page can show: broken entries are left out
// with their reason, the rest keep their order.

#include "app/ModelCatalogue.h"

#include <gtest/gtest.h>

namespace {

// Deserializes the text into jsondata::Data. A failed parse is recorded as a non-fatal failure
// that shows the text, and the data is still returned so the case goes on.
jsondata::Data Parse(const std::string& text)
{
    jsondata::Data data;
    EXPECT_TRUE(data.Deserialize(text)) << text;
    return data;
}

// An empty defect means a row can work with the entry. As the first three cases show, "text" and
// "recommend" of any type, or a missing "label", leave the entry usable. A non-object, a missing
// or non-string or empty "value", or a non-string "label" are each named.
TEST(ModelCatalogue, EntriesNoRowCanWorkWithAreNamed)
{
    struct Case {
        const char* entry;
        const char* defect;
    } cases[] = {
        {R"({"value": "a:1b", "label": "A", "text": "t", "recommend": true})", ""},
        {R"({"value": "a:1b"})", ""},                                  // the row shows the value
        {R"({"value": "a:1b", "label": "A", "text": 5, "recommend": "yes"})", ""},   // shown as no text, no badge
        {R"("a:1b")", "not an object"},
        {R"(["a:1b"])", "not an object"},
        {R"(null)", "not an object"},
        {R"(7)", "not an object"},
        {R"({"label": "A"})", "no string \"value\""},
        {R"({"value": 12, "label": "A"})", "no string \"value\""},
        {R"({"value": null, "label": "A"})", "no string \"value\""},
        {R"({"value": {"name": "a"}, "label": "A"})", "no string \"value\""},
        {R"({"value": "", "label": "A"})", "an empty \"value\""},
        {R"({"value": "a:1b", "label": 3})", "a \"label\" that is not a string"},
        {R"({"value": "a:1b", "label": null})", "a \"label\" that is not a string"},
        {R"({"value": "a:1b", "label": ["A"]})", "a \"label\" that is not a string"},
    };
    for (const Case& c : cases) {
        // Wrapping the entry in "[...]" lets bare scalars such as "a:1b", 7 or null parse as list
        // elements, and GetAt(0) then hands that element to Defect.
        const jsondata::Data list = Parse(std::string("[") + c.entry + "]");
        EXPECT_EQ(app::CModelCatalogue::Defect(list.GetAt(0)), c.defect) << c.entry;
    }
}

TEST(ModelCatalogue, UsableEntriesKeepTheirOrderAndNothingElse)
{
    // Six entries, three of them broken: the number 3, the entry with no value, and the one whose
    // label is false. Only a, b and d must come back, in their original order.
    const jsondata::Data list = Parse(R"([
        {"value": "a:1b", "label": "A"}, 3, {"label": "no value"}, {"value": "b:2b", "label": "B"},
        {"value": "c:3b", "label": false}, {"value": "d:4b"}])");
    const jsondata::Data usable = app::CModelCatalogue::UsableEntries(list);
    ASSERT_EQ(usable.Size(), 3u);
    const char* expected[] = {"a:1b", "b:2b", "d:4b"};
    for (size_t i = 0; i < 3; ++i) {
        std::string value;
        ASSERT_TRUE(usable.GetAt(i).GetString("value", &value));
        EXPECT_EQ(value, expected[i]);
    }
}

TEST(ModelCatalogue, NothingUsableIsAnEmptyList)
{
    // Both an empty input and one where every entry is broken must give an empty result.
    for (const char* text : {"[]", R"([1, "x", {"label": "y"}])"}) {
        const jsondata::Data usable = app::CModelCatalogue::UsableEntries(Parse(text));
        EXPECT_EQ(usable.Size(), 0u) << text;
        // The result must still be a list, not some other type, so callers can iterate it like a
        // non-empty one.
        EXPECT_EQ(usable.GetType(), jsondata::TYPE_LIST) << text;
    }
}

} // namespace
