// A host's two threads at once: process() runs on an audio thread while the
// main thread moves parameters, selects programs and saves and restores the
// state, as hosts do while the transport runs. The ThreadSanitizer build
// (tools/test.sh) reports any unsynchronised access between the two.
#include <array>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "kelva_host.h"

using namespace kelvahost;

namespace
{
// Processes blocks as fast as it can until stopped: a new note every block,
// the older ones released, host automation and a learned controller. It
// keeps the peak of each of the last blocks for the main thread to look at.
class AudioThread
{
public:
  explicit AudioThread(vst3host::Plugin& plugin)
    : plugin(plugin)
  {
    plugin.reserveInput(8, 8, 2);
    thread = std::thread([this] { run(); });
  }
  ~AudioThread() { stop(); }

  void stop()
  {
    running = false;
    if (thread.joinable())
      thread.join();
  }

  long blocksDone() const { return done.load(std::memory_order_acquire); }
  void waitUntilDone(long block) const
  {
    while (blocksDone() < block)
      std::this_thread::yield();
  }
  // The peak of block `block` (counting from 1), once it is done and while
  // it is among the last kKept.
  float peakOf(long block) const { return peaks[static_cast<size_t>(block) % kKept].load(std::memory_order_relaxed); }

  bool allFinite = true;

private:
  static constexpr size_t kKept = 64;

  void run()
  {
    for (long block = 1; running; ++block)
    {
      const int16_t note = static_cast<int16_t>(48 + block % 24);
      plugin.inputEvents().addNoteOn(static_cast<int32_t>(block % 32), 0, note, 0.8f);
      plugin.inputEvents().addNoteOff(300, 0, static_cast<int16_t>(48 + (block + 20) % 24));
      plugin.inputParameterChanges().addPoint(kStrVol, 10, 0.4 + 0.2 * static_cast<double>(block % 3));
      plugin.inputParameterChanges().addPoint(kModWheel, 20, static_cast<double>(block % 128) / 127.0);
      plugin.inputParameterChanges().addPoint(kControllerBase + 20, 30, static_cast<double>(block % 100) / 99.0);
      if (plugin.process(kBlock) != V3_OK)
        allFinite = false;
      float blockPeak = 0;
      for (int channel = 0; channel < 2; ++channel)
        for (const float* out = plugin.output32(0, channel), *end = out + kBlock; out != end; ++out)
        {
          allFinite = allFinite && std::isfinite(*out);
          blockPeak = std::max(blockPeak, std::fabs(*out));
        }
      peaks[static_cast<size_t>(block) % kKept].store(blockPeak, std::memory_order_relaxed);
      done.store(block, std::memory_order_release);
    }
  }

  vst3host::Plugin& plugin;
  std::atomic<bool> running{true};
  std::atomic<long> done{0};
  std::array<std::atomic<float>, kKept> peaks{};
  std::thread thread;
};

} // namespace

TEST_F(KelvaHost, MainThreadProgramsAndStatesWhileProcessingAreHeardFromTheNextBlock)
{
  home.writeIni("[MIDI Control]\nCC20=26\n");  // a learned controller moving "VCF Freq"
  vst3host::Plugin* plugin = start();
  ASSERT_TRUE(plugin);
  const auto stateWithVolume = [&](double volume) {
    setParameter(*plugin, kVolume, volume);
    render(*plugin, 1);
    std::vector<uint8_t> state;
    EXPECT_TRUE(plugin->getState(state));
    return state;
  };
  const std::vector<uint8_t> silent = stateWithVolume(0.0);
  const std::vector<uint8_t> loud = stateWithVolume(1.0);

  AudioThread audio(*plugin);
  std::mt19937 random(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
  std::vector<uint8_t> saved = loud;
  for (int round = 0; round < 200 || std::chrono::steady_clock::now() < until; ++round)
  {
    switch (random() % 5)
    {
      case 0: plugin->setParameterNormalized(kProgram, static_cast<double>(random() % 64) / 63.0); break;
      case 1: ASSERT_TRUE(plugin->getState(saved)); break;
      case 2: ASSERT_TRUE(plugin->setState(round % 3 ? saved : loud)); break;
      default:
        plugin->setParameterNormalized(static_cast<uint32_t>(random() % 55), unit(random));
        plugin->parameterNormalized(static_cast<uint32_t>(random() % 55));
        break;
    }
    if (round % 50 == 0)
      audio.waitUntilDone(audio.blocksDone() + 1);
  }

  // A restore made while a block is being rendered is heard from the block
  // after it, never later: the first block that starts after setState
  // returns is silent, and the one after a loud state sounds again.
  for (int turn = 0; turn < 3; ++turn)
  {
    ASSERT_TRUE(plugin->setState(silent));
    long next = audio.blocksDone() + 2;
    audio.waitUntilDone(next);
    EXPECT_EQ(audio.peakOf(next), 0.0f) << turn;

    ASSERT_TRUE(plugin->setState(loud));
    next = audio.blocksDone() + 2;
    audio.waitUntilDone(next + 1);
    EXPECT_GT(std::max(audio.peakOf(next), audio.peakOf(next + 1)), 1e-4f) << turn;
  }
  audio.stop();
  EXPECT_TRUE(audio.allFinite);
}
