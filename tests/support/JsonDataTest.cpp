// The JSON tree: paths, typed reads, lists, sharing, and the trip through
// JsonCpp text in both directions.

#include "support/jsondata/Data.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstdint>
#include <string>
#include <type_traits>

using jsondata::Data;

namespace {

// Builds a number node straight from raw text without parsing it. Tests can therefore place texts
// such as "0x1F" or "12abc" that reading JSON would never produce.
Data NumberNode(const std::string& text)
{
    return Data(jsondata::ItemPtr(jsondata::Value::MakeNumberText(text)));
}

// A failed deserialize is recorded, but the data is still returned.
Data Parsed(const std::string& text)
{
    Data data;
    EXPECT_TRUE(data.Deserialize(text)) << text;
    return data;
}

} // namespace

// Any pointer other than a C string would otherwise turn into a boolean.
static_assert(!std::is_constructible_v<Data, int*>);
// A const void* must not convert implicitly either, so passing such a pointer where a Data is
// expected fails to compile.
static_assert(!std::is_convertible_v<const void*, Data>);

TEST(JsonDataPaths, SetCreatesNestedMapsAndWritesStyledLayout)
{
    Data data;
    // A slash path creates the missing intermediate maps. ToString writes the styled layout with
    // three-space indents.
    ASSERT_TRUE(data.Set("a/b", 1));
    EXPECT_TRUE(data.Set("a/c", "text"));
    EXPECT_TRUE(data.Set("z", L"wide"));
    EXPECT_EQ(data.ToString(),
              "{\n"
              "   \"a\" : {\n"
              "      \"b\" : 1,\n"
              "      \"c\" : \"text\"\n"
              "   },\n"
              "   \"z\" : \"wide\"\n"
              "}\n");
    std::string serialized;
    EXPECT_TRUE(data.Serialize(&serialized));
    EXPECT_EQ(serialized, data.ToString());
    // Serialize refuses a null output pointer.
    EXPECT_FALSE(data.Serialize(nullptr));
}

TEST(JsonDataPaths, SetThroughANonMapFailsAndKeepsTheTree)
{
    Data data;
    ASSERT_TRUE(data.Set("a", "keep"));
    // The flag is cleared here so the check below shows that the failed Set left it unset.
    data.SetModified(false);

    // "a" holds a string, so "a/b" cannot descend: Set fails, and both the string and the flag
    // stay as they were.
    EXPECT_FALSE(data.Set("a/b", 1));
    std::string text;
    EXPECT_TRUE(data.GetString("a", &text));
    EXPECT_EQ(text, "keep");
    EXPECT_FALSE(data.IsModified());

    Data list;
    ASSERT_TRUE(list.Append(1));
    // A list root has no keys, so Set by name fails and the list keeps its single item.
    EXPECT_FALSE(list.Set("x", 2));
    EXPECT_EQ(list.Size(), 1u);
}

TEST(JsonDataPaths, NullNodesOnThePathBecomeMaps)
{
    Data data = Parsed(R"({"a": null})");
    // A null node on the path, or a null root, turns into a map instead of blocking the path.
    ASSERT_TRUE(data.Set("a/b/c", true));
    bool value = false;
    EXPECT_TRUE(data.GetBool("a/b/c", &value));
    EXPECT_TRUE(value);

    Data nullRoot = Data::Null();
    EXPECT_TRUE(nullRoot.Set("k", 1));
    EXPECT_EQ(nullRoot.GetType(), jsondata::TYPE_MAP);
}

TEST(JsonDataPaths, EmptyPathAndSlashReplaceTheRootAndEmptyComponentsAreSkipped)
{
    Data data;
    // An empty path addresses the root itself, so Set("", 5) replaces the whole tree with a
    // number, and "/" does the same. Empty components are skipped, so "/a//b/" resolves as "a/b".
    ASSERT_TRUE(data.Set("", 5));
    int value = 0;
    EXPECT_TRUE(data.GetInt("", &value));
    EXPECT_EQ(value, 5);
    ASSERT_TRUE(data.Set("/", "root"));
    EXPECT_EQ(data.ToString(), "\"root\"\n");

    Data nested;
    ASSERT_TRUE(nested.Set("/a//b/", 2));
    EXPECT_TRUE(nested.GetInt("a/b", &value));
    EXPECT_EQ(value, 2);
}

TEST(JsonDataPaths, ResolutionWalksOnlyMaps)
{
    Data data = Parsed(R"({"list": [{"x": 1}], "s": "v", "n": null})");
    // Lookup descends only through maps. "list/0/x" does not index into the list, "s/deeper" stops
    // at the string, and a missing key and a stored null both count as null.
    EXPECT_TRUE(data.IsNull("list/0/x"));
    EXPECT_TRUE(data.IsNull("s/deeper"));
    EXPECT_TRUE(data.IsNull("missing"));
    EXPECT_TRUE(data.IsNull("n"));
    EXPECT_FALSE(data.IsNull("s"));
    // A missing key yields a Data with no node at all.
    EXPECT_EQ(data.Get("missing").GetRoot(), nullptr);
    EXPECT_EQ(data.Get("list").Size(), 1u);
    // GetKeys returns the keys in sorted order here, and an empty list for a non-map.
    EXPECT_EQ(data.GetKeys(), (std::vector<std::string>{"list", "n", "s"}));
    EXPECT_TRUE(data.GetKeys("s").empty());
}

TEST(JsonDataSharing, CopiesAndLookupsShareNodes)
{
    Data data;
    // Copying a Data copies the handle, not the tree: a write through the copy shows up in data,
    // and a Data taken from Get writes into its parent's node.
    Data copy = data;
    ASSERT_TRUE(copy.Set("a/b", 1));
    EXPECT_FALSE(data.IsNull("a/b"));

    Data inner = data.Get("a");
    ASSERT_TRUE(inner.Set("c", 2));
    int value = 0;
    EXPECT_TRUE(data.GetInt("a/c", &value));
    EXPECT_EQ(value, 2);

    Data item;
    item.Set("k", 1);
    Data list;
    // Append stores the same node, so a later change to item is seen through the list.
    ASSERT_TRUE(list.Append(item));
    item.Set("k", 7);
    EXPECT_TRUE(list.GetAt(0).GetInt("k", &value));
    EXPECT_EQ(value, 7);
}

TEST(JsonDataSharing, AValueThatWouldContainItselfIsRefused)
{
    Data data;
    ASSERT_TRUE(data.Set("a/b", 1));
    Data inner = data.Get("a");

    // Each refused Set would place a node inside itself, either directly or through a child;
    // "a/loop" receives a's own node, and inner.Set receives the root that holds inner. Appending
    // a list to itself, or a map that already holds the list, is refused in the same way.
    EXPECT_FALSE(data.Set("x", data));
    EXPECT_FALSE(data.Set("a/loop", inner));
    EXPECT_FALSE(inner.Set("up", data));

    Data list;
    ASSERT_TRUE(list.Append(1));
    EXPECT_FALSE(list.Append(list));
    EXPECT_FALSE(list.SetAt(3, list));
    Data holder;
    holder.Set("l", list);
    EXPECT_FALSE(list.Append(holder));

    // Sharing one node in two places is no cycle.
    EXPECT_TRUE(data.Set("copy", inner));
    // The shared node is written out in full at both of its keys.
    EXPECT_EQ(data.ToString(), "{\n   \"a\" : {\n      \"b\" : 1\n   },\n   \"copy\" : {\n      \"b\" : 1\n   }\n}\n");
    // The size still being 1 shows that the refused SetAt(3) did not pad the list.
    EXPECT_EQ(list.Size(), 1u);
}

TEST(JsonDataSharing, ModifiedMarkerFollowsSuccessfulChanges)
{
    Data data;
    EXPECT_FALSE(data.IsModified());
    // Deserialize replaces the tree but leaves the modified flag clear. Only a successful change
    // sets it.
    EXPECT_TRUE(data.Deserialize(R"({"a": "s"})"));
    EXPECT_FALSE(data.IsModified());
    EXPECT_FALSE(data.Set("a/b", 1));
    EXPECT_FALSE(data.IsModified());
    EXPECT_TRUE(data.Set("c", 1));
    EXPECT_TRUE(data.IsModified());

    Data list;
    // Appending null to an empty Data turns it into a list and counts as a change.
    EXPECT_TRUE(list.Append(nullptr));
    EXPECT_TRUE(list.IsModified());
}

TEST(JsonDataScalars, ConstructorsAndSettersKeepTheirTags)
{
    struct Case {
        const char* name;
        Data data;
        uint32_t type;
        const char* json;
    };
    // Integers, unsigned values and doubles are all tagged NUMBER. A null C string becomes an
    // empty string, and a wide string holding a lone surrogate becomes empty rather than failing.
    // Data() has no node, yet it reports NULL and writes "null".
    const Case cases[] = {
        {"true", Data(true), jsondata::TYPE_BOOL, "true\n"},
        {"int", Data(-12), jsondata::TYPE_NUMBER, "-12\n"},
        {"uint", Data(7u), jsondata::TYPE_NUMBER, "7\n"},
        {"double", Data(1.5), jsondata::TYPE_NUMBER, "1.5\n"},
        {"c string", Data("x"), jsondata::TYPE_STRING, "\"x\"\n"},
        {"null C string", Data(static_cast<const char*>(nullptr)), jsondata::TYPE_STRING, "\"\"\n"},
        {"wide", Data(std::wstring(L"w")), jsondata::TYPE_STRING, "\"w\"\n"},
        {"bad wide", Data(std::wstring(1, wchar_t(0xD800))), jsondata::TYPE_STRING, "\"\"\n"},
        {"null value", Data::Null(), jsondata::TYPE_NULL, "null\n"},
        {"no node", Data(), jsondata::TYPE_NULL, "null\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.data.GetType(), c.type) << c.name;
        EXPECT_EQ(c.data.ToString(), c.json) << c.name;
    }
    EXPECT_EQ(Data().GetRoot(), nullptr);
    // Data::Null holds a real null node, unlike Data().
    EXPECT_NE(Data::Null().GetRoot(), nullptr);

    Data map;
    map.Set("s", "text");
    // Setting nullptr stores a null node, so Get finds a node tagged NULL.
    map.Set("n", nullptr);
    EXPECT_EQ(map.Get("s").GetType(), jsondata::TYPE_STRING);
    EXPECT_EQ(map.Get("n").GetType(), jsondata::TYPE_NULL);
    EXPECT_NE(map.Get("n").GetRoot(), nullptr);
}

TEST(JsonDataScalars, TypedGettersFollowTagAndWholeText)
{
    Data data;
    data.Set("hex", NumberNode("0x1F"));
    data.Set("upperHex", NumberNode("0X1F"));
    data.Set("junk", NumberNode("12abc"));
    data.Set("negative", -5);
    data.Set("big", NumberNode("3000000000"));
    data.Set("huge", NumberNode("99999999999999999999"));
    data.Set("maxU64", NumberNode("18446744073709551615"));
    data.Set("real", NumberNode("0.500000"));
    data.Set("str", "42");
    // Bool nodes are built directly from text, so the bool reader's handling of letter case and of
    // junk can be tested.
    data.Set("boolUpper", Data(jsondata::ItemPtr(std::make_shared<jsondata::Value>(jsondata::TYPE_BOOL, "TRUE"))));
    data.Set("boolJunk", Data(jsondata::ItemPtr(std::make_shared<jsondata::Value>(jsondata::TYPE_BOOL, "yes"))));

    int i = -1;
    // Getters read the node's whole text. "0x1F" gives 31, but upper-case "0X1F" fails, as do
    // "12abc", "3000000000" (beyond int) and "0.500000". The string "42" is refused because its
    // tag is STRING, not NUMBER.
    EXPECT_TRUE(data.GetInt("hex", &i));
    EXPECT_EQ(i, 31);
    EXPECT_TRUE(data.GetInt("negative", &i));
    EXPECT_EQ(i, -5);
    i = -1;
    EXPECT_FALSE(data.GetInt("upperHex", &i));
    EXPECT_FALSE(data.GetInt("junk", &i));
    EXPECT_FALSE(data.GetInt("big", &i));
    EXPECT_FALSE(data.GetInt("real", &i));
    EXPECT_FALSE(data.GetInt("str", &i));
    EXPECT_FALSE(data.GetInt("missing", &i));
    EXPECT_EQ(i, -1) << "failures leave the out-parameter alone";

    unsigned u = 0;
    EXPECT_TRUE(data.GetUInt("big", &u));
    EXPECT_EQ(u, 3000000000u);
    EXPECT_FALSE(data.GetUInt("negative", &u)) << "-5 must not wrap round";
    // Twenty nines exceed even 64 bits, so both the unsigned and the 64-bit getters refuse that
    // text.
    EXPECT_FALSE(data.GetUInt("huge", &u));

    std::int64_t i64 = 0;
    EXPECT_TRUE(data.GetInt64("big", &i64));
    EXPECT_EQ(i64, 3000000000);
    // UINT64_MAX fits only the unsigned 64-bit getter.
    EXPECT_FALSE(data.GetInt64("maxU64", &i64));
    std::uint64_t u64 = 0;
    EXPECT_TRUE(data.GetUInt64("maxU64", &u64));
    EXPECT_EQ(u64, UINT64_MAX);
    EXPECT_FALSE(data.GetUInt64("huge", &u64));

    double d = 0;
    EXPECT_TRUE(data.GetDouble("real", &d));
    EXPECT_EQ(d, 0.5);
    EXPECT_FALSE(data.GetDouble("junk", &d));

    std::string s;
    // GetString accepts only nodes tagged STRING, not number or bool text.
    EXPECT_FALSE(data.GetString("negative", &s));
    EXPECT_FALSE(data.GetString("boolUpper", &s));
    EXPECT_TRUE(data.GetString("str", &s));
    EXPECT_EQ(s, "42");

    bool b = false;
    // Bool text matches regardless of case, so "TRUE" reads as true, while "yes" fails.
    EXPECT_TRUE(data.GetBool("boolUpper", &b));
    EXPECT_TRUE(b);
    EXPECT_FALSE(data.GetBool("boolJunk", &b));
    EXPECT_FALSE(data.GetBool("str", &b));
}

// Real-number text read as the C locale reads it, whatever the process
// locale: a comma locale (where one is installed) must not change a result.
TEST(JsonDataScalars, RealTextParsesAsInTheCLocale)
{
    struct Case {
        const char* text;
        bool parses;
        double value;
    };
    // Leading spaces, a sign, exponents and hex forms parse; 0x1.8p1 is 1.5 × 2 = 3. Trailing
    // spaces or junk, a decimal comma, overflow past the largest double and 1e-400 fail. 4.9e-324,
    // the smallest subnormal, still parses.
    const Case cases[] = {
        {"0.5", true, 0.5},
        {"-2.25", true, -2.25},
        {"+3", true, 3.0},
        {"  7.5", true, 7.5},
        {"1e3", true, 1000.0},
        {"1E-2", true, 0.01},
        {"0x1.8p1", true, 3.0},
        {"-0x10", true, -16.0},
        {"4.9e-324", true, 4.9e-324},
        {"1.7976931348623157e308", true, 1.7976931348623157e308},
        {"0,5", false, 0},
        {"7.5 ", false, 0},
        {"1e999", false, 0},
        {"-1e999", false, 0},
        {"1e-400", false, 0},
        {"+-1", false, 0},
        {"--1", false, 0},
        {"0x", false, 0},
        {"-", false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {".", false, 0},
        {"1.5x", false, 0},
    };
    auto check = [&](const char* localeName) {
        for (const Case& c : cases) {
            Data data = NumberNode(c.text);
            double d = -99;
            // d starts at -99, so a failing call that still writes the out-parameter is caught.
            EXPECT_EQ(data.GetDouble("", &d), c.parses) << '"' << c.text << "\" in " << localeName;
            EXPECT_EQ(d, c.parses ? c.value : -99) << '"' << c.text << "\" in " << localeName;
        }
    };
    check("C");
    // Only the first comma locale that is installed is tried; with none installed, only the C pass
    // runs. Resetting to "C" afterwards keeps later tests unaffected.
    const char* commaLocales[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "German_Germany.1252", "de-DE"};
    for (const char* name : commaLocales) {
        if (std::setlocale(LC_ALL, name)) {
            check(name);
            break;
        }
    }
    std::setlocale(LC_ALL, "C");
}

TEST(JsonDataScalars, WideStringsTravelAsUtf8)
{
    Data data;
    // A wide string is stored as UTF-8. Reading it narrow gives the UTF-8 bytes, reading it wide
    // converts it back, and it still converts after a write and a parse.
    ASSERT_TRUE(data.Set("name", std::wstring(L"模型管家")));
    std::string narrow;
    EXPECT_TRUE(data.GetString("name", &narrow));
    EXPECT_EQ(narrow, "模型管家");
    std::wstring wide;
    EXPECT_TRUE(data.GetWString("name", &wide));
    EXPECT_EQ(wide, L"模型管家");
    Data back = Parsed(data.ToString());
    EXPECT_TRUE(back.GetWString("name", &wide));
    EXPECT_EQ(wide, L"模型管家");

    data.Set("empty", "");
    wide = L"x";
    EXPECT_TRUE(data.GetWString("empty", &wide));
    EXPECT_EQ(wide, L"");

    // Invalid UTF-8 bytes survive parsing as raw bytes. The wide getter fails and leaves its
    // argument alone, while the narrow getter returns the bytes as they are.
    Data raw = Parsed("{\"bad\": \"\xff\xfe\"}");
    wide = L"unchanged";
    EXPECT_FALSE(raw.GetWString("bad", &wide));
    EXPECT_EQ(wide, L"unchanged");
    EXPECT_TRUE(raw.GetString("bad", &narrow));
    EXPECT_EQ(narrow, "\xff\xfe");
}

TEST(JsonDataLists, AppendSetAtSizeAndGetAt)
{
    Data list;
    ASSERT_TRUE(list.Append(1));
    ASSERT_TRUE(list.Append("two"));
    // SetAt past the end pads with nulls, so index 4 on a two-item list gives five items.
    ASSERT_TRUE(list.SetAt(4, true));
    EXPECT_EQ(list.Size(), 5u);
    EXPECT_EQ(list.ToString(), "[ 1, \"two\", null, null, true ]\n");
    ASSERT_TRUE(list.SetAt(0, nullptr));
    EXPECT_TRUE(list.GetAt(0).IsNull());
    // GetAt out of range yields no node.
    EXPECT_EQ(list.GetAt(5).GetRoot(), nullptr);

    Data map;
    map.Set("k", 1);
    // List operations on a map fail, and Size and GetAt treat a map as an empty list.
    EXPECT_FALSE(map.Append(2));
    EXPECT_FALSE(map.SetAt(0, 2));
    EXPECT_EQ(map.Size(), 0u);
    EXPECT_EQ(map.GetAt(0).GetRoot(), nullptr);

    Data fromNull = Data::Null();
    // A null root becomes a list. SetAt(1) pads index 0 with null, which gives a size of 2.
    EXPECT_TRUE(fromNull.SetAt(1, "x"));
    EXPECT_EQ(fromNull.Size(), 2u);

    Data far;
    EXPECT_FALSE(far.SetAt(SIZE_MAX, 1)) << "padding to an absurd index must not allocate it";
}

TEST(JsonDataText, NumbersThroughJsonText)
{
    // JSON in, JSON out (after one parse and one write).
    struct Case {
        const char* in;
        const char* out;
    };
    // The cases pin the exact text written. 1e-7 comes back as "0.0", and values just past the
    // 32-bit signed range gain ".0". 2^60, its negative and UINT64_MAX stay integers.
    const Case cases[] = {
        {"1e-7", "0.0"},
        {"1.5", "1.5"},
        {"0.5", "0.5"},
        {"-17", "-17"},
        {"2147483647", "2147483647"},
        {"2147483648", "2147483648.0"},
        {"-2147483649", "-2147483649.0"},
        {"1152921504606846976", "1152921504606846976"},
        {"-1152921504606846976", "-1152921504606846976"},
        {"18446744073709551615", "18446744073709551615"},
    };
    for (const Case& c : cases) {
        Data data = Parsed(std::string("[") + c.in + "]");
        EXPECT_EQ(data.ToString(), std::string("[ ") + c.out + " ]\n") << c.in;
    }
}

TEST(JsonDataText, RealsPassThroughSixDecimals)
{
    Data data = Parsed("[0.1, 0.1234567, 1e20]");
    // Real texts are kept with six decimals, so 0.1234567 becomes 0.123457 and 1e20 is written out
    // in full. Reading the written text back gives the rounded values.
    const char* texts[] = {"0.100000", "0.123457", "100000000000000000000.000000"};
    const double written[] = {0.1, 0.123457, 1e20};
    Data back = Parsed(data.ToString());
    for (size_t i = 0; i < 3; ++i) {
        auto value = std::dynamic_pointer_cast<jsondata::Value>(data.GetAt(i).GetRoot());
        ASSERT_TRUE(value);
        EXPECT_EQ(value->GetText(), texts[i]);
        double d = 0;
        EXPECT_TRUE(back.GetAt(i).GetDouble("", &d));
        EXPECT_EQ(d, written[i]) << texts[i];
    }
}

TEST(JsonDataText, ReadsKeepIntegersBeyond32Bits)
{
    // Integers beyond 32 bits read back exactly through GetInt64 with either sign, while a real is
    // kept as six-decimal text.
    Data data = Parsed(R"({"size": 4700000000, "neg": -4700000000, "real": 0.5})");
    std::int64_t size = 0;
    EXPECT_TRUE(data.GetInt64("size", &size));
    EXPECT_EQ(size, 4700000000);
    EXPECT_TRUE(data.GetInt64("neg", &size));
    EXPECT_EQ(size, -4700000000);
    ASSERT_TRUE(data.Get("real").GetRoot());
    EXPECT_EQ(std::static_pointer_cast<jsondata::Value>(data.Get("real").GetRoot())->GetText(), "0.500000");

    Data written;
    written.Set("size", std::int64_t(4700000000));
    written.Set("big", std::uint64_t(UINT64_MAX));
    Data back = Parsed(written.ToString());
    std::uint64_t big = 0;
    EXPECT_TRUE(back.GetUInt64("big", &big));
    EXPECT_EQ(big, UINT64_MAX);
    double asReal = 0;
    // GetDouble also reads a number that was written as an integer.
    EXPECT_TRUE(back.GetDouble("size", &asReal));
    EXPECT_EQ(asReal, 4700000000.0);
}

TEST(JsonDataText, NumberTextThatIsNoNumberIsWrittenAsString)
{
    // A NUMBER node whose text reads as a number is written as one: hex 0x10 becomes 16 and
    // "1.500000" becomes 1.5. Any other text is written as a string. A bool node whose text is not
    // true is written as false.
    Data data;
    data.Set("hex", NumberNode("0x10"));
    data.Set("junk", NumberNode("12abc"));
    data.Set("real", NumberNode("1.500000"));
    data.Set("flag", Data(jsondata::ItemPtr(std::make_shared<jsondata::Value>(jsondata::TYPE_BOOL, "nonsense"))));
    EXPECT_EQ(data.ToString(),
              "{\n"
              "   \"flag\" : false,\n"
              "   \"hex\" : 16,\n"
              "   \"junk\" : \"12abc\",\n"
              "   \"real\" : 1.5\n"
              "}\n");
}

TEST(JsonDataText, DeserializeMapsEveryTypeAndKeepsTreeOnError)
{
    const std::string text = R"(// leading comment
{
   "b" : false,
   "list" : [ 1, "x", null, { "k" : true } ],
   "map" : { "z" : 1, "a" : 2 },
   "s" : "line\nbreak \u4e2d"
})";
    Data data = Parsed(text);
    EXPECT_EQ(data.Get("b").GetType(), jsondata::TYPE_BOOL);
    EXPECT_EQ(data.Get("list").GetType(), jsondata::TYPE_LIST);
    EXPECT_EQ(data.Get("list").GetAt(3).GetType(), jsondata::TYPE_MAP);
    // Map keys come back sorted, even though z was written before a.
    EXPECT_EQ(data.GetKeys("map"), (std::vector<std::string>{"a", "z"}));
    std::string s;
    EXPECT_TRUE(data.GetString("s", &s));
    EXPECT_EQ(s, "line\nbreak 中");

    const std::string before = data.ToString();
    // 100000 nested brackets must fail without crashing, just like truncated or malformed text and
    // an empty string. After every failure the tree is unchanged.
    const std::string tooDeep(100000, '[');
    for (const std::string& broken : {std::string("{\"a\": }"), std::string("[1, 2"), std::string(), std::string("{\"a\" 1}"),
                                      std::string("nul"), tooDeep}) {
        EXPECT_FALSE(data.Deserialize(broken)) << broken.substr(0, 20);
        EXPECT_EQ(data.ToString(), before) << broken.substr(0, 20);
    }

    // The written text reads back into the identical text.
    Data again = Parsed(before);
    EXPECT_EQ(again.ToString(), before);
}
