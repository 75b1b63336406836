// Web requests against servers on loopback started by the test.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "engine/AssetBundle.h"
#include "engine/TextAsset.h"
#include "engine/Texture2D.h"
#include "engine/WebRequest.h"
#include "tests/testkit/TestKit.h"

// POSIX leaves the declaration of this variable to the program. It is handed to posix_spawnp so
// that the script runs with the test's own environment.
extern char** environ;

namespace {

using namespace engine;
using Result = WebRequest::Result;

// The script's servers, for the whole suite.
struct Servers {
  // Stays at -1 unless the script was started; the destructor signals and waits only for a
  // positive id.
  pid_t pid = -1;
  // The write end of the script's standard input. Nothing is written to it: holding it open keeps
  // the script alive.
  int toChild = -1;
  // Ports reported by the script. Zero means that the server is not there: without http every test
  // fails in SetUp, without https only the certificate test is skipped.
  int http = 0, silent = 0, https = 0;
  // Members are destroyed after the destructor's body, so the directory goes only once the script
  // using it has ended.
  testkit::TempDir files;

  // Writes the files to be served, starts the script and waits for its ports. A step that fails
  // leaves the ports at zero instead of reporting an error; SetUp turns that into a test failure.
  Servers() {
    Texture2D picture(5, 3);
    picture.Fill({10, 20, 30, 255});
    testkit::WriteFile(files / "pic.png", ToText(picture.EncodeToPNG()));
    BundleWriter bundle("web.ab");
    bundle.Add("hello", AssetKind::Text, ToBytes("from the web"));
    testkit::WriteFile(files / "web.ab", ToText(bundle.Build()));
    Bytes damaged = bundle.Build();
    damaged[bundle_format::kHeaderSize + 2] ^= 1;  // in the table: refused at open
    testkit::WriteFile(files / "damaged.ab", ToText(damaged));
    testkit::WriteFile(files / "note.txt", "local text");

    std::string cert = (files / "cert.pem").string(), key = (files / "key.pem").string();
    // A self-signed certificate: no authority vouches for it, which is what the https test needs.
    // If the command fails, the script is started without the two file arguments.
    std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -days 1 -keyout " + key +
                       " -out " + cert + " >/dev/null 2>&1";
    bool tls = std::system(make.c_str()) == 0;

    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The script reads from the first pipe as its standard input and writes to the second as its
    // standard output.
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // The script must not keep a copy of the write end of its own input, or closing toChild would
    // never give it an end of file.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string script = (testkit::SourceDir() / "tests/engine/WebTestServer.py").string();
    std::string dir = files.path().string();
    // The pointers lead into the strings above, which must stay alive and unchanged until the
    // script has been spawned. The list ends with a null pointer, as exec requires.
    std::vector<char*> argv = {const_cast<char*>("python3"), script.data(), dir.data()};
    if (tls) {
      argv.push_back(cert.data());
      argv.push_back(key.data());
    }
    argv.push_back(nullptr);
    if (posix_spawnp(&pid, "python3", &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    // The parent has to drop its copy of the write end. Otherwise the read below would wait
    // forever if the script ended without printing a line.
    close(out[1]);
    toChild = in[1];
    FILE* fromChild = fdopen(out[0], "r");
    char line[128] = {};
    // Blocks until the script prints its line or exits, so the ports are known before any test
    // runs. A line such as "PORTS 8001 8002 0" leaves https at zero.
    if (pid > 0 && fromChild && std::fgets(line, sizeof line, fromChild))
      std::sscanf(line, "PORTS %d %d %d", &http, &silent, &https);
    if (fromChild) std::fclose(fromChild);
  }
  // Closing the pipe asks the script to end, and the signal covers the case where it does not
  // react. waitpid then collects it, so no zombie process remains.
  ~Servers() {
    if (toChild >= 0) close(toChild);  // the script ends when its input closes
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(http) + path; }
};

class WebRequestTest : public ::testing::Test {
 protected:
  // Making a key and starting the script are slow, so they are done once for the suite and not for
  // each test.
  static void SetUpTestSuite() { servers_ = new Servers(); }
  static void TearDownTestSuite() {
    delete servers_;
    servers_ = nullptr;
  }
  // A failed assertion here keeps the test body from running, so no test sends requests to port
  // zero.
  void SetUp() override { ASSERT_GT(servers_->http, 0) << "the loopback servers did not start"; }
  void TearDown() override { AssetBundle::UnloadAllAssetBundles(false); }

  // Steps frames in real time until the operation is done (libcurl works in real time).
  bool Finish(const std::shared_ptr<WebRequestAsyncOperation>& op, double seconds = 10) {
    // The deadline guards against a transfer that never ends. It uses the steady clock, so changes
    // to the system time do not move it.
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!op->isDone() && std::chrono::steady_clock::now() < end) {
      engine_.Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // True means only that the operation ended; whether the request succeeded is in its result().
    return op->isDone();
  }

  static Servers* servers_;
  testkit::TestEngine engine_;
};
Servers* WebRequestTest::servers_ = nullptr;

TEST_F(WebRequestTest, GetGivesTheBodyAsUtf8TextWithStatusAndHeaders) {
  auto request = WebRequest::Get(servers_->Url("/text"));
  auto op = request->SendWebRequest();
  // Sending again while the request runs starts no second transfer but returns the same operation.
  EXPECT_EQ(request->SendWebRequest(), op);
  EXPECT_FALSE(request->isDone());
  ASSERT_TRUE(Finish(op));
  EXPECT_EQ(request->result(), Result::Success) << request->error();
  EXPECT_EQ(request->error(), "");
  EXPECT_EQ(request->responseCode(), 200);
  EXPECT_EQ(request->text(), "h\u00e9llo w\u00f6rld \u4e2d");
  // Both sizes count bytes: the accented letters take two each and the Chinese character three.
  EXPECT_EQ(request->data().size(), request->text().size());
  // HTTP header names ignore case, hence the odd spelling in the lookup.
  EXPECT_EQ(request->GetResponseHeader("x-TEST"), "yes");
  EXPECT_EQ(request->downloadProgress(), 1.0f);
}

TEST_F(WebRequestTest, AnErrorStatusIsAProtocolErrorWithTheStatusLineAndTheBody) {
  auto request = WebRequest::Get(servers_->Url("/missing"));
  ASSERT_TRUE(Finish(request->SendWebRequest()));
  EXPECT_EQ(request->result(), Result::ProtocolError);
  EXPECT_EQ(request->responseCode(), 404);
  EXPECT_EQ(request->error(), "HTTP/1.1 404 Not Found");
  EXPECT_EQ(request->text(), "no such page");
}

TEST_F(WebRequestTest, FormPostSendsEscapedFieldsInOrder) {
  auto request = WebRequest::Post(servers_->Url("/echo"), {{"name", "\u4e2d"}, {"b", "x y&z=1"}, {"empty", ""}});
  ASSERT_TRUE(Finish(request->SendWebRequest()));
  EXPECT_EQ(request->result(), Result::Success) << request->error();
  // The character U+4E2D is sent as its three UTF-8 bytes, E4 B8 AD. A space becomes %20, not a
  // plus sign, and the & and = inside a value are escaped so they cannot pass for separators. The
  // empty field is still sent.
  EXPECT_EQ(request->text(), "application/x-www-form-urlencoded|name=%E4%B8%AD&b=x%20y%26z%3D1&empty=");
}

TEST_F(WebRequestTest, PicturesAndBundlesAreDecodedOrReportedAsDataErrors) {
  auto picture = WebRequest::GetTexture(servers_->Url("/files/pic.png"));
  auto notPicture = WebRequest::GetTexture(servers_->Url("/text"));
  auto bundle = WebRequest::GetAssetBundle(servers_->Url("/files/web.ab"));
  auto damaged = WebRequest::GetAssetBundle(servers_->Url("/files/damaged.ab"));
  for (auto* r : {&picture, &notPicture, &bundle, &damaged}) ASSERT_TRUE(Finish((*r)->SendWebRequest()));

  EXPECT_EQ(picture->result(), Result::Success) << picture->error();
  ASSERT_TRUE(picture->texture());
  EXPECT_EQ(picture->texture()->width(), 5);
  // Pixel (4, 2) is the far corner of a 5 by 3 picture, so the whole of it must have been decoded.
  EXPECT_EQ(picture->texture()->GetPixel32(4, 2), (Color32{10, 20, 30, 255}));

  EXPECT_EQ(notPicture->result(), Result::DataProcessingError);
  EXPECT_FALSE(notPicture->texture());
  EXPECT_EQ(notPicture->error(), "Picture could not be decoded: not a PNG or JPEG picture");

  EXPECT_EQ(bundle->result(), Result::Success) << bundle->error();
  ASSERT_TRUE(bundle->assetBundle());
  EXPECT_EQ(bundle->assetBundle()->LoadAsset<TextAsset>("hello")->text(), "from the web");

  EXPECT_EQ(damaged->result(), Result::DataProcessingError);
  EXPECT_NE(damaged->error().find("damaged bundle"), std::string::npos) << damaged->error();
}

TEST_F(WebRequestTest, FileAddressesReadLocalFiles) {
  auto local = WebRequest::Get("file://" + (servers_->files / "note.txt").string());
  auto missing = WebRequest::Get("file://" + (servers_->files / "none.txt").string());
  ASSERT_TRUE(Finish(local->SendWebRequest()));
  ASSERT_TRUE(Finish(missing->SendWebRequest()));
  EXPECT_EQ(local->result(), Result::Success) << local->error();
  EXPECT_EQ(local->text(), "local text");
  // No HTTP status exists for a file, so a missing one is a ConnectionError and not a
  // ProtocolError.
  EXPECT_EQ(missing->result(), Result::ConnectionError);
  EXPECT_NE(missing->error().find("none.txt"), std::string::npos) << missing->error();
}

TEST_F(WebRequestTest, AServerThatNeverAnswersTimesOut) {
  auto request = WebRequest::Get("http://127.0.0.1:" + std::to_string(servers_->silent) + "/");
  request->SetTimeout(1);
  auto start = std::chrono::steady_clock::now();
  // The limit of 10 seconds is well above the request's own timeout of 1, so it is the request
  // that gives up first. The lower bound on the time taken rules out a connection that was simply
  // refused at once.
  ASSERT_TRUE(Finish(request->SendWebRequest(), 10));
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(request->result(), Result::ConnectionError);
  EXPECT_EQ(request->error(), "Request timeout");
  EXPECT_GE(took, 0.9);
  EXPECT_LT(took, 5.0);
}

TEST_F(WebRequestTest, AbortAndDestructionCancelTheTransfer) {
  std::string silent = "http://127.0.0.1:" + std::to_string(servers_->silent) + "/";
  auto aborted = WebRequest::Get(silent);
  auto op = aborted->SendWebRequest();
  int completions = 0;
  op->OnCompleted([&](AsyncOperation&) { ++completions; });
  engine_.Step(3);
  EXPECT_FALSE(op->isDone());
  // Abort marks the request as done immediately, but its operation completes in the next frame.
  // The callback must still run, and exactly once.
  aborted->Abort();
  EXPECT_TRUE(aborted->isDone());
  EXPECT_EQ(aborted->error(), "Request aborted");
  engine_.Step();
  EXPECT_TRUE(op->isDone());
  EXPECT_EQ(completions, 1);

  auto dropped = WebRequest::Get(silent);
  auto droppedOp = dropped->SendWebRequest();
  engine_.Step(3);
  dropped.reset();  // the owner goes away
  // The operation is held separately and outlives its request, so it must drop its pointer to it.
  // It still completes in the next frame and leaves no operation running.
  EXPECT_EQ(droppedOp->webRequest(), nullptr);
  engine_.Step();
  EXPECT_TRUE(droppedOp->isDone());
  EXPECT_EQ(AsyncOperation::RunningCount(), 0u);
}

TEST_F(WebRequestTest, OnlyWebAndFileAddressesAndNoRedirectsToFiles) {
  auto redirected = WebRequest::Get(servers_->Url("/to-file"));
  auto ftp = WebRequest::Get("ftp://127.0.0.1:" + std::to_string(servers_->http) + "/");
  ASSERT_TRUE(Finish(redirected->SendWebRequest()));
  ASSERT_TRUE(Finish(ftp->SendWebRequest()));
  EXPECT_EQ(redirected->result(), Result::ConnectionError);
  EXPECT_EQ(ftp->result(), Result::ConnectionError);
  EXPECT_FALSE(ftp->error().empty());
}

TEST_F(WebRequestTest, HttpsRefusesACertificateThatIsNotTrusted) {
  if (servers_->https == 0) GTEST_SKIP() << "openssl could not make a certificate";
  auto request = WebRequest::Get("https://127.0.0.1:" + std::to_string(servers_->https) + "/text");
  ASSERT_TRUE(Finish(request->SendWebRequest()));
  EXPECT_EQ(request->result(), Result::ConnectionError);
  // The message has to mention the certificate; a server that could not be reached would give the
  // same result() and must not pass for a refusal.
  EXPECT_NE(request->error().find("certificate"), std::string::npos) << request->error();
}

// No frame is stepped here, so WaitForCompletion has to move the transfer along by itself.
TEST_F(WebRequestTest, WaitForCompletionDrivesTransfersWithoutFrames) {
  auto request = WebRequest::Get(servers_->Url("/text"));
  request->SendWebRequest()->WaitForCompletion();
  EXPECT_EQ(request->result(), Result::Success) << request->error();
}

}  // namespace
