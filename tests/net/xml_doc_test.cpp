// XmlDoc: the writers' exact text, the reader's items and edge cases, file bytes.
#include "net/xml_doc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/codepage.h"

namespace tarn::net {
namespace {

using platform::ToUtf8;

// One item the reader reports: end is set for end tags, whose name keeps its leading "/", and attr
// for attributes. The defaulted == lets EXPECT_EQ compare whole vectors of items.
struct Item {
    std::string name;
    std::string value;
    bool end;
    bool attr;
    bool operator==(const Item&) const = default;
};

// Lets gtest print a failing item readably, e.g. an attribute Name with value Session shows as
// "attr Name=Session".
std::ostream& operator<<(std::ostream& os, const Item& i) {
    return os << (i.end ? "end " : i.attr ? "attr " : "tag ") << i.name << "=" << i.value;
}

// BeginRead comes first, then ReadNext runs until it returns false. The 100-item cap ends the loop
// even if the reader never returns false.
std::vector<Item> ReadAll(std::u16string text) {
    XmlDoc doc(std::move(text));
    doc.BeginRead();
    std::vector<Item> items;
    std::u16string name, value;
    bool end = false, attr = false;
    while (doc.ReadNext(name, value, end, attr) && items.size() < 100) {
        items.push_back({ToUtf8(name), ToUtf8(value), end, attr});
    }
    return items;
}

TEST(XmlDocWriters, AppendExactText) {
    XmlDoc doc;
    // Indent 0 with false gives no tabs and no trailing "\r\n".
    doc.WriteElement("Command", "Add", 0, false);
    EXPECT_EQ(doc.Text, u"<Command>Add</Command>");

    XmlDoc indented;
    // Indent 2 gives two leading tabs, and true appends "\r\n".
    indented.WriteElement("Command", "Add", 2, true);
    EXPECT_EQ(indented.Text, u"\t\t<Command>Add</Command>\r\n");

    XmlDoc attr;
    // A negative indent writes no tabs. The attribute keeps blanks around "=", the form the reader
    // needs.
    attr.WriteOpenTagAttr("Command", "Name", "Session", -3, false);
    EXPECT_EQ(attr.Text, u"<Command Name = \"Session\">");

    XmlDoc num;
    num.WriteElementInt("SessionID", -5, 0, false);
    // INT32_MIN is written in full, so the minus sign and all ten digits appear.
    num.WriteElementInt("Camera", INT32_MIN, 0, false);
    num.WriteOpenTag("Units", 0, true);
    // The close tag's indent of 1 puts one tab after the open tag's line break.
    num.WriteCloseTag("Units", 1, true);
    EXPECT_EQ(num.Text,
              u"<SessionID>-5</SessionID><Camera>-2147483648</Camera><Units>\r\n\t</Units>\r\n");

    XmlDoc ansi;  // names and texts are single-byte ANSI, widened
    // Widening maps each byte through the code page rather than zero-extending it: 0x80 becomes
    // U+20AC.
    ansi.WriteElement("Name", "Caf\xE9 \x80", 0, false);
    EXPECT_EQ(ansi.Text, u"<Name>Caf\u00E9 \u20AC</Name>");
}

TEST(XmlDocReader, ReadsTagsAttributesAndEndTagsInOrder) {
    const std::vector<Item> want = {
        {"Command", "", false, false},     {"Name", "Session", false, true},
        {"Action", "Start", false, false}, {"/Action", "", true, false},
        {"/Command", "", true, false},
    };
    // An attribute item follows its tag directly, and a tag that holds child tags reports an empty
    // value.
    EXPECT_EQ(ReadAll(u"<Command Name = \"Session\"><Action>Start</Action></Command>"), want);
}

TEST(XmlDocReader, EdgeCases) {
    struct Case {
        const char* label;
        std::u16string text;
        std::vector<Item> want;
    };
    // In the last case, the reader ends the tag at the first ">" even inside quotes. Neither
    // attribute is reported, and the text up to the next "<" becomes T's value.
    const Case cases[] = {
        {"empty text", u"", {}},
        {"value trimmed",
         u"<User> \t bob \r\n</User>",
         {{"User", "bob", false, false}, {"/User", "", true, false}}},
        {"parent value is empty",
         u"<Unit>\r\n<Name>a</Name>",
         {{"Unit", "", false, false}, {"Name", "a", false, false}, {"/Name", "", true, false}}},
        {"attribute without blank before = is dropped",
         u"<CamCtrlEvent Name=\"X\"><A>1</A>",
         {{"CamCtrlEvent", "", false, false}, {"A", "1", false, false}, {"/A", "", true, false}}},
        {"two attributes; a value with no following tag is empty",
         u"<T a = \"1\" b = \" 2 \">v",
         {{"T", "", false, false}, {"a", "1", false, true}, {"b", "2", false, true}}},
        {"no closing >", u"<Open attr", {}},
        {"lone <", u"text <", {}},
        {"last value runs to the end", u"<A>tail", {{"A", "", false, false}}},
        {"> inside a quoted value ends the tag",
         u"<T a = \"x>y\"><B>",
         {{"T", "y\">", false, false}, {"B", "", false, false}}},
    };
    for (const auto& c : cases) {
        // The label identifies which case failed.
        EXPECT_EQ(ReadAll(c.text), c.want) << c.label;
    }
}

class XmlDocFile : public ::testing::Test {
  protected:
    std::string path_ = std::string(::testing::TempDir()) + "xml_doc_test.xml";
    // Removing the file after each test keeps one test's bytes from reaching the next.
    void TearDown() override { std::remove(path_.c_str()); }
};

TEST_F(XmlDocFile, SavesAnsiBytesAndLoadsUpToFirstZero) {
    XmlDoc doc;
    doc.WriteElement("Name", "Gate \xE9", 0, true);
    ASSERT_TRUE(doc.SaveFile(path_));
    std::ifstream in(path_, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // SaveFile writes each character back as one byte, so é stays the single byte 0xE9.
    EXPECT_EQ(bytes, "<Name>Gate \xE9</Name>\r\n");

    // The explicit length 17 keeps the embedded zero byte, past which LoadFile reads nothing.
    std::ofstream(path_, std::ios::binary) << std::string("<A>1</A>\0<B>2</B>", 17);
    XmlDoc loaded;
    ASSERT_TRUE(loaded.LoadFile(path_));
    EXPECT_EQ(loaded.Text, u"<A>1</A>");

    EXPECT_FALSE(loaded.LoadFile(path_ + ".missing"));
    EXPECT_EQ(loaded.Text, u"<A>1</A>");  // unchanged on failure
    // An unwritable path makes SaveFile return false.
    EXPECT_FALSE(doc.SaveFile("/nonexistent-dir/x.xml"));
}

}  // namespace
}  // namespace tarn::net
