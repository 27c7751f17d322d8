// Game controllers and joysticks through SDL's virtual joysticks (no
// hardware): axes reaching CHAN_ReadInput at full resolution in each stick
// mode, inversion and dead zone, buttons driving switches and handset
// buttons, hot-plug, a plain joystick's raw axes, keys and controller
// taking turns, and a broken mapping file.
#include <gtest/gtest.h>

#include <SDL.h>
#include <stdlib.h>

#include <fstream>
#include <string>

#include "buttons.h"
#include "emu.h"
#include "inputs.h"
#include "sdl/controller.h"
#include "test_support.h"

namespace {

// A virtual device: a game controller (six axes, the standard buttons) or
// a plain joystick of `axes` axes and `buttons` buttons.
struct Virtual {
    int index = -1;
    SDL_Joystick *joy = nullptr;
    Virtual(bool pad, int axes = 6, int buttons = SDL_CONTROLLER_BUTTON_MAX)
    {
        SDL_VirtualJoystickDesc d;
        SDL_zero(d);
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = pad ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_UNKNOWN;
        d.naxes = (Uint16)axes;
        d.nbuttons = (Uint16)buttons;
        d.name = pad ? "Test pad" : "Test stick";
        if (pad) {
            d.button_mask = 0x7FFF;  // a b x y back guide start ... dpright
            d.axis_mask = 0x3F;
        }
        index = SDL_JoystickAttachVirtualEx(&d);
        joy = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    }
    ~Virtual()
    {
        if (joy)
            SDL_JoystickClose(joy);
        if (index >= 0)
            SDL_JoystickDetachVirtual(index);
    }
    void Axis(int a, s16 v) { SDL_JoystickSetVirtualAxis(joy, a, v); }
    void Button(int b, int down) { SDL_JoystickSetVirtualButton(joy, b, (Uint8)down); }
};

class Controller : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override
    {
        TEST_ResetFirmware();
        memset(&gui, 0, sizeof(gui));
        gui.throttle = gui.rudder = gui.elevator = gui.aileron = 5;
        dir = TEST_TempDir();
        setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
    }
    void TearDown() override { CTRL_Close(); }
    void Open(const char *path = nullptr) { ASSERT_EQ(CTRL_Open(path), 1) << SDL_GetError(); }
    // Lets SDL see the virtual device's state, then polls twice (an open
    // device takes an axis only once it moved).
    void Poll()
    {
        SDL_JoystickUpdate();
        CTRL_Poll();
        CTRL_Poll();
    }
};

TEST_F(Controller, DefaultMappingIsWrittenOnFirstUse)
{
    Open();
    std::ifstream in(dir + "/ruzu7z-emu/controller.ini");
    ASSERT_TRUE(in.good());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("LEFT_V = lefty"), std::string::npos);
    EXPECT_NE(text.find("a = HOLD"), std::string::npos);
    EXPECT_EQ(CTRL_AxisSource(1), SDL_CONTROLLER_AXIS_LEFTY);  // LEFT_V
    EXPECT_TRUE(CTRL_AxisInverted(1));
    EXPECT_EQ(CTRL_DeadZone(), 300);
}

TEST_F(Controller, SticksReachTheInputsAtFullResolutionInEachMode)
{
    Open();
    Virtual pad(true);
    ASSERT_NE(pad.joy, nullptr);
    Poll();
    ASSERT_EQ(CTRL_DeviceCount(), 1);
    // Left stick up (SDL: negative y) half way, right stick right fully.
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, -16384);
    pad.Axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, -1000);  // about 3 %: not a key step
    Poll();
    EXPECT_EQ(CHAN_ReadInput(2), 16384 * 10000 / 32767);  // LEFT_V, inverted
    EXPECT_EQ(CHAN_ReadInput(1), 10000);                   // RIGHT_H
    EXPECT_EQ(CHAN_ReadInput(4), -1000 * 10000 / 32767);  // LEFT_H
    // The stick mode maps them as it maps the keys: in mode 2 the left
    // vertical stick is the throttle, in mode 1 the elevator.
    for (int mode = 1; mode <= 4; mode++) {
        Transmitter.mode = (u8)mode;
        s32 thr = CHAN_ReadInput((int)MIXER_MapChannel(INP_THROTTLE));
        s32 ele = CHAN_ReadInput((int)MIXER_MapChannel(INP_ELEVATOR));
        if (mode == 2 || mode == 4) {
            EXPECT_EQ(thr, 16384 * 10000 / 32767) << mode;
            EXPECT_EQ(ele, 0) << mode;
        } else {
            EXPECT_EQ(ele, 16384 * 10000 / 32767) << mode;
        }
    }
}

TEST_F(Controller, DeadZoneAndClamping)
{
    Open();
    Virtual pad(true);
    Poll();
    pad.Axis(SDL_CONTROLLER_AXIS_RIGHTY, -500);  // 1.5 %: inside 3 %
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);  // one past the range
    Poll();
    EXPECT_EQ(CHAN_ReadInput(4), -10000);
    // The right vertical axis never moved beyond the dead zone: the key
    // position still rules it.
    EXPECT_EQ(CHAN_ReadInput(3), 0);
    EXPECT_FALSE(gui.stick_set & (1u << 3));
}

TEST_F(Controller, ButtonsDriveSwitchesAndHandsetButtons)
{
    Open();
    Virtual pad(true);
    Poll();
    s32 hold_off = CHAN_ReadInput(INP_HOLD0);
    pad.Button(SDL_CONTROLLER_BUTTON_A, 1);
    Poll();
    EXPECT_EQ(gui.rud_dr, 1);  // HOLD advanced once per press
    EXPECT_NE(CHAN_ReadInput(INP_HOLD0), hold_off);
    pad.Button(SDL_CONTROLLER_BUTTON_A, 0);
    pad.Button(SDL_CONTROLLER_BUTTON_DPAD_UP, 1);
    Poll();
    EXPECT_EQ(gui.rud_dr, 1);
    EXPECT_TRUE(gui.buttons & BUTTON_BIT(BUT_UP));
    pad.Button(SDL_CONTROLLER_BUTTON_DPAD_UP, 0);
    Poll();
    EXPECT_FALSE(gui.buttons & BUTTON_BIT(BUT_UP));
}

TEST_F(Controller, HotPlugAndPlainJoysticks)
{
    Open();
    EXPECT_EQ(CTRL_DeviceCount(), 0);
    {
        // A plain joystick without a game-controller mapping: raw axes,
        // lefty standing for axis 1, button0 for HOLD.
        Virtual stick(false, 4, 4);
        ASSERT_NE(stick.joy, nullptr);
        Poll();
        EXPECT_EQ(CTRL_DeviceCount(), 1);
        stick.Axis(1, 32767);
        stick.Button(0, 1);
        Poll();
        EXPECT_EQ(CHAN_ReadInput(2), -10000);  // inverted
        EXPECT_EQ(gui.rud_dr, 1);
        Virtual pad(true);
        Poll();
        EXPECT_EQ(CTRL_DeviceCount(), 2);
    }
    Poll();
    EXPECT_EQ(CTRL_DeviceCount(), 0);
}

TEST_F(Controller, KeyboardAndControllerTakeTurns)
{
    Open();
    Virtual pad(true);
    Poll();
    pad.Axis(SDL_CONTROLLER_AXIS_RIGHTY, -32767);
    Poll();
    EXPECT_EQ(CHAN_ReadInput(3), 10000);
    EMU_KeyDown('d', "d", 0);  // the throttle key steps down: the keys take over
    EMU_KeyUp('d', "d", 0);
    EXPECT_EQ(CHAN_ReadInput(3), (5 - 1) * 2000 - 10000);
    Poll();  // the controller did not move: the key position stays
    EXPECT_EQ(CHAN_ReadInput(3), -2000);
    pad.Axis(SDL_CONTROLLER_AXIS_RIGHTY, -16384);
    Poll();
    EXPECT_EQ(CHAN_ReadInput(3), 16384 * 10000 / 32767);
}

TEST_F(Controller, BrokenMappingLinesAreIgnoredWithTheRestKept)
{
    std::string path = dir + "/broken.ini";
    std::ofstream(path) << "[axes]\nLEFT_V = rightx\nRIGHT_H = sideways\nFOO = leftx\n"
                           "[invert]\nLEFT_V = maybe\n[options]\ndead_zone = 90\n"
                           "[buttons]\nb = HOLD\nzz = FMODE\na = jump\n\x01\x02garbage\n";
    testing::internal::CaptureStderr();
    Open(path.c_str());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("sideways"), std::string::npos) << err;
    EXPECT_NE(err.find("FOO"), std::string::npos);
    EXPECT_NE(err.find("dead_zone"), std::string::npos);
    EXPECT_NE(err.find("jump"), std::string::npos);
    EXPECT_EQ(CTRL_AxisSource(1), SDL_CONTROLLER_AXIS_RIGHTX);  // the good line kept
    EXPECT_EQ(CTRL_AxisSource(0), SDL_CONTROLLER_AXIS_RIGHTX);  // the bad one left at default
    EXPECT_TRUE(CTRL_AxisInverted(1));
    EXPECT_EQ(CTRL_DeadZone(), 300);
    Virtual pad(true);
    Poll();
    pad.Button(SDL_CONTROLLER_BUTTON_B, 1);
    Poll();
    EXPECT_EQ(gui.rud_dr, 1);  // b = HOLD
    // Read on its own and quietly: six lines with a wrong name or value and
    // the unreadable one.
    CTRL_SetMessages(nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(CTRL_ReadMapping(path.c_str()), 7);
    EXPECT_EQ(CTRL_ReadMapping(dir.c_str()), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    CTRL_SetMessages(stderr);
    // A mapping that is not a file at all: defaults, one line.
    CTRL_Close();
    testing::internal::CaptureStderr();
    Open(dir.c_str());
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot be read"), std::string::npos) << err;
    EXPECT_EQ(CTRL_AxisSource(1), SDL_CONTROLLER_AXIS_LEFTY);
}

}  // namespace
