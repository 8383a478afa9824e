// Drawing the test panel headless on one core, as frames per second: a full
// redraw, the frame after one knob moved, and an idle frame with nothing
// dirty, which must draw nothing and cost next to nothing. The editor asks for
// 60 frames per second. The argument is the draw scale in percent: 100 draws
// the 1760 x 1024 units at as many pixels, 50 (the editor's default window)
// scales every bitmap down to 880 x 512.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "IGraphicsHeadless.h"
#include "graphics_panel.h"

namespace
{
class PanelEditor : public IGEditorDelegate
{
public:
  PanelEditor(const std::string& artwork, float scale) : IGEditorDelegate(panel::kParams)
  {
    panel::InitParams(*this);
    SetMakeGraphicsFunc([this, artwork, scale] {
      auto g = MakeGraphics(*this, panel::kWidth, panel::kHeight, 60, scale);
      g->SetResourceLocations(artwork, "");
      return g;
    });
    SetLayoutFunc([](IGraphics* g) { panel::Layout(g, KELVA_ROBOTO_TTF); });
  }
};

// The artwork, drawn once into a folder removed at exit.
struct Artwork
{
  Artwork()
  {
    char pattern[] = "/tmp/kelva-bench-XXXXXX";
    if (const char* made = mkdtemp(pattern))
      folder = made;
    ok = !folder.empty() && panel::WriteArtwork(folder);
  }
  ~Artwork()
  {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::string folder;
  bool ok = false;
};

const Artwork& TheArtwork()
{
  static Artwork artwork;
  return artwork;
}

template <class MakeDirty>
void Frames(benchmark::State& state, MakeDirty makeDirty)
{
  if (!TheArtwork().ok)
  {
    state.SkipWithError("cannot draw the artwork");
    return;
  }
  IGraphicsHeadless::Install();
  PanelEditor editor(TheArtwork().folder, static_cast<float>(state.range(0)) / 100.f);
  editor.OpenWindow(nullptr);
  IGraphics& g = *editor.GetUI();
  IGraphicsHeadless& window = *IGraphicsHeadless::Of(g);
  window.RunFrame();
  int frame = 0;
  size_t drawn = 0;
  for (auto _ : state)
  {
    makeDirty(editor, g, frame++);
    drawn += window.RunFrame().size();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["rects_per_frame"] = static_cast<double>(drawn) / static_cast<double>(state.iterations());
  editor.CloseWindow();
}

void FullRedraw(benchmark::State& state)
{
  Frames(state, [](PanelEditor&, IGraphics& g, int) { g.SetAllControlsDirty(); });
}

void OneKnobMoved(benchmark::State& state)
{
  Frames(state, [](PanelEditor& editor, IGraphics&, int frame) {
    editor.SendParameterValueFromDelegate(frame % panel::kKnobs, (frame % 64) / 63.0, true);
  });
}

void IdleFrame(benchmark::State& state)
{
  Frames(state, [](PanelEditor&, IGraphics&, int) {});
}
} // namespace

BENCHMARK(FullRedraw)->Arg(100)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(OneKnobMoved)->Arg(100)->Arg(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(IdleFrame)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
