// The bundle cache on real bundle files: shared loads, dependencies, releases at the end of the
// frame, the load cap, the remote hook, locks, and damaged files.
#include <gtest/gtest.h>

#include "resources/AssetBundleManager.h"
#include "resources/QuobeALG.h"
#include "tests/resources/ContentFixture.h"

namespace redoubt::testing {
namespace {

using engine::LogLevel;

// The key a bundle has in abMap: its encoded logical name plus ".ab". Mind which form a call
// takes: LoadAB and LockAB get the plain name ("a.ab"), while UnLoadAB and abMap get this encoded
// one.
std::string BundleFile(const std::string& logical) { return QuobeALG::EncodeHexString(logical) + ".ab"; }

// The bundles a and c both depend on b, so b's count shows whether references to a shared
// dependency are taken and given back correctly.
class BundleManagerTest : public ContentFixture {
 protected:
  void SetUp() override {
    ContentFixture::SetUp();
    TextBundle("b", {"b1"});
    TextBundle("a", {"a1"}, {"b"});
    TextBundle("c", {"c1"}, {"b"});
    Engine();
  }
  // Installs the manifest of what the package folder holds now.
  AssetBundleManager& Manager() {
    // Installed on first use, not in SetUp, so a test can still add bundles before the manifest is
    // made. Tests that delete or damage a file call Manager() first: the manifest then still lists
    // that file, and the failure comes from the disk and not from the name lookup.
    if (!AppConfig::instance()) InstallManifest();
    return *AssetBundleManager::instance();
  }
  // A missing entry gives -999, which can't be confused with a real count such as 0, or the -1
  // left by one release too many.
  int Ref(const std::string& logical) {
    auto it = Manager().abMap.find(BundleFile(logical));
    return it == Manager().abMap.end() ? -999 : it->second->refCount;
  }
  bool Held(const std::string& logical) { return Manager().abMap.count(BundleFile(logical)) > 0; }
  bool Settle(const std::function<bool()>& done) { return StepUntilReal(Engine(), done); }

  // Counts instead of flags, so a callback that runs twice shows up. The record pointer keeps the
  // ABCache alive after the manager has dropped it from abMap.
  struct Calls {
    int complete = 0, error = 0;
    std::shared_ptr<ABCache> record;
  };
  // The callbacks hold a reference to `calls`, so it must outlive the load and stay at the same
  // address.
  void Load(const std::string& file, Calls& calls) {
    Manager().LoadAB(
        file,
        [&calls](std::shared_ptr<ABCache> r) {
          ++calls.complete;
          calls.record = std::move(r);
        },
        [&calls] { ++calls.error; });
  }
};

TEST_F(BundleManagerTest, TwoRequestsInOneFrameShareOneLoadOfEachFile) {
  Calls first, second;
  Load("a.ab", first);
  Load("a.ab", second);
  ASSERT_TRUE(Settle([&] { return first.complete + second.complete == 2; }));
  EXPECT_EQ(Manager().fileLoadCount(), 2u);  // a and b once each
  EXPECT_EQ(first.error + second.error, 0);
  EXPECT_EQ(first.record, second.record);
  ASSERT_NE(first.record->ab, nullptr);
  EXPECT_TRUE(first.record->ab->Contains("a1"));
  // Both requests take a reference on a and on its dependency b, though each file was read once: 2
  // and 2.
  EXPECT_EQ(Ref("a"), 2);
  EXPECT_EQ(Ref("b"), 2);
  // The list of dependencies starts with the bundle's own file.
  EXPECT_EQ(*first.record->depends, (std::vector<std::string>{BundleFile("a"), BundleFile("b")}));
}

TEST_F(BundleManagerTest, ReleasingAfterTheLoadUnloadsItAndItsOnlyUsedDependencyInOnePass) {
  Calls a, c;
  Load("a.ab", a);
  Load("c.ab", c);
  ASSERT_TRUE(Settle([&] { return a.complete && c.complete; }));
  // Kept apart from the record, so the test can still ask the bundle whether it is loaded once the
  // manager has let go of it.
  auto bundle = a.record->ab;
  EXPECT_EQ(Ref("b"), 2);

  Manager().UnLoadAB(BundleFile("a"));
  EXPECT_TRUE(Held("a"));  // deferred to the end of the frame
  Engine().Step();
  EXPECT_FALSE(Held("a"));
  EXPECT_FALSE(bundle->isLoaded());
  EXPECT_EQ(Ref("b"), 1);  // c still holds it

  Manager().UnLoadAB(BundleFile("c"));
  Engine().Step();
  EXPECT_FALSE(Held("c"));
  EXPECT_FALSE(Held("b"));  // in the same pass as c
  EXPECT_TRUE(engine::AssetBundle::GetAllLoadedAssetBundles().empty());
}

TEST_F(BundleManagerTest, ReleaseAndRequestInOneFrameKeepsTheBundle) {
  Calls a, again;
  Load("a.ab", a);
  ASSERT_TRUE(Settle([&] { return a.complete == 1; }));
  // This is compared again after the second request: an unchanged count proves that the bundle was
  // kept and not unloaded and read again.
  const auto loads = Manager().fileLoadCount();
  Manager().UnLoadAB(BundleFile("a"));
  Load("a.ab", again);
  ASSERT_TRUE(Settle([&] { return again.complete == 1; }));
  // Gives the deferred release time to run. The count goes from 1 to 1 + 1 - 1 = 1, so the bundle
  // must survive the end of the frame.
  Engine().Step(2);
  EXPECT_TRUE(Held("a"));
  EXPECT_EQ(Manager().fileLoadCount(), loads);
  EXPECT_EQ(Ref("a"), 1);
}

// Records of unloaded bundles are reused: a reused record must not look finished or hold its old bundle.
TEST_F(BundleManagerTest, ARecycledRecordStartsAsANewLoad) {
  Calls a;
  Load("a.ab", a);
  ASSERT_TRUE(Settle([&] { return a.complete == 1; }));
  Manager().UnLoadAB(BundleFile("a"));
  ASSERT_TRUE(Settle([&] { return Manager().abMap.empty(); }));
  // Drops the test's own pointer too, so nothing here holds the old record when the next load
  // needs one.
  a.record.reset();

  // The second request finds the record the first has just put in the map. If that record still
  // looked finished from its earlier use, the second would be answered at once with the old
  // bundle, which the zero check below would catch.
  Calls first, second;
  Load("c.ab", first);
  Load("c.ab", second);
  EXPECT_EQ(first.complete + second.complete, 0);  // nothing has loaded yet
  ASSERT_TRUE(Settle([&] { return first.complete + second.complete == 2; }));
  ASSERT_EQ(first.record, second.record);
  ASSERT_NE(first.record->ab, nullptr);
  EXPECT_TRUE(first.record->ab->isLoaded());
  EXPECT_TRUE(first.record->ab->Contains("c1"));
  EXPECT_EQ(Ref("c"), 2);
  EXPECT_EQ(Ref("b"), 2);
}

TEST_F(BundleManagerTest, ReleasingBeforeTheLoadEndsCallsNothingAndUnloadsWhenItEnds) {
  Calls a;
  Load("a.ab", a);
  Manager().UnLoadAB(BundleFile("a"));
  // The file is still loading, so the release can't be carried out yet. It is noted in
  // markDispose, and the entry stays in the map until the load ends.
  EXPECT_EQ(Manager().abMap.at(BundleFile("a"))->markDispose, 1);
  ASSERT_TRUE(Settle([&] { return !Held("a"); }));
  EXPECT_FALSE(Held("b"));
  // A few more frames, so that a late callback would be counted.
  Engine().Step(3);
  EXPECT_EQ(a.complete + a.error, 0);
  EXPECT_TRUE(engine::AssetBundle::GetAllLoadedAssetBundles().empty());
}

// The failure of b is still logged, but the caller gave up its request before the load ended, so
// neither of its callbacks may run.
TEST_F(BundleManagerTest, AReleasedRequestWhoseLoadFailsIsToldNothing) {
  Manager();
  fs::remove(packageFolder() / BundleFile("b"));
  Calls a;
  engine::LogCapture log;
  Load("a.ab", a);
  Manager().UnLoadAB(BundleFile("a"));
  ASSERT_TRUE(Settle([&] { return Manager().abMap.empty(); }));
  Engine().Step(2);
  EXPECT_EQ(a.complete + a.error, 0);
  EXPECT_TRUE(log.Contains(LogLevel::Error, BundleFile("b") + " can't be loaded"));
}

TEST_F(BundleManagerTest, ANameOutsideTheManifestFailsAtOnce) {
  Calls x;
  engine::LogCapture log;
  Load("ui/nothere.ab", x);
  // No frame is stepped before this check: the error callback runs inside LoadAB itself, and no
  // entry is made in the map.
  EXPECT_EQ(x.error, 1);
  // The folder and the extension are dropped from the name before the lookup, so "ui/nothere.ab"
  // is reported as "nothere", in encoded and plain form.
  EXPECT_TRUE(log.Contains(LogLevel::Error, BundleFile("nothere") + ":nothere does not exists in the filelist,please check!"));
  EXPECT_TRUE(Manager().abMap.empty());
}

TEST_F(BundleManagerTest, AMissingFileWithoutHookIsReportedThenFails) {
  Manager();
  fs::remove(packageFolder() / BundleFile("b"));
  Calls a;
  engine::LogCapture log;
  Load("a.ab", a);
  ASSERT_TRUE(Settle([&] { return a.error == 1; }));
  EXPECT_TRUE(log.Contains(LogLevel::Error, BundleFile("b") + " can't be loaded and the complete event will not be dispatched!"));
  // The failed load gives back its references at the end of the frame, so the map is checked after
  // one more step.
  Engine().Step();
  EXPECT_EQ(a.complete, 0);
  EXPECT_TRUE(Manager().abMap.empty());  // a released, b with it
}

// Files that cannot be opened at all: cut short, foreign, or with a damaged header or table. (A
// damaged asset inside an intact table fails when it is read: see the loader's tests.)
TEST_F(BundleManagerTest, DamagedFilesFailCleanly) {
  Manager();
  const fs::path file = packageFolder() / BundleFile("b");
  const std::string good = testkit::ReadFile(file);
  // Toggles one bit of the byte at `at` in a fresh copy of the intact file, so the damage of one
  // case doesn't carry over to the next.
  auto flip = [&](size_t at) {
    std::string bad = good;
    bad[at] = static_cast<char>(bad[at] ^ 0x04);
    return bad;
  };
  const std::string cases[] = {good.substr(0, good.size() / 2), "GIF89a", flip(12), flip(40)};
  for (const std::string& damaged : cases) {
    // The distance from the start of the array is the case's index (2 for flip(12)). This works
    // because `damaged` is a reference into the array and not a copy.
    SCOPED_TRACE(&damaged - cases);
    testkit::WriteFile(file, damaged);
    Calls a;
    engine::LogCapture log;
    // The damaged file is b, but a is what gets requested: the failure has to travel from the
    // dependency to the caller, once.
    Load("a.ab", a);
    ASSERT_TRUE(Settle([&] { return a.error + a.complete > 0; }));
    Engine().Step();
    EXPECT_EQ(a.error, 1);
    EXPECT_EQ(a.complete, 0);
    EXPECT_TRUE(log.Contains(LogLevel::Error, BundleFile("b") + " can't be loaded"));
    EXPECT_TRUE(Manager().abMap.empty());
  }
}

TEST_F(BundleManagerTest, TheRemoteHookCanSupplyTheFileOrNot) {
  Manager();
  const fs::path downloaded = root_ / "downloads" / BundleFile("b");
  fs::create_directories(downloaded.parent_path());
  // Moved, not copied: the manifest lists b but the package folder lacks it, which is what makes
  // the manager ask the hook.
  fs::rename(packageFolder() / BundleFile("b"), downloaded);
  for (bool supply : {true, false}) {
    std::shared_ptr<WaitForEvent> asked;
    // Only stores the wait object, so the test decides when to answer. Until TrigEvent is called
    // the load stays pending, as the three frames below confirm.
    Manager().abLocalLoadFailedCallBack = [&](std::shared_ptr<WaitForEvent> wait) { asked = std::move(wait); };
    Calls a;
    engine::LogCapture log;
    Load("a.ab", a);
    ASSERT_TRUE(Settle([&] { return asked != nullptr; }));
    EXPECT_EQ(asked->arg, BundleFile("b"));
    Engine().Step(3);
    EXPECT_EQ(a.complete + a.error, 0);  // waits for the script
    // A path means "load this file instead"; nullopt means there is nothing to load, and the
    // request then fails like one without a hook.
    asked->TrigEvent(supply ? std::optional<std::string>(downloaded.string()) : std::nullopt);
    ASSERT_TRUE(Settle([&] { return a.complete + a.error == 1; }));
    EXPECT_EQ(a.complete, supply ? 1 : 0);
    EXPECT_EQ(log.Contains(LogLevel::Error, BundleFile("b") + " can't be loaded"), !supply);
    // A completed request leaves its reference with the caller, who must release it. A failed one
    // has given its references back already. Either way the map must be empty, or the next round
    // would find b in memory and not ask the hook.
    if (supply) {
      Manager().UnLoadAB(BundleFile("a"));
    }
    Engine().Step();
    EXPECT_TRUE(Manager().abMap.empty());
  }
}

// a loads while its dependency b waits for the hook; releasing a then hands the release to b.
TEST_F(BundleManagerTest, ADependencyReleasedWhileItLoadsIsUnloadedWhenItArrives) {
  Manager();
  const fs::path downloaded = root_ / "downloads" / BundleFile("b");
  fs::create_directories(downloaded.parent_path());
  fs::rename(packageFolder() / BundleFile("b"), downloaded);
  std::shared_ptr<WaitForEvent> asked;
  Manager().abLocalLoadFailedCallBack = [&](std::shared_ptr<WaitForEvent> wait) { asked = std::move(wait); };
  Calls a;
  Load("a.ab", a);
  // Waits for the point where a's own file has been read while b is still with the hook, so a is
  // finished but its request is not complete.
  ASSERT_TRUE(Settle([&] { return asked && Manager().abMap.at(BundleFile("a"))->finish; }));
  Manager().UnLoadAB(BundleFile("a"));
  Engine().Step();
  EXPECT_FALSE(Held("a"));
  // b can't be unloaded while its load is pending, so the release that a passes on is counted here
  // and carried out when the file arrives.
  EXPECT_EQ(Manager().abMap.at(BundleFile("b"))->markDispose, 1);
  asked->TrigEvent(downloaded.string());
  ASSERT_TRUE(Settle([&] { return !Held("b"); }));
  EXPECT_EQ(a.complete + a.error, 0);
  EXPECT_TRUE(engine::AssetBundle::GetAllLoadedAssetBundles().empty());
}

TEST_F(BundleManagerTest, TwentyRequestsStartFifteenLoadsThenTheRestAfterTheFrame) {
  std::vector<std::string> names;
  for (int i = 0; i < 20; ++i) {
    names.push_back("n" + std::to_string(i));
    // Written before the first call of Manager(), so the manifest lists them. They have no
    // dependencies, so a request costs one file load.
    TextBundle(names.back(), {"x" + std::to_string(i)});
  }
  // Sized in advance: the callbacks keep references to the elements, and a vector that grew would
  // move them.
  std::vector<Calls> calls(20);
  for (int i = 0; i < 20; ++i) Load(names[i] + ".ab", calls[i]);
  EXPECT_EQ(Manager().currentLoaderNum(), 15);
  EXPECT_EQ(Manager().queuedCount(), 5u);
  EXPECT_EQ(Manager().fileLoadCount(), 15u);
  // The rest start as loads finish.
  ASSERT_TRUE(Settle([&] { return Manager().fileLoadCount() == 20; }));
  EXPECT_FALSE(Manager().isLoadingThreadWorking());
  // fileLoadCount rises when a load starts (it was 15 before any frame ran), so reaching 20
  // doesn't mean that the loads have ended. The completions need a wait of their own.
  ASSERT_TRUE(Settle([&] {
    for (auto& c : calls)
      if (c.complete != 1) return false;
    return true;
  }));
}

// A request waiting at the cap holds its reference; releasing the bundle more often than it was
// held still unloads it, and the waiting request then loads it afresh instead of using a dead record.
TEST_F(BundleManagerTest, AWaitingRequestWhoseBundleWasOverReleasedLoadsItAgain) {
  Calls a, queued;
  Load("a.ab", a);
  ASSERT_TRUE(Settle([&] { return a.complete == 1; }));
  auto first = a.record->ab;
  // With a cap of 0 nothing may start, so even a request for a bundle already in memory has to
  // wait. It queues two entries, one for a and one for b.
  Manager().maxLoaderNum = 0;
  Load("a.ab", queued);
  EXPECT_EQ(Manager().queuedCount(), 2u);
  EXPECT_EQ(Ref("a"), 2);
  // One release for the finished request and one too many, which uses up the waiting request's
  // reference: 2 - 2 = 0, so a is unloaded although a request for it is still queued.
  Manager().UnLoadAB(BundleFile("a"));
  Manager().UnLoadAB(BundleFile("a"));
  Engine().Step();
  EXPECT_FALSE(Held("a"));
  EXPECT_FALSE(first->isLoaded());
  Manager().maxLoaderNum = 15;
  ASSERT_TRUE(Settle([&] { return queued.complete == 1; }));
  ASSERT_NE(queued.record->ab, nullptr);
  EXPECT_TRUE(queued.record->ab->isLoaded());
  EXPECT_EQ(queued.record->abName, BundleFile("a"));
  // The fresh load is counted once; nothing is left over from the old record.
  EXPECT_EQ(Ref("a"), 1);
}

// Bundles keep their files open while loaded: every way of letting go must close them.
TEST_F(BundleManagerTest, LoadingAndReleasingLeavesNoFileOpen) {
  // Counts the entries of /proc/self/fd, one per open descriptor. The iterator's own descriptor is
  // in both counts and cancels out.
  auto openFiles = [] {
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
  };
  Manager();
  const auto before = openFiles();
  for (int round = 0; round < 3; ++round) {
    Calls a, c;
    Load("a.ab", a);
    Load("c.ab", c);
    ASSERT_TRUE(Settle([&] { return a.complete && c.complete; }));
    // Three files are open: a, c and the b they share.
    EXPECT_EQ(openFiles(), before + 3);
    if (round == 0) {
      Manager().UnLoadAB(BundleFile("a"));
      Manager().UnLoadAB(BundleFile("c"));
      ASSERT_TRUE(Settle([&] { return Manager().abMap.empty(); }));
    } else {
      Manager().UnloadAll();  // a script's teardown; the callers' records outlive it
    }
    // The records in `a` and `c` are still alive here, so the files must be closed by the
    // unloading and not by the records being destroyed.
    EXPECT_EQ(openFiles(), before) << "round " << round;
  }
}

TEST_F(BundleManagerTest, LocksKeepABundleThroughARelease) {
  Calls a;
  Load("a.ab", a);
  ASSERT_TRUE(Settle([&] { return a.complete == 1; }));
  // The lock adds a reference: 1 + 1 = 2, the release brings it to 1, and unlocking takes the last
  // one.
  Manager().LockAB("a.ab");
  Manager().UnLoadAB(BundleFile("a"));
  Engine().Step();
  EXPECT_TRUE(Held("a"));
  EXPECT_FALSE(Manager().UnLockAB("a.ab"));  // the last reference: gone at once
  EXPECT_FALSE(Held("a"));
  Engine().Step();
  EXPECT_FALSE(Held("b"));
}

TEST_F(BundleManagerTest, AReleaseBelowZeroIsReportedAndKeepsTheEntry) {
  Calls a;
  Load("a.ab", a);
  ASSERT_TRUE(Settle([&] { return a.complete == 1; }));
  Manager().abMap.at(BundleFile("a"))->refCount = 0;  // a script released it behind the manager's back
  Manager().UnLoadAB(BundleFile("a"));
  // Capturing may start after UnLoadAB, because the count is lowered, and the error logged, in the
  // pass at the end of the frame.
  engine::LogCapture log;
  Engine().Step();
  EXPECT_TRUE(log.Contains(LogLevel::Error, "AssetBundle UnLoad AB refcout " + BundleFile("a") + " -1"));
  EXPECT_TRUE(Held("a"));
}

TEST_F(BundleManagerTest, DestroyingTheServiceUnloadsEverything) {
  Calls a;
  Load("a.ab", a);
  ASSERT_TRUE(Settle([&] { return a.complete == 1; }));
  auto bundle = a.record->ab;
  // Destroys the services while a bundle is still referenced: the teardown itself has to unload
  // it, with no release by the caller.
  SingtonMng::Destroy();
  Engine().Step();
  EXPECT_FALSE(SingtonMng::Contains<AssetBundleManager>());
  EXPECT_FALSE(bundle->isLoaded());
  EXPECT_TRUE(engine::AssetBundle::GetAllLoadedAssetBundles().empty());
}

}  // namespace
}  // namespace redoubt::testing
