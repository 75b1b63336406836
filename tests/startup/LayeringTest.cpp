// The layering of docs/ARCHITECTURE.md, checked on the sources: a folder includes only its own
// headers and those of the libraries it links (its CMakeLists.txt DEPS, followed through); only the
// Lua host and boot (the second startup library) and app/ include the host's headers; nothing
// includes app/.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/testkit/TestKit.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The words of the first `pattern` match's group 1.
std::vector<std::string> Words(const std::string& text, const std::regex& pattern) {
  std::smatch m;
  EXPECT_TRUE(std::regex_search(text, m, pattern));
  std::istringstream in(m[1].str());
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// One library per folder (two in startup/): its folder and the libraries it links.
struct Library {
  std::string folder;
  std::set<std::string> deps;
};

TEST(Layering, FoldersIncludeOnlyWhatTheyLink) {
  const fs::path root = testkit::SourceDir();
  const auto order = Words(Read(root / "CMakeLists.txt"), std::regex(R"(foreach\(folder ([^)]*)\))"));
  ASSERT_GT(order.size(), 5u);
  std::map<std::string, Library> libraries;  // by target name
  const std::regex library(R"(redoubt_(?:folder_)?library\((redoubt_\w+)([^)]*)\))"), dep(R"(redoubt_\w+)");
  for (std::string folder : order)
    for (std::string dir : {folder, folder + "/render"}) {
      const fs::path lists = root / dir / "CMakeLists.txt";
      if (!fs::exists(lists)) continue;
      const std::string text = Read(lists);
      for (std::sregex_iterator it(text.begin(), text.end(), library), end; it != end; ++it) {
        Library& lib = libraries[(*it)[1]];
        lib.folder = dir;
        const std::string args = (*it)[2];
        if (auto at = args.find("DEPS"); at != std::string::npos)
          for (std::sregex_iterator d(args.begin() + static_cast<std::ptrdiff_t>(at), args.end(), dep), e; d != e; ++d)
            lib.deps.insert(d->str());
      }
    }
  ASSERT_TRUE(libraries.count("redoubt_startup_host") && libraries.count("redoubt_engine"));
  std::set<std::string> hostFiles;  // the Lua host and boot, stems under startup/
  for (const auto& name : Words(Read(root / "startup/CMakeLists.txt"), std::regex(R"(set\(host_sources ([^)]*)\))")))
    hostFiles.insert("startup/" + name);

  // The library a file belongs to: the host list decides within startup/, else the longest folder.
  auto libraryOf = [&](const std::string& path) -> std::string {
    if (hostFiles.count(path.substr(0, path.rfind('.')))) return "redoubt_startup_host";
    std::string best;
    size_t length = 0;
    for (const auto& [name, lib] : libraries)
      if (name != "redoubt_startup_host" && path.rfind(lib.folder + "/", 0) == 0 && lib.folder.size() > length)
        best = name, length = lib.folder.size();
    if (best.empty() && path.rfind("app/", 0) == 0) return "app";
    return best;
  };
  auto reaches = [&](const std::string& from, const std::string& to) {
    std::set<std::string> seen{from};
    std::vector<std::string> todo{from};
    while (!todo.empty()) {
      std::string at = todo.back();
      todo.pop_back();
      if (at == to) return true;
      for (const auto& d : libraries[at].deps)
        if (seen.insert(d).second) todo.push_back(d);
    }
    return false;
  };

  const std::regex include(R"re(^\s*#\s*include\s+"([^"]+)")re");
  std::vector<std::string> crossings;
  size_t checked = 0;
  for (const auto& folder : order) {
    if (!fs::exists(root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const auto ext = entry.path().extension();
      if (ext != ".h" && ext != ".cpp") continue;
      const std::string file = fs::relative(entry.path(), root).generic_string();
      const std::string from = libraryOf(file);
      if (from.empty() || from == "app") continue;
      std::istringstream lines(Read(entry.path()));
      std::smatch m;
      for (std::string line; std::getline(lines, line);) {
        if (!std::regex_search(line, m, include)) continue;
        const std::string target = m[1];
        const std::string to = libraryOf(target);
        if (to.empty()) continue;  // a generated or third-party header
        ++checked;
        if (to != from && (to == "app" || !reaches(from, to))) crossings.push_back(file + " includes " + target);
      }
    }
  }
  EXPECT_GT(checked, 500u);
  EXPECT_TRUE(crossings.empty()) << [&] {
    std::string all;
    for (const auto& c : crossings) all += c + "\n";
    return all;
  }();
}

}  // namespace
