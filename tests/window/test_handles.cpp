// Handles and message parameters: the null handle, distinct kinds, the round trip through a
// parameter, and the numbers the programs rely on.
#include <gtest/gtest.h>

#include <type_traits>
#include <unordered_set>

#include "platform/desktop/qz.h"
#include "platform/window/gx.h"

namespace {

using namespace gx;

// One kind of handle cannot stand for another, nor for a number.
static_assert(!std::is_convertible_v<Queue, Window>);
static_assert(!std::is_convertible_v<Window, Queue>);
static_assert(!std::is_convertible_v<Anchor, Window>);
static_assert(!std::is_convertible_v<Window, Canvas>);
static_assert(!std::is_convertible_v<KeyTable, Window>);
static_assert(!std::is_convertible_v<qz::Object, Window>);
static_assert(!std::is_convertible_v<int, Window>);
static_assert(!std::is_convertible_v<Window, std::uint32_t>);
static_assert(!std::is_convertible_v<Window, bool>);   // only in a condition
static_assert(!std::is_invocable_v<decltype(&Post), Queue, MessageId, Param, Param>);
static_assert(std::is_invocable_v<decltype(&PostToQueue), Queue, MessageId, Param, Param>);

TEST(Handles, TheDefaultHandleIsNullAndTestsFalse) {
    Window none{};
    EXPECT_FALSE(none);
    EXPECT_TRUE(!none);
    EXPECT_EQ(none, Window{});
    EXPECT_EQ(none.value, 0u);
    Window some{0x123};
    EXPECT_TRUE(some);
    EXPECT_NE(some, none);
    EXPECT_LT(none, some);
    EXPECT_FALSE(Queue{});
    EXPECT_FALSE(Anchor{});
    EXPECT_FALSE(qz::Object{});
    EXPECT_TRUE(kDesktop);
}

TEST(Handles, CallsGivenNullOrStaleHandlesFailWithoutHarm) {
    EXPECT_FALSE(IsWindow({}, Window{}));
    EXPECT_FALSE(IsWindow({}, Window{0xDEAD}));
    EXPECT_EQ(Send(Window{}, msg::User, 0, 0), 0u);
    EXPECT_FALSE(Post(Window{0xDEAD}, msg::User, 0, 0));
    EXPECT_FALSE(PostToQueue(Queue{}, msg::User, 0, 0));
    EXPECT_FALSE(DestroyQueue(Queue{0xBEEF}));
    EXPECT_FALSE(DestroyWindow(Window{}));
    EXPECT_FALSE(RelatedWindow(Window{0xDEAD}, relation::Parent));
}

TEST(Handles, HashAndOrderForTables) {
    std::unordered_set<Window> seen{Window{1}, Window{2}, Window{1}};
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen.count(Window{2}));
}

TEST(Params, HandlesNumbersAndPointersMakeTheRoundTrip) {
    Window w{0x4711};
    EXPECT_EQ(WindowFromParam(HandleParam(w)), w);
    EXPECT_EQ(HandleFromParam<Queue>(HandleParam(Queue{9})), Queue{9});
    EXPECT_FALSE(WindowFromParam(0));
    Param p = MakeParam(0x1234, 0xABCD);
    EXPECT_EQ(Low16(p), 0x1234u);
    EXPECT_EQ(High16(p), 0xABCDu);
    EXPECT_EQ(Low32(NumberParam(0xFFFFFFFFu)), 0xFFFFFFFFu);
    int x = 0;
    EXPECT_EQ(PointerFromParam<int>(PointerParam(&x)), &x);
}

TEST(Params, TheFixedNumbersOfThePrograms) {
    // The program-defined range starts at 0x1000; the installer's messages are 0x1001-0x1003.
    EXPECT_EQ(msg::User, 0x1000u);
    EXPECT_EQ(msg::User + 3, 0x1003u);
    EXPECT_LT(msg::HelpBase, msg::User);
    // A character message: key flags in the low 16 bits of the first parameter, the
    // character in the low and the virtual key in the high 16 bits of the second.
    Message m{kDesktop, msg::Char, MakeParam(keyflag::VirtualKey | keyflag::Shift, 0),
              MakeParam(0, key::F3), 0, {}};
    EXPECT_TRUE(Low16(m.param1) & keyflag::VirtualKey);
    EXPECT_EQ(High16(m.param2), key::F3);
    // F1 .. F12 are consecutive.
    EXPECT_EQ(key::F12 - key::F1, 11);
}

}  // namespace
