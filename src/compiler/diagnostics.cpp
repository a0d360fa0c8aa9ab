// Compiler messages: kept in the order the passes report them, handed out sorted by position
// with each note after the message it explains, and printed in the form editors read.
#include "compiler/diagnostics.h"

#include <algorithm>
#include <tuple>

namespace kxc {

namespace {

const char* severityName(Severity severity) {
  switch (severity) {
    case Severity::Error:
      return "error";
    case Severity::Warning:
      return "warning";
    case Severity::Note:
      return "note";
  }
  return "error";
}

// Invalid positions (a message about the whole run) sort first.
auto positionKey(const SourceLoc& loc) {
  return std::tuple(loc.valid(), loc.file, loc.line, loc.col);
}

}  // namespace

void Diagnostics::error(SourceLoc loc, std::string message) {
  list_.push_back({Severity::Error, loc, std::move(message)});
  ++errors_;
}

void Diagnostics::warning(SourceLoc loc, std::string message) {
  list_.push_back({Severity::Warning, loc, std::move(message)});
}

void Diagnostics::note(SourceLoc loc, std::string message) {
  list_.push_back({Severity::Note, loc, std::move(message)});
}

std::vector<Diagnostic> Diagnostics::sorted() const {
  // A message and the notes that follow it form one group; groups sort by the message's
  // position, keeping the order of reporting among equal positions.
  std::vector<std::pair<size_t, size_t>> groups;  // [first, last) in list_
  for (size_t i = 0; i < list_.size(); ++i) {
    if (list_[i].severity == Severity::Note && !groups.empty()) {
      groups.back().second = i + 1;
    } else {
      groups.push_back({i, i + 1});
    }
  }
  std::stable_sort(groups.begin(), groups.end(), [&](const auto& a, const auto& b) {
    return positionKey(list_[a.first].loc) < positionKey(list_[b.first].loc);
  });
  std::vector<Diagnostic> out;
  out.reserve(list_.size());
  for (const auto& [first, last] : groups) {
    for (size_t i = first; i < last; ++i) out.push_back(list_[i]);
  }
  return out;
}

std::string Diagnostics::format(const SourceManager& sources) const {
  std::string out;
  for (const Diagnostic& d : sorted()) {
    if (d.loc.valid() && d.loc.file < sources.fileCount()) {
      out += sources.file(d.loc.file).path;
      out += ':' + std::to_string(d.loc.line) + ':' + std::to_string(d.loc.col) + ": ";
    }
    out += severityName(d.severity);
    out += ": ";
    out += d.message;
    out += '\n';
  }
  return out;
}

}  // namespace kxc
