// Small key-value tables kept on the device between runs: one file per table under
// <data>/mini_sql/v1/<name>.dat, holding the table's JSON object enciphered with the table key and
// Base64-encoded, so that it cannot be edited by hand. Tables are cached once read; every holder of a
// table sees its changes at once, and they reach the disk only through SaveTable.
//
// Host only (not visible to scripts); frame loop only.
#pragma once

#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace redoubt {

class MiniSQL {
 public:
  using Table = std::shared_ptr<nlohmann::json>;  // a JSON object; always holds "__path"

  static constexpr const char* version = "v1";

  static std::string rootPath();
  static std::string GetTablePath(const std::string& key);
  // The cached table, else the one read from its file, else a new empty one (a damaged file reads
  // as empty, silently).
  static Table GetTable(const std::string& key);
  // Writes the table to the file its "__path" names. The old file is replaced only once the new
  // one is completely written, so a crash mid-write keeps the previous contents.
  static void SaveTable(const Table& table);
  // Deletes the file; a cached table stays cached.
  static void DeleteTable(const std::string& key);

  // Forgets the cache and the root folder (a new data folder in tests).
  static void ResetForDataFolderChange();

 private:
  static std::map<std::string, Table>& map();
};

}  // namespace redoubt
