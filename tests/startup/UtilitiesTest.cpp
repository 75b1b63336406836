// Pools, folder operations and the seeded sequence.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/Log.h"
#include "startup/EasyObjectPool.h"
#include "startup/MyRandom.h"
#include "startup/ObjectPool.h"
#include "startup/QuickAcessUtils.h"
#include "startup/SuperObjectPool.h"
#include "tests/testkit/TestKit.h"

using namespace redoubt;
namespace fs = std::filesystem;

namespace {

// Checks the object pools, the folder helpers and the seeded number sequence, each through its
// public calls. The pool tests use counting callbacks and compare returned pointers to tell a
// reused object from a new one. The folder tests build small trees in a temporary directory and
// look at what is left on disk, and the sequence test compares results with the formula worked out
// in place.
TEST(PoolTest, EasyPoolIsFirstInFirstOutAndClearReachesObjectsInUse) {
  int made = 0;
  std::vector<int> cleared;
  // Each new object holds the next number, so the values show creation order: a is 0, b is 1 and
  // inUse is 2.
  EasyObjectPool<std::shared_ptr<int>> pool([&] { return std::make_shared<int>(made++); },
                                            [&](std::shared_ptr<int> o) { cleared.push_back(*o); });
  auto a = pool.Get();
  auto b = pool.Get();
  auto inUse = pool.Get();
  pool.PushBack(b);
  pool.PushBack(a);
  EXPECT_EQ(pool.Get(), b);
  EXPECT_EQ(pool.Get(), a);
  // All three objects are out at this point, and inUse was never returned, yet the clear callback
  // must still receive each of them.
  pool.Clear();
  EXPECT_EQ(cleared, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(pool.createdCount(), 0u);
  EXPECT_EQ(*pool.Get(), 3) << "a cleared pool makes new objects";
}

TEST(PoolTest, SuperPoolKeysPoolsByTypeAndRemoveClearsThem) {
  // A type local to this test gives the pool a key of its own among the pools SuperObjectPool
  // keeps by type.
  struct Record {
    int id;
  };
  int next = 0, cleared = 0;
  SuperObjectPool::Create<Record>([&] { return std::make_shared<Record>(Record{next++}); },
                                  [&](std::shared_ptr<Record>) { ++cleared; });
  auto r = SuperObjectPool::Get<Record>();
  SuperObjectPool::Push(r);
  EXPECT_EQ(SuperObjectPool::Get<Record>(), r);
  // Also needed because the callbacks refer to local variables: the pool must not outlive this
  // test.
  SuperObjectPool::Remove<Record>();
  EXPECT_EQ(cleared, 1);
  EXPECT_THROW(SuperObjectPool::Get<Record>(), std::logic_error);
}

TEST(PoolTest, StackPoolRefusesAnImmediateSecondRelease) {
  int gets = 0, releases = 0;
  ObjectPool<std::string> pool([&](std::string*) { ++gets; }, [&](std::string*) { ++releases; });
  std::string* s = pool.Get();
  std::string* t = pool.Get();
  EXPECT_EQ(pool.countActive(), 2);
  engine::LogCapture log;
  pool.Release(s);
  // The repeat is logged and ignored: the release callback does not run again and s is stored
  // once, so two later Gets can't hand out the same object.
  pool.Release(s);
  EXPECT_EQ(log.Count(engine::LogLevel::Error,
                      "Internal error. Trying to destroy object that is already released to pool."), 1);
  EXPECT_EQ(pool.countInactive(), 1);
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(pool.Get(), s);
  pool.Release(t);
  EXPECT_EQ(pool.countAll(), 2);
  // Two first-time Gets and one reuse of s make three calls, while countAll stays at the two
  // objects created.
  EXPECT_EQ(gets, 3);
}

TEST(PoolTest, ListPoolHandsOutEmptyListsThatKeepTheirCapacity) {
  std::vector<int>* list = ListPool<int>::Get();
  list->assign(100, 7);
  ListPool<int>::Release(list);
  std::vector<int>* again = ListPool<int>::Get();
  EXPECT_EQ(again, list);
  EXPECT_TRUE(again->empty());
  EXPECT_GE(again->capacity(), 100u);
  ListPool<int>::Release(again);
  {
    // Returns its list to the pool at the closing brace; the Get that follows must not see the 1
    // pushed here.
    ListPool<int>::Scoped scoped;
    scoped->push_back(1);
  }
  EXPECT_TRUE(ListPool<int>::Get()->empty());
}

TEST(FolderTest, CheckDirectoryCreatesOrEmptiesATree) {
  testkit::TempDir tmp;
  fs::path root = tmp / "a/b";
  EXPECT_TRUE(QuickAcessUtils::CheckDirectory(root.string(), true));
  EXPECT_TRUE(fs::is_directory(root));
  // The three files cover a name with an extension, one without, and one nested two folders down.
  testkit::WriteFile(root / "x.ab", "1");
  testkit::WriteFile(root / "noext", "2");
  testkit::WriteFile(root / "sub/deeper/y.bytes", "3");
  EXPECT_TRUE(QuickAcessUtils::CheckDirectory(root.string(), false));
  EXPECT_TRUE(fs::exists(root / "x.ab")) << "without delete nothing is removed";
  EXPECT_TRUE(QuickAcessUtils::CheckDirectory(root.string(), true));
  EXPECT_FALSE(fs::exists(root / "x.ab"));
  EXPECT_FALSE(fs::exists(root / "noext"));
  EXPECT_FALSE(fs::exists(root / "sub/deeper/y.bytes"));
  EXPECT_TRUE(fs::is_directory(root / "sub/deeper")) << "folders stay";
}

TEST(FolderTest, CheckDirectoryReportsAFileInTheWay) {
  testkit::TempDir tmp;
  testkit::WriteFile(tmp / "file", "x");
  engine::LogCapture log;
  // A regular file stands where a parent folder is needed, so the folder can't be made: the call
  // returns false and logs one entry.
  EXPECT_FALSE(QuickAcessUtils::CheckDirectory((tmp / "file/sub").string(), false));
  EXPECT_EQ(log.Entries().size(), 1u);
}

TEST(FolderTest, CopyDirectoryCopiesTheTreeAndSkipsMetaFiles) {
  testkit::TempDir tmp;
  fs::path src = tmp / "src", dst = tmp / "dst";
  testkit::WriteFile(src / "a.meta", "m");
  // Only the ending counts: this name contains .meta but ends in .txt, so it must be copied.
  testkit::WriteFile(src / "a.meta.txt", "keep");
  testkit::WriteFile(src / "inner/b.txt", "new");
  testkit::WriteFile(src / "inner/b.txt.meta", "m");
  testkit::WriteFile(dst / "inner/b.txt", "old");
  engine::LogCapture log;
  EXPECT_TRUE(QuickAcessUtils::CopyDirectory(src.string(), dst.string(), true));
  // The expected text stops at the word time because the elapsed time after it varies.
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "copy direcotry " + src.string() + " to " + dst.string() + " ,time"));
  EXPECT_FALSE(fs::exists(dst / "a.meta"));
  EXPECT_EQ(testkit::ReadFile(dst / "a.meta.txt"), "keep");
  EXPECT_EQ(testkit::ReadFile(dst / "inner/b.txt"), "new") << "existing files are replaced";
  EXPECT_FALSE(fs::exists(dst / "inner/b.txt.meta"));

  EXPECT_FALSE(QuickAcessUtils::CopyDirectory((tmp / "missing").string(), dst.string(), true));
  EXPECT_TRUE(QuickAcessUtils::CopyDirectory(src.string(), (tmp / "all").string(), false));
  EXPECT_TRUE(fs::exists(tmp / "all/a.meta")) << "meta files are copied at the top when not ignored";
}

TEST(MyRandomTest, SequenceFromASeed) {
  // Each value is (previous * 1103515245 + 12345) % 65536, starting from the seed: 1 gives
  // 1103527590 % 65536 = 32422, and 32422 gives 45287.
  EXPECT_EQ(MyRandom::linit_random(1, 3), (std::vector<int64_t>{32422, 45287, 58516}));
  EXPECT_EQ(MyRandom::linit_random(1, 3), MyRandom::linit_random(1, 3));
  EXPECT_TRUE(MyRandom::linit_random(5, 0).empty());
  // Negative seeds keep negative remainders, as in signed 64-bit arithmetic.
  auto negative = MyRandom::linit_random(-100000, 1);
  // The product fits in 64 bits and C++ rounds division toward zero, so the remainder takes the
  // sign of the negative sum: -57831.
  EXPECT_EQ(negative[0], (-100000LL * 1103515245LL + 12345LL) % 65536);
  // A large seed wraps around 64 bits without trapping.
  auto wrapped = MyRandom::linit_random(INT64_MAX, 1);
  // The expected value is computed unsigned because signed overflow is undefined in C++. It wraps
  // to 2^63 - 1103502900, still positive as a signed number, and leaves 57804.
  EXPECT_EQ(wrapped[0], static_cast<int64_t>(static_cast<uint64_t>(INT64_MAX) * 1103515245u + 12345u) % 65536);
}

}  // namespace
