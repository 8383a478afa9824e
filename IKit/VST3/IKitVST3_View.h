#pragma once

#include <cstdint>
#include <memory>

#include "IKitKeyPress.h"
#include "IKitRunLoop.h"
#include "VST3PluginView.h"

class IKitVST3;
namespace VST3
{
class RunLoop;
}

// The editor view a VST 3 host embeds: it opens and closes the editor inside
// the host's parent window (an X11 window ID), reports and negotiates the
// editor's size, passes keys and the display scale on, finds the parameter
// under a point, and lends the editor the run loop of the host's frame. It
// holds a reference to the plug-in object while it exists. The host calls
// every method on its main thread.
class IKitVST3View : public VST3::PluginView
{
public:
  // The only platform this view embeds in.
  static constexpr const char* kPlatformType = "X11EmbedWindowID";

  // Adds a reference to `owner`; the destructor releases it.
  explicit IKitVST3View(IKitVST3& owner);
  ~IKitVST3View() override;

  int32_t isPlatformTypeSupported(const char* type) override;
  int32_t attached(void* parent, const char* type) override;
  int32_t removed() override;
  int32_t getSize(VST3::ViewRect& size) override;
  int32_t onSize(const VST3::ViewRect& newSize) override;
  int32_t canResize() override;
  int32_t checkSizeConstraint(VST3::ViewRect& rect) override;
  int32_t setContentScaleFactor(float factor) override;
  int32_t onKeyDown(char16_t key, int16_t keyCode, int16_t modifiers) override;
  int32_t onKeyUp(char16_t key, int16_t keyCode, int16_t modifiers) override;
  // Takes the host's run loop from the frame, when it offers one.
  int32_t setFrame(v3_plugin_frame** frame) override;
  int32_t findParameter(int32_t x, int32_t y, uint32_t& id) override;

  // The run loop of the host's frame, or null.

  // A key as the host passes it (its character, its virtual key and the
  // modifier bits) in the editor's terms.
  static IKeyPress TranslateKey(char16_t key, int16_t keyCode, int16_t modifiers);

private:
  // Closes the editor; while the editor's platform holds the main thread in
  // a modal loop, ends that loop and closes on the run loop right after.
  void closeEditor();
  // Closes the editor's window at once and lets go of the host view.
  void closeNow();

  IKitVST3& mOwner;
  std::unique_ptr<VST3::RunLoop> mFrameRunLoop;
  // A close that waits for a modal loop to return.
  std::unique_ptr<IKitRunLoop::Handle> mDeferredClose;
};
