#include "platform/linux/audio_qt.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <mutex>

namespace nilora {
namespace {

constexpr qsizetype kWavHeader = 44;

// Lives on the audio thread; every member is touched only there.
class SinkHolder final : public QObject {
 public:
  bool play(const uint8_t* data, size_t size) {
    if (size < static_cast<size_t>(kWavHeader)) return false;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
      drop();
      return false;
    }
    // A new default device (headphones plugged in, another sink chosen)
    // gets a new sink on the next play.
    if (!sink_ || device.id() != device_id_) {
      drop();
      QAudioFormat format;
      format.setSampleRate(24000);
      format.setChannelCount(1);
      format.setSampleFormat(QAudioFormat::Int16);
      sink_ = std::make_unique<QAudioSink>(device, format);
      device_id_ = device.id();
    }
    stop();
    buffer_.setData(QByteArray::fromRawData(reinterpret_cast<const char*>(data) + kWavHeader,
                                            static_cast<qsizetype>(size) - kWavHeader));
    if (!buffer_.open(QIODevice::ReadOnly)) return false;
    sink_->start(&buffer_);
    if (sink_->error() != QAudio::NoError || sink_->state() == QAudio::StoppedState) {
      stop();
      drop();
      return false;
    }
    return true;
  }

  void stop() {
    if (sink_) sink_->stop();
    if (buffer_.isOpen()) buffer_.close();
    // The caller frees the image after stop: forget the pointer to it.
    buffer_.setData(QByteArray());
  }

  void drop() {
    stop();
    sink_.reset();
    device_id_.clear();
  }

 private:
  std::unique_ptr<QAudioSink> sink_;
  QByteArray device_id_;
  QBuffer buffer_;
};

class QtAudioOutput final : public AudioOutput {
 public:
  ~QtAudioOutput() override {
    std::lock_guard lock(mutex_);
    if (!thread_) return;
    QMetaObject::invokeMethod(holder_, [h = holder_] { h->drop(); delete h; }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
  }

  bool play(const std::vector<uint8_t>& wav) override {
    std::lock_guard lock(mutex_);
    if (!start()) return false;
    bool started = false;
    QMetaObject::invokeMethod(
        holder_, [&] { started = holder_->play(wav.data(), wav.size()); }, Qt::BlockingQueuedConnection);
    return started;
  }

  void stop() override {
    std::lock_guard lock(mutex_);
    if (!thread_) return;  // nothing ever played
    QMetaObject::invokeMethod(holder_, [this] { holder_->stop(); }, Qt::BlockingQueuedConnection);
  }

 private:
  bool start() {
    if (thread_) return true;
    thread_ = std::make_unique<QThread>();
    thread_->setObjectName(QStringLiteral("audio"));
    holder_ = new SinkHolder;
    holder_->moveToThread(thread_.get());
    thread_->start();
    return thread_->isRunning();
  }

  // Serialises the calls, so each waits for the one before it.
  std::mutex mutex_;
  std::unique_ptr<QThread> thread_;
  SinkHolder* holder_ = nullptr;
};

}  // namespace

std::unique_ptr<AudioOutput> make_qt_audio_output() { return std::make_unique<QtAudioOutput>(); }

}  // namespace nilora
