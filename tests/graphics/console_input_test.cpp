// The console's Input line editor fed through the input devices: key events pushed into SDL's
// queue and delivered by the host's pump while Input waits, on SDL's dummy video driver. The
// edited text, the echo and the blinking caret on the console line, and the quiet end when the
// window is closed while Input waits.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "graphics/canvas.h"
#include "graphics/font.h"
#include "graphics/graphics_device.h"
#include "graphics/graphics_library.h"
#include "graphics/graphics_state.h"
#include "graphics/key_repeat.h"
#include "host/host_system.h"
#include "input/input_library.h"
#include "language/core_library.h"
#include "language/strings.h"
#include "runtime/run_state.h"
#include "support/run_module.h"

namespace kx {
namespace {

std::map<std::string, void*>& table() {
  static std::map<std::string, void*> t = [] {
    std::map<std::string, void*> m;
    graphicsLibrary().link([&m](const char* name, void* fn) { m[name] = fn; });
    return m;
  }();
  return t;
}

template <class R, class... A>
R call(const char* text, A... args) {
  auto it = table().find(text);
  EXPECT_NE(it, table().end()) << text;
  return reinterpret_cast<R (*)(A...)>(it->second)(args...);
}

// A key stroke: press and release, or only one of them.
struct Stroke {
  SDL_Scancode code;
  enum { Tap, Press, Release } what = Tap;
};

void pushKey(SDL_Scancode s, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = s;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
}

void push(const std::vector<Stroke>& strokes) {
  for (const Stroke& s : strokes) {
    if (s.what != Stroke::Release) pushKey(s.code, true);
    if (s.what != Stroke::Press) pushKey(s.code, false);
  }
}

class ConsoleInput : public testing::Test {
 protected:
  void SetUp() override {
    std::string cause;
    host_ = HostSystem::create(nullptr, &debugger_, 0, cause);
    ASSERT_NE(host_, nullptr) << cause;
    run_state::set(true, host_);
    ASSERT_TRUE(coreLibrary().create(cause));
    ASSERT_TRUE(inputLibrary().create(cause)) << cause;
    inputStarted_ = true;
    ASSERT_TRUE(graphicsLibrary().create(cause)) << cause;
    graphicsStarted_ = true;
    call<void>("Graphics%width%height%depth=0%mode=0", 320, 240, 0, 2);
  }
  void TearDown() override {
    if (graphicsStarted_) graphicsLibrary().destroy();
    if (inputStarted_) inputLibrary().destroy();
    coreLibrary().destroy();
    run_state::clear();
    if (host_) HostSystem::destroy(host_);
  }

  std::string input(const std::string& prompt) {
    return takeString(call<Str>("$Input$prompt=\"\"", makeString(prompt)));
  }
  Canvas& front() { return *graphicsState().device->frontCanvas(); }
  uint32_t pixel(int x, int y) {
    return front().format().toARGB(front().surface().get(x, y)) & 0xFFFFFF;
  }
  // A colour as the front canvas stores it.
  uint32_t stored(uint32_t rgb) {
    return front().format().toARGB(front().format().toNative(rgb)) & 0xFFFFFF;
  }
  std::vector<uint32_t> rows(int top, int count) {
    std::vector<uint32_t> px;
    for (int y = top; y < top + count; ++y)
      for (int x = 0; x < front().width(); ++x) px.push_back(pixel(x, y));
    return px;
  }

  kxtest::RecordingDebugger debugger_;
  HostSystem* host_ = nullptr;
  bool inputStarted_ = false;
  bool graphicsStarted_ = false;
};

TEST_F(ConsoleInput, EditingKeysShapeTheReturnedLine) {
  using S = Stroke;
  const S a{SDL_SCANCODE_A}, b{SDL_SCANCODE_B}, c{SDL_SCANCODE_C}, x{SDL_SCANCODE_X};
  const S bs{SDL_SCANCODE_BACKSPACE}, del{SDL_SCANCODE_DELETE}, home{SDL_SCANCODE_HOME},
      end{SDL_SCANCODE_END}, left{SDL_SCANCODE_LEFT}, right{SDL_SCANCODE_RIGHT},
      esc{SDL_SCANCODE_ESCAPE}, ret{SDL_SCANCODE_RETURN}, tab{SDL_SCANCODE_TAB};
  struct Case {
    std::vector<Stroke> keys;
    std::string expected;
  };
  const Case cases[] = {
      {{ret}, ""},
      {{esc, ret}, ""},
      {{a, b, esc, ret}, ""},
      {{a, b, esc, c, ret}, "c"},
      {{a, b, c, ret}, "abc"},
      {{a, b, c, bs, ret}, "ab"},
      {{a, b, c, home, x, ret}, "xabc"},
      {{a, b, c, home, end, x, ret}, "abcx"},
      {{a, b, c, left, left, bs, ret}, "bc"},
      {{a, b, c, left, x, ret}, "abxc"},
      {{a, b, c, home, del, ret}, "bc"},
      {{a, b, c, home, right, del, ret}, "ac"},
      // Keys that change nothing at the ends of the line.
      {{home, bs, left, del, right, a, right, del, b, ret}, "ab"},
      {{a, b, bs, bs, bs, c, ret}, "c"},
      // Tab's character has no cell in the font: it is not taken.
      {{a, tab, b, ret}, "ab"},
  };
  for (const Case& tc : cases) {
    push(tc.keys);
    EXPECT_EQ(input(""), tc.expected);
  }
}

// A line far wider than the screen, edited at both ends and in the middle: the text comes back
// whole, and the screen shows the part of it that fits, as Text draws it. The keys are handed
// to the pump a few at a time, as a typist's would arrive.
TEST_F(ConsoleInput, ALineWiderThanTheScreenIsEditedWhole) {
  std::vector<Stroke> keys;
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    keys.push_back({static_cast<SDL_Scancode>(SDL_SCANCODE_A + i % 26)});
    expected.push_back(static_cast<char>('a' + i % 26));
  }
  keys.push_back({SDL_SCANCODE_HOME});
  keys.push_back({SDL_SCANCODE_DELETE});
  keys.push_back({SDL_SCANCODE_Z});
  keys.push_back({SDL_SCANCODE_RIGHT});
  keys.push_back({SDL_SCANCODE_Y});
  expected = "zby" + expected.substr(2);
  keys.push_back({SDL_SCANCODE_END});
  for (int i = 0; i < 1000; ++i) keys.push_back({SDL_SCANCODE_LEFT});
  keys.push_back({SDL_SCANCODE_BACKSPACE});
  keys.push_back({SDL_SCANCODE_X});
  const size_t at = expected.size() - 1000;
  expected = expected.substr(0, at - 1) + "x" + expected.substr(at);
  keys.push_back({SDL_SCANCODE_RETURN});

  size_t next = 0;
  HostSystem::setPumpHook([&] {
    for (int n = 0; n < 16 && next < keys.size(); ++n) push({keys[next++]});
  });
  call<void>("Cls");
  const std::string got = input("> ");
  HostSystem::setPumpHook(nullptr);
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_EQ(got, expected);
  const std::vector<uint32_t> shown = rows(0, 12);
  call<void>("Cls");
  call<void>("Text%x%y$text%centre_x=0%centre_y=0", 0, 0, makeString("> " + expected), 0, 0);
  EXPECT_EQ(shown, rows(0, 12));
}

TEST_F(ConsoleInput, ShiftReleasedBeforeTheKeyIsReadGivesTheLowerCase) {
  // All of these reach the keyboard in one pump; the translation uses the down states at the
  // time the editor reads the key.
  push({{SDL_SCANCODE_LSHIFT, Stroke::Press}, {SDL_SCANCODE_A}, {SDL_SCANCODE_RETURN}});
  EXPECT_EQ(input(""), "A");
  push({{SDL_SCANCODE_LSHIFT, Stroke::Release}, {SDL_SCANCODE_A}, {SDL_SCANCODE_RETURN}});
  EXPECT_EQ(input(""), "a");
}

TEST_F(ConsoleInput, ThePromptAndTheEditedLineAreEchoedAndTheCursorMovesDown) {
  call<void>("Color%red%green%blue", 255, 200, 0);
  call<void>("ClsColor%red%green%blue", 0, 0, 64);
  call<void>("Cls");
  call<void>("Locate%x%y", 0, 24);
  push({{SDL_SCANCODE_Z},
        {SDL_SCANCODE_A},
        {SDL_SCANCODE_B},
        {SDL_SCANCODE_HOME},
        {SDL_SCANCODE_DELETE},
        {SDL_SCANCODE_END},
        {SDL_SCANCODE_RETURN}});
  EXPECT_EQ(input("Name? "), "ab");
  EXPECT_EQ(graphicsState().consoleX, 0);
  EXPECT_EQ(graphicsState().consoleY, 36);
  const std::vector<uint32_t> shown = rows(0, front().height());

  // The same screen drawn with Text: the prompt and the final line, no caret left behind.
  call<void>("Cls");
  call<void>("Text%x%y$text%centre_x=0%centre_y=0", 0, 24, makeString("Name? ab"), 0, 0);
  EXPECT_EQ(shown, rows(0, front().height()));
  EXPECT_NE(shown, std::vector<uint32_t>(shown.size(), stored(0x000040)));

  // The next console line goes below.
  call<void>("Print$string=\"\"", makeString("next"));
  EXPECT_EQ(graphicsState().consoleY, 48);
}

TEST_F(ConsoleInput, EscapeAfterTypingLeavesThePromptOnlyAndTheLineCanvasIsKept) {
  call<void>("Cls");
  push({{SDL_SCANCODE_Q}, {SDL_SCANCODE_W}, {SDL_SCANCODE_ESCAPE}, {SDL_SCANCODE_RETURN}});
  EXPECT_EQ(input("> "), "");
  const std::vector<uint32_t> shown = rows(0, 12);
  Canvas* line = graphicsState().consoleLine;
  ASSERT_NE(line, nullptr);
  EXPECT_GE(line->width(), front().width());
  EXPECT_GE(line->height(), 24);
  call<void>("Cls");
  call<void>("Text%x%y$text%centre_x=0%centre_y=0", 0, 0, makeString("> "), 0, 0);
  EXPECT_EQ(shown, rows(0, 12));
  push({{SDL_SCANCODE_RETURN}});
  EXPECT_EQ(input(""), "");
  EXPECT_EQ(graphicsState().consoleLine, line);
}

// Watches the screen at every window event while Input waits: the caret over the first of
// "ab" must show either as a block in the inverse of the cls colour with the character in the
// cls colour, or as the plain line with the character in the text colour. Once both have been
// seen it types Return.
struct Box {
  int x, y, w, h;
};

class CaretWatch final : public HostDevice {
 public:
  CaretWatch(Canvas& front, Box caret, uint32_t cls, uint32_t inverse, uint32_t ink)
      : front_(front), caret_(caret), cls_(cls), inverse_(inverse), ink_(ink) {}

  void windowEvent(const platform::Event& e) override {
    if (e.kind != platform::Event::Kind::Other || done) return;
    std::set<uint32_t> colours;
    for (int y = caret_.y; y < caret_.y + caret_.h; ++y)
      for (int x = caret_.x; x < caret_.x + caret_.w; ++x)
        colours.insert(front_.format().toARGB(front_.surface().get(x, y)) & 0xFFFFFF);
    if (colours == std::set<uint32_t>{inverse_, cls_}) {
      blockWithCharacter = true;
    } else if (colours == std::set<uint32_t>{cls_, ink_}) {
      plainWithCharacter = true;
    } else if (colours != std::set<uint32_t>{inverse_} && colours != std::set<uint32_t>{cls_}) {
      ++wrong;  // neither shape (the two single colours: the caret before the keys arrive)
    }
    if (blockWithCharacter && plainWithCharacter) {
      done = true;
      push({{SDL_SCANCODE_RETURN}});
    }
  }

  bool blockWithCharacter = false;
  bool plainWithCharacter = false;
  int wrong = 0;
  std::atomic<bool> done{false};

 private:
  Canvas& front_;
  Box caret_;
  uint32_t cls_, inverse_, ink_;
};

TEST_F(ConsoleInput, TheCaretBlinksBetweenAnInverseBlockAndThePlainCharacter) {
  call<void>("Color%red%green%blue", 255, 200, 0);
  call<void>("ClsColor%red%green%blue", 0, 0, 64);
  call<void>("Cls");
  const Font& font = *graphicsState().font;
  const int promptW = static_cast<int>(font.stringWidth("> "));
  auto watch =
      std::make_unique<CaretWatch>(front(), Box{promptW, 0, font.charWidth('a'), font.height()},
                                   stored(0x000040), stored(0xFFFFBF), stored(0xFFC800));
  CaretWatch* w = watch.get();
  ASSERT_NE(host_->installDevice(DeviceKind::Network, std::move(watch)), nullptr);

  // Events of a kind of their own wake the watch at the pumps while Input waits.
  // (the first registered event type is the host's own)
  Uint32 tick = SDL_RegisterEvents(1);
  if (tick == SDL_USEREVENT) tick = SDL_RegisterEvents(1);
  ASSERT_NE(tick, static_cast<Uint32>(-1));
  std::thread ticker([&] {
    while (!w->done) {
      SDL_Event e{};
      e.type = tick;
      SDL_PushEvent(&e);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  push({{SDL_SCANCODE_A}, {SDL_SCANCODE_B}, {SDL_SCANCODE_HOME}});
  const std::string text = input("> ");
  w->done = true;
  ticker.join();
  EXPECT_EQ(text, "ab");
  EXPECT_TRUE(w->blockWithCharacter);
  EXPECT_TRUE(w->plainWithCharacter);
  EXPECT_EQ(w->wrong, 0);
  host_->closeDevice(w);
}

TEST(KeyRepeat, AHeldKeyTypesAgainAfterMoreThan280MsThenEvery40Ms) {
  for (uint32_t start : {1000u, 0xFFFFFF00u}) {  // the second press sees the clock wrap
    KeyRepeat r;
    EXPECT_FALSE(r.due(start));
    r.press(30, start);
    EXPECT_EQ(r.held(), 30);
    EXPECT_FALSE(r.due(start + 280));
    ASSERT_TRUE(r.due(start + 281));
    r.repeated();
    EXPECT_FALSE(r.due(start + 320));
    ASSERT_TRUE(r.due(start + 321));
    r.repeated();
    // A late look catches up, one character per look, counted from when each was due.
    const uint32_t late = start + 500;
    int caughtUp = 0;
    while (r.due(late)) {
      r.repeated();
      ++caughtUp;
    }
    EXPECT_EQ(caughtUp, 4) << start;  // due after 360, 400, 440 and 480 ms
    // A new press starts the long delay again; a release forgets the key.
    r.press(48, late);
    EXPECT_FALSE(r.due(late + 100));
    EXPECT_TRUE(r.due(late + 281));
    r.forget();
    EXPECT_EQ(r.held(), 0);
    EXPECT_FALSE(r.due(late + 10000));
  }
}

// Holds A down while Input waits and lets it go once the echo shows four of them.
class RepeatWatch final : public HostDevice {
 public:
  RepeatWatch(Canvas& front, int cellW, int h, uint32_t ink)
      : front_(front), cellW_(cellW), h_(h), ink_(ink) {}

  void windowEvent(const platform::Event& e) override {
    if (e.kind != platform::Event::Kind::Other || done) return;
    int shown = 0;
    while (cellHasInk(shown)) ++shown;
    if (shown >= 2 && !firstRepeatAt) firstRepeatAt = host().milliSecs();
    if (shown >= 4) {
      fourthAt = host().milliSecs();
      done = true;
      push({{SDL_SCANCODE_A, Stroke::Release}, {SDL_SCANCODE_RETURN}});
    }
  }

  uint32_t firstRepeatAt = 0;
  uint32_t fourthAt = 0;
  std::atomic<bool> done{false};

 private:
  bool cellHasInk(int cell) {
    for (int y = 0; y < h_; ++y)
      for (int x = cell * cellW_; x < (cell + 1) * cellW_ && x < front_.width(); ++x)
        if ((front_.format().toARGB(front_.surface().get(x, y)) & 0xFFFFFF) == ink_) return true;
    return false;
  }

  Canvas& front_;
  int cellW_, h_;
  uint32_t ink_;
};

TEST_F(ConsoleInput, AKeyHeldDownRepeatsAfterItsDelay) {
  call<void>("Color%red%green%blue", 255, 200, 0);
  call<void>("Cls");
  const Font& font = *graphicsState().font;
  auto watch =
      std::make_unique<RepeatWatch>(front(), font.charWidth('a'), font.height(), stored(0xFFC800));
  RepeatWatch* w = watch.get();
  ASSERT_NE(host_->installDevice(DeviceKind::Network, std::move(watch)), nullptr);
  Uint32 tick = SDL_RegisterEvents(1);
  if (tick == SDL_USEREVENT) tick = SDL_RegisterEvents(1);
  ASSERT_NE(tick, static_cast<Uint32>(-1));
  std::thread ticker([&] {
    while (!w->done) {
      SDL_Event e{};
      e.type = tick;
      SDL_PushEvent(&e);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  const uint32_t pressed = host_->milliSecs();
  push({{SDL_SCANCODE_A, Stroke::Press}});
  const std::string text = input("");
  w->done = true;
  ticker.join();
  // However late the release arrives, only A was typed, and the repeats came no sooner than
  // their delays allow.
  EXPECT_GE(text.size(), 4u);
  EXPECT_EQ(text, std::string(text.size(), 'a'));
  EXPECT_GT(w->firstRepeatAt - pressed, 280u);
  EXPECT_GT(w->fourthAt - pressed, 280u + 2 * 40u);
  host_->closeDevice(w);
}

TEST_F(ConsoleInput, InputSitsBetweenPrintAndLocateInTheRegistry) {
  std::vector<std::string> texts;
  graphicsLibrary().link([&](const char* name, void*) { texts.push_back(name); });
  ASSERT_GE(texts.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(texts.end() - 4, texts.end()),
            (std::vector<std::string>{"Write$string", "Print$string=\"\"", "$Input$prompt=\"\"",
                                      "Locate%x%y"}));
}

// Input in a running program: keys typed from outside once it waits, and a window closed
// while it waits.
void whenWaiting(kxtest::RecordingDebugger& d, const std::function<void()>& act) {
  while (true) {
    const auto events = d.events();
    if (!events.empty() && events[0] == "onLog: waiting") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  act();
}

TEST(ConsoleInputRun, TypedKeysReachTheProgramsInput) {
  kxtest::RecordingDebugger d;
  std::thread typist([&] {
    whenWaiting(d, [] {
      push({{SDL_SCANCODE_H},
            {SDL_SCANCODE_X},
            {SDL_SCANCODE_BACKSPACE},
            {SDL_SCANCODE_I},
            {SDL_SCANCODE_RETURN}});
    });
  });
  RunResult r = kxtest::runModule(kxtest::modulePath("console_input_1"), d);
  typist.join();
  EXPECT_EQ(r.error, nullptr);
  EXPECT_EQ(d.events(),
            (std::vector<std::string>{"onLog: waiting", "onLog: hi", "onEnd: Program has ended"}));
}

TEST(ConsoleInputRun, ClosingTheWindowWhileInputWaitsEndsTheProgramQuietly) {
  kxtest::RecordingDebugger d;
  std::thread closer([&] {
    whenWaiting(d, [] {
      SDL_Event e{};
      e.type = SDL_QUIT;
      ASSERT_EQ(SDL_PushEvent(&e), 1);
    });
  });
  RunResult r = kxtest::runModule(kxtest::modulePath("console_input_2"), d);
  closer.join();
  EXPECT_EQ(r.error, nullptr);
  EXPECT_EQ(d.events(), (std::vector<std::string>{"onLog: waiting"}));
}

}  // namespace
}  // namespace kx
