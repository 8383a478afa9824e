// Kelva's own editor drawn headless on one core, with the bundle's artwork,
// in frames per second: opening it (layout and the first frame), a program
// change (every control redrawn), one knob turned and an idle frame. The argument is the window size choice of
// the menus: 2 is "100%" (880 x 512 points), 4 is "400%" (1760 x 1024).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "IGraphicsHeadless.h"
#include "IKitParameter.h"
#include "kelva.h"

namespace
{
// A home of its own whose shared resources folder is the build's bundle
// resources, where the editor finds its artwork; removed at exit.
struct BenchHome
{
  BenchHome()
  {
    char pattern[] = "/tmp/kelva-bench-editor-XXXXXX";
    if (const char* made = mkdtemp(pattern))
      folder = made;
    std::error_code error;
    std::filesystem::create_directories(folder + "/Music/Kelva", error);
    std::filesystem::create_directory_symlink(KELVA_RESOURCES_PATH, folder + "/Music/Kelva/Resources", error);
    ok = !folder.empty() && !error;
    setenv("HOME", folder.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder + "/.config").c_str(), 1);
    IGraphicsHeadless::Install();
  }
  ~BenchHome()
  {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::string folder;
  bool ok = false;
};

bool Ready(benchmark::State& state)
{
  static BenchHome home;
  if (!home.ok)
    state.SkipWithError("cannot make a home folder");
  return home.ok;
}

struct OpenEditor
{
  explicit OpenEditor(int size)
  {
    kelva.LoadBankFromFXB(KELVA_RESOURCES_PATH "/init.fxb");
    kelva.resizeUI(static_cast<GUI::GUISize>(size));
    kelva.OpenWindow(nullptr);
    window = IGraphicsHeadless::Of(*kelva.GetUI());
    window->RunFrame();
  }
  ~OpenEditor() { kelva.CloseWindow(); }

  Kelva kelva;
  IGraphicsHeadless* window = nullptr;
};

template <class Change>
void Frames(benchmark::State& state, Change change)
{
  if (!Ready(state))
    return;
  OpenEditor editor(static_cast<int>(state.range(0)));
  int frame = 0;
  size_t drawn = 0;
  for (auto _ : state)
  {
    change(editor.kelva, frame++);
    drawn += editor.window->RunFrame().size();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["rects_per_frame"] = static_cast<double>(drawn) / static_cast<double>(state.iterations());
}

void Open(benchmark::State& state)
{
  if (!Ready(state))
    return;
  for (auto _ : state)
  {
    OpenEditor editor(static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(editor.window);
  }
  state.counters["opens_per_s"] =
    benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void ProgramChange(benchmark::State& state)
{
  Frames(state, [](Kelva& kelva, int frame) { kelva.changePreset(frame % kelva.NPresets()); });
}

void KnobTurned(benchmark::State& state)
{
  Frames(state, [](Kelva& kelva, int frame) {
    kelva.SendParameterValueFromDelegate(kVolume, (frame % 64) / 63.0, true);
  });
}

void IdleFrame(benchmark::State& state)
{
  Frames(state, [](Kelva&, int) {});
}
} // namespace

BENCHMARK(Open)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(ProgramChange)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(KnobTurned)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(IdleFrame)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
