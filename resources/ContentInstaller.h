// Installs a downloaded, verified update as one step that a crash cannot tear.
//
// Content lives in slots below "<data>/content/" ("c1", "c2", ...); the update folder the loaders
// search (AssetBundlePathDefine::deCompressPath) is a symbolic link to the current slot, and
// "<data>/content/state.json" says which slot is current and which was current before. An install
//
//   1. checks the update on the frame loop: its one manifest bundle at the top of the folder, signed
//      by the settings' key; every file directly in the folder and listed by that manifest; a
//      manifest version not older than the installed content's;
//   2. stages on a worker thread: each listed file of the update is copied into "c<N>.stage" while
//      its size and MD5 are checked against the manifest; files the update does not carry are taken
//      over from the current slot when their MD5 is the one the new manifest lists; then the stage is
//      flushed to disk and renamed to "c<N>";
//   3. commits by replacing state.json (write, flush, rename) and then the link (rename).
//
// A process killed at any point leaves the old content (before the state file is replaced) or the
// new one (after; RecoverAtBoot repairs the link), never a mix. Committed content is on trial until
// the launcher script has started: after kTrialBoots boots that did not reach it, RecoverAtBoot
// rolls back to the previous slot and reports it.
//
// Scripts call Install and ReadManifest; the boot calls RecoverAtBoot before the manifest is read and
// LauncherReached once the launcher runs. The worker touches files only; its result reaches the
// frame loop through the service's per-frame step, and a restart (the service destroyed) stops it at
// the next file, leaving only a stage that the next install or boot removes.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "engine/Component.h"
#include "startup/ISington.h"

namespace redoubt {

class AppConfig;

class ContentInstaller : public engine::Component, public ISington {
  REDOUBT_CLASS(ContentInstaller, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template function<&Self::Install>("Install");
    d.template function<&Self::ReadManifest>("ReadManifest");
  }

  static constexpr int kTrialBoots = 3;

  // Starts installing the update in `folder`; `done(ok, message)` runs on the frame loop when it
  // has ended (at once when the checks of step 1 fail). One install at a time.
  static void Install(const std::string& folder, std::function<void(bool, std::string)> done);
  // The manifest of a downloaded manifest bundle if its signature verifies, else nil (logged).
  static std::shared_ptr<AppConfig> ReadManifest(const std::string& file);

  // Host only. The whole install on the calling thread, against the given installed version; false
  // with `message` set when refused or failed.
  static bool InstallNow(const std::string& folder, const std::string& installedVersion, std::string& message);
  // Host only, at boot before the manifest is read: finishes a commit the process did not, counts a
  // boot of content on trial and rolls back content that has used up its boots.
  static void RecoverAtBoot();
  // Host only: the launcher has started, so the current content is kept.
  static void LauncherReached();

  static ContentInstaller* instance();
  void SingtonInit() override {}
  void Update() override;
  void OnDestroy() override;

 // Host only: one install's work, shared with its worker.
  struct Job;

 private:
  void Run(std::shared_ptr<Job> job);

  std::shared_ptr<Job> job_;
  std::thread worker_;
};

}  // namespace redoubt
