#include "platform/linux/audio_qt.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>

namespace nilora {
namespace {

constexpr size_t kWavHeader = 44;
constexpr int kRate = 24000;
// What the sound server holds ahead of the listener: short, so that a tone
// follows its click at once, yet long enough that a busy machine does not
// starve the stream. Left to itself the server picks two seconds.
constexpr int kBufferMs = 400;
// A stream with nothing left to play stays open this long for the next sound
// (which then needs no new stream), then lets go of the server. Longer than
// the buffer, so the end of the last sound has been heard by then.
constexpr int kLingerMs = 3000;
constexpr int kCheckMs = 200;

// The image being played and how far the sink has read into it. Callers and
// the audio thread share it; nobody calls into Qt or the server holding it.
struct Feed {
  std::mutex mutex;
  std::vector<int16_t> samples;
  size_t taken = 0;
  size_t silence = 0;  // samples of silence read since the image ran out
};

// What the output and its thread share. The thread holds it too, so that a
// thread left behind at the end (stuck in a hung server) touches nothing freed.
struct Shared {
  Feed feed;
  // A default device was there at the last look and no stream failed since.
  std::atomic<bool> usable{false};
  std::mutex start_mutex;
  std::condition_variable probed_cv;
  bool probed = false;
};

// What the sink reads: the image, then silence for as long as the sink runs.
// The stream never runs dry, so a new image is heard after what the server
// already holds; a server that ran dry would first wait to fill its buffer
// again, and a short sound alone never fills it.
class FeedDevice final : public QIODevice {
 public:
  FeedDevice(Feed& feed, QObject* parent) : QIODevice(parent), feed_(feed) {}
  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override { return (qint64{1} << 20) + QIODevice::bytesAvailable(); }

 protected:
  qint64 readData(char* data, qint64 max) override {
    const size_t want = static_cast<size_t>(max) / 2;
    std::lock_guard lock(feed_.mutex);
    const size_t left = feed_.taken < feed_.samples.size() ? feed_.samples.size() - feed_.taken : 0;
    const size_t n = std::min(want, left);
    if (n > 0) std::memcpy(data, feed_.samples.data() + feed_.taken, 2 * n);
    std::memset(data + 2 * n, 0, 2 * (want - n));
    feed_.taken += n;
    feed_.silence = n == want ? 0 : n > 0 ? want - n : feed_.silence + want;
    return static_cast<qint64>(2 * want);
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  Feed& feed_;
};

// Owns the sink; lives on the audio thread and is touched only there.
class Player final : public QObject {
 public:
  explicit Player(std::shared_ptr<Shared> shared)
      : shared_(std::move(shared)),
        feed_(shared_->feed),
        usable_(shared_->usable),
        device_(new FeedDevice(feed_, this)),
        check_(new QTimer(this)) {
    check_->setInterval(kCheckMs);
    QObject::connect(check_, &QTimer::timeout, this, [this] { check(); });
  }
  ~Player() override { drop(); }

  // Whether there is a device to play on, without opening anything.
  void probe() {
    usable_ = !QMediaDevices::defaultAudioOutput().isNull();
    std::lock_guard lock(shared_->start_mutex);
    shared_->probed = true;
    shared_->probed_cv.notify_all();
  }

  // An image was handed over: make sure a sink reads it on the default device.
  void wake() {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
      fail();
      return;
    }
    usable_ = true;
    // A new default device (headphones plugged in, another sink chosen) gets
    // a new stream.
    if (sink_ && device.id() != device_id_) drop();
    if (sink_) return;
    QAudioFormat format;
    format.setSampleRate(kRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    sink_ = std::make_unique<QAudioSink>(device, format);
    sink_->setBufferSize(kRate * 2 * kBufferMs / 1000);
    device_id_ = device.id();
    if (!device_->isOpen()) device_->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    sink_->start(device_);
    if (sink_->error() != QAudio::NoError || sink_->state() == QAudio::StoppedState) {
      fail();
      return;
    }
    check_->start();
  }

  // After a stop: what the server holds goes with the stream.
  void flush() {
    drop();
    // An image handed over since the stop starts from its beginning on the
    // next stream: what the old one read of it is gone with it.
    std::lock_guard lock(feed_.mutex);
    if (!feed_.samples.empty()) feed_.taken = 0;
  }

  void drop() {
    check_->stop();
    if (sink_) sink_->stop();
    sink_.reset();
    device_id_.clear();
  }

 private:
  void fail() {
    drop();
    usable_ = false;
    std::lock_guard lock(feed_.mutex);
    feed_.samples.clear();
    feed_.taken = 0;
  }

  void check() {
    if (!sink_) return;
    // The server went away or refused the stream.
    if (sink_->state() == QAudio::StoppedState) {
      fail();
      return;
    }
    bool over = false;
    {
      std::lock_guard lock(feed_.mutex);
      over = static_cast<int64_t>(feed_.silence) * 1000 >= static_cast<int64_t>(kLingerMs) * kRate;
      // Everything was heard: the image's memory goes, its length stays the
      // answer to taken().
      if (over) std::vector<int16_t>().swap(feed_.samples);
    }
    if (over) drop();
  }

  std::shared_ptr<Shared> shared_;
  Feed& feed_;
  std::atomic<bool>& usable_;
  FeedDevice* device_;
  QTimer* check_;
  std::unique_ptr<QAudioSink> sink_;
  QByteArray device_id_;
};

class QtAudioOutput final : public AudioOutput {
 public:
  ~QtAudioOutput() override {
    std::unique_ptr<QThread> thread;
    {
      std::lock_guard lock(shared_->start_mutex);
      thread = std::move(thread_);
    }
    if (!thread) return;
    QMetaObject::invokeMethod(player_, [p = player_] {
      delete p;
      QThread::currentThread()->quit();
    });
    // A sound server that hangs must not hold up the end of the program.
    if (!thread->wait(QDeadlineTimer(3000))) (void)thread.release();
  }

  bool play(const std::vector<uint8_t>& wav) override {
    if (wav.size() <= kWavHeader || !started()) return false;
    if (!shared_->usable) {
      // Look again for the next play: a device may have come since.
      post([](Player* p) { p->probe(); });
      return false;
    }
    {
      Feed& feed = shared_->feed;
      std::lock_guard lock(feed.mutex);
      feed.samples.resize((wav.size() - kWavHeader) / 2);
      std::memcpy(feed.samples.data(), wav.data() + kWavHeader, 2 * feed.samples.size());
      feed.taken = 0;
      feed.silence = 0;
    }
    post([](Player* p) { p->wake(); });
    return true;
  }

  void stop() override {
    {
      Feed& feed = shared_->feed;
      std::lock_guard lock(feed.mutex);
      std::vector<int16_t>().swap(feed.samples);
      feed.taken = 0;
    }
    std::lock_guard lock(shared_->start_mutex);
    if (thread_) post([](Player* p) { p->flush(); });
  }

  size_t taken() override {
    std::lock_guard lock(shared_->feed.mutex);
    return shared_->feed.taken;
  }

 private:
  template <class F>
  void post(F f) {
    QMetaObject::invokeMethod(player_, [p = player_, f] { f(p); });
  }

  // The thread and the first look for a device, on the first play. Only that
  // first play waits, and not for long.
  bool started() {
    std::unique_lock lock(shared_->start_mutex);
    if (!thread_) {
      auto thread = std::make_unique<QThread>();
      thread->setObjectName(QStringLiteral("audio"));
      auto* player = new Player(shared_);
      player->moveToThread(thread.get());
      thread->start();
      if (!thread->isRunning()) {
        delete player;
        return false;
      }
      thread_ = std::move(thread);
      player_ = player;
      QMetaObject::invokeMethod(player_, [p = player_] { p->probe(); });
    }
    shared_->probed_cv.wait_for(lock, std::chrono::seconds(3), [this] { return shared_->probed; });
    return shared_->probed;
  }

  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  std::unique_ptr<QThread> thread_;
  Player* player_ = nullptr;
};

}  // namespace

std::unique_ptr<AudioOutput> make_qt_audio_output() { return std::make_unique<QtAudioOutput>(); }

}  // namespace nilora
