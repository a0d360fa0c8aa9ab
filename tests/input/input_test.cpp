// The input library driven through the events a real window receives: pushed into SDL's queue
// and delivered by the host's pump (window road) or pulled by the devices (full-screen road),
// on SDL's dummy video driver; joysticks as SDL virtual devices.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "files/files_library.h"
#include "graphics/display_host.h"
#include "host/host_system.h"
#include "input/input_driver.h"
#include "input/input_library.h"
#include "kestrix/kestrix.h"
#include "runtime/libraries.h"
#include "runtime/run_state.h"
#include "runtime/runtime.h"
#include "support/library_calls.h"
#include "support/run_module.h"

namespace kx {
namespace {

// The library's commands by registered text.
template <class R, class... A>
R call(const char* text, A... args) {
  // R cannot be deduced and is named at each call. The argument types come from the values as
  // written, and a port is passed even where the text gives it a default.
  return kxtest::call<R>(inputLibrary(), text, args...);
}

// Key codes are the library's own, not SDL's: in these tests 57 is Space, 30 is A, 42 is left
// Shift and 157 is right Control.
int32_t keyDown(int code) {
  return call<int32_t>("%KeyDown%key", code);
}
int32_t keyHit(int code) {
  return call<int32_t>("%KeyHit%key", code);
}
// Returns 0 both for an empty queue and for a queued press that has no character, such as Shift,
// so a 0 alone does not show that the queue is empty.
int32_t getKey() {
  return call<int32_t>("%GetKey");
}
int32_t mouseX() {
  return call<int32_t>("%MouseX");
}
int32_t mouseY() {
  return call<int32_t>("%MouseY");
}

class Input : public testing::Test {
 protected:
  // started_ is set only once create has succeeded, because googletest runs TearDown even after a
  // fatal failure in here. TearDown then destroys only a library that was created.
  void SetUp() override {
    std::string cause;
    host_ = HostSystem::create(nullptr, &debugger_, 0, cause);
    ASSERT_NE(host_, nullptr) << cause;
    run_state::set(false, host_);
    ASSERT_TRUE(inputLibrary().create(cause)) << cause;
    started_ = true;
  }
  void TearDown() override {
    // Teardown runs in reverse order of setup: the library first, then the display, which still
    // needs the host to close, and the host last.
    if (started_) inputLibrary().destroy();
    if (gfx_) closeDisplay(*host_, gfx_);
    run_state::clear();
    HostSystem::destroy(host_);
  }

  // flags: 1 window, 3 scaled window, 0 full screen.
  void display(int w, int h, int flags) {
    // gfx_ holds one display, and TearDown closes only that one. A test that opens a second must
    // close the first and clear gfx_ before calling this again. A failed ASSERT here leaves only
    // this helper, not the test.
    gfx_ = openDisplay(*host_, w, h, 32, 0, flags);
    ASSERT_NE(gfx_, nullptr);
    presentDisplay(*host_, false);
  }

  uint32_t windowId() { return host_->window().id(); }
  // Only the scan code is filled in; keysym.sym and the modifiers stay 0, so the characters the
  // tests expect must be worked out from scan codes. SDL_PushEvent returns 1 only when the event
  // was queued, so a filtered event fails the test too.
  void key(SDL_Scancode s, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = windowId();
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.scancode = s;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  void tap(SDL_Scancode s) {
    key(s, true);
    key(s, false);
  }
  // Carries both forms of movement: the window tests rely on the absolute x and y, the full-screen
  // tests on the relative dx and dy.
  void motion(int x, int y, int dx = 0, int dy = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = windowId();
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  // Takes SDL's button number, which differs from the library's: SDL has middle as 2 and right as
  // 3, while the commands have right as 2 and middle as 3.
  void button(int sdlButton, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = windowId();
    e.button.button = static_cast<Uint8>(sdlButton);
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  void pump() { host_->pump(); }

  kxtest::RecordingDebugger debugger_;
  HostSystem* host_ = nullptr;
  GraphicsDevice* gfx_ = nullptr;
  bool started_ = false;
};

// Both roads run the same keyboard cases: the window feeds from the pump, full screen pulls.
class Roads : public Input, public testing::WithParamInterface<bool> {
 protected:
  // With a false parameter no display is opened at all, and events reach the keyboard through
  // pump(). With true, the display must be open before the read that acquires the devices.
  void SetUp() override {
    Input::SetUp();
    if (GetParam()) {
      display(640, 480, 0);
      keyDown(1);  // the first read acquires
      ASSERT_TRUE(inputDriver().acquiredMode());
    }
  }
  bool fullScreen() const { return GetParam(); }
};

TEST_P(Roads, HeldKeyIsOneHitAndOneQueuedEntryWhateverTheRepeats) {
  key(SDL_SCANCODE_SPACE, true);
  for (int i = 0; i < 10; ++i) key(SDL_SCANCODE_SPACE, true, true);
  pump();
  // At most 11 events are waiting, below the 32 that a full-screen read takes, so this one query
  // sees them all.
  EXPECT_EQ(keyDown(57), 1);
  EXPECT_EQ(keyHit(57), 1);
  // Reading the hit count clears it, so the second read gives 0 although the key is still held.
  EXPECT_EQ(keyHit(57), 0);
  EXPECT_EQ(getKey(), ' ');
  EXPECT_EQ(getKey(), 0);
  key(SDL_SCANCODE_SPACE, false);
  pump();
  EXPECT_EQ(keyDown(57), 0);
}

TEST_P(Roads, The33rdUnreadPressIsCountedNotQueuedUntilFlushKeys) {
  // 33 taps of A and one of B make 68 events, a press and a release each. Full screen needs three
  // reads for them (32 + 32 + 4), and the loop below makes four.
  for (int i = 0; i < 33; ++i) tap(SDL_SCANCODE_A);
  tap(SDL_SCANCODE_B);
  pump();
  // Full screen takes 32 events per read: read until the buffer is empty.
  for (int i = 0; i < 4; ++i) keyDown(30);
  // Hits are counted apart from the queue, so the count goes on past the 32 entries the queue can
  // hold.
  EXPECT_EQ(keyHit(30), 33);
  EXPECT_EQ(keyHit(48), 1);
  int queued = 0;
  while (getKey() == 'a') ++queued;
  EXPECT_EQ(queued, 32);  // the 33rd A and the B found the queue full
  EXPECT_EQ(getKey(), 0);

  // 40 taps are 80 events, again three full-screen reads. They leave both a hit count and a full
  // queue for the flush to clear.
  for (int i = 0; i < 40; ++i) tap(SDL_SCANCODE_C);
  pump();
  for (int i = 0; i < 4; ++i) keyDown(46);
  call<void>("FlushKeys");
  EXPECT_EQ(keyHit(46), 0);
  EXPECT_EQ(getKey(), 0);
  tap(SDL_SCANCODE_D);
  pump();
  EXPECT_EQ(getKey(), 'd');  // room again after the flush
}

TEST_P(Roads, ArrowsTranslateToFixedCodesAndShiftIsDropped) {
  tap(SDL_SCANCODE_LEFT);
  tap(SDL_SCANCODE_UP);
  tap(SDL_SCANCODE_HOME);
  tap(SDL_SCANCODE_DELETE);
  pump();
  EXPECT_EQ(getKey(), 31);
  EXPECT_EQ(getKey(), 28);
  EXPECT_EQ(getKey(), 1);
  EXPECT_EQ(getKey(), 4);

  tap(SDL_SCANCODE_LSHIFT);
  pump();
  EXPECT_EQ(getKey(), 0);  // Shift has no character; its entry is gone
  EXPECT_EQ(getKey(), 0);

  // Both keys stay down, so G comes back as a capital. They are queued before %WaitKey is called,
  // since nothing could press a key during the wait.
  key(SDL_SCANCODE_RSHIFT, true);
  key(SDL_SCANCODE_G, true);
  pump();
  EXPECT_EQ(call<int32_t>("%WaitKey"), 'G');  // skips the queued Shift
}

TEST_P(Roads, ShiftAndControlChangeTheCharacterCapsLockDoesNot) {
  tap(SDL_SCANCODE_CAPSLOCK);
  tap(SDL_SCANCODE_Q);
  pump();
  EXPECT_EQ(getKey(), 0);    // Caps Lock itself
  EXPECT_EQ(getKey(), 'q');  // and no capital after it

  key(SDL_SCANCODE_LSHIFT, true);
  tap(SDL_SCANCODE_Q);
  tap(SDL_SCANCODE_1);
  pump();
  keyDown(42);
  // The Shift press was queued ahead of Q and 1, and reads as 0 because it has no character.
  EXPECT_EQ(getKey(), 0);
  EXPECT_EQ(getKey(), 'Q');
  EXPECT_EQ(getKey(), '!');
  key(SDL_SCANCODE_LSHIFT, false);
  key(SDL_SCANCODE_RCTRL, true);
  tap(SDL_SCANCODE_C);
  pump();
  keyDown(157);
  // The Control press comes out first, as 0. 'C' is 0x43, and its low five bits give 3, the ASCII
  // control character expected next.
  EXPECT_EQ(getKey(), 0);
  EXPECT_EQ(getKey(), 3);  // Control+C
}

INSTANTIATE_TEST_SUITE_P(WindowAndFullScreen, Roads, testing::Bool(),
                         [](const auto& info) { return info.param ? "FullScreen" : "Window"; });

// Keys pressed before the input library opens its device (the run's first pumps, where
// scripted input due at time 0 lands) reach the keyboard as soon as it opens.
TEST_F(Input, KeysTakenBeforeTheInputDeviceOpensReachIt) {
  // SetUp has already opened the library, so it is closed again to get a running host without an
  // input device. started_ follows each step so that TearDown does not destroy the library twice
  // if an ASSERT ends the test in between.
  inputLibrary().destroy();
  started_ = false;
  key(SDL_SCANCODE_SPACE, true);
  tap(SDL_SCANCODE_A);
  pump();
  std::string cause;
  ASSERT_TRUE(inputLibrary().create(cause)) << cause;
  started_ = true;
  EXPECT_EQ(keyDown(57), 1);
  EXPECT_EQ(keyHit(57), 1);
  // A was pressed and released before the opening: it is not held, but its press still counts as a
  // hit.
  EXPECT_EQ(keyDown(30), 0);
  EXPECT_EQ(keyHit(30), 1);
  // Given once: a second opening of the device starts from nothing.
  inputLibrary().destroy();
  started_ = false;
  ASSERT_TRUE(inputLibrary().create(cause)) << cause;
  started_ = true;
  EXPECT_EQ(keyDown(57), 0);
  EXPECT_EQ(keyHit(30), 0);
}

TEST_F(Input, WindowFeedLeavesOutAltAndF10AndKeysTypedWithAlt) {
  display(640, 480, 1);
  key(SDL_SCANCODE_F10, true);
  key(SDL_SCANCODE_LALT, true);
  key(SDL_SCANCODE_X, true);
  pump();
  // 68 is F10, 56 is left Alt and 45 is X. X is left out only because Alt was down when it was
  // pressed.
  EXPECT_EQ(keyDown(68), 0);
  EXPECT_EQ(keyDown(56), 0);
  EXPECT_EQ(keyDown(45), 0);
  key(SDL_SCANCODE_LALT, false);
  key(SDL_SCANCODE_X, true, true);  // still held: a repeat, not a press
  // A fresh press after Alt is up gets through, which shows that the feed has recovered and that X
  // above stays up only because its first press was dropped.
  key(SDL_SCANCODE_Y, true);
  pump();
  EXPECT_EQ(keyDown(45), 0);
  EXPECT_EQ(keyDown(21), 1);
  // A key held before Alt is released while Alt is down: it does not stay held.
  key(SDL_SCANCODE_RALT, true);
  key(SDL_SCANCODE_Y, false);
  pump();
  EXPECT_EQ(keyDown(21), 0);
}

TEST_F(Input, FullScreenSeesAltAndF10) {
  display(640, 480, 0);
  keyDown(1);
  // The keys that the window feed leaves out are both read here. There is no pump, so the queries
  // themselves take the events from SDL's queue.
  key(SDL_SCANCODE_LALT, true);
  key(SDL_SCANCODE_F10, true);
  EXPECT_EQ(keyDown(56), 1);
  EXPECT_EQ(keyDown(68), 1);
}

TEST_F(Input, KeyTappedBetweenTwoFullScreenQueriesIsOneHitNotHeld) {
  display(640, 480, 0);
  EXPECT_EQ(keyDown(30), 0);
  tap(SDL_SCANCODE_A);  // no pump: the query itself pulls the events
  // One read takes both the press and the release: the state ends as up, while the press is still
  // counted and queued.
  EXPECT_EQ(keyDown(30), 0);
  EXPECT_EQ(keyHit(30), 1);
  EXPECT_EQ(getKey(), 'a');
}

TEST_F(Input, FullScreenReadsAtMost32EventsPerQuery) {
  display(640, 480, 0);
  keyDown(1);
  for (int i = 0; i < 20; ++i) tap(SDL_SCANCODE_A);  // 40 events
  keyDown(30);
  // The queue length is asked of the device itself, so no further keyboard query comes between the
  // read and the count.
  auto& kb = *inputDriver().keyboard();
  EXPECT_EQ(kb.queued(), 16);  // 32 events: 16 presses
  keyDown(30);
  // The second read takes the 8 events left over, which hold 4 presses: 16 + 4 = 20.
  EXPECT_EQ(kb.queued(), 20);
}

TEST_F(Input, WindowPositionsAreMappedThroughTheScaledCanvas) {
  // The client size is set before the display opens, giving a 640 x 480 canvas shown at 400 x 300,
  // a factor of 1.6 on both axes.
  host_->window().setClientSize(400, 300);
  display(640, 480, 3);
  ASSERT_EQ(host_->displayState(), DisplayState::ScaledWindow);
  const struct {
    int x, y, cx, cy;
  } cases[] = {
      {200, 150, 320, 240}, {0, 0, 0, 0},           {399, 299, 638, 478},
      {-20, 10, 0, 16},     {1000, 1000, 639, 479}, {1, 1, 1, 1},
  };
  // Each position is multiplied by 1.6, cut to a whole number and clamped: 399 gives 638.4 and so
  // 638, 1 gives 1.6 and so 1, -20 gives 0, and 1000 gives 1600 and so 639 across or 479 down.
  for (const auto& c : cases) {
    motion(c.x, c.y);
    pump();
    EXPECT_EQ(mouseX(), c.cx) << c.x;
    EXPECT_EQ(mouseY(), c.cy) << c.y;
  }
}

TEST_F(Input, WindowPositionsAreOneToOneAndClamped) {
  display(320, 200, 1);
  motion(100, 50);
  pump();
  EXPECT_EQ(mouseX(), 100);
  EXPECT_EQ(mouseY(), 50);
  motion(500, -5);
  pump();
  EXPECT_EQ(mouseX(), 319);
  EXPECT_EQ(mouseY(), 0);
}

TEST_F(Input, WithoutADisplayPositionsAreIgnored) {
  // Without a display there is no canvas to place the position on, so the pointer stays at its
  // starting 0, 0.
  motion(100, 50);
  pump();
  EXPECT_EQ(mouseX(), 0);
  EXPECT_EQ(mouseY(), 0);
}

TEST_F(Input, FullScreenMotionIsRelativeFromTheOriginAndClampedToTheLetterboxedCanvas) {
  display(640, 400, 0);  // 1024 x 768 desktop: bars above and below
  CanvasPlacement p;
  ASSERT_TRUE(host_->canvasPlacement(p));
  EXPECT_GT(p.y, 0);
  EXPECT_EQ(mouseX(), 0);  // a fresh acquisition puts the pointer at 0, 0
  // The absolute 900, 500 has no effect; only the relative 30, 20 moves the pointer. It counts in
  // canvas pixels, without the scaling of the picture to the desktop.
  motion(900, 500, 30, 20);
  EXPECT_EQ(mouseX(), 30);
  EXPECT_EQ(mouseY(), 20);
  motion(0, 0, 5000, 5000);
  EXPECT_EQ(mouseX(), 639);
  EXPECT_EQ(mouseY(), 399);
  // The clamped position is what is kept, so moving back starts from the edge: 639 - 100 = 539.
  // The overshoot of the earlier 5000 is not remembered.
  motion(0, 0, -100, 0);
  EXPECT_EQ(mouseX(), 539);
  // Pause and resume: the devices are released and acquired afresh.
  host_->pause();
  EXPECT_FALSE(inputDriver().acquiredMode());
  host_->resume();
  // Resuming acquires the devices by itself, since no input command has run yet. The pointer then
  // starts again from the origin, not from 539.
  EXPECT_TRUE(inputDriver().acquiredMode());
  EXPECT_EQ(mouseX(), 0);
  EXPECT_EQ(mouseY(), 0);
}

TEST_F(Input, FullScreenButtonsByStateIncludingTheMiddleOne) {
  display(640, 480, 0);
  call<int32_t>("%MouseDown%button", 1);
  button(SDL_BUTTON_MIDDLE, true);
  EXPECT_EQ(call<int32_t>("%MouseDown%button", 3), 1);
  EXPECT_EQ(call<int32_t>("%GetMouse"), 3);
  // Full-screen buttons are compared from one read to the next. This differs from keys, where a
  // tap between two queries still counts as a hit.
  button(SDL_BUTTON_LEFT, true);
  button(SDL_BUTTON_LEFT, false);
  EXPECT_EQ(call<int32_t>("%MouseHit%button", 1), 0);  // between two reads: not seen
}

TEST_F(Input, WindowButtonsOneAndTwoButNeverThree) {
  display(640, 480, 1);
  button(SDL_BUTTON_LEFT, true);
  button(SDL_BUTTON_RIGHT, true);
  button(SDL_BUTTON_MIDDLE, true);
  pump();
  EXPECT_EQ(call<int32_t>("%MouseDown%button", 1), 1);
  EXPECT_EQ(call<int32_t>("%MouseDown%button", 2), 1);
  EXPECT_EQ(call<int32_t>("%MouseDown%button", 3), 0);
  EXPECT_EQ(call<int32_t>("%MouseHit%button", 3), 0);
  // Presses are queued in order, left and then right, so %WaitMouse finds the 2 already there and
  // does not wait. The middle press was not queued, which leaves the queue empty after it.
  EXPECT_EQ(call<int32_t>("%GetMouse"), 1);
  EXPECT_EQ(call<int32_t>("%WaitMouse"), 2);
  EXPECT_EQ(call<int32_t>("%GetMouse"), 0);
  button(SDL_BUTTON_LEFT, false);
  pump();
  EXPECT_EQ(call<int32_t>("%MouseDown%button", 1), 0);
  // The hit comes from the earlier press: neither the release nor taking the press from the queue
  // with %GetMouse clears the count.
  EXPECT_EQ(call<int32_t>("%MouseHit%button", 1), 1);
  button(SDL_BUTTON_LEFT, true);
  pump();
  call<void>("FlushMouse");
  EXPECT_EQ(call<int32_t>("%MouseHit%button", 1), 0);
  EXPECT_EQ(call<int32_t>("%GetMouse"), 0);
  // Flushing clears hits and queued presses but not the held state, so the button still reads as
  // down.
  EXPECT_EQ(call<int32_t>("%MouseDown%button", 1), 1);
}

TEST_F(Input, MouseSpeedReadsTheMovementThenZero) {
  display(640, 480, 1);
  motion(30, 40);
  pump();
  EXPECT_EQ(call<int32_t>("%MouseXSpeed"), 30);
  EXPECT_EQ(call<int32_t>("%MouseXSpeed"), 0);
  // Each axis keeps its own starting point: reading the X speed twice has not used up the 40 of Y.
  EXPECT_EQ(call<int32_t>("%MouseYSpeed"), 40);
  EXPECT_EQ(call<int32_t>("%MouseYSpeed"), 0);
  call<void>("MoveMouse%x%y", 100, 50);
  EXPECT_EQ(mouseX(), 100);
  EXPECT_EQ(mouseY(), 50);
  // Speed is measured from where MoveMouse put the pointer: 110 - 100 = 10 and 45 - 50 = -5.
  // Measured from the last motion at 30, 40 it would be 80 and 5.
  motion(110, 45);
  pump();
  EXPECT_EQ(call<int32_t>("%MouseXSpeed"), 10);
  EXPECT_EQ(call<int32_t>("%MouseYSpeed"), -5);
}

TEST_F(Input, PausedProgramGetsNoInput) {
  display(640, 480, 1);
  host_->pause();
  // SDL's queue is first in, first out, so the key is handled while the program is still paused.
  // It is dropped, not held back until the resume.
  key(SDL_SCANCODE_A, true);
  SDL_Event wake{};
  wake.type = SDL_USEREVENT;
  wake.user.code = kMsgResume;
  SDL_PushEvent(&wake);  // the pump resumes after taking the key
  pump();
  EXPECT_FALSE(host_->paused());
  EXPECT_EQ(keyDown(30), 0);
  EXPECT_EQ(keyHit(30), 0);
}

TEST_F(Input, JoystickPortsWithoutAJoystick) {
  // The joystick subsystem starts with the first joystick command, not with the library.
  EXPECT_EQ(SDL_WasInit(SDL_INIT_JOYSTICK), 0u);
  call<void>("FlushJoy");
  EXPECT_EQ(SDL_WasInit(SDL_INIT_JOYSTICK), 0u);
  EXPECT_EQ(call<int32_t>("%JoyType%port=0", 0), 0);
  EXPECT_NE(SDL_WasInit(SDL_INIT_JOYSTICK), 0u);
  // Ports past the end and negative ones give neutral values instead of an error: centred axes, no
  // button down, no direction.
  EXPECT_EQ(call<float>("#JoyX%port=0", 5), 0.0f);
  EXPECT_EQ(call<float>("#JoyY%port=0", -1), 0.0f);
  EXPECT_EQ(call<int32_t>("%JoyDown%button%port=0", 1, 0), 0);
  EXPECT_EQ(call<int32_t>("%JoyHit%button%port=0", 1, 0), 0);
  EXPECT_EQ(call<int32_t>("%GetJoy%port=0", 0), 0);
  EXPECT_EQ(call<int32_t>("%WaitJoy%port=0", 0), 0);  // returns at once
  EXPECT_EQ(call<int32_t>("%JoyXDir%port=0", 3), 0);
  call<void>("FlushJoy");
}

// The normalised value of an SDL axis reading, by the driver's formula.
float normalised(int v) {
  // -32768 gives -1 and 32767 gives about 1, but 0 gives about 0.000015, because the range has one
  // more step below zero than above. Comparisons around the centre therefore need a tolerance.
  return static_cast<float>(v + 32768) * 3.0518044e-05f - 1.0f;
}

TEST_F(Input, VirtualJoystickThroughEveryCommandAttachedAndDetachedWhileRunning) {
  // Joysticks are read while the program's window has the focus, which no window gets on the
  // dummy video driver: let SDL read them in the background for this test.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  EXPECT_EQ(call<int32_t>("%JoyType%port=0", 0), 0);  // starts the joysticks: none yet
  int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 3, 12, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* js = SDL_JoystickOpen(index);
  ASSERT_NE(js, nullptr);
  EXPECT_EQ(call<int32_t>("%JoyType%port=0", 0), 2);  // plugged in after the start
  EXPECT_EQ(call<int32_t>("%JoyType%port=0", 1), 0);

  // Values set on a virtual joystick take effect at SDL's next joystick update. No pump runs here,
  // so the joystick commands must bring them in themselves.
  SDL_JoystickSetVirtualAxis(js, 0, -32768);
  SDL_JoystickSetVirtualAxis(js, 1, 32767);
  SDL_JoystickSetVirtualAxis(js, 2, 0);
  EXPECT_FLOAT_EQ(call<float>("#JoyX%port=0", 0), -1.0f);
  EXPECT_NEAR(call<float>("#JoyY%port=0", 0), 1.0f, 1e-6);
  EXPECT_NEAR(call<float>("#JoyZ%port=0", 0), 0.0f, 1e-4);
  EXPECT_EQ(call<int32_t>("%JoyXDir%port=0", 0), -1);
  EXPECT_EQ(call<int32_t>("%JoyYDir%port=0", 0), 1);
  EXPECT_EQ(call<int32_t>("%JoyZDir%port=0", 0), 0);

  // The thresholds: the last reading at or below +1/3 gives 0, the next one gives +1.
  int edge = 0;
  while (normalised(edge + 1) <= 0.33333334f) ++edge;
  // An exact third falls on the reading 10922, which is 43690 of 65535 steps from the bottom.
  // Float rounding decides on which side of the threshold it lands, so the edge is searched for
  // with the same formula and not written as a number.
  SDL_JoystickSetVirtualAxis(js, 0, static_cast<Sint16>(edge));
  EXPECT_EQ(call<int32_t>("%JoyXDir%port=0", 0), 0);
  SDL_JoystickSetVirtualAxis(js, 0, static_cast<Sint16>(edge + 1));
  EXPECT_EQ(call<int32_t>("%JoyXDir%port=0", 0), 1);
  // The same search downwards, where the exact third falls on -10923.
  int low = 0;
  while (normalised(low - 1) >= -0.33333334f) --low;
  SDL_JoystickSetVirtualAxis(js, 1, static_cast<Sint16>(low));
  EXPECT_EQ(call<int32_t>("%JoyYDir%port=0", 0), 0);
  SDL_JoystickSetVirtualAxis(js, 1, static_cast<Sint16>(low - 1));
  EXPECT_EQ(call<int32_t>("%JoyYDir%port=0", 0), -1);

  // SDL numbers buttons from 0 and the commands from 1, so 0 and 11 here are buttons 1 and 12
  // below.
  SDL_JoystickSetVirtualButton(js, 0, 1);
  SDL_JoystickSetVirtualButton(js, 11, 1);
  EXPECT_EQ(call<int32_t>("%JoyDown%button%port=0", 1, 0), 1);
  EXPECT_EQ(call<int32_t>("%JoyDown%button%port=0", 12, 0), 1);
  EXPECT_EQ(call<int32_t>("%JoyDown%button%port=0", 2, 0), 0);
  EXPECT_EQ(call<int32_t>("%JoyHit%button%port=0", 1, 0), 1);
  EXPECT_EQ(call<int32_t>("%JoyHit%button%port=0", 1, 0), 0);
  EXPECT_EQ(call<int32_t>("%GetJoy%port=0", 0), 1);
  EXPECT_EQ(call<int32_t>("%WaitJoy%port=0", 0), 12);
  SDL_JoystickSetVirtualButton(js, 0, 0);
  // This read lets the driver see the release. Without it both changes would fall between two
  // reads, the button would seem held throughout, and %JoyWait would have no new press to return.
  call<int32_t>("%JoyDown%button%port=0", 1, 0);
  SDL_JoystickSetVirtualButton(js, 0, 1);
  EXPECT_EQ(call<int32_t>("%JoyWait%port=0", 0), 1);
  SDL_JoystickSetVirtualButton(js, 4, 1);
  // Reads the press of button 5 in, so that FlushJoy has a hit and a queued press to clear. The
  // held state outlives the flush.
  call<int32_t>("%JoyDown%button%port=0", 5, 0);
  call<void>("FlushJoy");
  EXPECT_EQ(call<int32_t>("%GetJoy%port=0", 0), 0);
  EXPECT_EQ(call<int32_t>("%JoyHit%button%port=0", 5, 0), 0);
  EXPECT_EQ(call<int32_t>("%JoyDown%button%port=0", 5, 0), 1);

  // A game controller plugged in joins the end; the unplugged stick keeps port 0.
  int pad = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                      SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(pad, 0) << SDL_GetError();
  EXPECT_EQ(call<int32_t>("%JoyType%port=0", 1), 1);
  SDL_JoystickClose(js);
  ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
  pump();
  EXPECT_EQ(call<int32_t>("%JoyType%port=0", 0), 2);
  // The stick was unplugged with its X axis off centre and button 1 down, so these zeros show that
  // its last readings are not kept.
  EXPECT_EQ(call<float>("#JoyX%port=0", 0), 0.0f);  // centred
  EXPECT_EQ(call<int32_t>("%JoyDown%button%port=0", 1, 0), 0);
  EXPECT_EQ(call<int32_t>("%JoyType%port=0", 1), 1);

  // SDL's device numbers move down when a stick is detached, so pad may be out of date and the
  // last device is opened instead. The library's port for it is still 1.
  SDL_Joystick* padJs = SDL_JoystickOpen(SDL_NumJoysticks() - 1);
  ASSERT_NE(padJs, nullptr);
  SDL_JoystickSetVirtualButton(padJs, SDL_CONTROLLER_BUTTON_B, 1);
  SDL_JoystickSetVirtualAxis(padJs, SDL_CONTROLLER_AXIS_LEFTX, 32767);
  EXPECT_EQ(call<int32_t>("%JoyDown%button%port=0", 2, 1), 1);
  EXPECT_EQ(call<int32_t>("%JoyXDir%port=0", 1), 1);
  SDL_JoystickClose(padJs);
  SDL_JoystickDetachVirtual(SDL_NumJoysticks() - 1);
  // SDL hints hold for the whole process, so this one is cleared for the tests that follow.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, nullptr);
}

TEST_F(Input, KeyboardApiForOtherLibraries) {
  display(640, 480, 1);
  key(SDL_SCANCODE_H, true);
  key(SDL_SCANCODE_H, false);
  key(SDL_SCANCODE_I, true);
  pump();
  KeyboardDevice& kb = *inputDriver().keyboard();
  EXPECT_TRUE(kb.keyDown(23));
  EXPECT_FALSE(kb.keyDown(35));
  // getKey and next take from the same queue. getKey gives the character, 'h', while next gives
  // the key code, 23 for I, after which nothing is left.
  EXPECT_EQ(kb.getKey(), 'h');
  EXPECT_EQ(kb.next(), 23);
  EXPECT_EQ(kb.getKey(), 0);
}

TEST_F(Input, CursorHiddenOnlyWhileAcquired) {
  display(640, 480, 1);
  keyDown(1);
  EXPECT_FALSE(inputDriver().acquiredMode());
  closeDisplay(*host_, gfx_);
  // Cleared because the display is already closed: TearDown would otherwise close it a second time
  // if opening the next one failed.
  gfx_ = nullptr;
  display(640, 480, 0);
  keyDown(1);
  EXPECT_TRUE(inputDriver().acquiredMode());
  closeDisplay(*host_, gfx_);
  gfx_ = nullptr;
  keyDown(1);
  EXPECT_FALSE(inputDriver().acquiredMode());
}

TEST(InputTexts, TheTwentyNineTextsInOrderWithSharedWaitingHandlers) {
  std::vector<std::string> texts;
  std::map<std::string, void*> handlers;
  // The vector keeps the order and would show a text registered twice; the map finds a handler by
  // its text.
  inputLibrary().link([&](const char* text, void* fn) {
    texts.push_back(text);
    handlers[text] = fn;
  });
  // The sign in front gives the result, % for an integer, # for a float and none for no value. The
  // parameters follow, each with its own sign and any default.
  const std::vector<std::string> expected = {"%KeyDown%key",
                                             "%KeyHit%key",
                                             "%GetKey",
                                             "%WaitKey",
                                             "FlushKeys",
                                             "%MouseDown%button",
                                             "%MouseHit%button",
                                             "%GetMouse",
                                             "%WaitMouse",
                                             "%MouseWait",
                                             "%MouseX",
                                             "%MouseY",
                                             "%MouseXSpeed",
                                             "%MouseYSpeed",
                                             "FlushMouse",
                                             "MoveMouse%x%y",
                                             "%JoyType%port=0",
                                             "%JoyDown%button%port=0",
                                             "%JoyHit%button%port=0",
                                             "%GetJoy%port=0",
                                             "%WaitJoy%port=0",
                                             "%JoyWait%port=0",
                                             "#JoyX%port=0",
                                             "#JoyY%port=0",
                                             "#JoyZ%port=0",
                                             "%JoyXDir%port=0",
                                             "%JoyYDir%port=0",
                                             "%JoyZDir%port=0",
                                             "FlushJoy"};
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(handlers["%WaitMouse"], handlers["%MouseWait"]);
  EXPECT_EQ(handlers["%WaitJoy%port=0"], handlers["%JoyWait%port=0"]);
  EXPECT_NE(handlers["%WaitKey"], handlers["%WaitMouse"]);
}

TEST(InputTexts, TheInputLibraryStartsAfterTheFilesLibrary) {
  installKestrix();
  const auto& libs = commandLibraries();
  auto at = std::find(libs.begin(), libs.end(), &inputLibrary());
  ASSERT_NE(at, libs.end());
  // Must hold before the library in front is looked up, since nothing may be read ahead of
  // begin().
  ASSERT_NE(at, libs.begin());
  EXPECT_EQ(*(at - 1), &filesLibrary());
}

TEST(InputRun, WaitingCommandsEndQuietlyWhenTheProgramIsEnded) {
  for (int n : {1, 2, 3}) {
    kxtest::RecordingDebugger d;
    // runModule keeps this thread busy until the program ends, so the request to end has to come
    // from another thread, after a delay meant to let the module reach its wait.
    std::thread ender([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      runtimeGetRuntime()->asyncEnd();
    });
    RunResult r = kxtest::runModule(kxtest::modulePath("input_waits_" + std::to_string(n)), d);
    ender.join();
    EXPECT_EQ(r.error, nullptr) << n;
    // The module logs "unreachable" after its wait, so an exact match of the events shows that the
    // wait did not return to the program.
    std::vector<std::string> expected = {"onLog: waiting"};
    if (n == 3) expected.push_back("onLog: 0");  // no joystick: WaitJoy returns 0 at once
    EXPECT_EQ(d.events(), expected) << n;
  }
}

}  // namespace
}  // namespace kx
