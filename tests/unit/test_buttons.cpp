// Button event sequences on the virtual clock: press, release, long press
// and auto-repeat, the handler chain with priority handlers, release routing
// and re-registration.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "buttons.h"
#include "common.h"
#include "emu.h"
#include "emu_clock.h"
#include "test_support.h"

namespace {

struct Event {
    int who;
    u32 buttons;
    unsigned flags;
    u32 ms;
    bool operator==(const Event &o) const
    {
        return who == o.who && buttons == o.buttons && flags == o.flags && ms == o.ms;
    }
};
std::vector<Event> events;

struct Handler {
    int id;
    unsigned accept;  // event kinds this handler accepts (returns 1 for)
};

unsigned record_cb(u32 buttons, unsigned flags, void *data)
{
    Handler *h = (Handler *)data;
    events.push_back({h->id, buttons, flags, CLOCK_getms()});
    return (flags & h->accept) ? 1 : 0;
}

const u32 ENTER = BUTTON_BIT(BUT_ENTER);
const u32 UP = BUTTON_BIT(BUT_UP);
const u32 TRIM = BUTTON_BIT(BUT_TRIM_LV_POS);

class Buttons : public ::testing::Test {
protected:
    u32 t0;
    void SetUp() override
    {
        TEST_ResetFirmware();
        events.clear();
        EMU_ClockSetVirtual(1, 10000);
        CLOCK_Init();
        t0 = CLOCK_getms();
        BUTTON_Handler();  // settle the "last change" time
    }
    void TearDown() override
    {
        EMU_ClockStop();
        BUTTON_Reset();  // the actions live on the test's stack
    }
    // Lets `ms` pass, then runs one pass of the button layer.
    void pass_after(int ms)
    {
        for (int i = 0; i < ms; i++)
            EMU_ClockAdvance();
        BUTTON_Handler();
    }
    u32 at(int ms) { return t0 + ms; }
};

TEST_F(Buttons, PressAndReleaseWithinOnePassIsNotSeen)
{
    Handler h{1, BUTTON_PRESS | BUTTON_RELEASE};
    buttonAction_t a;
    BUTTON_RegisterCallback(&a, ENTER, BUTTON_PRESS | BUTTON_RELEASE, record_cb, &h);
    gui.buttons = ENTER;
    gui.buttons = 0;
    pass_after(100);
    EXPECT_TRUE(events.empty());

    gui.buttons = ENTER;
    pass_after(100);
    gui.buttons = 0;
    pass_after(100);
    std::vector<Event> want = {{1, ENTER, BUTTON_PRESS, at(200)}, {1, ENTER, BUTTON_RELEASE, at(300)}};
    EXPECT_EQ(events, want);
}

TEST_F(Buttons, HoldingEnterGivesLongPressThenRepeatsAndReleaseWithHadLongPress)
{
    Handler h{1, BUTTON_PRESS | BUTTON_RELEASE | BUTTON_LONGPRESS};
    buttonAction_t a;
    BUTTON_RegisterCallback(&a, ENTER, BUTTON_PRESS | BUTTON_RELEASE | BUTTON_LONGPRESS, record_cb, &h);
    gui.buttons = ENTER;
    BUTTON_Handler();  // pressed at t0
    for (int i = 0; i < 7; i++)
        pass_after(100);  // 100 .. 700
    gui.buttons = 0;
    pass_after(50);  // released at 750
    std::vector<Event> want = {
        {1, ENTER, BUTTON_PRESS, at(0)},
        // 500 ms after the press is not yet "more than 500 ms".
        {1, ENTER, BUTTON_LONGPRESS, at(600)},
        {1, ENTER, BUTTON_LONGPRESS, at(700)},
        {1, ENTER, BUTTON_RELEASE | BUTTON_HAD_LONGPRESS, at(750)},
    };
    EXPECT_EQ(events, want);
}

TEST_F(Buttons, LatePassesCatchUpOneLongPressPerPass)
{
    Handler h{1, BUTTON_PRESS | BUTTON_LONGPRESS | BUTTON_RELEASE};
    buttonAction_t a;
    BUTTON_RegisterCallback(&a, ENTER, 7, record_cb, &h);
    gui.buttons = ENTER;
    BUTTON_Handler();
    pass_after(900);  // one late pass: a single long press
    pass_after(1);
    pass_after(1);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[1].ms, at(900));
    EXPECT_EQ(events[2].ms, at(901));
    EXPECT_EQ(events[3].ms, at(902));
    for (int i = 1; i < 4; i++)
        EXPECT_EQ(events[i].flags, (unsigned)BUTTON_LONGPRESS);
}

// UP pressed while ENTER is in its long press: no press event for UP, the
// long presses of ENTER go on once the mask is steady again, and the
// release of both carries the long-press flag. After that a press of UP
// is a press again.
TEST_F(Buttons, ButtonPressedDuringLongPressMakesNoPressEvent)
{
    Handler h{1, 7};
    buttonAction_t a;
    BUTTON_RegisterCallback(&a, ENTER | UP, 7, record_cb, &h);
    gui.buttons = ENTER;
    BUTTON_Handler();
    pass_after(600);  // long press active
    ASSERT_EQ(events.size(), 2u);
    ASSERT_EQ(events[1].flags, (unsigned)BUTTON_LONGPRESS);
    events.clear();
    gui.buttons = ENTER | UP;
    pass_after(10);   // 610: the mask changed, nothing is delivered
    pass_after(100);  // 710: steady again, past the 700 ms repeat
    gui.buttons = 0;
    pass_after(10);   // 720
    std::vector<Event> want = {
        {1, ENTER, BUTTON_LONGPRESS, at(710)},
        {1, ENTER | UP, BUTTON_RELEASE | BUTTON_HAD_LONGPRESS, at(720)},
    };
    EXPECT_EQ(events, want);

    events.clear();
    gui.buttons = UP;
    pass_after(10);
    want = {{1, UP, BUTTON_PRESS, at(730)}};
    EXPECT_EQ(events, want);
}

TEST_F(Buttons, PressOnlyHandlerGetsNoReleaseAndKeepsTheReleaseFromOthers)
{
    Handler press_only{1, BUTTON_PRESS};
    Handler releaser{2, BUTTON_PRESS | BUTTON_RELEASE};
    buttonAction_t a, b;
    BUTTON_RegisterCallback(&a, ENTER, BUTTON_PRESS | BUTTON_PRIORITY, record_cb, &press_only);
    BUTTON_RegisterCallback(&b, ENTER, BUTTON_PRESS | BUTTON_RELEASE, record_cb, &releaser);
    gui.buttons = ENTER;
    pass_after(100);
    gui.buttons = 0;
    pass_after(100);
    // The priority handler took the press; nobody else may see the release.
    std::vector<Event> want = {{1, ENTER, BUTTON_PRESS, at(100)}};
    EXPECT_EQ(events, want);

    // It stays the receiver of releases until another handler accepts a press.
    BUTTON_UnregisterCallback(&a);
    events.clear();
    gui.buttons = ENTER;
    pass_after(100);
    gui.buttons = 0;
    pass_after(100);
    want = {{2, ENTER, BUTTON_PRESS, at(300)}, {2, ENTER, BUTTON_RELEASE, at(400)}};
    EXPECT_EQ(events, want);
}

TEST_F(Buttons, ReleaseGoesOnlyToTheHandlerThatAcceptedThePress)
{
    Handler first{1, BUTTON_RELEASE};  // declines presses, would take releases
    Handler second{2, BUTTON_PRESS | BUTTON_RELEASE};
    buttonAction_t a, b;
    BUTTON_RegisterCallback(&a, ENTER, BUTTON_PRESS | BUTTON_RELEASE, record_cb, &first);
    BUTTON_RegisterCallback(&b, ENTER, BUTTON_PRESS | BUTTON_RELEASE | BUTTON_PRIORITY, record_cb, &second);
    // Chain: second (priority, head), first.
    gui.buttons = ENTER;
    pass_after(100);
    gui.buttons = 0;
    pass_after(100);
    std::vector<Event> want = {{2, ENTER, BUTTON_PRESS, at(100)}, {2, ENTER, BUTTON_RELEASE, at(200)}};
    EXPECT_EQ(events, want);
}

TEST_F(Buttons, PriorityHandlersComeFirstMostRecentFirst)
{
    Handler plain{1, 0}, p1{2, 0}, p2{3, BUTTON_PRESS};
    buttonAction_t a, b, c;
    BUTTON_RegisterCallback(&a, ENTER, BUTTON_PRESS, record_cb, &plain);
    BUTTON_RegisterCallback(&b, ENTER, BUTTON_PRESS | BUTTON_PRIORITY, record_cb, &p1);
    BUTTON_RegisterCallback(&c, 0xffffffff, BUTTON_PRESS | BUTTON_PRIORITY, record_cb, &p2);
    gui.buttons = ENTER;
    pass_after(100);
    // p2 (last priority registration) accepts: the walk ends there.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].who, 3);
}

TEST_F(Buttons, RegisteringAgainMovesTheAction)
{
    Handler h1{1, 0}, h2{2, 0};
    buttonAction_t a, b;
    BUTTON_RegisterCallback(&a, ENTER, BUTTON_PRESS, record_cb, &h1);
    BUTTON_RegisterCallback(&b, UP, BUTTON_PRESS, record_cb, &h2);
    BUTTON_RegisterCallback(&a, ENTER | UP, BUTTON_PRESS | BUTTON_PRIORITY, record_cb, &h1);
    gui.buttons = UP;
    pass_after(100);
    // a moved to the head (now priority) and is linked once.
    std::vector<Event> want = {{1, UP, BUTTON_PRESS, at(100)}, {2, UP, BUTTON_PRESS, at(100)}};
    EXPECT_EQ(events, want);
    BUTTON_UnregisterCallback(&a);
    events.clear();
    gui.buttons = 0;
    pass_after(100);
    gui.buttons = UP;
    pass_after(100);
    want = {{2, UP, BUTTON_PRESS, at(300)}};
    EXPECT_EQ(events, want);
}

TEST_F(Buttons, SecondNonPriorityHandlerForTheSameEventWarnsOnce)
{
    char path[] = "/tmp/ruzu7z-buttons-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    tfp_set_console_fd(fd);
    Handler h{1, 0};
    buttonAction_t a, b, c, d;
    BUTTON_RegisterCallback(&a, TRIM, 7, record_cb, &h);
    BUTTON_RegisterCallback(&d, TRIM, 7 | BUTTON_PRIORITY, record_cb, &h);  // priority: no warning
    BUTTON_RegisterCallback(&b, ENTER, BUTTON_PRESS, record_cb, &h);        // other button
    BUTTON_RegisterCallback(&c, TRIM | ENTER, BUTTON_RELEASE, record_cb, &h);
    tfp_set_console_fd(1);
    std::string out(4096, '\0');
    out.resize(pread(fd, out.data(), out.size(), 0));
    close(fd);
    unlink(path);
    EXPECT_EQ(out, "WARNING: Button 00001002 with flags 2 is already assigned\n");
}

TEST_F(Buttons, InterruptLongPressStopsLongPressesUntilNextPress)
{
    Handler h{1, 7};
    buttonAction_t a;
    BUTTON_RegisterCallback(&a, ENTER, 7, record_cb, &h);
    gui.buttons = ENTER;
    BUTTON_Handler();
    pass_after(600);
    ASSERT_EQ(events.size(), 2u);  // press, long press
    BUTTON_InterruptLongPress();
    for (int i = 0; i < 5; i++)
        pass_after(100);
    EXPECT_EQ(events.size(), 2u);
    gui.buttons = 0;
    pass_after(100);
    gui.buttons = ENTER;
    pass_after(100);
    pass_after(600);
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[2].flags, (unsigned)(BUTTON_RELEASE | BUTTON_HAD_LONGPRESS));
    EXPECT_EQ(events[3].flags, (unsigned)BUTTON_PRESS);
    EXPECT_EQ(events[4].flags, (unsigned)BUTTON_LONGPRESS);
}

// A handler that stops long presses while it takes the press (a page
// change, a dialog closing) stops them for that press: the held key does
// not go on to act on whatever replaced it.
unsigned interrupting_cb(u32 buttons, unsigned flags, void *data)
{
    record_cb(buttons, flags, data);
    if (flags & BUTTON_PRESS)
        BUTTON_InterruptLongPress();
    return 1;
}

TEST_F(Buttons, InterruptLongPressWhileTakingThePressHoldsForThatPress)
{
    Handler h{1, 7};
    buttonAction_t a;
    BUTTON_RegisterCallback(&a, ENTER, 7, interrupting_cb, &h);
    gui.buttons = ENTER;
    BUTTON_Handler();
    for (int i = 0; i < 10; i++)
        pass_after(100);
    gui.buttons = 0;
    pass_after(100);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].flags, (unsigned)BUTTON_PRESS);
    EXPECT_EQ(events[1].flags, (unsigned)BUTTON_RELEASE);
}

TEST_F(Buttons, LongPressAcrossTheClockWrap)
{
    EMU_ClockStop();
    TEST_ResetFirmware();
    events.clear();
    EMU_ClockSetVirtual(1, 0xffffffffu - 300);
    CLOCK_Init();
    t0 = CLOCK_getms();
    BUTTON_Handler();
    Handler h{1, 7};
    buttonAction_t a;
    BUTTON_RegisterCallback(&a, ENTER, 7, record_cb, &h);
    gui.buttons = ENTER;
    BUTTON_Handler();
    for (int i = 0; i < 6; i++)
        pass_after(100);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].flags, (unsigned)BUTTON_LONGPRESS);
    EXPECT_EQ(events[1].ms, t0 + 600);
}

}  // namespace
