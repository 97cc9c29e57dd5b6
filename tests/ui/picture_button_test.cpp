// PictureButton: the pen cases as one table, toggles, disabled buttons, messages to the parent.
#include "ui/picture_button.h"

#include "platform/bitmaps.h"
#include "tests/platform/qt_app.h"

#include <QTest>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace tarn::ui {
namespace {

using platform::MessageWindow;

constexpr uint32_t kMessage = 0x1402;

struct Posted {
    uintptr_t wParam;
    intptr_t lParam;
    bool operator==(const Posted&) const = default;
    friend void PrintTo(const Posted& p, std::ostream* os) {
        *os << "(kind " << p.wParam << ", state " << p.lParam << ")";
    }
};

class PictureButtonTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::TestApp(); }

    void SetUp() override {
        window_ = std::make_unique<MessageWindow>();
        window_->resize(240, 320);
        window_->OnMessage(kMessage, [this](uintptr_t w, intptr_t l) { posted_.push_back({w, l}); });
        window_->show();
    }

    // The Units button's bitmaps at (0, 0).
    std::unique_ptr<PictureButton> Make(ButtonKind kind, ButtonState state) {
        return std::make_unique<PictureButton>(window_.get(), 203, 206, 214, 0, 0, kMessage, kind,
                                               state);
    }

    std::unique_ptr<MessageWindow> window_;
    std::vector<Posted> posted_;
};

char Letter(ButtonState s) {
    return s == ButtonState::Normal ? 'N' : s == ButtonState::Pressed ? 'P' : 'D';
}

// The pen's way over a button, one letter a step: d = down on it, o = moved off it, i = moved back
// on, u = lifted where it is, c = second tap of a double tap, x = the window disables the button.
// After each step the state shown is recorded as N, P or D.
struct Case {
    const char* name;
    ButtonKind kind;
    ButtonState initial;
    const char* steps;
    const char* shown;
    std::vector<Posted> posted;  // kind and state after the tap
};

constexpr auto kToggle = ButtonKind::Toggle;
constexpr auto kPush = ButtonKind::Push;
constexpr auto kN = ButtonState::Normal;
constexpr auto kP = ButtonState::Pressed;
constexpr auto kD = ButtonState::Disabled;

const Case kCases[] = {
    {"push tap", kPush, kN, "du", "PN", {{2, 1}}},
    {"push slid off and lifted", kPush, kN, "dou", "PNN", {}},
    {"push slid off and back on", kPush, kN, "doiu", "PNPN", {{2, 1}}},
    {"push slid off, back on and off again", kPush, kN, "doiou", "PNPNN", {}},
    {"toggle tap on", kToggle, kN, "du", "PP", {{1, 2}}},
    {"toggle tap off", kToggle, kP, "du", "NN", {{1, 1}}},
    {"toggle pressed, slid off and lifted", kToggle, kP, "dou", "NPP", {}},
    {"toggle normal, slid off and lifted", kToggle, kN, "dou", "PNN", {}},
    {"toggle slid off and back on", kToggle, kN, "doiu", "PNPP", {{1, 2}}},
    {"toggle double tap flips twice", kToggle, kN, "ducu", "PPNN", {{1, 2}, {1, 1}}},
    {"push double tap posts twice", kPush, kN, "ducu", "PNPN", {{2, 1}, {2, 1}}},
    {"disabled push", kPush, kD, "du", "DD", {}},
    {"disabled toggle slid about", kToggle, kD, "doiu", "DDDD", {}},
    {"disabled while held", kPush, kN, "dxu", "PDD", {}},
};

TEST_F(PictureButtonTest, PenCases) {
    const QPoint on(16, 16), off(60, 16);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        posted_.clear();
        auto button = Make(c.kind, c.initial);
        std::string shown;
        QPoint at = on;
        for (const char* s = c.steps; *s; ++s) {
            switch (*s) {
            case 'd': QTest::mousePress(button.get(), Qt::LeftButton, {}, at = on); break;
            case 'o': QTest::mouseMove(button.get(), at = off); break;
            case 'i': QTest::mouseMove(button.get(), at = on); break;
            case 'u': QTest::mouseRelease(button.get(), Qt::LeftButton, {}, at); break;
            case 'c': {
                QMouseEvent dbl(QEvent::MouseButtonDblClick, on, button->mapToGlobal(on),
                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(button.get(), &dbl);
                break;
            }
            case 'x': button->SetState(ButtonState::Disabled); break;
            }
            shown += Letter(button->State());
        }
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(posted_, c.posted);
        EXPECT_FALSE(button->IsTracking());
    }
}

TEST_F(PictureButtonTest, SettingTheStatePostsNothing) {
    auto button = Make(kToggle, kD);
    for (ButtonState s : {kN, kP, kD, kP})
        button->SetState(s);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(posted_.empty());
    EXPECT_EQ(button->State(), kP);
}

// The button takes the size of its first bitmap, sits where it was put and shows the bitmap of its
// state; a state without a bitmap shows what lies beneath.
TEST_F(PictureButtonTest, ShowsTheBitmapOfItsState) {
    window_->setStyleSheet(QStringLiteral("background: rgb(10, 200, 30)"));
    PictureButton stop(window_.get(), 282, 283, 0, 144, 160, 0x140A, kToggle, kN);
    EXPECT_EQ(stop.geometry(), QRect(144, 160, 32, 24));
    const struct {
        ButtonState state;
        int bitmap;
    } shown[] = {{kN, 282}, {kP, 283}};
    for (const auto& s : shown) {
        stop.SetState(s.state);
        EXPECT_EQ(stop.grab().toImage().convertToFormat(QImage::Format_RGB32),
                  platform::Bitmaps::Load(s.bitmap))
            << s.bitmap;
    }
    stop.SetState(kD);
    const QImage beneath = window_->grab(QRect(144, 160, 32, 24)).toImage();
    EXPECT_EQ(beneath.pixel(16, 12), qRgb(10, 200, 30));
}

}  // namespace
}  // namespace tarn::ui
