/*
 * Builds the label text from two version strings; Start supplies them once and leaves a missing
 * label alone.
 */
#include "startup/ShowVersionText.h"

#include "engine/Application.h"
#include "resources/AppConfig.h"

namespace redoubt {

std::string ShowVersionText::LabelText(const std::string& packageVersion, const std::string& manifestVersion) {
  std::string text = "v" + packageVersion;
  // The third point-separated part, if there is one.
  size_t first = manifestVersion.find('.');
  size_t second = first == std::string::npos ? first : manifestVersion.find('.', first + 1);
  if (second != std::string::npos) {
    size_t third = manifestVersion.find('.', second + 1);
    text += "(" + manifestVersion.substr(second + 1, third == std::string::npos ? third : third - second - 1) + ")";
  }
  return text;
}

void ShowVersionText::Start() {
  // Without a loaded AppConfig the manifest version is empty, so no brackets appear.
  if (TText* text = label.get())
    text->SetText(LabelText(engine::Application::version(), AppConfig::instance() ? AppConfig::instance()->version : ""));
}

}  // namespace redoubt
