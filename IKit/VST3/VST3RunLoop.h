#pragma once

#include "IKitRunLoop.h"
#include "VST3Types.h"

#include <memory>

struct v3_run_loop;

namespace VST3
{
// A host's run loop (IRunLoop, Linux) as the framework's IKitRunLoop. Each
// registration is an event handler or a timer handler object of our own,
// handed to the host; the host calls it on its main thread. Main thread only.
//
// The host's loop may belong to a frame that goes away: detach() (or the
// destructor) unregisters everything still registered before that, and the
// handles left over become inert.
class RunLoop : public IKitRunLoop
{
public:
  // Holds a reference to `hostLoop`.
  explicit RunLoop(v3_run_loop** hostLoop);
  // detach().
  ~RunLoop() override;
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  // The run loop that `object` (a plug frame or a host context) offers, or
  // null when it offers none.
  static std::unique_ptr<RunLoop> queryFrom(v3_funknown** object);

  // The host's loop; null once detached.
  v3_run_loop** host() const;
  // Unregisters every handler still registered through this loop and drops
  // the reference to the host's loop.
  void detach();

  std::unique_ptr<Handle> AddTimer(int intervalMs, Callback onTimer) override;
  std::unique_ptr<Handle> WatchFD(int fd, Callback onReadable) override;
  int RunDueTimers() override;

  struct State;

private:
  std::shared_ptr<State> state;
};
} // namespace VST3
