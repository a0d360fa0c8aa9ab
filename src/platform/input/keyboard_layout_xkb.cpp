// Characters of keys in a keyboard layout, through xkbcommon: the X session's keymap read over
// XCB, or a layout compiled from its XKB names (US when the session's cannot be read). Each
// character given passes through the outside world, so a replay types what the recording did.
// xkbcommon's X11 part is loaded when the session's keymap is first read.
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdlib>

#include "platform/input/input_platform.h"
#include "platform/system/outside_world.h"
#include "platform/system/shared_library.h"

namespace kx::platform::input {

struct KeyboardLayout::Impl {
  xkb_context* context = nullptr;
  xkb_keymap* keymap = nullptr;
  xkb_state* state = nullptr;
  xkb_layout_index_t group = 0;
  xkb_mod_mask_t shift = 0, level3 = 0;

  ~Impl() {
    if (state) xkb_state_unref(state);
    if (keymap) xkb_keymap_unref(keymap);
    if (context) xkb_context_unref(context);
  }

  // The keysym's character for these modifiers.
  uint32_t codepoint(xkb_keycode_t key, xkb_mod_mask_t mods) const {
    xkb_state_update_mask(state, mods, 0, 0, 0, 0, group);
    return xkb_keysym_to_utf32(xkb_state_key_get_one_sym(state, key));
  }
};

namespace {

xkb_mod_mask_t modMask(xkb_keymap* keymap, const char* name) {
  xkb_mod_index_t i = xkb_keymap_mod_get_index(keymap, name);
  return i == XKB_MOD_INVALID ? 0 : (xkb_mod_mask_t{1} << i);
}

// Windows-1252 byte of a character, 0 for characters outside it. The code page agrees with
// Latin-1 except in 0x80..0x9F, where of the layouts' characters only the euro sign is typed.
int codePageByte(uint32_t cp) {
  if (cp == 0x20AC) return 0x80;
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  return 0;
}

// The functions of xkbcommon's X11 part that reading the session's keymap needs.
// clang-format off
#define KX_XKB_X11_FUNCTIONS(X)             \
  X(xkb_x11_setup_xkb_extension)          \
  X(xkb_x11_get_core_keyboard_device_id)  \
  X(xkb_x11_keymap_new_from_device)       \
  X(xkb_x11_state_new_from_device)
// clang-format on

struct XkbX11Api {
#define KX_XKB_POINTER(name) decltype(&::name) name = nullptr;
  KX_XKB_X11_FUNCTIONS(KX_XKB_POINTER)
#undef KX_XKB_POINTER
};

// The X11 part, loaded once (Debian 12's soname); null when it cannot be had, and then the
// layout falls back as without an X display.
const XkbX11Api* xkbX11() {
  static const XkbX11Api* api = []() -> const XkbX11Api* {
    SharedLibraries libs("xkbcommon-x11");
    void* lib = libs.open("libxkbcommon-x11.so.0");
    if (!lib) return nullptr;
    static XkbX11Api table;
#define KX_XKB_LOOKUP(name) libs.find(lib, #name, table.name);
    KX_XKB_X11_FUNCTIONS(KX_XKB_LOOKUP)
#undef KX_XKB_LOOKUP
    return libs.keep() ? &table : nullptr;
  }();
  return api;
}

// Reads the keymap and the active group of the X server's core keyboard; false when there is
// no X display to ask.
bool readX11(xkb_context* context, xkb_keymap*& keymap, xkb_layout_index_t& group) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return false;
  const XkbX11Api* x11 = xkbX11();
  if (!x11) return false;
  xcb_connection_t* conn = xcb_connect(display, nullptr);
  if (!conn) return false;
  bool ok = false;
  if (!xcb_connection_has_error(conn) &&
      x11->xkb_x11_setup_xkb_extension(
          conn, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
          XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr)) {
    int32_t device = x11->xkb_x11_get_core_keyboard_device_id(conn);
    if (device != -1) {
      keymap =
          x11->xkb_x11_keymap_new_from_device(context, conn, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
      if (keymap) {
        if (xkb_state* st = x11->xkb_x11_state_new_from_device(keymap, conn, device)) {
          group = xkb_state_serialize_layout(st, XKB_STATE_LAYOUT_EFFECTIVE);
          xkb_state_unref(st);
        }
        ok = true;
      }
    }
  }
  xcb_disconnect(conn);
  return ok;
}

}  // namespace

KeyboardLayout::KeyboardLayout(std::unique_ptr<Impl> impl, std::string source)
    : impl_(std::move(impl)), source_(std::move(source)) {
  impl_->state = xkb_state_new(impl_->keymap);
  impl_->shift = modMask(impl_->keymap, XKB_MOD_NAME_SHIFT);
  // AltGr: the third shift level sits on Mod5 in the layouts XKB ships.
  impl_->level3 = modMask(impl_->keymap, "Mod5");
}

KeyboardLayout::~KeyboardLayout() = default;

std::unique_ptr<KeyboardLayout> KeyboardLayout::named(const char* layout, const char* variant) {
  auto impl = std::make_unique<Impl>();
  impl->context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  if (!impl->context) return nullptr;
  xkb_rule_names names{"evdev", "pc105", layout, variant, ""};
  impl->keymap = xkb_keymap_new_from_names(impl->context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (!impl->keymap) return nullptr;
  return std::unique_ptr<KeyboardLayout>(new KeyboardLayout(std::move(impl), layout));
}

std::unique_ptr<KeyboardLayout> KeyboardLayout::session() {
  auto impl = std::make_unique<Impl>();
  impl->context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  if (impl->context && readX11(impl->context, impl->keymap, impl->group))
    return std::unique_ptr<KeyboardLayout>(new KeyboardLayout(std::move(impl), "x11"));
  if (auto us = named("us")) {
    us->source_ = "us (no session layout)";
    return us;
  }
  // Without even the XKB data files every key reads as having no character.
  return std::unique_ptr<KeyboardLayout>(new KeyboardLayout(std::move(impl), "none"));
}

int KeyboardLayout::character(int scanCode, bool shift, bool control, bool alt) const {
  // The layout is the machine's: a replay types what the recorded run's layout typed.
  const int64_t c =
      outsideValue(Reading::Value, [&] { return int64_t{typed(scanCode, shift, control, alt)}; });
  return static_cast<int>(std::clamp<int64_t>(c, 0, 255));
}

int KeyboardLayout::typed(int scanCode, bool shift, bool control, bool alt) const {
  const Impl& m = *impl_;
  if (!m.keymap || !m.state) return 0;
  // The keys of the main block and keypad carry their set-1 scan code as evdev key code, and
  // XKB numbers keys 8 above evdev.
  if (scanCode < 1 || scanCode > 88) return 0;
  auto key = static_cast<xkb_keycode_t>(scanCode + 8);
  xkb_mod_mask_t base = shift ? m.shift : 0;
  uint32_t plain = m.codepoint(key, base);
  if (control && alt) {
    // Control with Alt is AltGr: only a character that AltGr adds to the key counts.
    if (!m.level3) return 0;
    uint32_t third = m.codepoint(key, base | m.level3);
    return third != plain ? codePageByte(third) : 0;
  }
  if (control) {
    if ((plain >= 'a' && plain <= 'z') || (plain >= '@' && plain <= '_')) return plain & 0x1F;
    switch (plain) {
      case '\r':
        return '\n';
      case '\b':
        return 0x7F;
      case ' ':
      case 0x1B:
        return static_cast<int>(plain);
      default:
        return 0;
    }
  }
  return codePageByte(plain);
}

}  // namespace kx::platform::input
