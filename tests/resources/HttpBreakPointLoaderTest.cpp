// The resumable downloader against real servers on loopback: nginx for real ranges and validators,
// the fault server for dropped, stalled, range-ignoring and failing answers.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "resources/HTTPBreakPointLoader.h"
#include "tests/resources/HttpTestSupport.h"
#include "tests/testkit/LocalServers.h"
#include "tests/testkit/TestKit.h"

namespace fs = std::filesystem;
using engine::LogLevel;
using redoubt::DownLoadStatus;
using redoubt::HTTPBreakPointLoader;
using redoubt::testing::MakeFile;
using redoubt::testing::Md5OfFile;
using redoubt::testing::StepUntilReal;

namespace {

// What the scripts would see: the callbacks in order, and every progress value.
struct Events {
  std::vector<std::string> calls;
  std::vector<double> progress;
  std::vector<double> retryTimes;  // game time of each retryEvent

  void Attach(HTTPBreakPointLoader& loader) {
    loader.retryEvent = [this](int n, int of) {
      calls.push_back("retry " + std::to_string(n) + "/" + std::to_string(of));
      retryTimes.push_back(engine::Time::time());
    };
    loader.suc = [this] { calls.push_back("suc"); };
    loader.err = [this] { calls.push_back("err"); };
    loader.progress = [this](double p) { progress.push_back(p); };
  }
  bool Ended() const { return !calls.empty() && (calls.back() == "suc" || calls.back() == "err"); }
  std::vector<std::string> Retries(int upTo) const {
    std::vector<std::string> out;
    for (int i = 1; i <= upTo; ++i) out.push_back("retry " + std::to_string(i) + "/5");
    return out;
  }
};

class HttpBreakPointLoaderTest : public ::testing::Test {
 protected:
  HttpBreakPointLoaderTest() : engine_(std::make_unique<testkit::TestEngine>()) {
    fs::create_directories(root_ / "files");
  }

  // A loader component on a fresh object, with its callbacks recorded.
  HTTPBreakPointLoader* MakeLoader(const std::string& url, const fs::path& to) {
    auto* go = engine::GameObject::Create("downloader");
    auto* loader = go->AddComponent<HTTPBreakPointLoader>();
    loader->url = url;
    loader->to = to.string();
    events_.Attach(*loader);
    return loader;
  }
  bool RunToEnd(double realSeconds = 30) {
    return StepUntilReal(*engine_, [&] { return events_.Ended(); }, realSeconds);
  }
  std::string Source(const std::string& name) const { return Md5OfFile(root_ / "files" / name); }

  engine::LogCapture log_;
  testkit::TempDir root_;  // served
  testkit::TempDir data_;  // downloaded into
  redoubt::testing::DataFolderScope dataFolder_{data_.path()};
  Events events_;
  std::unique_ptr<testkit::TestEngine> engine_;  // goes first, so no worker outlives the folders
};

TEST_F(HttpBreakPointLoaderTest, DownloadsAWholeFileFromNginxIntoAFolderItCreates) {
  MakeFile(root_ / "files/pack.bin", 300000, 1);
  testkit::NginxServer nginx(root_ / "files");
  const fs::path to = data_ / "new/folder/pack.bin";
  auto* loader = MakeLoader(nginx.Url("/pack.bin"), to);

  loader->Init();
  EXPECT_EQ(loader->GetTotalSize(), 300000);
  EXPECT_EQ(loader->GetCurSize(), 0);
  EXPECT_FALSE(loader->CheckFinish());
  loader->BeginLoad();
  ASSERT_TRUE(RunToEnd());

  EXPECT_EQ(events_.calls, std::vector<std::string>{"suc"});
  EXPECT_EQ(Md5OfFile(to), Source("pack.bin"));
  EXPECT_FALSE(fs::exists(loader->tmpPath));
  EXPECT_FALSE(fs::exists(loader->validatorPath()));
  EXPECT_EQ(loader->GetStatus(), DownLoadStatus::None);
  for (double p : events_.progress) EXPECT_TRUE(p >= 0 && p <= 1) << p;
  EXPECT_EQ(log_.Count(LogLevel::Error, ""), 0);
}

// A target from the network ("../", an absolute path, a link out of the data folder) is refused
// before anything is written, and the run fails the ordinary way.
TEST_F(HttpBreakPointLoaderTest, ATargetOutsideTheDataFolderIsRefusedBeforeAnyWrite) {
  MakeFile(root_ / "files/pack.bin", 3000, 1);
  testkit::NginxServer nginx(root_ / "files");
  testkit::TempDir outside;
  testkit::WriteFile(outside / "victim.tmp", "kept");  // a partial file the probe must not drop
  fs::create_directory_symlink(outside.path(), data_ / "link");
  for (const fs::path& to : {data_ / "../escaped.bin", outside / "victim", data_ / "link/through.bin",
                             data_ / "x/../../escaped.bin"}) {
    log_.Clear();
    auto* loader = MakeLoader(nginx.Url("/pack.bin"), to);
    loader->Init();
    EXPECT_EQ(loader->GetTotalSize(), -1) << to << ": not even the size is asked for";
    EXPECT_FALSE(loader->CheckFinish()) << to;
    loader->BeginLoad();
    for (int i = 0; i < 2000 && loader->GetStatus() == DownLoadStatus::DownLoading; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(loader->GetStatus(), DownLoadStatus::Error) << to;
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "outside the data folder")) << to;
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "下载出错：")) << to;
    engine::Object::DestroyImmediate(loader->gameObject());
  }
  EXPECT_EQ(testkit::ReadFile(outside / "victim.tmp"), "kept");
  EXPECT_EQ(std::distance(fs::directory_iterator(outside.path()), fs::directory_iterator()), 1);
  EXPECT_FALSE(fs::exists(data_.path().parent_path() / "escaped.bin"));
  EXPECT_FALSE(fs::exists(data_.path().parent_path() / "escaped.bin.tmp"));
}

TEST_F(HttpBreakPointLoaderTest, ResumesFromThePartialFileWithARangeRequest) {
  MakeFile(root_ / "files/a.bin", 5000, 2);
  testkit::FaultServer server(root_ / "files");
  const fs::path to = data_ / "a.bin";
  testkit::WriteFile(data_ / "a.bin.tmp", testkit::ReadFile(root_ / "files/a.bin").substr(0, 1000));
  // A slow head keeps the run waiting, so the first frames show the bytes already on disk.
  server.SetRules(R"([{"head_delay": 0.3}])");
  auto* loader = MakeLoader(server.Url("/a.bin"), to);

  loader->Init();
  EXPECT_EQ(loader->GetTotalSize(), 5000);
  EXPECT_EQ(loader->GetCurSize(), 1000);
  loader->BeginLoad();
  engine_->Step();
  ASSERT_FALSE(events_.progress.empty());
  EXPECT_DOUBLE_EQ(events_.progress.front(), 0.2);
  ASSERT_TRUE(RunToEnd());

  EXPECT_EQ(events_.calls, std::vector<std::string>{"suc"});
  EXPECT_EQ(Md5OfFile(to), Source("a.bin"));
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);  // the size probe, then the run
  EXPECT_EQ(requests[0].range, "");
  EXPECT_EQ(requests[1].range, "bytes=1000-");
}

TEST_F(HttpBreakPointLoaderTest, ACompleteTemporaryFileIsMovedByCheckFinish) {
  MakeFile(root_ / "files/done.bin", 4096, 3);
  testkit::NginxServer nginx(root_ / "files");
  const fs::path to = data_ / "done.bin";
  fs::copy_file(root_ / "files/done.bin", data_ / "done.bin.tmp");
  auto* loader = MakeLoader(nginx.Url("/done.bin"), to);

  loader->Init();
  EXPECT_EQ(loader->GetCurSize(), 4096);
  EXPECT_TRUE(loader->CheckFinish());
  EXPECT_EQ(Md5OfFile(to), Source("done.bin"));
  EXPECT_FALSE(fs::exists(data_ / "done.bin.tmp"));
  EXPECT_TRUE(loader->CheckFinish());  // the target is there now

  // A run started anyway finds the target in place: the move fails, the run ends in Error.
  testkit::WriteFile(data_ / "done.bin.tmp", "x");
  loader->Init();
  loader->BeginLoad();
  EXPECT_TRUE(StepUntilReal(*engine_, [&] { return !events_.calls.empty(); }));
  EXPECT_EQ(events_.calls.front(), "retry 1/5");
  EXPECT_EQ(Md5OfFile(to), Source("done.bin"));
}

TEST_F(HttpBreakPointLoaderTest, AServerIgnoringTheRangeYieldsTheFileNotAnAppendedOne) {
  MakeFile(root_ / "files/b.bin", 200000, 4);
  testkit::FaultServer server(root_ / "files");
  const fs::path to = data_ / "b.bin";
  testkit::WriteFile(data_ / "b.bin.tmp", testkit::ReadFile(root_ / "files/b.bin").substr(0, 70000));
  server.SetRules(R"([{"ignore_range": true}])");
  auto* loader = MakeLoader(server.Url("/b.bin"), to);

  loader->Init();
  EXPECT_EQ(loader->GetCurSize(), 70000);
  loader->BeginLoad();
  ASSERT_TRUE(RunToEnd());

  EXPECT_EQ(events_.calls, std::vector<std::string>{"suc"});
  EXPECT_EQ(fs::file_size(to), 200000u);
  EXPECT_EQ(Md5OfFile(to), Source("b.bin"));
  EXPECT_EQ(server.Requests().back().range, "bytes=70000-");
  EXPECT_TRUE(log_.Contains(LogLevel::Info, "starts over"));
}

// A run that the server cuts short leaves part of version 1 and its validator; then version 2 (same
// size, so only the validator tells them apart) replaces it on the server.
class HttpValidatorTest : public HttpBreakPointLoaderTest {
 protected:
  void SetUp() override {
    MakeFile(root_ / "files/v.bin", 120000, 5);
    server_ = std::make_unique<testkit::FaultServer>(root_ / "files");
    loader_ = MakeLoader(server_->Url("/v.bin"), data_ / "v.bin");
    loader_->Init();
    server_->SetRules(R"([{"drop_after": 50000, "times": 1}])");
    loader_->BeginLoad();
    // No frames, so the failed run is not retried yet.
    for (int i = 0; i < 2000 && loader_->GetStatus() != DownLoadStatus::Error; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(loader_->GetStatus(), DownLoadStatus::Error);
    ASSERT_EQ(fs::file_size(loader_->tmpPath), 50000u);
    validator_ = testkit::ReadFile(loader_->validatorPath());
    ASSERT_FALSE(validator_.empty());
    MakeFile(root_ / "files/v.bin", 120000, 6);
  }

  std::unique_ptr<testkit::FaultServer> server_;
  HTTPBreakPointLoader* loader_ = nullptr;
  std::string validator_;
};

TEST_F(HttpValidatorTest, InitDropsAPartialFileOfAnOlderVersion) {
  events_.calls.clear();
  loader_->Init();
  EXPECT_EQ(loader_->GetCurSize(), 0);
  EXPECT_FALSE(fs::exists(loader_->tmpPath));
  EXPECT_TRUE(log_.Contains(LogLevel::Info, "changed on the server"));
  loader_->BeginLoad();
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(events_.calls, std::vector<std::string>{"suc"});
  EXPECT_EQ(Md5OfFile(data_ / "v.bin"), Source("v.bin"));
  EXPECT_EQ(server_->Requests().back().range, "");
}

TEST_F(HttpValidatorTest, ARetryAfterTheChangeSendsIfRangeAndStartsOver) {
  ASSERT_TRUE(RunToEnd());  // the frame loop retries the failed run
  EXPECT_EQ(events_.calls, (std::vector<std::string>{"retry 1/5", "suc"}));
  EXPECT_EQ(Md5OfFile(data_ / "v.bin"), Source("v.bin"));
  const auto requests = server_->Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[2].range, "bytes=50000-");
  EXPECT_EQ(requests[2].ifRange, validator_);
  EXPECT_TRUE(log_.Contains(LogLevel::Info, "starts over"));
}

TEST_F(HttpBreakPointLoaderTest, AServerThatAlwaysFailsGetsFiveRetriesASecondApartThenOneErr) {
  MakeFile(root_ / "files/e.bin", 10000, 8);
  testkit::FaultServer server(root_ / "files");
  auto* loader = MakeLoader(server.Url("/e.bin"), data_ / "e.bin");
  loader->Init();
  server.SetRules(R"([{"status": 503}])");
  loader->BeginLoad();
  ASSERT_TRUE(RunToEnd());
  engine_->Step(120);  // nothing more comes

  auto expected = events_.Retries(5);
  expected.push_back("err");
  EXPECT_EQ(events_.calls, expected);
  for (size_t i = 1; i < events_.retryTimes.size(); ++i)
    EXPECT_GE(events_.retryTimes[i] - events_.retryTimes[i - 1], 1.0);
  EXPECT_EQ(server.Requests().size(), 7u);  // the probe and six runs
  EXPECT_EQ(log_.Count(LogLevel::Error, "下载出错："), 6);
  EXPECT_EQ(loader->GetStatus(), DownLoadStatus::None);
  EXPECT_FALSE(fs::exists(data_ / "e.bin"));

  // A new Init starts the count again.
  server.SetRules("[]");
  events_.calls.clear();
  loader->Init();
  EXPECT_EQ(loader->retryCount, 0);
  loader->BeginLoad();
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(events_.calls, std::vector<std::string>{"suc"});
}

TEST_F(HttpBreakPointLoaderTest, AFailedSizeProbeLogsAndLeavesTheSizesAsTheyWere) {
  MakeFile(root_ / "files/x.bin", 3000, 14);
  testkit::FaultServer server(root_ / "files");
  const int port = testkit::FreeLoopbackPort();
  struct Case {
    std::string url, rules, logged;
  };
  const Case cases[] = {
      {"http://127.0.0.1:" + std::to_string(port) + "/x.bin", "[]", std::to_string(port)},  // nothing listening
      {server.Url("/x.bin"), R"([{"head_delay": 3}])", "no response within 300 ms"},
      {server.Url("/x.bin"), R"([{"status": 404}])", "answered 404"},
  };
  testkit::WriteFile(data_ / "x.bin.tmp", "partial");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url + " " + c.rules);
    log_.Clear();
    server.SetRules(c.rules);
    auto* loader = MakeLoader(c.url, data_ / "x.bin");
    loader->Timeout = 300;
    const auto start = std::chrono::steady_clock::now();
    loader->Init();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
    EXPECT_EQ(loader->GetTotalSize(), -1);
    EXPECT_EQ(loader->GetCurSize(), 0);  // the partial file is not even looked at
    EXPECT_TRUE(log_.Contains(LogLevel::Error, c.logged));
    EXPECT_FALSE(loader->CheckFinish());
    engine::Object::DestroyImmediate(loader->gameObject());
  }

  // Without a known size a run cannot finish, even when the whole body arrives.
  server.SetRules("[]");
  fs::remove(data_ / "x.bin.tmp");
  auto* unsized = MakeLoader(server.Url("/x.bin"), data_ / "x.bin");
  unsized->BeginLoad();
  ASSERT_TRUE(StepUntilReal(*engine_, [&] { return !events_.calls.empty(); }));
  EXPECT_EQ(events_.calls, std::vector<std::string>{"retry 1/5"});
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "the body ended after 3000 of -1 bytes"));
  EXPECT_FALSE(fs::exists(data_ / "x.bin"));
}

TEST_F(HttpBreakPointLoaderTest, AnswersThatCannotContinueTheFileFailTheRun) {
  MakeFile(root_ / "files/f.bin", 5000, 9);
  testkit::FaultServer server(root_ / "files");
  struct Case {
    const char* rules;
    int64_t partial;  // bytes already on disk
    const char* logged;
  };
  const Case cases[] = {
      {R"([{"status": 404}])", 0, "answered 404"},
      {R"([{"status": 500}])", 1000, "answered 500"},
      {"[]", 5000, "answered 416"},  // a complete partial file asks for a range past the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rules);
    log_.Clear();
    events_.calls.clear();
    server.Reset();
    const fs::path to = data_ / "f.bin";
    std::error_code ignored;
    fs::remove(to, ignored);
    fs::remove(data_ / "f.bin.tmp", ignored);
    if (c.partial > 0)
      testkit::WriteFile(data_ / "f.bin.tmp",
                         testkit::ReadFile(root_ / "files/f.bin").substr(0, static_cast<size_t>(c.partial)));
    auto* loader = MakeLoader(server.Url("/f.bin"), to);
    loader->Init();
    server.SetRules(c.rules);
    loader->BeginLoad();
    ASSERT_TRUE(StepUntilReal(*engine_, [&] { return !events_.calls.empty(); }));
    EXPECT_EQ(events_.calls, std::vector<std::string>{"retry 1/5"});
    EXPECT_TRUE(log_.Contains(LogLevel::Error, c.logged));
    EXPECT_EQ(fs::file_size(data_ / "f.bin.tmp"), static_cast<uintmax_t>(c.partial));  // nothing appended
    engine::Object::DestroyImmediate(loader->gameObject());
  }
}

TEST_F(HttpBreakPointLoaderTest, TimeOutsEndTheRunAndTheRetryFinishes) {
  MakeFile(root_ / "files/g.bin", 100000, 10);
  testkit::FaultServer server(root_ / "files");
  struct Case {
    const char* rules;
    const char* logged;
  };
  const Case cases[] = {
      {R"([{"stall_after": 30000, "stall_seconds": 20, "times": 1}])", "read time-out"},
      {R"([{"head_delay": 3, "times": 1}])", "no response within 1000 ms"},
  };
  // Well below the faults' 3 and 20 seconds, well above what a healthy answer takes on a busy machine.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rules);
    events_.calls.clear();
    std::error_code ignored;
    fs::remove(data_ / "g.bin", ignored);
    auto* loader = MakeLoader(server.Url("/g.bin"), data_ / "g.bin");
    loader->ReadWriteTimeout = 1000;
    loader->Timeout = 1000;
    loader->Init();
    server.SetRules(c.rules);
    loader->BeginLoad();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(events_.calls, (std::vector<std::string>{"retry 1/5", "suc"}));
    EXPECT_TRUE(log_.Contains(LogLevel::Error, c.logged));
    EXPECT_EQ(Md5OfFile(data_ / "g.bin"), Source("g.bin"));
    engine::Object::DestroyImmediate(loader->gameObject());
  }
}

TEST_F(HttpBreakPointLoaderTest, DisablingStopsTheWorkerAndEnablingRetriesOnTheNextFrame) {
  MakeFile(root_ / "files/h.bin", 400000, 11);
  testkit::FaultServer server(root_ / "files");
  auto* loader = MakeLoader(server.Url("/h.bin"), data_ / "h.bin");
  loader->Init();
  server.SetRules(R"([{"rate": 400000, "times": 1}])");
  loader->BeginLoad();
  ASSERT_TRUE(StepUntilReal(*engine_, [&] { return loader->GetCurSize() > 50000; }));
  loader->SetEnabled(false);
  EXPECT_FALSE(loader->GetWorking());
  ASSERT_TRUE(StepUntilReal(*engine_, [&] { return loader->GetStatus() == DownLoadStatus::Error; }, 5));
  engine_->Step(120);  // disabled: no retry
  EXPECT_TRUE(events_.calls.empty());
  const auto kept = fs::file_size(loader->tmpPath);
  EXPECT_GT(kept, 50000u);
  EXPECT_LT(kept, 400000u);

  loader->SetEnabled(true);
  engine_->Step();
  EXPECT_EQ(events_.calls, std::vector<std::string>{"retry 1/5"});
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(events_.calls, (std::vector<std::string>{"retry 1/5", "suc"}));
  EXPECT_EQ(Md5OfFile(data_ / "h.bin"), Source("h.bin"));
  EXPECT_EQ(server.Requests().back().range, "bytes=" + std::to_string(kept) + "-");
  EXPECT_EQ(log_.Count(LogLevel::Error, ""), 0);  // a stop is not an error line
}

TEST_F(HttpBreakPointLoaderTest, DisablingDuringTheRetryWaitKeepsTheRetryForTheEnable) {
  MakeFile(root_ / "files/i.bin", 20000, 12);
  testkit::FaultServer server(root_ / "files");
  auto* loader = MakeLoader(server.Url("/i.bin"), data_ / "i.bin");
  loader->Init();
  server.SetRules(R"([{"status": 502, "times": 1}])");
  loader->BeginLoad();
  ASSERT_TRUE(StepUntilReal(*engine_, [&] { return !events_.calls.empty(); }));
  loader->SetEnabled(false);  // inside the one-second wait
  engine_->Step(120);
  EXPECT_EQ(server.Requests().size(), 2u);  // no run while disabled
  loader->SetEnabled(true);
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(events_.calls, (std::vector<std::string>{"retry 1/5", "suc"}));
  EXPECT_EQ(Md5OfFile(data_ / "i.bin"), Source("i.bin"));
}

TEST_F(HttpBreakPointLoaderTest, F12StopsTheRunningWorkerAndStartsTheRetryPath) {
  MakeFile(root_ / "files/j.bin", 300000, 13);
  testkit::FaultServer server(root_ / "files");
  auto* loader = MakeLoader(server.Url("/j.bin"), data_ / "j.bin");
  loader->Init();
  server.SetRules(R"([{"rate": 300000, "times": 1}])");
  loader->BeginLoad();
  ASSERT_TRUE(StepUntilReal(*engine_, [&] { return loader->GetCurSize() > 30000; }));
  engine_->engine().input().FeedKey(engine::KeyCode::F12, true);
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(events_.calls, (std::vector<std::string>{"retry 1/5", "suc"}));
  EXPECT_EQ(Md5OfFile(data_ / "j.bin"), Source("j.bin"));
}

// Offsets past 2 GiB: sparse files keep this cheap (only the last bytes are real and sent).
TEST_F(HttpBreakPointLoaderTest, APartialFileOverTwoGibibytesResumesFromItsExactOffset) {
  const int64_t head = (int64_t{1} << 31) + 1000;  // already on disk
  const int64_t size = head + 4000;
  const std::string tail = [] {
    std::string t;
    for (int i = 0; i < 5000; ++i) t.push_back(static_cast<char>('a' + i % 26));
    return t;
  }();
  {
    std::ofstream out(root_ / "files/huge.bin", std::ios::binary);
    out.seekp(static_cast<std::streamoff>(size - 5000));
    out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
  }
  testkit::WriteFile(data_ / "huge.bin.tmp", "");
  fs::resize_file(data_ / "huge.bin.tmp", static_cast<uintmax_t>(head));
  testkit::FaultServer server(root_ / "files");
  auto* loader = MakeLoader(server.Url("/huge.bin"), data_ / "huge.bin");

  loader->Init();
  EXPECT_EQ(loader->GetTotalSize(), size);
  EXPECT_EQ(loader->GetCurSize(), head);
  loader->BeginLoad();
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(events_.calls, std::vector<std::string>{"suc"});
  EXPECT_EQ(server.Requests().back().range, "bytes=" + std::to_string(head) + "-");
  ASSERT_EQ(static_cast<int64_t>(fs::file_size(data_ / "huge.bin")), size);
  std::ifstream in(data_ / "huge.bin", std::ios::binary);
  in.seekg(static_cast<std::streamoff>(head));
  std::string got(4000, '\0');
  in.read(got.data(), 4000);
  EXPECT_EQ(got, tail.substr(1000));
}

// The whole story of a large hot update on a bad network: dropped connections, a stall past the read
// time-out, the component disabled and enabled, and the process ended with the temporary file left
// behind and started again. Every interruption comes at a random point.
TEST_F(HttpBreakPointLoaderTest, ALargeDownloadSurvivesEveryInterruptionByteForByte) {
  const int64_t size = (redoubt::testing::kSanitized ? 8 : 64) << 20;
  const uint32_t seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  auto somewhere = [&](int64_t from, int64_t span) {
    return from + std::uniform_int_distribution<int64_t>(span / 16, span / 5)(random);
  };
  MakeFile(root_ / "files/update.zip", size, seed);
  testkit::FaultServer server(root_ / "files");
  const fs::path to = data_ / "download_tmp/update.zip";
  const int rate = static_cast<int>(size / 2);  // about two seconds for the whole file when throttled

  auto* loader = MakeLoader(server.Url("/update.zip"), to);
  loader->ReadWriteTimeout = 400;
  loader->Init();
  ASSERT_EQ(loader->GetTotalSize(), size);
  // Run 1 drops, run 2 drops again, run 3 stalls past the read time-out, run 4 is throttled so that
  // it can be disabled, run 5 throttled so that the process can end in the middle of it.
  const int64_t drop1 = somewhere(0, size), drop2 = somewhere(0, size), stall = somewhere(0, size);
  server.SetRules(R"([{"drop_after": )" + std::to_string(drop1) + R"(, "times": 1},
                      {"drop_after": )" + std::to_string(drop2) + R"(, "times": 1},
                      {"stall_after": )" + std::to_string(stall) + R"(, "stall_seconds": 10, "times": 1},
                      {"rate": )" + std::to_string(rate) + R"(, "times": 2}])");
  loader->BeginLoad();
  ASSERT_TRUE(StepUntilReal(*engine_, [&] { return events_.calls.size() == 3 && loader->GetStatus() == DownLoadStatus::DownLoading && loader->GetCurSize() > drop1 + drop2 + stall; }, 30));
  const int64_t disableAt = somewhere(loader->GetCurSize(), size - loader->GetCurSize());
  ASSERT_TRUE(StepUntilReal(*engine_, [&] { return loader->GetCurSize() > disableAt; }, 30));
  loader->SetEnabled(false);
  ASSERT_TRUE(StepUntilReal(*engine_, [&] { return loader->GetStatus() == DownLoadStatus::Error; }, 10));
  loader->SetEnabled(true);
  const int64_t endAt = somewhere(loader->GetCurSize(), size - loader->GetCurSize());
  ASSERT_TRUE(StepUntilReal(*engine_, [&] { return loader->GetStatus() == DownLoadStatus::DownLoading && loader->GetCurSize() > endAt; }, 30));
  EXPECT_EQ(events_.calls, events_.Retries(4));
  EXPECT_FALSE(fs::exists(to));

  // The process ends: the engine and every object go, the worker is stopped on the way out.
  engine_.reset();
  const auto left = static_cast<int64_t>(fs::file_size(to.string() + ".tmp"));
  EXPECT_GT(left, endAt);
  EXPECT_LT(left, size);

  // A new process: a new engine, a new loader on the same files, Init and BeginLoad go on from there.
  engine_ = std::make_unique<testkit::TestEngine>();
  Events second;
  auto* again = engine::GameObject::Create("downloader")->AddComponent<HTTPBreakPointLoader>();
  again->url = server.Url("/update.zip");
  again->to = to.string();
  second.Attach(*again);
  again->Init();
  EXPECT_EQ(again->GetCurSize(), left);
  EXPECT_FALSE(again->CheckFinish());
  again->BeginLoad();
  ASSERT_TRUE(StepUntilReal(*engine_, [&] { return second.Ended(); }, 30));
  EXPECT_EQ(second.calls, std::vector<std::string>{"suc"});
  EXPECT_EQ(Md5OfFile(to), Source("update.zip"));

  // Every resumed request asked for exactly the bytes it lacked, tied to the same content.
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 8u);  // probe, runs 1-5, probe, the last run
  EXPECT_EQ(requests[1].range, "");
  EXPECT_EQ(requests[2].range, "bytes=" + std::to_string(drop1) + "-");
  EXPECT_EQ(requests[3].range, "bytes=" + std::to_string(drop1 + drop2) + "-");
  EXPECT_EQ(requests[4].range, "bytes=" + std::to_string(drop1 + drop2 + stall) + "-");
  EXPECT_EQ(requests[7].range, "bytes=" + std::to_string(left) + "-");
  for (size_t i = 2; i < requests.size(); ++i) {
    if (i == 6) continue;  // the second size probe
    EXPECT_FALSE(requests[i].ifRange.empty()) << i;
  }
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "read time-out"));
  EXPECT_FALSE(log_.Contains(LogLevel::Info, "starts over"));
}

}  // namespace

// A hostile server cannot fill the disk or hold a download for ever: every run below ends on its own,
// within seconds, with the temporary file no larger than the limits allow.
class HostileServerTest : public HttpBreakPointLoaderTest {
 protected:
  HostileServerTest() {
    std::string json = testkit::ReadFile(testkit::SourceDir() / "config/dev-settings.json");
    json.erase(json.rfind('}'));
    json += R"(, "download_max_bytes": 1048576, "download_min_rate": 4096, "download_min_rate_seconds": 2})";
    engine::Settings::SetCurrent(engine::Settings::Parse(json, "small-limits"));
  }
  ~HostileServerTest() override { testkit::UseDevSettings(); }

  // Runs once (no frames, so no retry) and answers the seconds it took.
  double RunOnce(HTTPBreakPointLoader& loader) {
    const auto start = std::chrono::steady_clock::now();
    loader.BeginLoad();
    while (loader.GetStatus() == DownLoadStatus::DownLoading &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
};

TEST_F(HostileServerTest, EndlessLyingOrDrippingAnswersFailTheRunWithinTheLimits) {
  MakeFile(root_ / "files/f.bin", 3000, 21);
  testkit::FaultServer server(root_ / "files");
  struct Case {
    const char* what;
    const char* rules;
    int64_t probed;  // totalSize after Init
    const char* logged;
  } cases[] = {
      {"a chunked answer that never ends", R"([{"endless": true}])", -1, "download_max_bytes"},
      {"a length larger than the limit", R"([{"length": 10737418240, "endless": true}])", 10737418240,
       "announces 10737418240 bytes"},
      {"a length larger than the file, then zeros", R"([{"length": 900000, "endless": true}])", 900000, ""},
      {"a byte every half second", R"([{"rate": 2}])", 3000, "too slow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    log_.Clear();
    server.SetRules(c.rules);
    const fs::path to = data_ / (std::string(c.what) + ".bin");
    auto* loader = MakeLoader(server.Url("/f.bin"), to);
    loader->Init();
    EXPECT_EQ(loader->GetTotalSize(), c.probed);
    const double seconds = RunOnce(*loader);
    if (c.probed == 900000) {  // bounded by what was announced: it ends as the announced file
      EXPECT_EQ(loader->GetStatus(), DownLoadStatus::Finish);
      EXPECT_EQ(fs::file_size(to), 900000u);
    } else {
      EXPECT_EQ(loader->GetStatus(), DownLoadStatus::Error);
      EXPECT_TRUE(log_.Contains(LogLevel::Error, c.logged)) << c.logged;
      EXPECT_FALSE(fs::exists(to));
      EXPECT_LE(fs::file_size(loader->tmpPath), 1048576u);
    }
    EXPECT_LT(seconds, 8.0);
    engine::Object::DestroyImmediate(loader->gameObject());
  }
}

TEST_F(HostileServerTest, TheSizeProbeGivesUpWithinItsDeadlineWhateverTheTimeOuts) {
  MakeFile(root_ / "files/f.bin", 3000, 22);
  testkit::FaultServer server(root_ / "files");
  server.SetRules(R"([{"head_delay": 30}])");
  auto* loader = MakeLoader(server.Url("/f.bin"), data_ / "f.bin");
  loader->Timeout = -1;  // the scripts may turn the head time-out off
  loader->ReadWriteTimeout = -1;
  const auto start = std::chrono::steady_clock::now();
  loader->Init();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(seconds, HTTPBreakPointLoader::kProbeDeadlineMs / 1000.0 - 0.5);
  EXPECT_LT(seconds, HTTPBreakPointLoader::kProbeDeadlineMs / 1000.0 + 2);
  EXPECT_EQ(loader->GetTotalSize(), -1);
  EXPECT_EQ(log_.Count(LogLevel::Error, ""), 1);
}
