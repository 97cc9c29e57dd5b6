// The settings element model: what ReadFrom takes from a text (presence flags, integer
// conversion, unknown content, unclosed elements) and the lines WriteTo gives back.
#include "settings/element_model.h"

#include <gtest/gtest.h>

#include <string>

#include "net/xml_doc.h"
#include "platform/codepage.h"

namespace tarn::settings {
namespace {

// Reads `text` into a T whose start tag is the first item of the text.
template <class T>
bool ReadElement(std::string_view text, std::u16string_view ownName, T& element) {
    net::XmlDoc doc(platform::WidenAnsi(text));
    doc.BeginRead();
    std::u16string name, value;
    bool isEnd = false, isAttr = false;
    EXPECT_TRUE(doc.ReadNext(name, value, isEnd, isAttr));
    return element.ReadFrom(doc, ownName);
}

template <class T>
std::string Written(const T& element, std::string_view ownName) {
    net::XmlDoc doc;
    EXPECT_TRUE(element.WriteTo(doc, ownName));
    return platform::NarrowAnsi(doc.Text);
}

TEST(ElementModel, UnitWithSomeFieldsWritesOnlyThose) {
    Unit unit;
    ASSERT_TRUE(ReadElement("<Unit><Name>Lobby</Name><DataPort>5000</DataPort></Unit>", u"Unit",
                            unit));
    EXPECT_EQ(unit.Name, "Lobby");
    EXPECT_TRUE(unit.NamePresent);
    EXPECT_EQ(unit.DataPort, 5000);
    EXPECT_TRUE(unit.DataPortPresent);
    EXPECT_FALSE(unit.AddrPresent);
    EXPECT_FALSE(unit.LivePortPresent);
    EXPECT_EQ(Written(unit, "Unit"),
              "<Unit>\r\n<Name>Lobby</Name>\r\n<DataPort>5000</DataPort>\r\n</Unit>\r\n");
    EXPECT_EQ(Written(Unit(), "Unit"), "<Unit>\r\n</Unit>\r\n");
}

TEST(ElementModel, IntegerValues) {
    const std::pair<std::string_view, int32_t> cases[] = {
        {"5001", 5001},
        {"  5001  ", 5001},
        {"5001x", 5001},
        {"port", 0},
        {"", 0},
        {"-12", -12},
        {"+7", 7},
        {"0000000000000000000000000000123", 123},   // 31 characters
        {"00000000000000000000000000000123", 0},    // 32 characters
        {"99999999999", 2147483647},                 // beyond 32 bits: saturates
        {"-99999999999", -2147483647 - 1},
    };
    for (const auto& [text, expected] : cases) {
        Unit unit;
        const std::string xml = "<Unit><LivePort>" + std::string(text) + "</LivePort></Unit>";
        ASSERT_TRUE(ReadElement(xml, u"Unit", unit)) << text;
        EXPECT_TRUE(unit.LivePortPresent) << text;
        EXPECT_EQ(unit.LivePort, expected) << text;
    }
}

TEST(ElementModel, SecuritySkipsWhatItDoesNotKnow) {
    Security security;
    ASSERT_TRUE(ReadElement(
        "<Security><Type>2</Type><Colour>red</Colour><User a = \"b\">ann</User>"
        "<Remember>2</Remember><user>lower</user><Extra><Domain>home</Domain></Extra>"
        "<User>bob</User></Security>",
        u"Security", security));
    EXPECT_EQ(security.Type, 2);
    EXPECT_EQ(security.User, "bob");  // the later element wins
    EXPECT_EQ(security.Domain, "home");  // a child of an unknown element counts as own
    EXPECT_TRUE(security.Remember);
    EXPECT_FALSE(security.PINPresent);
    EXPECT_EQ(Written(security, "Security"),
              "<Security>\r\n<Type>2</Type>\r\n<User>bob</User>\r\n<Domain>home</Domain>\r\n"
              "<Remember>1</Remember>\r\n</Security>\r\n");
}

TEST(ElementModel, UnclosedElements) {
    // The unit without its end tag is dropped; Units and ClientData report failure but keep
    // what was read before it.
    net::XmlDoc doc(u"<ClientData><Units><Unit><Name>A</Name></Unit><Unit><Name>B</Name>");
    doc.BeginRead();
    ClientData root;
    EXPECT_FALSE(root.ReadFrom(doc, u"ClientData"));
    ASSERT_TRUE(root.units);
    ASSERT_EQ(root.units->Count(), 1);
    EXPECT_EQ(root.units->At(0)->Name, "A");

    // An unclosed Security stays attached with what it read.
    net::XmlDoc secDoc(u"<ClientData><Security><Type>1</Type><PIN>xyz</PIN>");
    secDoc.BeginRead();
    ClientData secRoot;
    EXPECT_FALSE(secRoot.ReadFrom(secDoc, u"ClientData"));
    ASSERT_TRUE(secRoot.security);
    EXPECT_EQ(secRoot.security->PIN, "xyz");
}

TEST(ElementModel, UnitsListOperations) {
    Units units;
    for (const char* name : {"a", "b", "c"}) {
        auto unit = std::make_unique<Unit>();
        unit->SetName(name);
        units.Append(std::move(unit));
    }
    EXPECT_EQ(units.At(-1), nullptr);
    EXPECT_EQ(units.At(3), nullptr);
    EXPECT_FALSE(units.RemoveAt(3));
    EXPECT_FALSE(units.RemoveAt(-1));
    EXPECT_TRUE(units.RemoveAt(1));
    ASSERT_EQ(units.Count(), 2);
    EXPECT_EQ(units.At(1)->Name, "c");
}

}  // namespace
}  // namespace tarn::settings
