// From an edit to its diagnostics: the game's source open in kxc --lsp, one of its included
// files changed (alternately broken and repaired) and every file's diagnostics read back. Goal:
// under 50 ms an edit. Without the game's source, a corpus program stands in.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdexcept>

#include "lsp_client.h"

using lsptest::Client;
using lsptest::fileUri;
using lsptest::json;
using lsptest::readText;

namespace {

struct Subject {
  std::string main, edited;
};

Subject subject() {
  std::string game = KX_GAME_SOURCE;
  if (std::filesystem::exists(game + "/gorvelle.kx") && std::filesystem::exists(game + "/rules.kx"))
    return {game + "/gorvelle.kx", game + "/rules.kx"};
  std::string corpus = std::string(KX_CORPUS) + "/adventure.kx";
  return {corpus, corpus};
}

void open(Client& client, const std::string& path) {
  client.notify("textDocument/didOpen", json{{"textDocument",
                                              {{"uri", fileUri(path)},
                                               {"languageId", "kx"},
                                               {"version", 1},
                                               {"text", readText(path)}}}});
}

void BM_EditToDiagnostics(benchmark::State& state) {
  Subject s = subject();
  Client client;
  client.initialize();
  open(client, s.main);
  if (s.edited != s.main) open(client, s.edited);
  // How many files each analysis publishes: those of the first answer to a change.
  client.request("textDocument/documentSymbol", json{{"textDocument", {{"uri", fileUri(s.main)}}}});
  size_t files = 0;
  for (const json& n : client.notifications)
    if (n.value("method", "") == "textDocument/publishDiagnostics") ++files;
  files = std::max<size_t>(1, files / (s.edited != s.main ? 2 : 1));
  client.notifications.clear();

  std::string good = readText(s.edited), bad = good + "\nx = (1 +\n";
  int version = 2;
  for (auto _ : state) {
    client.notify("textDocument/didChange",
                  json{{"textDocument", {{"uri", fileUri(s.edited)}, {"version", version}}},
                       {"contentChanges", json::array({{{"text", version % 2 ? good : bad}}})}});
    ++version;
    for (size_t got = 0; got < files;) {
      json m = client.receive();
      if (m.is_null()) throw std::runtime_error("the server did not answer the edit");
      if (m.value("method", "") == "textDocument/publishDiagnostics") ++got;
    }
  }
  state.counters["files"] = static_cast<double>(files);
}
BENCHMARK(BM_EditToDiagnostics)->Unit(benchmark::kMillisecond);

}  // namespace
