// The sound output against a real PulseAudio server that each test starts for
// itself (a null sink and a socket in a private runtime folder, so runs never
// meet), with the sink's monitor recorded by parec: what a listener would
// have heard is checked in the recording, not in the answers. Without
// pulseaudio and parec the tests are skipped with a message.
//
// Built with ThreadSanitizer (scripts/test-tsan.sh) the tests drive the same
// paths of the output's thread against its callers, but the checks marked
// HEARING are left out: there the thread runs many times slower than the
// server it feeds, so what a listener heard, and when, tells nothing of the
// program.

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/audio_pulse.h"

extern char** environ;

namespace nilora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kRate = 24000;
constexpr size_t kWindow = kRate / 100;  // 10 ms
constexpr char kSink[] = "nilora_test";

#if defined(__SANITIZE_THREAD__)
constexpr bool kHearingChecked = false;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kHearingChecked = false;
#else
constexpr bool kHearingChecked = true;
#endif
#else
constexpr bool kHearingChecked = true;
#endif
// Marks a check of what was heard, or when: made in the plain build only.
#define HEARING \
  if constexpr (!kHearingChecked) { \
  } else

// Waits for `done` with a generous limit; answers whether it came.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

pid_t spawn(const std::vector<std::string>& args, int out_fd = -1) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (out_fd >= 0)
    posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

void end_process(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGCONT);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

// A loaded machine: a busy loop on each of two cores, each in a session of
// its own as another program's work is (the scheduler then shares the core
// between the loop and this whole process), and the calling thread (with
// every thread and process it starts while this lives: the output's thread,
// the recorder) held to those two cores.
class BusyCores {
 public:
  BusyCores() {
    sched_getaffinity(0, sizeof saved_, &saved_);
    cpu_set_t two;
    CPU_ZERO(&two);
    std::vector<int> cores;
    for (int c = 0; c < CPU_SETSIZE && cores.size() < 2; ++c)
      if (CPU_ISSET(c, &saved_)) cores.push_back(c), CPU_SET(c, &two);
    for (int c : cores) {
      pid_t pid = spawn({"setsid", "sh", "-c", "while :; do :; done"});
      if (pid <= 0) continue;
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(c, &one);
      sched_setaffinity(pid, sizeof one, &one);
      loops_.push_back(pid);
    }
    sched_setaffinity(0, sizeof two, &two);
  }
  ~BusyCores() {
    for (pid_t& pid : loops_) end_process(pid);
    sched_setaffinity(0, sizeof saved_, &saved_);
  }
  BusyCores(const BusyCores&) = delete;
  BusyCores& operator=(const BusyCores&) = delete;

 private:
  cpu_set_t saved_;
  std::vector<pid_t> loops_;
};

// A tone of `ms` at `hz`, as a WAV image the output takes.
std::vector<int16_t> sine(double hz, int ms, double amplitude) {
  std::vector<int16_t> out(static_cast<size_t>(kRate) * ms / 1000);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<int16_t>(amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / kRate));
  return out;
}

std::vector<uint8_t> wav(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> out(44 + 2 * samples.size());
  std::memcpy(out.data() + 44, samples.data(), 2 * samples.size());
  return out;
}

// The RMS of each 10 ms window.
std::vector<double> levels(const std::vector<int16_t>& pcm) {
  std::vector<double> out;
  for (size_t w = 0; (w + 1) * kWindow <= pcm.size(); ++w) {
    double sum = 0;
    for (size_t i = w * kWindow; i < (w + 1) * kWindow; ++i) sum += double(pcm[i]) * pcm[i];
    out.push_back(std::sqrt(sum / kWindow));
  }
  return out;
}

struct Burst {
  size_t start = 0, end = 0;  // in windows
};

// Stretches of windows above `threshold`, gaps of up to 40 ms closed.
std::vector<Burst> bursts(const std::vector<int16_t>& pcm, double threshold = 300) {
  std::vector<Burst> out;
  const auto l = levels(pcm);
  for (size_t w = 0; w < l.size(); ++w) {
    if (l[w] <= threshold) continue;
    if (!out.empty() && w - out.back().end <= 4)
      out.back().end = w + 1;
    else
      out.push_back({w, w + 1});
  }
  return out;
}

class PulseServer {
 public:
  explicit PulseServer(fs::path dir) : dir_(std::move(dir)) {}
  ~PulseServer() { stop(); }

  std::string socket() const { return (dir_ / "pulse" / "native").string(); }

  // Runs a command of the server's own command line (its CLI socket).
  bool command(const std::string& line) {
    const std::string path = (dir_ / "pulse" / "cli").string();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    const std::string text = line + "\n";
    ok = ok && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // The end of what we say ends the session once the command ran.
    ::shutdown(fd, SHUT_WR);
    char buf[256];
    while (ok && ::read(fd, buf, sizeof buf) > 0) {
    }
    ::close(fd);
    return ok;
  }

  // Starts the server; false when pulseaudio cannot run here.
  bool start() {
    fs::create_directories(dir_ / "pulse");
    fs::remove(socket());
    pid_ = spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm", "--use-pid-file=no",
                  "-L", std::string("module-null-sink sink_name=") + kSink, "-L",
                  "module-native-protocol-unix socket=" + socket(), "-L",
                  "module-cli-protocol-unix socket=" + (dir_ / "pulse" / "cli").string()});
    if (pid_ <= 0) return false;
    if (!wait_until([&] { return fs::exists(socket()); }, 20s)) {
      end_process(pid_);
      return false;
    }
    return true;
  }
  void stop() {
    end_process(pid_);
    fs::remove(socket());
  }
  void pause() { kill(pid_, SIGSTOP); }
  void go_on() { kill(pid_, SIGCONT); }

 private:
  fs::path dir_;
  pid_t pid_ = -1;
};

// The sink's monitor, 24 kHz mono 16-bit, gathered on a thread of its own.
class Recorder {
 public:
  ~Recorder() { stop(); }

  bool start() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_ = spawn({"parec", "--raw", "--format=s16le", "--rate=24000", "--channels=1", "--latency-msec=20", "-d",
                  std::string(kSink) + ".monitor"},
                 fds[1]);
    close(fds[1]);
    if (pid_ <= 0) {
      close(fds[0]);
      return false;
    }
    fd_ = fds[0];
    reader_ = std::thread([this] {
      char buf[4096];
      for (;;) {
        const ssize_t n = read(fd_, buf, sizeof buf);
        if (n <= 0) break;
        const auto now = std::chrono::steady_clock::now();
        std::lock_guard lock(mutex_);
        bytes_.insert(bytes_.end(), buf, buf + n);
        // The monitor is paced by the sink: sample k lies k / kRate after
        // the first, which the chunk that came least late places.
        const auto first = now - std::chrono::microseconds(bytes_.size() / 2 * 1000000 / kRate);
        if (!origin_ || first < *origin_) origin_ = first;
      }
    });
    return wait_until([&] { return samples().size() >= kRate / 10; });
  }
  void stop() {
    end_process(pid_);
    if (reader_.joinable()) reader_.join();
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  std::vector<int16_t> samples() {
    std::lock_guard lock(mutex_);
    std::vector<int16_t> out(bytes_.size() / 2);
    std::memcpy(out.data(), bytes_.data(), 2 * out.size());
    return out;
  }
  // Where in the recording the moment `t` lies, in samples (negative: before it).
  long sample_at(std::chrono::steady_clock::time_point t) {
    std::lock_guard lock(mutex_);
    if (!origin_) return 0;
    return static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(t - *origin_).count() * kRate /
                             1000000);
  }
  // Waits until `ms` more have been recorded.
  bool record_on(int ms) {
    const size_t until = samples().size() + static_cast<size_t>(kRate) * ms / 1000;
    return wait_until([&] { return samples().size() >= until; });
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::vector<char> bytes_;
  std::optional<std::chrono::steady_clock::time_point> origin_;
};

class AudioPulseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/nilora-pulse-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    server_ = std::make_unique<PulseServer>(dir_);
    // Set before the output's thread reads them; the server and parec
    // inherit them.
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    setenv("HOME", dir_.c_str(), 1);
    setenv("PULSE_SERVER", ("unix:" + server_->socket()).c_str(), 1);
  }
  void TearDown() override {
    output_.reset();
    recorder_.reset();
    server_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // The server and the recorder; skips the test when pulseaudio cannot run.
  void start_server() {
    if (!server_->start()) GTEST_SKIP() << "pulseaudio could not start here: the sound output's tests need it";
    start_recorder();
  }
  void start_recorder() {
    recorder_ = std::make_unique<Recorder>();
    if (!recorder_->start()) GTEST_SKIP() << "parec could not record the null sink's monitor";
  }

  size_t heard_bursts() { return bursts(recorder_->samples()).size(); }
  // The recording holds `n` sounds; always so where hearing is not checked.
  bool heard_sounds(size_t n) { return !kHearingChecked || heard_bursts() == n; }

  // The output made, and a first sound started on it (an output that refuses
  // while it connects leaves nothing playing).
  void start_output(const std::vector<uint8_t>& image) {
    output_ = make_pulse_audio_output();
    ASSERT_TRUE(wait_until([&] { return output_->play(image); })) << "the output never played";
  }

  fs::path dir_;
  std::unique_ptr<PulseServer> server_;
  std::unique_ptr<Recorder> recorder_;
  std::unique_ptr<AudioOutput> output_;
};

const auto kTapSamples = sine(1000, 120, 12000);
const auto kTap = wav(kTapSamples);

TEST_F(AudioPulseTest, ASoundAskedForWhileConnectingPlaysOnceConnected) {
  start_server();
  if (IsSkipped()) return;
  output_ = make_pulse_audio_output();
  // At once: the output has only begun to connect.
  EXPECT_TRUE(output_->play(kTap));
  // Played or dropped, it is over.
  ASSERT_TRUE(wait_until([&] { return output_->taken() == kTapSamples.size(); }));
  HEARING ASSERT_TRUE(wait_until([&] { return heard_bursts() == 1; })) << "the sound was never heard";
  ASSERT_TRUE(recorder_->record_on(500));
  HEARING EXPECT_EQ(heard_bursts(), 1u);
}

TEST_F(AudioPulseTest, WithoutAServerAPlayAnswersFalseAndSoundComesBackWithALateOrRestartedOne) {
  output_ = make_pulse_audio_output();
  ASSERT_TRUE(wait_until([&] { return !output_->play(kTap); })) << "no server: a play answers false";
  for (const char* what : {"a server started after the output", "a restarted server"}) {
    SCOPED_TRACE(what);
    if (std::string(what) == "a restarted server") {
      server_->stop();
      ASSERT_TRUE(wait_until([&] { return !output_->play(kTap); })) << "the server went: a play answers false";
    }
    start_server();
    if (IsSkipped()) return;
    size_t answered = 0;
    ASSERT_TRUE(wait_until([&] {
      std::this_thread::sleep_for(200ms);
      return output_->play(kTap) && ++answered > 0;
    })) << "sound never came back";
    HEARING ASSERT_TRUE(wait_until([&] { return heard_bursts() == 1; })) << "the sound that answered true was not heard";
    ASSERT_TRUE(recorder_->record_on(500));
    HEARING EXPECT_EQ(heard_bursts(), 1u);
    recorder_.reset();
  }
}

// A server stopped in its tracks: a sound answers false once it has said
// nothing for a second, and none of the sounds asked for meanwhile comes late
// when it goes on; then sound comes back by itself.
TEST_F(AudioPulseTest, AServerThatStopsAnsweringLosesOnlyTheSoundsAskedForMeanwhile) {
  start_server();
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(start_output(kTap));
  ASSERT_TRUE(wait_until([&] { return output_->heard() > 0 && heard_sounds(1); }));
  // The stream is still open: the server owes it requests for samples.
  server_->pause();
  // Asked for before the output can tell: kept, then given up (it counts as
  // over, so a caller that mixes from taken() never plays it later).
  if (output_->play(kTap)) {
    EXPECT_TRUE(wait_until([&] { return output_->taken() == (kTap.size() - 44) / 2; }))
        << "a sound the stopped server never took is still kept to play";
  }
  int refused_after = 0;
  EXPECT_TRUE(wait_until([&] {
    ++refused_after;
    std::this_thread::sleep_for(100ms);
    return !output_->play(kTap);
  })) << "the stopped server's sounds still answer true";
  // Long enough that a stale sound would long have played.
  std::this_thread::sleep_for(3s);
  EXPECT_FALSE(output_->play(kTap));
  server_->go_on();
  size_t answered = 0;
  ASSERT_TRUE(wait_until([&] {
    std::this_thread::sleep_for(200ms);
    return output_->play(kTap) && ++answered > 0;
  })) << "sound never came back";
  HEARING ASSERT_TRUE(wait_until([&] { return heard_bursts() >= 2; }));
  ASSERT_TRUE(recorder_->record_on(1500));
  HEARING EXPECT_EQ(heard_bursts(), 2u) << "a sound asked for while the server was stopped came late (" << refused_after
                                << " asked)";
}

// A server stopped right after its start, before the output has made its
// connection or while it makes it, is noticed as any other: a sound asked a
// second into what it owes answers false, and once it goes on sound comes
// back by itself and is heard.
TEST_F(AudioPulseTest, AServerStoppedRightAfterItsStartIsNoticedAsAnyOther) {
  for (const bool before_output : {true, false}) {
    SCOPED_TRACE(before_output ? "stopped before the output was made" : "stopped as the output connects");
    if (!server_->start()) GTEST_SKIP() << "pulseaudio could not start here: the sound output's tests need it";
    if (before_output) server_->pause();
    output_ = make_pulse_audio_output();
    if (!before_output) server_->pause();
    // Whatever the output had in hand when the server stopped, the first
    // sound asked now is owed an answer by the next second at the latest.
    const auto first = std::chrono::steady_clock::now();
    std::string answered_late;
    bool refused = false;
    for (int i = 0; i <= 20; ++i) {
      std::this_thread::sleep_until(first + i * 150ms);
      const auto into = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - first);
      const bool kept = output_->play(kTap);
      refused = refused || !kept;
      if (kept && into > 1100ms) answered_late += std::to_string(into.count()) + " ms ";
    }
    HEARING EXPECT_EQ(answered_late, "") << "sounds asked this long into the stop answered true";
    EXPECT_TRUE(refused || wait_until([&] { return !output_->play(kTap); })) << "the stopped server's sounds answer true";
    server_->go_on();
    start_recorder();
    if (IsSkipped()) return;
    ASSERT_TRUE(wait_until([&] {
      std::this_thread::sleep_for(200ms);
      return output_->play(kTap);
    })) << "sound never came back";
    HEARING EXPECT_TRUE(wait_until([&] { return heard_bursts() >= 1; })) << "the sound that answered true was not heard";
    output_.reset();
    recorder_.reset();
    server_->stop();
  }
}

// The processor time the output's thread (named "audio") has used, in
// seconds; negative when there is no such thread.
double audio_thread_seconds() {
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (!std::getline(comm, name) || name != "audio") continue;
    std::ifstream stat(task.path() / "stat");
    std::string text;
    std::getline(stat, text);
    // After the name in brackets: the state (field 3) ... user and system
    // time (fields 14 and 15), in clock ticks.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string skip;
    for (int field = 3; field <= 13; ++field) fields >> skip;
    long user = 0, system = 0;
    fields >> user >> system;
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  return -1;
}

// A server that owes an answer is waited for, not polled: once the output
// counts it as not answering, its thread sleeps until there is something to
// do, whether a stream was open or the connection never finished. A thread
// spinning there would take a core from the program and, on a busy machine,
// hold up every command.
TEST_F(AudioPulseTest, TheOutputsThreadSleepsWhileTheServerIsStopped) {
  for (const bool playing : {false, true}) {
    SCOPED_TRACE(playing ? "stopped while a sound plays" : "stopped before the output connected");
    if (!server_->start()) GTEST_SKIP() << "pulseaudio could not start here: the sound output's tests need it";
    if (playing) {
      ASSERT_NO_FATAL_FAILURE(start_output(kTap));
      // Connected, with the stream open and taking the tap.
      ASSERT_TRUE(wait_until([&] { return output_->heard() > 0; }));
      server_->pause();
    } else {
      server_->pause();
      output_ = make_pulse_audio_output();
    }
    ASSERT_TRUE(wait_until([&] { return !output_->play(kTap); })) << "the stopped server's sounds answer true";
    const double before = audio_thread_seconds();
    ASSERT_GE(before, 0) << "no thread named audio";
    // The span over which the thread is watched: a second of the stop.
    const auto from = std::chrono::steady_clock::now();
    ASSERT_TRUE(wait_until([&] { return std::chrono::steady_clock::now() - from >= 1s; }));
    EXPECT_LT(audio_thread_seconds() - before, 0.2) << "the output's thread spun while the server was stopped";
    output_.reset();
    server_->go_on();
    server_->stop();
  }
}

// A tap asked for after something that leaves the output's places behind is
// heard in full: after a stop with nothing to follow it, once the listener
// has gone on from the stop's place (which by then lies in the past); and
// while the server is stopped in its tracks, where nothing of the tap has
// gone to it, so none of it counts as taken, however far the server would
// have read by the clock, and the voice module's mix of what is left (as a
// stop of the clip right after a tap asks) keeps all of it.
TEST_F(AudioPulseTest, ATapIsHeardInFullAfterAStopOrWhileTheServerPauses) {
  start_server();
  if (IsSkipped()) return;
  const size_t tap = kTapSamples.size();
  struct Case {
    const char* what;
    std::vector<uint8_t> first;
    std::function<size_t(AudioOutput&, PulseServer&, Recorder&)> ask;  // answers the samples handed over last
  } cases[] = {
      {"a stop that nothing followed, and the listener gone on since", wav(sine(440, 3000, 3000)),
       [](AudioOutput& out, PulseServer&, Recorder& recorder) -> size_t {
         out.stop();
         EXPECT_TRUE(recorder.record_on(300));
         EXPECT_TRUE(out.play(kTap));
         return kTapSamples.size();
       }},
      {"a server paused for longer than the tap, the rest mixed from taken()", kTap,
       [](AudioOutput& out, PulseServer& server, Recorder&) -> size_t {
         server.pause();
         EXPECT_TRUE(out.play(kTap));
         // Within the second a server may owe an answer.
         std::this_thread::sleep_for(250ms);
         const size_t taken = std::min(out.taken(), kTapSamples.size());
         const std::vector<int16_t> rest(kTapSamples.begin() + static_cast<long>(taken), kTapSamples.end());
         // A server that asked for more just before it stopped has been
         // handed the whole tap: that is the last sound, and nothing is left.
         if (rest.empty()) {
           server.go_on();
           return kTapSamples.size();
         }
         EXPECT_TRUE(out.play(wav(rest)));
         server.go_on();
         return rest.size();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    start_recorder();
    ASSERT_NO_FATAL_FAILURE(start_output(c.first));
    ASSERT_TRUE(wait_until([&] { return heard_sounds(1) && output_->heard() >= std::min(tap, (c.first.size() - 44) / 2); }));
    const size_t last = c.ask(*output_, *server_, *recorder_);
    ASSERT_TRUE(wait_until([&] { return heard_sounds(2) && output_->heard() == last; }))
        << "the tap was never heard (" << last << " samples handed over last)";
    ASSERT_TRUE(recorder_->record_on(200));
    const auto found = bursts(recorder_->samples());
    HEARING ASSERT_EQ(found.size(), 2u);
    HEARING EXPECT_GE((found[1].end - found[1].start) * 10, 100u) << "the tap was heard in part";
    output_.reset();
  }
}

// The output of a shell command; empty when it fails.
std::string output_of(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buf[512];
  while (fgets(buf, sizeof buf, pipe)) out += buf;
  return pclose(pipe) == 0 ? out : std::string();
}

// The stream the server holds for the output; empty when there is none.
std::string stream_index() {
  const std::string inputs = output_of("pactl list short sink-inputs");
  return inputs.substr(0, inputs.find_first_of(" \t"));
}

// The streams the server holds for the output.
size_t stream_count() {
  const std::string inputs = output_of("pactl list short sink-inputs");
  size_t n = 0;
  for (char c : inputs) n += c == '\n';
  return n;
}

// The server stopped in its tracks while sounds keep coming every 0.3 s, as
// clicks do, with a tone or a voice clip playing: every sound asked for once
// it has owed an answer for a second answers false, none asked for before it
// goes on is heard after, and afterwards the output holds one stream at most,
// none once the last sound has long ended.
TEST_F(AudioPulseTest, AStoppedServerIsNoticedWhateverTheRhythmOfTheSoundsAndNothingPlaysLate) {
  start_server();
  if (IsSkipped()) return;
  const auto clip = sine(440, 3000, 3000);
  const auto click = sine(1000, 60, 12000);
  for (const bool clip_playing : {false, true}) {
    SCOPED_TRACE(clip_playing ? "a voice clip playing" : "a tone playing");
    if (clip_playing) start_recorder();
    ASSERT_NO_FATAL_FAILURE(start_output(wav(clip_playing ? clip : click)));
    ASSERT_TRUE(wait_until([&] { return output_->heard() >= (clip_playing ? kRate / 2 : click.size()); }));
    // The recorder hears through the server too: the first click is in the
    // recording before the server stops, so it is not taken for a late one.
    if (!clip_playing) {
      HEARING ASSERT_TRUE(wait_until([&] {
        const auto pcm = recorder_->samples();
        const auto found = bursts(pcm, 6000);
        return found.size() == 1 && levels(pcm).size() >= found[0].end + 10;
      }));
    }
    bool clip_left = clip_playing;
    // As the voice module mixes a click onto what is left of the clip; a
    // refused play ends the clip.
    const auto next = [&] {
      std::vector<int16_t> mix = click;
      if (clip_left) {
        const size_t taken = output_->taken();
        mix.assign(clip.begin() + static_cast<long>(std::min(taken, clip.size())), clip.end());
        mix.resize(std::max(mix.size(), click.size()));
        for (size_t i = 0; i < click.size(); ++i) mix[i] = static_cast<int16_t>(mix[i] + click[i]);
      }
      const bool ok = output_->play(wav(mix));
      clip_left = clip_left && ok;
      return ok;
    };
    server_->pause();
    const auto stopped = std::chrono::steady_clock::now();
    std::string answered_late;
    for (int i = 0; i <= 16; ++i) {
      std::this_thread::sleep_until(stopped + i * 300ms);
      const auto into = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stopped);
      // A second of silence from a server that owes an answer, and a little
      // for the output's thread to have taken in the server's last word.
      if (next() && into > 1100ms) answered_late += std::to_string(into.count()) + " ms ";
    }
    HEARING EXPECT_EQ(answered_late, "") << "sounds asked this long into the stop answered true";
    // All the server sent before it stopped has long reached the recording.
    const size_t recorded_before = recorder_->samples().size();
    server_->go_on();
    ASSERT_TRUE(wait_until([&] {
      std::this_thread::sleep_for(100ms);
      return next();
    })) << "sound never came back";
    const auto asked_after = std::chrono::steady_clock::now();
    HEARING ASSERT_TRUE(wait_until([&] {
      const auto pcm = recorder_->samples();
      return !bursts({pcm.begin() + static_cast<long>(recorded_before), pcm.end()}, 6000).empty();
    })) << "the click asked after the resume was not heard";
    size_t most_streams = 0;
    ASSERT_TRUE(wait_until([&] {
      most_streams = std::max(most_streams, stream_count());
      return recorder_->samples().size() >= recorded_before + kRate * 3 / 2;
    }));
    const auto pcm = recorder_->samples();
    const std::vector<int16_t> since(pcm.begin() + static_cast<long>(recorded_before), pcm.end());
    const auto clicks = bursts(since, 6000);
    std::string heard;
    for (const auto& b : bursts(since)) heard += std::to_string(b.start * 10) + "-" + std::to_string(b.end * 10) + " ms ";
    HEARING EXPECT_EQ(clicks.size(), 1u) << "after the resume the recording holds " << heard
                                 << "where only the click asked after it belongs";
    // What the server had taken in of the clip before it stopped (its buffer,
    // a quarter of a second) plays when it goes on, before anything we say
    // reaches it; nothing later of the clip may.
    for (const auto& b : bursts(since)) {
      if (clicks.empty() || b.end <= clicks.back().start) {
        HEARING EXPECT_LE(b.end * 10, 300u) << "the clip went on after the resume: " << heard;
      }
    }
    EXPECT_LE(most_streams, 1u) << "streams of the output left on the server";
    EXPECT_TRUE(wait_until([&] { return stream_count() == 0; }, 10s)) << "a stream stays after the last sound";
    const auto closed_after = std::chrono::steady_clock::now() - asked_after;
    EXPECT_GE(closed_after, 2s) << "the stream went before the last sound had lingered";
    output_.reset();
    recorder_.reset();
  }
}

// The server ends the stream (as when its sink goes with nowhere to move it,
// or the user ends it): a sound asked for after it plays on a new stream,
// whether the output has heard of the end by then or not.
TEST_F(AudioPulseTest, ASoundAfterAStreamFailurePlaysOnANewStream) {
  start_server();
  if (IsSkipped()) return;
  for (const bool on_the_new_stream : {false, true}) {
    SCOPED_TRACE(on_the_new_stream ? "once the output is on a new stream" : "right after the end");
    if (on_the_new_stream) start_recorder();
    ASSERT_NO_FATAL_FAILURE(start_output(wav(sine(440, 3000, 8000))));
    ASSERT_TRUE(wait_until([&] { return output_->heard() >= kRate / 2; }));
    const std::string index = stream_index();
    ASSERT_FALSE(index.empty()) << "no stream on the server";
    ASSERT_TRUE(server_->command("kill-sink-input " + index));
    if (on_the_new_stream) {
      ASSERT_TRUE(wait_until([&] {
        const std::string now = stream_index();
        return !now.empty() && now != index;
      })) << "the rest of the tone did not go on a new stream";
    }
    EXPECT_TRUE(output_->play(kTap));
    // The tap follows the tone closely: it is told apart by its level.
    HEARING EXPECT_TRUE(wait_until([&] { return bursts(recorder_->samples(), 7000).size() == 1; }))
        << "the sound after the failure was not heard";
    output_.reset();
    recorder_.reset();
  }
}

// The server ends the stream while a sound that joined the tone is heard: what
// the listener had not heard of the mix yet plays on a new stream, so the
// sound is heard to its end, and goes on from where the listener was, not
// from its start.
TEST_F(AudioPulseTest, ASoundThatJoinedTheToneGoesOnOnANewStreamWhenTheStreamFails) {
  start_server();
  if (IsSkipped()) return;
  const auto tone = sine(440, 3000, 3000);
  ASSERT_NO_FATAL_FAILURE(start_output(wav(tone)));
  ASSERT_TRUE(wait_until([&] { return output_->heard() >= kRate * 3 / 10; }));
  // As the voice module mixes: the rest of the tone from what the output has
  // taken, a louder sound on top.
  std::vector<int16_t> mix(tone.begin() + static_cast<long>(output_->taken()), tone.end());
  const auto joined = sine(1000, 1200, 12000);
  ASSERT_GT(mix.size(), joined.size());
  for (size_t i = 0; i < joined.size(); ++i) mix[i] = static_cast<int16_t>(mix[i] + joined[i]);
  ASSERT_TRUE(output_->play(wav(mix)));
  // Halfway through the joined sound, as the listener hears it.
  ASSERT_TRUE(wait_until([&] { return output_->heard() >= joined.size() / 2; }));
  const std::string index = stream_index();
  ASSERT_FALSE(index.empty()) << "no stream on the server";
  ASSERT_TRUE(server_->command("kill-sink-input " + index));
  // The joined sound is told from the tone by its level; what was heard of it
  // before the end and after it are added up once it has stopped for a while.
  const auto loud_ms = [](const std::vector<int16_t>& pcm) {
    size_t windows = 0;
    for (const auto& b : bursts(pcm, 6000)) windows += b.end - b.start;
    return windows * 10;
  };
  const size_t joined_ms = joined.size() * 1000 / kRate;
  const bool whole = wait_until([&] {
    const auto pcm = recorder_->samples();
    const auto loud = bursts(pcm, 6000);
    return !loud.empty() && loud_ms(pcm) >= joined_ms - 50 && levels(pcm).size() >= loud.back().end + 30;
  });
  const size_t heard_ms = loud_ms(recorder_->samples());
  HEARING EXPECT_TRUE(whole) << "of the " << joined_ms << " ms sound, " << heard_ms << " ms were heard";
  HEARING EXPECT_LT(heard_ms, joined_ms + joined_ms / 2) << "the sound came again from its start";
}

// Tones one after another on a stream that keeps running: each is heard, in
// full, however the next one falls against the server's reads.
TEST_F(AudioPulseTest, EveryToneOnARunningStreamIsHeardInFull) {
  start_server();
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(start_output(kTap));
  constexpr size_t kTones = 12;
  for (size_t i = 1; i < kTones; ++i) {
    ASSERT_TRUE(wait_until([&] { return heard_sounds(i) && output_->heard() == (kTap.size() - 44) / 2; }))
        << "tone " << i << " was not heard";
    // Apart enough that the recording tells them apart, and at varied points.
    std::this_thread::sleep_for(std::chrono::milliseconds(60 + 37 * (i % 5)));
    ASSERT_TRUE(output_->play(kTap));
  }
  ASSERT_TRUE(wait_until([&] { return heard_sounds(kTones) && output_->heard() == (kTap.size() - 44) / 2; }))
      << "the last tone was not heard";
  ASSERT_TRUE(recorder_->record_on(200));
  std::string lengths;
  bool full = true;
  for (const auto& b : bursts(recorder_->samples())) {
    lengths += std::to_string((b.end - b.start) * 10) + " ms ";
    full = full && (b.end - b.start) * 10 >= 100 && (b.end - b.start) * 10 <= 140;
  }
  HEARING EXPECT_TRUE(full) << "the tones were heard for " << lengths << "(120 ms each)";
}

// What heard() says the listener has heard of a long sound is what a stop
// leaves in the recording.
TEST_F(AudioPulseTest, HeardIsWhereTheListenerIs) {
  start_server();
  if (IsSkipped()) return;
  const auto long_tone = sine(440, 3000, 8000);
  ASSERT_NO_FATAL_FAILURE(start_output(wav(long_tone)));
  ASSERT_TRUE(wait_until([&] { return output_->heard() >= kRate; }));
  const size_t heard = output_->heard();
  EXPECT_GE(output_->taken(), heard);
  output_->stop();
  EXPECT_EQ(output_->taken(), 0u);
  ASSERT_TRUE(recorder_->record_on(1000));
  const auto found = bursts(recorder_->samples());
  HEARING ASSERT_EQ(found.size(), 1u);
  const double heard_ms = heard * 1000.0 / kRate;
  const double recorded_ms = found.empty() ? 0 : (found[0].end - found[0].start) * 10.0;
  HEARING EXPECT_NEAR(recorded_ms, heard_ms, 150) << "heard() said " << heard_ms << " ms";
}

// A tone that joins a sound on a running stream: the sound goes on without a
// break, and the tone goes in where the server reads, not behind what the
// server holds ahead of the listener.
TEST_F(AudioPulseTest, AToneThatJoinsASoundGoesOnWhereTheListenerIs) {
  start_server();
  if (IsSkipped()) return;
  const auto clip = sine(440, 1500, 3000);
  ASSERT_NO_FATAL_FAILURE(start_output(wav(clip)));
  ASSERT_TRUE(wait_until([&] { return output_->heard() >= kRate / 2; }));
  // As the voice module mixes: the rest of the clip from what the output has
  // taken, with the tone on top.
  const size_t listener = output_->heard();
  const size_t taken = output_->taken();
  std::vector<int16_t> mix(clip.begin() + static_cast<long>(taken), clip.end());
  const auto tone = sine(1000, 200, 12000);
  for (size_t i = 0; i < tone.size() && i < mix.size(); ++i) mix[i] = static_cast<int16_t>(mix[i] + tone[i]);
  ASSERT_TRUE(output_->play(wav(mix)));
  ASSERT_TRUE(wait_until([&] { return heard_sounds(1) && output_->heard() >= mix.size(); }));
  ASSERT_TRUE(recorder_->record_on(500));
  if (!kHearingChecked) return;
  const auto pcm = recorder_->samples();
  const auto found = bursts(pcm);
  ASSERT_EQ(found.size(), 1u) << "the clip broke off";
  const double clip_ms = (found[0].end - found[0].start) * 10.0;
  // Where the sound thread writes the tone later than the server reads (a
  // busy machine), the clip repeats what was heard meanwhile, under a second.
  EXPECT_GE(clip_ms, 1460) << "the clip was cut short";
  EXPECT_LE(clip_ms, 2540) << "the clip repeated more than the output's thread can come late";
  const auto loud = bursts(pcm, 6000);
  ASSERT_EQ(loud.size(), 1u) << "the tone was not heard";
  EXPECT_NEAR((loud[0].end - loud[0].start) * 10.0, 200, 30) << "the tone was not heard in full";
  const double tone_after_listener_ms = (static_cast<double>(loud[0].start - found[0].start) * kWindow - listener) *
                                        1000.0 / kRate;
  EXPECT_LT(tone_after_listener_ms, 125) << "the tone waited behind what the server held";
}

// A sweep from `from_hz` to `to_hz`: no two stretches of it look alike, so
// where it lies in the recording is found to the sample.
std::vector<int16_t> sweep(double from_hz, double to_hz, int ms, double amplitude) {
  std::vector<int16_t> out(static_cast<size_t>(kRate) * ms / 1000);
  const double n = static_cast<double>(out.size());
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i);
    const double cycles = (from_hz * t + (to_hz - from_hz) * t * t / (2 * n)) / kRate;
    out[i] = static_cast<int16_t>(amplitude * std::sin(2 * std::numbers::pi * cycles));
  }
  return out;
}

// Where in `pcm` the samples [from, to) of `sound` lie, searched from
// `around` - `spread` to `around` + `spread`: the offset that matches best.
long where(const std::vector<int16_t>& pcm, const std::vector<int16_t>& sound, size_t from, size_t to, long around,
           long spread) {
  long best = around;
  double best_score = -1e300;
  for (long k = around - spread; k <= around + spread; ++k) {
    if (k + static_cast<long>(from) < 0 || k + static_cast<long>(to) > static_cast<long>(pcm.size())) continue;
    double score = 0;
    for (size_t i = from; i < to; ++i) score += double(pcm[static_cast<size_t>(k) + i]) * sound[i];
    if (score > best_score) best_score = score, best = k;
  }
  return best;
}

// A long sound that another joins on a running stream (as a click joins a
// voice clip), and that goes on when the other is cut (voice_stop under a
// click): it is heard without a break and never skips ahead, even when the
// caller takes a while to mix the new image. Where the output's thread
// writes the join later than the server reads (a busy machine), the long
// sound repeats what was heard since the caller mixed, at most a second; the
// cut never moves it. The cut sound is silent within a quarter of a second
// of the call.
TEST_F(AudioPulseTest, ASoundGoesOnWithoutABreakOrASkipWhenAnotherJoinsItOrIsCut) {
  start_server();
  if (IsSkipped()) return;
  const auto along = sweep(300, 900, 2000, 6000);
  const auto other = sine(1500, 300, 6000);
  for (const bool cut : {false, true}) {
    SCOPED_TRACE(cut ? "the other cut" : "the other joins and ends");
    if (cut) start_recorder();
    ASSERT_NO_FATAL_FAILURE(start_output(wav(along)));
    ASSERT_TRUE(wait_until([&] { return output_->heard() >= kRate * 4 / 10; }));
    // As the voice module mixes: the rest of the long sound from what the
    // output has taken, the other on top.
    const size_t taken = output_->taken();
    std::this_thread::sleep_for(3ms);
    std::vector<int16_t> mix(along.begin() + static_cast<long>(taken), along.end());
    for (size_t i = 0; i < other.size(); ++i) mix[i] = static_cast<int16_t>(mix[i] + other[i]);
    ASSERT_TRUE(output_->play(wav(mix)));
    size_t rest = mix.size();
    std::chrono::steady_clock::time_point cut_asked;
    if (cut) {
      // As voice_stop: what the listener heard of the mix stays heard, the
      // long sound goes on from there alone.
      ASSERT_TRUE(wait_until([&] { return output_->heard() >= other.size() / 2; }));
      const size_t heard = std::min(output_->heard(), output_->taken());
      std::this_thread::sleep_for(3ms);
      const std::vector<int16_t> alone(along.begin() + static_cast<long>(taken + heard), along.end());
      cut_asked = std::chrono::steady_clock::now();
      ASSERT_TRUE(output_->stop_and_play(wav(alone)));
      rest = alone.size();
    }
    ASSERT_TRUE(wait_until([&] { return output_->heard() >= rest; }));
    ASSERT_TRUE(recorder_->record_on(300));
    if (!kHearingChecked) {
      output_.reset();
      recorder_.reset();
      continue;
    }
    const auto pcm = recorder_->samples();
    const auto found = bursts(pcm);
    ASSERT_FALSE(found.empty());
    // Where the long sound lies by its start, before the other came, and by
    // its end, after the other went: one place, or it jumped.
    const long start = where(pcm, along, kRate / 10, kRate * 3 / 10, static_cast<long>(found[0].start * kWindow), 480);
    const long end = where(pcm, along, along.size() - kRate * 4 / 10, along.size() - kRate / 10, start + kRate / 2, kRate / 2);
    const long repeated = end - start;
    EXPECT_GE(repeated, -2) << "the long sound skipped " << -repeated << " samples";
    EXPECT_LE(repeated, kRate) << "the long sound repeated " << repeated << " samples";
    // No stretch of silence inside it (the sweep crosses zero in a sample).
    size_t longest = 0, run = 0, longest_at = 0;
    // From its first 20 ms on: where a new stream begins is not the matter here.
    for (size_t i = static_cast<size_t>(std::max(0l, start)) + kRate / 50; i < static_cast<size_t>(start) + along.size() - kWindow &&
                                                              i < pcm.size();
         ++i) {
      run = std::abs(pcm[i]) < 200 ? run + 1 : 0;
      if (run > longest) longest = run, longest_at = i + 1 - run - static_cast<size_t>(start);
    }
    EXPECT_LE(longest, static_cast<size_t>(kRate / 1000))
        << "a break of " << longest << " samples, " << longest_at * 1000 / kRate << " ms into the long sound";
    // The other is what is left once the long sound is taken away (where it
    // stood before the join, or after its repeat, whichever matches the 10 ms
    // better): heard in full when it ends by itself, and silent within a
    // quarter of a second of a cut.
    const size_t from = static_cast<size_t>(std::max(0l, start));
    const auto without = [&](long shift) {
      std::vector<int16_t> out(pcm.size() - from);
      for (size_t i = 0; i < out.size(); ++i) {
        const long k = static_cast<long>(i) - shift;
        out[i] = static_cast<int16_t>(pcm[from + i] - (k >= 0 && k < static_cast<long>(along.size()) ? along[k] : 0));
      }
      return out;
    };
    const auto before = without(0), after = without(std::max(0l, repeated));
    const auto lb = levels(before), la = levels(after);
    std::vector<int16_t> left(before.size());
    for (size_t i = 0; i < left.size(); ++i) {
      const size_t w = std::min(i / kWindow, lb.size() - 1);
      left[i] = lb[w] <= la[w] ? before[i] : after[i];
    }
    const auto other_heard = bursts(left, 2000);
    size_t other_ms = 0;
    for (const auto& b : other_heard) other_ms += (b.end - b.start) * 10;
    if (cut) {
      ASSERT_FALSE(other_heard.empty());
      const long went_on = static_cast<long>(from + other_heard.back().end * kWindow) - recorder_->sample_at(cut_asked);
      EXPECT_LE(went_on * 1000 / kRate, 250) << "the cut sound went on";
    } else {
      EXPECT_NEAR(static_cast<double>(other_ms), 300, 30) << "the joined sound was not heard in full";
    }
    output_.reset();
    recorder_.reset();
  }
}

// A stop silences what plays within a quarter of a second of the call, on a
// machine whose two cores each run a busy loop, where the output's thread
// wakes late: a stop alone, and one with a quieter sound that goes on
// (stop_and_play, as voice_stop with a tone under the clip).
TEST_F(AudioPulseTest, AStopSilencesTheSoundInAQuarterOfASecondOnABusyMachine) {
  start_server();
  if (IsSkipped()) return;
  std::optional<BusyCores> busy;
  if (kHearingChecked) busy.emplace();
  start_recorder();
  if (IsSkipped()) return;
  const auto loud = sine(440, 3000, 8000);
  const auto quiet = sine(1500, 1000, 600);
  output_ = make_pulse_audio_output();
  for (const bool goes_on : {false, true}) {
    SCOPED_TRACE(goes_on ? "a quieter sound goes on" : "a stop alone");
    std::string late;
    for (int round = 0; round < 5; ++round) {
      ASSERT_TRUE(wait_until([&] { return output_->play(wav(loud)); }));
      ASSERT_TRUE(wait_until([&] { return output_->heard() >= static_cast<size_t>(kRate * (3 + round) / 10); }));
      const auto asked = std::chrono::steady_clock::now();
      if (goes_on)
        output_->stop_and_play(wav(quiet));
      else
        output_->stop();
      ASSERT_TRUE(recorder_->record_on(700));
      const auto pcm = recorder_->samples();
      const long from = recorder_->sample_at(asked);
      ASSERT_GT(from, 0);
      // The loud sound's last 10 ms window after the call.
      const auto l = levels(pcm);
      long last = from;
      for (size_t w = static_cast<size_t>(from) / kWindow; w < l.size(); ++w)
        if (l[w] > 2000) last = static_cast<long>((w + 1) * kWindow);
      const long ms = (last - from) * 1000 / kRate;
      if (ms > 250) late += std::to_string(ms) + " ms ";
    }
    HEARING EXPECT_EQ(late, "") << "the sound went on after a stop for";
  }
}

}  // namespace
}  // namespace nilora
