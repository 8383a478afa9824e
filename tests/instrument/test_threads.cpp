// The instrument between two threads, as a host and the editor drive it: the
// audio thread processes notes, MIDI program changes and learned controllers
// while the main thread moves controls, switches, copies, pastes and
// initialises programs, learns controllers, reloads the configuration and
// ticks the timer. The ThreadSanitizer build (tools/test.sh) reports any
// unsynchronised access between the two.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>

#include "IKitParameter.h"
#include "IKitTimer.h"
#include "config_home.h"
#include "kelva_fixture.h"

namespace
{
constexpr int kBlock = 512;

// The audio side of a host: process calls one after another, each with a
// new note, an older one released and, while `busy`, a controller and now
// and then a MIDI program change. A controller asked for with send() goes
// out in the next block.
class AudioThread
{
public:
  explicit AudioThread(Kelva& kelva)
    : kelva(kelva)
  {
    kelva.SetAudioThreadOwnsEngine(true);
    thread = std::thread([this] { run(); });
  }
  ~AudioThread() { stop(); }

  void stop()
  {
    running = false;
    if (thread.joinable())
      thread.join();
    kelva.SetAudioThreadOwnsEngine(false);
  }

  void send(int cc) { ccToSend.store(cc, std::memory_order_release); }
  long blocksDone() const { return done.load(std::memory_order_acquire); }
  void waitUntilDone(long block) const
  {
    while (blocksDone() < block)
      std::this_thread::yield();
  }
  // The peak of block `block` (counting from 1), while it is among the last
  // kKept.
  double peakOf(long block) const { return peaks[static_cast<size_t>(block) % kKept].load(std::memory_order_relaxed); }

  std::atomic<bool> busy{true};
  bool allFinite = true;

private:
  static constexpr size_t kKept = 64;

  void midi(int status, int data1, int data2, int offset)
  {
    kelva.ProcessMidiMsg(IMidiMsg(offset, static_cast<uint8_t>(status), static_cast<uint8_t>(data1),
                                  static_cast<uint8_t>(data2)));
  }

  void run()
  {
    std::vector<double> left(kBlock), right(kBlock);
    for (long block = 1; running; ++block)
    {
      IKitAPIBase::ProcessCall call(kelva);
      midi(0x90, 48 + static_cast<int>(block % 24), 100, static_cast<int>(block % 32));
      midi(0x80, 48 + static_cast<int>((block + 20) % 24), 0, 300);
      if (busy.load(std::memory_order_relaxed))
      {
        midi(0xB0, 20, static_cast<int>(block % 128), 100);
        if (block % 37 == 0)
          midi(0xC0, static_cast<int>(block % 8), 0, 0);
      }
      if (const int cc = ccToSend.exchange(-1, std::memory_order_acquire); cc >= 0)
        midi(0xB0, cc, 64, 0);
      double* outputs[2] = {left.data(), right.data()};
      kelva.ProcessBlock(nullptr, outputs, kBlock);
      double blockPeak = 0;
      for (int i = 0; i < kBlock; ++i)
      {
        allFinite = allFinite && std::isfinite(left[i]) && std::isfinite(right[i]);
        blockPeak = std::max({blockPeak, std::fabs(left[i]), std::fabs(right[i])});
      }
      peaks[static_cast<size_t>(block) % kKept].store(blockPeak, std::memory_order_relaxed);
      done.store(block, std::memory_order_release);
    }
  }

  Kelva& kelva;
  std::atomic<bool> running{true};
  std::atomic<long> done{0};
  std::atomic<int> ccToSend{-1};
  std::array<std::atomic<double>, kKept> peaks{};
  std::thread thread;
};

// An editor gesture on a control bound to the parameter.
void moveControl(Kelva& kelva, int idx, double normalized)
{
  kelva.BeginInformHostOfParamChangeFromUI(idx);
  kelva.SendParameterValueFromUI(idx, normalized);
  kelva.EndInformHostOfParamChangeFromUI(idx);
}

void tick(Kelva& kelva)
{
  static_cast<ManualTimer*>(kelva.GetTimer())->Tick();
}
} // namespace

TEST(KelvaThreads, EditorAndProgramCommandsWhileProcessingAreHeardFromTheNextBlock)
{
  ConfigHome home;
  home.writeIni("[MIDI Control]\nCC20=26\n");
  KelvaRig rig;
  Kelva& kelva = rig.kelva;
  for (int p = 7; p >= 0; --p)
  {
    kelva.RestorePreset(p);
    rig.setNormalized(kVCFFreq, 0.3 + 0.1 * p);
    rig.setNormalized(kGODMode, p % 2);
    kelva.ModifyCurrentPreset();
  }

  AudioThread audio(kelva);
  std::mt19937 random(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
  for (int round = 0; round < 200 || std::chrono::steady_clock::now() < until; ++round)
  {
    switch (random() % 10)
    {
      case 0: kelva.changePreset(static_cast<int>(random() % 8)); break;
      case 1: kelva.copyPreset(); break;
      case 2: kelva.pastePreset(); break;
      case 3: kelva.initPreset(); break;
      case 4: kelva.loadConfig(); break;
      case 5: random() % 2 ? kelva.doMidiLearn(random() % 2) : kelva.doMidiUnlearn(random() % 2); break;
      case 6: tick(kelva); break;
      default: moveControl(kelva, static_cast<int>(random() % kParamCount), unit(random)); break;
    }
    if (round % 50 == 0)
      audio.waitUntilDone(audio.blocksDone() + 1);
  }
  audio.busy = false;
  // A block already under way may still carry a MIDI program change, which
  // would select another program after the ones chosen below.
  audio.waitUntilDone(audio.blocksDone() + 2);
  kelva.doMidiLearn(false);

  // What the main thread did is heard from the first block that starts after
  // it returned: block done + 2.
  const auto expectHeard = [&](const char* what, bool sounds) {
    const long next = audio.blocksDone() + 2;
    audio.waitUntilDone(next + 1);
    if (sounds)
      EXPECT_GT(std::max(audio.peakOf(next), audio.peakOf(next + 1)), 1e-4) << what;
    else
      EXPECT_EQ(audio.peakOf(next), 0.0) << what;
  };
  kelva.changePreset(0);
  moveControl(kelva, kVolume, 0.0);
  kelva.changePreset(1);
  moveControl(kelva, kVolume, 1.0);
  kelva.copyPreset();
  kelva.changePreset(0);
  expectHeard("silent program chosen", false);
  kelva.pastePreset();
  expectHeard("loud program pasted", true);
  moveControl(kelva, kVolume, 0.0);
  expectHeard("volume turned down", false);
  kelva.initPreset();
  expectHeard("program initialised", true);

  // A learn gesture catches the control moved last, though the engine takes
  // both moves in one block and in index order.
  kelva.doMidiLearn(true);
  moveControl(kelva, kVCFReso, 0.3);
  moveControl(kelva, kSynPan, 0.4);
  audio.send(21);
  while (kelva.isMidiLearnOn())
    std::this_thread::yield();
  EXPECT_EQ(kelva.getCCParam(21), kSynPan);

  audio.stop();
  EXPECT_TRUE(audio.allFinite);
}
