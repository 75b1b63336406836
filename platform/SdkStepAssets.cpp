/*
 * Builds the start-up steps from asset files: it collects the paths, sorts them, then parses each
 * one. A bad file is reported and left out, so the others still load.
 */
#include "platform/SdkStepAssets.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/Application.h"
#include "platform/PlatformClasses.h"
#include "startup/ExceptionHandler.h"

namespace redoubt {

std::vector<std::shared_ptr<TovrimaSDKAutoInit>> LoadSdkStepAssets() {
  // Comes first so that the step classes are registered before FromJson has to create them by
  // name.
  RegisterPlatformClasses();
  namespace fs = std::filesystem;
  std::vector<std::shared_ptr<TovrimaSDKAutoInit>> steps;
  fs::path folder = engine::Application::info().resourcesPath / "TovrimaSDKAutoInit";
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) return steps;

  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file(ec) && it->path().extension() == ".asset") files.push_back(it->path());
  // Directory iteration has no set order. Paths compare as text, so "10.asset" comes before
  // "2.asset".
  std::sort(files.begin(), files.end());

  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string where = "TovrimaSDKAutoInit/" + fs::relative(file, folder, ec).generic_string();
    // Reading through rdbuf leaves the state of `in` alone, so this catches a file that did not
    // open.
    if (!in) {
      ExceptionHandler::HandleNormalException("Can not read SDK start-up step " + where);
      continue;
    }
    std::string error;
    auto asset = engine::SerializedAsset::FromJson(text.str(), file.stem().string(), nullptr, &error);
    // Null both when parsing failed and when the asset is of another class; the message below
    // tells the two apart.
    auto step = std::dynamic_pointer_cast<TovrimaSDKAutoInit>(asset);
    if (!step) {
      ExceptionHandler::HandleNormalException("SDK start-up step " + where + " skipped: " +
                                              (asset ? "not a TovrimaSDKAutoInit" : error));
      continue;
    }
    steps.push_back(std::move(step));
  }
  return steps;
}

}  // namespace redoubt
