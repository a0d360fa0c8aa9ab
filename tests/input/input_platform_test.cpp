// Our input layer on its own: the scancode table, characters in compiled XKB layouts, the
// full-screen feed over SDL's queue and joysticks attached as SDL virtual devices.
#include "platform/input/input_platform.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "platform/system/outside_world.h"
#include "platform/video/window.h"

namespace kx::platform::input {
namespace {

// Each pair is checked in both directions, so an entry that is right in one lookup but missing or
// shadowed in the reverse one also fails.
TEST(KeyTable, NamedKeysHaveTheirCodes) {
  const struct {
    SDL_Scancode scancode;
    int code;
  } named[] = {
      {SDL_SCANCODE_ESCAPE, 1},     {SDL_SCANCODE_LCTRL, 29},   {SDL_SCANCODE_LSHIFT, 42},
      {SDL_SCANCODE_RSHIFT, 54},    {SDL_SCANCODE_LALT, 56},    {SDL_SCANCODE_SPACE, 57},
      {SDL_SCANCODE_RCTRL, 157},    {SDL_SCANCODE_RALT, 184},   {SDL_SCANCODE_HOME, 199},
      {SDL_SCANCODE_UP, 200},       {SDL_SCANCODE_PAGEUP, 201}, {SDL_SCANCODE_LEFT, 203},
      {SDL_SCANCODE_RIGHT, 205},    {SDL_SCANCODE_END, 207},    {SDL_SCANCODE_DOWN, 208},
      {SDL_SCANCODE_PAGEDOWN, 209}, {SDL_SCANCODE_INSERT, 210}, {SDL_SCANCODE_DELETE, 211},
      {SDL_SCANCODE_A, 30},         {SDL_SCANCODE_RETURN, 28},  {SDL_SCANCODE_KP_ENTER, 156},
      {SDL_SCANCODE_F10, 68},       {SDL_SCANCODE_F12, 88},     {SDL_SCANCODE_NONUSBACKSLASH, 86},
  };
  for (const auto& n : named) {
    EXPECT_EQ(keyCodeForScancode(n.scancode), n.code) << SDL_GetScancodeName(n.scancode);
    EXPECT_EQ(scancodeForKeyCode(n.code), n.scancode) << n.code;
  }
}

// A to KP_PERIOD are 96 consecutive scancodes. Taking out NONUSHASH leaves 95, and the ten
// modifier and extra keys added after it make 105.
TEST(KeyTable, EveryKeyOfA105KeyKeyboardHasItsOwnCode) {
  std::vector<SDL_Scancode> keys;
  for (int s = SDL_SCANCODE_A; s <= SDL_SCANCODE_KP_PERIOD; ++s)
    keys.push_back(static_cast<SDL_Scancode>(s));  // letters to keypad: the 104-key US set less
  keys.erase(std::remove(keys.begin(), keys.end(), SDL_SCANCODE_NONUSHASH), keys.end());
  for (SDL_Scancode s :
       {SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_LALT, SDL_SCANCODE_LGUI,
        SDL_SCANCODE_RCTRL, SDL_SCANCODE_RSHIFT, SDL_SCANCODE_RALT, SDL_SCANCODE_RGUI,
        SDL_SCANCODE_APPLICATION, SDL_SCANCODE_NONUSBACKSLASH})
    keys.push_back(s);
  ASSERT_EQ(keys.size(), 105u);
  // The set drops duplicates, so it reaches 105 entries only if no two keys share a code.
  std::set<int> codes;
  for (SDL_Scancode s : keys) {
    int code = keyCodeForScancode(s);
    EXPECT_GT(code, 0) << SDL_GetScancodeName(s);
    codes.insert(code);
  }
  EXPECT_EQ(codes.size(), 105u);
  // 0 means "no key" in both directions. Scancodes that are negative or far past the end must give
  // it too instead of indexing outside the table, and so must code 256, which does not fit in a
  // byte.
  EXPECT_EQ(keyCodeForScancode(SDL_SCANCODE_UNKNOWN), 0);
  EXPECT_EQ(keyCodeForScancode(-1), 0);
  EXPECT_EQ(keyCodeForScancode(100000), 0);
  EXPECT_EQ(scancodeForKeyCode(0), 0);
  EXPECT_EQ(scancodeForKeyCode(256), 0);
}

// The masked code of an extended key equals that of its twin: 156 - 128 = 28 for the two Enter
// keys, 157 - 128 = 29 for the Control keys, and 200 - 128 = 72 for Up and keypad 8.
TEST(KeyTable, ExtendedKeysCarryBit7OverTheirPlainTwin) {
  // The extended keys share the low 7 bits with the key they duplicate.
  EXPECT_EQ(keyCodeForScancode(SDL_SCANCODE_KP_ENTER) & 0x7F,
            keyCodeForScancode(SDL_SCANCODE_RETURN));
  EXPECT_EQ(keyCodeForScancode(SDL_SCANCODE_RCTRL) & 0x7F, keyCodeForScancode(SDL_SCANCODE_LCTRL));
  EXPECT_EQ(keyCodeForScancode(SDL_SCANCODE_RALT) & 0x7F, keyCodeForScancode(SDL_SCANCODE_LALT));
  EXPECT_EQ(keyCodeForScancode(SDL_SCANCODE_UP) & 0x7F, keyCodeForScancode(SDL_SCANCODE_KP_8));
  EXPECT_EQ(keyCodeForScancode(SDL_SCANCODE_KP_DIVIDE) & 0x7F,
            keyCodeForScancode(SDL_SCANCODE_SLASH));
}

TEST(Layout, UsCharactersWithShiftAndControl) {
  auto us = KeyboardLayout::named("us");
  ASSERT_NE(us, nullptr);
  const struct {
    int scan;
    bool shift, control, alt;
    int expected;
  } cases[] = {
      {30, false, false, false, 'a'}, {30, true, false, false, 'A'}, {30, false, true, false, 1},
      {30, true, true, false, 1},     {44, false, true, false, 26},  {3, true, false, false, '@'},
      {3, false, false, false, '2'},  {3, false, true, false, 0},    {26, false, true, false, 27},
      {43, false, true, false, 28},   {28, false, false, false, 13}, {28, false, true, false, 10},
      {14, false, false, false, 8},   {1, false, false, false, 27},  {15, false, false, false, 9},
      {57, false, false, false, ' '}, {30, false, false, true, 'a'}, {16, false, true, true, 0},
      {55, false, false, false, '*'}, {71, false, false, false, 0},  // keypad 7, Num Lock off
      {42, false, false, false, 0},   {59, false, false, false, 0},  // Shift, F1
      {0, false, false, false, 0},    {89, false, false, false, 0},  {127, true, false, false, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(us->character(c.scan, c.shift, c.control, c.alt), c.expected)
        << "scan " << c.scan << " shift " << c.shift << " control " << c.control << " alt "
        << c.alt;
}

// Key codes name positions, so the same code gives another character than in the US layout.
// Control and Alt passed together stand for AltGr.
TEST(Layout, GermanLayoutMovesKeysAndHasAltGr) {
  auto de = KeyboardLayout::named("de");
  ASSERT_NE(de, nullptr);
  EXPECT_EQ(de->character(21, false, false, false), 'z');   // the US Y position
  EXPECT_EQ(de->character(44, false, false, false), 'y');   // the US Z position
  EXPECT_EQ(de->character(16, false, true, true), '@');     // AltGr+Q
  // Characters are single bytes as in Windows code page 1252, where the euro sign is 0x80 and o
  // umlaut is 0xF6. Neither is a Unicode value cut short: the euro sign would be U+20AC.
  EXPECT_EQ(de->character(18, false, true, true), 0x80);    // AltGr+E: the euro sign
  EXPECT_EQ(de->character(39, false, false, false), 0xF6);  // o umlaut
  // Control follows the character of the layout and not the position: code 21 is Z here, so the
  // result is 26, where the US layout would give Y and 25.
  EXPECT_EQ(de->character(21, false, true, false), 26);     // Control+Z
}

TEST(Layout, WithoutAnXSessionTheLayoutIsUs) {
  const char* saved = std::getenv("DISPLAY");
  // The value is copied because the pointer from getenv need not stay valid once the environment
  // changes.
  std::string keep = saved ? saved : "";
  unsetenv("DISPLAY");
  auto layout = KeyboardLayout::session();
  // DISPLAY is restored before the first assertion, so a failure cannot leave later tests without
  // it.
  if (saved) setenv("DISPLAY", keep.c_str(), 1);
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->source(), "us (no session layout)");
  EXPECT_EQ(layout->character(21, false, false, false), 'y');
}

// An unknown name gives null and does not fall back to the US layout, so callers of named must
// check the result.
TEST(Layout, UnknownLayoutIsRefused) {
  EXPECT_EQ(KeyboardLayout::named("no-such-layout-xx"), nullptr);
}

// SDL's video (dummy driver) and joystick subsystems for the feed and joystick tests.
class SdlInput : public testing::Test {
 protected:
  void SetUp() override {
    // SDL counts the starts of a subsystem, so each one here needs its matching quit in TearDown.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
  }
  void TearDown() override { SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS); }

  // The event goes into SDL's queue only; SDL's own keyboard state does not change. A test
  // therefore sees what the feed makes of the events.
  static void pushKey(SDL_Scancode s, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.scancode = s;
    SDL_PushEvent(&e);
  }
  // Only the relative movement is filled in, as that is what the full-screen feed adds up.
  static void pushMotion(int dx, int dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    SDL_PushEvent(&e);
  }
};

TEST_F(SdlInput, KeyboardAndMouseNeedTheVideoSubsystem) {
  std::string cause;
  EXPECT_TRUE(keyboardAvailable(cause));
  EXPECT_TRUE(mouseAvailable(cause));
  // This undoes the start made in SetUp, so both checks must now fail and name their device in the
  // cause.
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  EXPECT_FALSE(keyboardAvailable(cause));
  EXPECT_NE(cause.find("keyboard"), std::string::npos);
  EXPECT_FALSE(mouseAvailable(cause));
  EXPECT_NE(cause.find("mouse"), std::string::npos);
  // Started again so that the quit in TearDown has a start to match.
  SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

TEST_F(SdlInput, FeedReadsKeysInBatchesAndSkipsRepeats) {
  FullScreenFeed feed;
  pushKey(SDL_SCANCODE_A, true);  // queued before acquiring: not part of the acquisition
  feed.acquire();
  // Each round pushes three events, of which the repeat is skipped. That leaves 40, a press and a
  // release per round.
  for (int i = 0; i < 20; ++i) {
    pushKey(SDL_SCANCODE_B, true);
    pushKey(SDL_SCANCODE_B, true, true);  // auto-repeat
    pushKey(SDL_SCANCODE_B, false);
  }
  KeyEvent out[32];
  int n = feed.readKeys(out, 32);
  // Skipped repeats take no room in the batch: the 32 entries are all presses and releases, in
  // turn, starting with the press of B (code 48).
  ASSERT_EQ(n, 32);
  EXPECT_EQ(out[0].code, 48);
  EXPECT_TRUE(out[0].pressed);
  EXPECT_FALSE(out[1].pressed);
  EXPECT_EQ(feed.readKeys(out, 32), 8);  // the rest of the 40 stayed for the next read
  EXPECT_EQ(feed.readKeys(out, 32), 0);
  feed.release();
  pushKey(SDL_SCANCODE_B, true);
  EXPECT_EQ(feed.readKeys(out, 32), 0);  // not acquired: nothing is taken
  // The last press was pushed after the release and is still queued, so it is cleared away before
  // the next test.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// Motion is summed between reads (5 + 7 = 12, -3 + 1 = -2) and starts again from zero after each
// read. Buttons are a mask of what is down at the moment of the read.
TEST_F(SdlInput, FeedSumsMotionAndKeepsButtonStateOnly) {
  FullScreenFeed feed;
  feed.acquire();
  pushMotion(5, -3);
  pushMotion(7, 1);
  SDL_Event b{};
  b.type = SDL_MOUSEBUTTONDOWN;
  b.button.button = SDL_BUTTON_MIDDLE;
  SDL_PushEvent(&b);
  int dx, dy;
  uint32_t held;
  feed.readMouse(dx, dy, held);
  EXPECT_EQ(dx, 12);
  EXPECT_EQ(dy, -2);
  // Button n is bit n - 1 of the mask, and the middle button is the third, hence 4.
  EXPECT_EQ(held, 4u);
  // A press and release between two reads leaves no trace in the state.
  b.button.button = SDL_BUTTON_LEFT;
  SDL_PushEvent(&b);
  b.type = SDL_MOUSEBUTTONUP;
  SDL_PushEvent(&b);
  feed.readMouse(dx, dy, held);
  EXPECT_EQ(dx, 0);
  // The middle button was never released, so its bit stays. The left one, which would be bit 0,
  // has come and gone.
  EXPECT_EQ(held, 4u);
  feed.release();
}

class SdlJoysticks : public SdlInput {
 protected:
  // Returns SDL's device index, or a negative value on failure. The index is only a place in SDL's
  // present list and can shift when another device is detached.
  static int attach(SDL_JoystickType type, int axes, int buttons) {
    return SDL_JoystickAttachVirtual(type, axes, buttons, 0);
  }
  static SDL_Joystick* openVirtual(int deviceIndex) { return SDL_JoystickOpen(deviceIndex); }
};

// Ports without a joystick, negative ones included, give type 0 and a failed read, so callers may
// ask for any port.
TEST_F(SdlJoysticks, NoneAttached) {
  Joysticks joys;
  EXPECT_EQ(joys.count(), 0);
  EXPECT_EQ(joys.type(0), 0);
  Joysticks::State st{};
  EXPECT_FALSE(joys.read(0, st));
  EXPECT_FALSE(joys.read(-1, st));
}

TEST_F(SdlJoysticks, VirtualDevicesJoinTheEndAndKeepTheirPlace) {
  Joysticks joys;
  int stick = attach(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 3, 8);
  ASSERT_GE(stick, 0) << SDL_GetError();
  // The list was made before the device was attached; scan takes it in.
  joys.scan();
  ASSERT_EQ(joys.count(), 1);
  // A flight stick is type 2; the game controller attached further down is type 1.
  EXPECT_EQ(joys.type(0), 2);
  // SDL sets the values of a virtual device through an open handle, so the test keeps one of its
  // own beside the list's.
  SDL_Joystick* handle = SDL_JoystickOpen(stick);
  ASSERT_NE(handle, nullptr);
  SDL_JoystickSetVirtualAxis(handle, 0, -32768);
  SDL_JoystickSetVirtualAxis(handle, 1, 32767);
  SDL_JoystickSetVirtualAxis(handle, 2, 100);
  SDL_JoystickSetVirtualButton(handle, 0, 1);
  SDL_JoystickSetVirtualButton(handle, 7, 1);
  Joysticks::State st{};
  ASSERT_TRUE(joys.read(0, st));
  EXPECT_EQ(st.axes[0], -32768);
  EXPECT_EQ(st.axes[1], 32767);
  EXPECT_EQ(st.axes[2], 100);
  // SDL counts buttons from 0: buttons 0 and 7 set bits 0 and 7, which makes 0x81.
  EXPECT_EQ(st.buttons, 0x81u);

  int pad =
      attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX);
  ASSERT_GE(pad, 0) << SDL_GetError();
  joys.scan();
  ASSERT_EQ(joys.count(), 2);
  EXPECT_EQ(joys.type(1), 1);

  SDL_JoystickClose(handle);
  // The test's own handle is closed before the device it belongs to is detached.
  ASSERT_EQ(SDL_JoystickDetachVirtual(stick), 0);
  joys.scan();
  EXPECT_EQ(joys.count(), 2);  // the unplugged stick keeps port 0
  EXPECT_FALSE(joys.read(0, st));
  // The game controller still answers at port 1. If the list closed up, a running program would
  // suddenly find another device at the port it reads.
  EXPECT_EQ(joys.type(1), 1);
  // With the stick gone SDL's own indices have moved down, so the pad is addressed as the last
  // device and not by its old index.
  SDL_JoystickDetachVirtual(SDL_NumJoysticks() - 1);
}

TEST_F(SdlJoysticks, ScriptedJoysticksStandFirstWithTheStateSetBeforeThem) {
  // There is no Joysticks list yet, so the test starts the subsystem itself to have a device
  // plugged in beforehand.
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
  // A device already plugged in comes after the scripted ones.
  int other =
      attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX);
  ASSERT_GE(other, 0) << SDL_GetError();
  // The number of scripted joysticks has to be set before the list is made. The axis and button
  // set next are kept and show up in the first read.
  useScriptedJoysticks(2);
  setScriptedJoystickAxis(1, 0, -1.0f);
  setScriptedJoystickButton(1, 31, true);
  {
    Joysticks joys;
    ASSERT_EQ(joys.count(), 3);
    EXPECT_EQ(joys.type(0), 2);
    EXPECT_EQ(joys.type(1), 2);
    EXPECT_EQ(joys.type(2), 1);
    Joysticks::State st{};
    ASSERT_TRUE(joys.read(1, st));
    EXPECT_EQ(st.axes[0], -32768);
    EXPECT_EQ(st.axes[1], 0);
    // Scripted buttons count from 1, so button 31 is bit 30.
    EXPECT_EQ(st.buttons, 0x40000000u);
    // Changes made while the list exists reach the next read without a scan.
    setScriptedJoystickAxis(0, 2, 1.0f);
    setScriptedJoystickAxis(0, 1, 0.25f);
    setScriptedJoystickButton(0, 2, true);
    setScriptedJoystickButton(1, 31, false);
    setScriptedJoystickAxis(0, 3, 1.0f);     // no such axis: ignored
    setScriptedJoystickButton(0, 32, true);  // no such button: ignored
    setScriptedJoystickButton(16, 1, true);  // no such port: ignored
    ASSERT_TRUE(joys.read(0, st));
    EXPECT_EQ(st.axes[2], 32767);
    EXPECT_EQ(st.axes[1], scriptedAxisReading(0.25f));
    // Button 2 is bit 1, hence 2. The ignored calls above have left no other bit set.
    EXPECT_EQ(st.buttons, 2u);
    ASSERT_TRUE(joys.read(1, st));
    EXPECT_EQ(st.buttons, 0u);
  }
  // The scripted joysticks go with the list; the other device stays.
  EXPECT_EQ(SDL_NumJoysticks(), 1);
  // The setting outlives the list, so it is put back to none for the tests that follow.
  useScriptedJoysticks(0);
  SDL_JoystickDetachVirtual(0);
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

// The range -1 to 1 is spread over the 65536 readings from -32768 to 32767, and values outside it
// are clamped. For 0.5 that is 1.5 / 2 * 65535 = 49151.25 steps, rounded to 49151, and 49151 -
// 32768 = 16383.
TEST(ScriptedJoysticks, AxisValuesMapOntoTheWholeRange) {
  EXPECT_EQ(scriptedAxisReading(-1.0f), -32768);
  EXPECT_EQ(scriptedAxisReading(1.0f), 32767);
  EXPECT_EQ(scriptedAxisReading(0.0f), 0);
  EXPECT_EQ(scriptedAxisReading(-2.0f), -32768);
  EXPECT_EQ(scriptedAxisReading(0.5f), 16383);  // 49151.25 steps up from -32768
  // Read back by the input driver's scale, every value lands within one step of itself.
  for (float v = -1.0f; v <= 1.0f; v += 0.125f) {
    const float read = static_cast<float>(scriptedAxisReading(v) + 32768) * 3.0518044e-05f - 1.0f;
    EXPECT_NEAR(read, v, 2.0 / 65535) << v;
  }
}

// What the full-screen feed, the joysticks and the keyboard layout give is recorded and given
// back by a replay, without the events, the devices or the layout: a replay after the devices
// have gone, with other events queued and another layout, reads what the recorded run read.
TEST_F(SdlJoysticks, InputReadsReplayFromARecording) {
  // The process id keeps test runs that go on at the same time from sharing a recording.
  const std::string file = ::testing::TempDir() + "kx-input-replay-" + std::to_string(getpid());
  std::string error;
  KeyEvent keys[8];
  int dx = 0, dy = 0;
  uint32_t held = 0;
  Joysticks::State st{};

  // Recording starts before anything is read. The replay below is started with the same 42 and
  // false.
  ASSERT_TRUE(startRecording(file, 42, false, error)) << error;
  int stick = attach(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 3, 8);
  ASSERT_GE(stick, 0) << SDL_GetError();
  SDL_Joystick* handle = SDL_JoystickOpen(stick);
  {
    FullScreenFeed feed;
    feed.acquire();
    pushKey(SDL_SCANCODE_SPACE, true);
    pushKey(SDL_SCANCODE_UP, true);
    pushMotion(9, -4);
    ASSERT_EQ(feed.readKeys(keys, 8), 2);
    feed.readMouse(dx, dy, held);
    EXPECT_EQ(dx, 9);
    feed.release();
    Joysticks joys;
    ASSERT_EQ(joys.count(), 1);
    SDL_JoystickSetVirtualAxis(handle, 1, 1234);
    SDL_JoystickSetVirtualButton(handle, 2, 1);
    ASSERT_TRUE(joys.read(0, st));
    EXPECT_EQ(st.axes[1], 1234);
    auto german = KeyboardLayout::named("de");
    ASSERT_NE(german, nullptr);
    // The character is an outside reading too and goes into the recording, which the layout check
    // in the replay relies on.
    EXPECT_EQ(german->character(21, false, false, false), 'z');  // the key right of T
  }
  SDL_JoystickClose(handle);
  SDL_JoystickDetachVirtual(stick);
  // The recording has to be finished before the same file is opened for the replay.
  ASSERT_TRUE(finishOutsideWorld(error)) << error;

  ASSERT_TRUE(startReplay(file, 42, false, error)) << error;
  {
    // The replay asks in the order of the recorded run: keys, mouse, joysticks, then the layout.
    FullScreenFeed feed;
    feed.acquire();
    pushKey(SDL_SCANCODE_A, true);  // live events a replay does not read
    pushMotion(-100, 100);
    KeyEvent again[8];
    ASSERT_EQ(feed.readKeys(again, 8), 2);
    // 57 and 200 are Space and Up from the recorded run. The live A, code 30, does not appear.
    EXPECT_EQ(again[0].code, 57);
    EXPECT_TRUE(again[0].pressed);
    EXPECT_EQ(again[1].code, 200);
    int rdx = 0, rdy = 0;
    uint32_t rheld = 0;
    feed.readMouse(rdx, rdy, rheld);
    EXPECT_EQ(rdx, 9);
    EXPECT_EQ(rdy, -4);
    EXPECT_EQ(rheld, held);
    feed.release();
    Joysticks joys;  // no device is plugged in now
    ASSERT_EQ(joys.count(), 1);
    EXPECT_EQ(joys.type(0), 2);
    Joysticks::State replayed{};
    ASSERT_TRUE(joys.read(0, replayed));
    EXPECT_EQ(replayed.axes[1], 1234);
    // The recorded run pressed SDL button 2, which is bit 2, hence 4.
    EXPECT_EQ(replayed.buttons, 4u);
    // The US layout has y at this position. The z shows that the answer comes from the recording
    // and not from the layout named here.
    EXPECT_EQ(KeyboardLayout::named("us")->character(21, false, false, false), 'z');
  }
  std::string why;
  EXPECT_FALSE(outsideFailed(why)) << why;
  ASSERT_TRUE(finishOutsideWorld(error)) << error;
  std::remove(file.c_str());
  // The replay left the live key and motion unread in SDL's queue.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

}  // namespace
}  // namespace kx::platform::input
