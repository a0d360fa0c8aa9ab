// File URIs, paths and the two encodings.
#include "compiler/lsp/text.h"

#include <filesystem>

namespace kxc::lsp {

namespace {

// Returns -1 for a non-hex character, which lets uriToPath test both digits before it decodes an
// escape.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// An empty result means the URI names no local file: another scheme, a remote host, no slash after
// the host, or a decoded NUL.
std::string uriToPath(std::string_view uri) {
  constexpr std::string_view scheme = "file://";
  if (uri.size() < scheme.size()) return {};
  for (size_t i = 0; i < scheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(uri[i])) != scheme[i]) return {};
  }
  std::string_view rest = uri.substr(scheme.size());
  size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return {};
  std::string_view host = rest.substr(0, slash);
  if (!host.empty() && host != "localhost") return {};
  rest = rest.substr(slash);
  // Cut before decoding, so an escaped %3F or %23 stays in the path as a literal character.
  size_t cut = rest.find_first_of("?#");
  if (cut != std::string_view::npos) rest = rest.substr(0, cut);
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    // A malformed or truncated escape is kept as written. Decoding is a single pass: %2541 gives
    // %41, not A.
    if (rest[i] == '%' && i + 2 < rest.size() + 0 && hexValue(rest[i + 1]) >= 0 &&
        hexValue(rest[i + 2]) >= 0) {
      path += static_cast<char>(hexValue(rest[i + 1]) * 16 + hexValue(rest[i + 2]));
      i += 2;
    } else {
      path += rest[i];
    }
  }
  if (path.find('\0') != std::string::npos) return {};
  return normalPath(path);
}

// Works on the text alone after making the path absolute: /a/../b becomes /b, symlinks are not
// resolved and the file need not exist.
std::string normalPath(std::string_view path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(std::filesystem::path(std::string(path)), ec);
  if (ec) p = std::filesystem::path(std::string(path));
  return p.lexically_normal().string();
}

std::string pathToUri(std::string_view path) {
  std::string normal = normalPath(path);
  static const char* hex = "0123456789ABCDEF";
  std::string uri = "file://";
  // Unsigned, so that c >> 4 stays within 0 to 15 for bytes above 0x7F.
  for (unsigned char c : normal) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri;
}

std::string fromEditor(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the sequence length; 0 marks a byte that cannot start one.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool ok = len > 0 && i + len <= s.size();
    for (size_t k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(s[i + k]) >> 6) == 2;
    // An invalid byte passes through unchanged, and decoding resumes at the very next byte.
    if (!ok) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    if (len == 1) {
      out += static_cast<char>(c);
    } else if (len == 2) {
      unsigned code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
      // C3 A9 gives 0xE9; code points from 256 up do not fit in one byte.
      out += code < 256 ? static_cast<char>(code) : '?';
    } else {
      out += '?';
    }
    i += len;
  }
  return out;
}

std::string toEditor(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // The reverse of the two-byte case in fromEditor: 0xE9 gives C3 A9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace kxc::lsp
