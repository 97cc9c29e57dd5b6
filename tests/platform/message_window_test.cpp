// MessageWindow: tables, posts across threads, modal runs, keys, pen and timers.
#include "platform/message_window.h"

#include "platform/keys.h"
#include "tests/platform/qt_app.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <thread>
#include <tuple>
#include <vector>

namespace tarn::platform {
namespace {

using Message = std::tuple<uint32_t, uintptr_t, intptr_t>;

class MessageWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::TestApp(); }

    // Records every message of the list that reaches the window's table.
    void Record(std::initializer_list<uint32_t> messages) {
        for (uint32_t m : messages)
            window_.OnMessage(m, [this, m](uintptr_t w, intptr_t l) { seen_.emplace_back(m, w, l); });
    }

    // Lets the window's thread handle what was posted, until the condition holds (at most 2 s).
    template <typename Condition>
    static bool ProcessUntil(Condition done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    MessageWindow window_;
    std::vector<Message> seen_;
};

// Posted messages arrive later, in order, with their numbers and parameters unchanged.
TEST_F(MessageWindowTest, PostedMessagesArriveWithTheirParameters) {
    Record({0x401, 0x4C9, 0x4CA, 0x1402, 0x140A});
    const std::vector<Message> sent = {{0x4CA, 2, 0},      {0x1402, 2, 1},    {0x140A, 1, 2},
                                       {0x401, 0, 0},      {0x4C9, 0, 0},     {0x4CA, 1, -1},
                                       {0x1402, UINTPTR_MAX, INTPTR_MIN}};
    for (const auto& [m, w, l] : sent)
        EXPECT_TRUE(window_.Post(m, w, l));
    EXPECT_TRUE(seen_.empty());  // nothing runs inside Post
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(seen_, sent);
    // A message without an entry is dropped.
    EXPECT_FALSE(window_.Send(0x3FF, 0, 0));
}

TEST_F(MessageWindowTest, CommandsAndRanges) {
    std::vector<std::pair<const char*, uint32_t>> calls;
    window_.OnCommand(1066, [&](uint32_t id) { calls.emplace_back("cancel", id); });
    window_.OnCommandRange(1000, 1128, [&](uint32_t id) { calls.emplace_back("unit", id - 1000); });
    window_.OnCommandRange(1131, 1146, [&](uint32_t id) { calls.emplace_back("camera", id - 1131); });
    for (uint32_t id : {1000u, 1128u, 1129u, 1130u, 1131u, 1146u, 1147u, 1066u, 999u})
        window_.PostCommand(id);
    QCoreApplication::sendPostedEvents();
    const std::vector<std::pair<const char*, uint32_t>> expected = {
        {"unit", 0}, {"unit", 128}, {"camera", 0}, {"camera", 15}, {"cancel", 1066}};
    ASSERT_EQ(calls.size(), expected.size());
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_STREQ(calls[i].first, expected[i].first) << i;
        EXPECT_EQ(calls[i].second, expected[i].second) << i;
    }
}

// A receive thread posts; the handler runs on the window's thread, every message once, in order.
TEST_F(MessageWindowTest, PostFromAnotherThreadRunsOnTheWindowThread) {
    constexpr int kCount = 2000;
    std::vector<intptr_t> order;
    bool allOnWindowThread = true;
    QThread* const windowThread = QThread::currentThread();
    window_.OnMessage(0x500, [&](uintptr_t, intptr_t l) {
        allOnWindowThread = allOnWindowThread && QThread::currentThread() == windowThread;
        order.push_back(l);
    });
    std::thread receiver([this] {
        for (int i = 0; i < kCount; ++i)
            window_.Post(0x500, 0, i);
    });
    receiver.join();
    ASSERT_TRUE(ProcessUntil([&] { return order.size() == kCount; }));
    EXPECT_TRUE(allOnWindowThread);
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(order[static_cast<size_t>(i)], i);
}

TEST_F(MessageWindowTest, TimerPostsItsIdUntilKilled) {
    Record({kWmTimer});
    ASSERT_TRUE(window_.SetTimer(100, 5));
    ASSERT_TRUE(ProcessUntil([&] { return seen_.size() >= 2; }));
    EXPECT_EQ(seen_[0], Message(kWmTimer, 100, 0));
    EXPECT_TRUE(window_.KillTimer(100));
    EXPECT_FALSE(window_.HasTimer(100));
    seen_.clear();
    QTest::qWait(30);
    EXPECT_TRUE(seen_.empty());
}

// Keys reach the table as virtual keys; an auto-repeating key sends more key-downs (marked as
// repeats) and only one key-up.
TEST_F(MessageWindowTest, KeysArriveAsVirtualKeys) {
    Record({kWmKeyDown, kWmKeyUp});
    const KeyList keys = DefaultKeys(kNormalKeys);
    const struct {
        Qt::Key qt;
        uint16_t vk;
    } table[] = {{Qt::Key_Up, keys.vkUp.vkCode},     {Qt::Key_Down, keys.vkDown.vkCode},
                 {Qt::Key_Left, keys.vkLeft.vkCode}, {Qt::Key_Right, keys.vkRight.vkCode},
                 {Qt::Key_A, keys.vkA.vkCode},       {Qt::Key_B, keys.vkB.vkCode}};
    for (const auto& k : table) {
        seen_.clear();
        QTest::keyClick(&window_, k.qt);
        EXPECT_EQ(seen_, (std::vector<Message>{{kWmKeyDown, k.vk, 0}, {kWmKeyUp, k.vk, 0}}))
            << k.vk;
    }
    EXPECT_EQ(keys.vkUp.vkCode, 0x26);
    EXPECT_EQ(keys.vkA.vkCode, 'A');

    seen_.clear();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QKeyEvent repeatUp(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier, QString(), true);
    QKeyEvent repeatDown(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, QString(), true);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier);
    for (QKeyEvent* e : {&down, &repeatUp, &repeatDown, &up})
        QApplication::sendEvent(&window_, e);
    EXPECT_EQ(seen_, (std::vector<Message>{{kWmKeyDown, kVkUp, 0},
                                           {kWmKeyDown, kVkUp, intptr_t{1} << 30},
                                           {kWmKeyUp, kVkUp, 0}}));
}

// Pen messages carry the client position; a second tap without a double-tap handler is a tap.
TEST_F(MessageWindowTest, PenMessagesCarryThePosition) {
    window_.resize(240, 320);
    Record({kWmLButtonDown, kWmLButtonUp});
    QTest::mousePress(&window_, Qt::LeftButton, {}, QPoint(5, 300));
    QTest::mouseRelease(&window_, Qt::LeftButton, {}, QPoint(7, 301));
    QTest::mouseDClick(&window_, Qt::LeftButton, {}, QPoint(5, 20));
    EXPECT_EQ(seen_, (std::vector<Message>{{kWmLButtonDown, 0, MakeLParam(5, 300)},
                                           {kWmLButtonUp, 0, MakeLParam(7, 301)},
                                           {kWmLButtonDown, 0, MakeLParam(5, 20)}}));
    EXPECT_EQ(LParamX(MakeLParam(5, 300)), 5);
    EXPECT_EQ(LParamY(MakeLParam(5, 300)), 300);
    EXPECT_EQ(LParamX(MakeLParam(-3, 7)), -3);

    seen_.clear();
    Record({kWmLButtonDblClk});
    QTest::mouseDClick(&window_, Qt::LeftButton, {}, QPoint(5, 20));
    EXPECT_EQ(seen_, (std::vector<Message>{{kWmLButtonDblClk, 0, MakeLParam(5, 20)}}));
}

// The ways a modal run ends: EndDialog during initialisation (never shown), the OK command by
// Enter or by the title strip's ok, Escape as Cancel, and an OK handler that keeps it open.
TEST_F(MessageWindowTest, ModalRuns) {
    {
        MessageWindow w;
        w.OnMessage(kWmInitDialog, [&](uintptr_t, intptr_t) { w.EndDialog(kIdCancel); });
        EXPECT_EQ(w.RunModal(), kIdCancel);
        EXPECT_FALSE(w.isVisible());
    }
    {
        MessageWindow w;
        int inits = 0;
        w.OnMessage(kWmInitDialog, [&](uintptr_t, intptr_t) { ++inits; });
        QTimer::singleShot(0, &w, [&] { QTest::keyClick(&w, Qt::Key_Return); });
        EXPECT_EQ(w.RunModal(), kIdOk);
        EXPECT_EQ(inits, 1);
    }
    {
        MessageWindow w;
        w.resize(240, 320);
        w.SetOkButtonShown(true);
        ASSERT_NE(w.OkButton(), nullptr);
        EXPECT_EQ(w.OkButton()->geometry().right(), 238);
        QTimer::singleShot(0, &w, [&] { QTest::mouseClick(w.OkButton(), Qt::LeftButton); });
        EXPECT_EQ(w.RunModal(), kIdOk);
    }
    {
        MessageWindow w;
        QTimer::singleShot(0, &w, [&] { QTest::keyClick(&w, Qt::Key_Escape); });
        EXPECT_EQ(w.RunModal(), kIdCancel);
    }
    {
        // The login dialog's way: a wrong entry keeps the dialog open; the next OK ends it.
        MessageWindow w;
        int tries = 0;
        w.OnCommand(kIdOk, [&](uint32_t) {
            if (++tries == 2)
                w.EndDialog(kIdOk);
        });
        QTimer::singleShot(0, &w, [&] {
            QTest::keyClick(&w, Qt::Key_Enter);
            EXPECT_TRUE(w.isVisible());
            w.PostCommand(kIdOk);
        });
        EXPECT_EQ(w.RunModal(), kIdOk);
        EXPECT_EQ(tries, 2);
    }
}

}  // namespace
}  // namespace tarn::platform
