/*
 * Keeps JSON tables as enciphered files behind one process-wide cache keyed by full file path. The
 * first request loads or creates a table, and holders then share that same object, so edits show
 * up in the cache at once. Saving finds its target through the path stored inside the table.
 */
#include "resources/MiniSQL.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "engine/Application.h"
#include "engine/Log.h"
#include "resources/CustomCryptograph.h"

namespace fs = std::filesystem;

namespace redoubt {
namespace {
std::optional<std::string>& Root() {
  static std::optional<std::string> root;
  return root;
}
}  // namespace

std::map<std::string, MiniSQL::Table>& MiniSQL::map() {
  static std::map<std::string, Table> tables;
  return tables;
}

std::string MiniSQL::rootPath() {
  if (!Root()) {
    Root() = engine::Application::persistentDataPath() + "/mini_sql/" + version + "/";
    std::error_code ec;
    // A failure here is only logged, and the path stays set, so the folder is not tried again
    // until the reset.
    fs::create_directories(*Root(), ec);
    if (ec) engine::Log::Error("MiniSQL: cannot create " + *Root() + ": " + ec.message());
  }
  return *Root();
}

std::string MiniSQL::GetTablePath(const std::string& key) { return rootPath() + key + ".dat"; }

MiniSQL::Table MiniSQL::GetTable(const std::string& key) {
  std::string path = GetTablePath(key);
  if (auto it = map().find(path); it != map().end()) return it->second;
  auto table = std::make_shared<nlohmann::json>(nlohmann::json::object());
  std::ifstream in(path, std::ios::binary);
  if (in) {
    std::stringstream text;
    text << in.rdbuf();
    try {
      auto parsed = nlohmann::json::parse(CustomCryptograph::DecryptText(text.str(), CustomCryptograph::TableKey()));
      // Valid JSON of another kind, such as an array, is dropped and the table stays empty.
      if (parsed.is_object()) *table = std::move(parsed);
    } catch (const std::exception&) {
      // A damaged table reads as an empty one.
    }
  }
  (*table)["__path"] = path;
  map()[path] = table;
  return table;
}

void MiniSQL::SaveTable(const Table& table) {
  try {
    std::string path = table->at("__path").get<std::string>();
    std::string text = CustomCryptograph::EncryptText(table->dump(), CustomCryptograph::TableKey());
    std::string temp = path + ".tmp";
    {
      // The inner block closes the stream before the rename below.
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out << text;
      out.flush();
      if (!out) throw std::runtime_error("cannot write " + temp);
    }
    fs::rename(temp, path);
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("MiniSQL.SaveTable: ") + e.what());
  }
}

void MiniSQL::DeleteTable(const std::string& key) {
  std::error_code ec;
  fs::remove(GetTablePath(key), ec);
  if (ec) engine::Log::Error("MiniSQL.DeleteTable: " + ec.message());
}

void MiniSQL::ResetForDataFolderChange() {
  // Tables still held elsewhere survive with their old "__path", so saving one writes to the old
  // folder.
  map().clear();
  Root().reset();
}

}  // namespace redoubt
