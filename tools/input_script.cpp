// Parsing of kxrun's scripted input files.
#include "input_script.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace kxrun {
namespace {

// Turns the text of an input script into a list of timed events, stopping at the first line that
// is wrong. parseInputScript takes each line through the same steps: cut the comment, split into
// words, check the time against the event before, look the name up in kForms, compare the field
// count, then check the fields by kind. The two converters accept a whole word within a range and
// leave their output alone on failure. Events are appended as their lines pass, so after a failure
// the list still holds the earlier ones.
bool integer(const std::string& word, long long lo, long long hi, long long& out) {
  if (word.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(word.c_str(), &end, 10);
  // errno catches a number too large for long long; *end catches text left over, as in "12x", and
  // a word with no digits at all.
  if (errno != 0 || *end != 0 || v < lo || v > hi) return false;
  out = v;
  return true;
}

bool real(const std::string& word, float lo, float hi, float& out) {
  if (word.empty()) return false;
  errno = 0;
  char* end = nullptr;
  float v = std::strtof(word.c_str(), &end);
  // strtof also reads "nan", which would pass both range comparisons because each is false for it,
  // so isfinite has to refuse it.
  if (errno != 0 || *end != 0 || !std::isfinite(v) || v < lo || v > hi) return false;
  out = v;
  return true;
}

struct Form {
  const char* name;
  ScriptEvent::Kind kind;
  // Counts the words after the event's name; parseInputScript relies on it before it indexes them.
  int fields;
  const char* usage;
};

constexpr Form kForms[] = {
    {"key-down", ScriptEvent::Kind::KeyDown, 1, "key-down CODE"},
    {"key-up", ScriptEvent::Kind::KeyUp, 1, "key-up CODE"},
    {"mouse-move", ScriptEvent::Kind::MouseMove, 2, "mouse-move X Y"},
    {"mouse-down", ScriptEvent::Kind::MouseDown, 1, "mouse-down BUTTON"},
    {"mouse-up", ScriptEvent::Kind::MouseUp, 1, "mouse-up BUTTON"},
    {"mouse-wheel", ScriptEvent::Kind::MouseWheel, 1, "mouse-wheel STEPS"},
    {"joy-axis", ScriptEvent::Kind::JoyAxis, 3, "joy-axis PORT AXIS VALUE"},
    {"joy-down", ScriptEvent::Kind::JoyDown, 2, "joy-down PORT BUTTON"},
    {"joy-up", ScriptEvent::Kind::JoyUp, 2, "joy-up PORT BUTTON"},
    {"close", ScriptEvent::Kind::Close, 0, "close"},
};

}  // namespace

bool parseInputScript(const std::string& fileName, const std::string& text,
                      std::vector<ScriptEvent>& out, std::string& error) {
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  int64_t last = 0;
  auto fail = [&](const std::string& what) {
    error = fileName + ":" + std::to_string(number) + ": " + what;
    return false;
  };
  while (std::getline(lines, line)) {
    ++number;
    // Cut before splitting, so a comment may follow an event, and a line with nothing else counts
    // as blank but still advances the line number.
    if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty()) continue;
    ScriptEvent e;
    long long v = 0;
    if (!integer(words[0], 0, INT64_MAX / 2, v))
      return fail("'" + words[0] + "' is not a time in milliseconds");
    // Equal times pass and keep their order in the file: 100, 100, 50 fails only at the third.
    if (v < last)
      return fail("time " + words[0] + " is before the time of the line above (" +
                  std::to_string(last) + ")");
    e.time = last = v;
    e.line = number;
    if (words.size() < 2) return fail("an event is missing after the time");
    const Form* form = nullptr;
    for (const Form& f : kForms)
      if (words[1] == f.name) form = &f;
    if (!form) return fail("unknown event '" + words[1] + "'");
    // The time and the name are the 2 taken off: "100 mouse-move 5 7" has 4 words, so 2 fields.
    if (static_cast<int>(words.size()) - 2 != form->fields)
      return fail(std::string("expected TIME ") + form->usage);
    e.kind = form->kind;
    long long a = 0, b = 0;
    using K = ScriptEvent::Kind;
    switch (e.kind) {
      case K::KeyDown:
      case K::KeyUp:
        if (!integer(words[2], 1, 255, a)) return fail("key code '" + words[2] + "' is not 1..255");
        break;
      case K::MouseMove:
        if (!integer(words[2], -100000, 100000, a) || !integer(words[3], -100000, 100000, b))
          return fail("mouse position '" + words[2] + " " + words[3] + "' is not two integers");
        break;
      case K::MouseDown:
      case K::MouseUp:
        if (!integer(words[2], 1, 3, a)) return fail("mouse button '" + words[2] + "' is not 1..3");
        break;
      case K::MouseWheel:
        if (!integer(words[2], -10000, 10000, a) || a == 0)
          return fail("wheel steps '" + words[2] + "' are not a count from -10000 to 10000, not 0");
        break;
      case K::JoyAxis:
        if (!integer(words[2], 0, 15, a))
          return fail("joystick port '" + words[2] + "' is not 0..15");
        if (words[3] == "x" || words[3] == "y" || words[3] == "z")
          b = words[3][0] - 'x';
        else if (!integer(words[3], 0, 2, b))
          return fail("joystick axis '" + words[3] + "' is not x, y, z or 0..2");
        if (!real(words[4], -1.0f, 1.0f, e.value))
          return fail("axis value '" + words[4] + "' is not a number from -1 to 1");
        break;
      case K::JoyDown:
      case K::JoyUp:
        if (!integer(words[2], 0, 15, a))
          return fail("joystick port '" + words[2] + "' is not 0..15");
        if (!integer(words[3], 1, 31, b))
          return fail("joystick button '" + words[3] + "' is not 1..31");
        break;
      case K::Close:
        break;
    }
    // The ranges above fit an int; a kind without a second field leaves b at 0.
    e.a = static_cast<int>(a);
    e.b = static_cast<int>(b);
    out.push_back(e);
  }
  return true;
}

}  // namespace kxrun
