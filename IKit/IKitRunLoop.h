#pragma once

#include <functional>
#include <memory>

// The main thread's run loop as a host lends it to the plug-in: a callback
// when a file descriptor has data to read, and periodic timers. Every
// callback runs on the main thread. A registration lasts as long as its
// handle; destroying the handle ends it, also from inside its own callback.
//
// A platform that must hold the main thread for a while (a modal menu, a
// dialog running as a child process) keeps the plug-in's timers going by
// calling RunDueTimers from its own loop: the host's loop does not run
// meanwhile. Main thread only.
class IKitRunLoop
{
public:
  using Callback = std::function<void()>;

  // A registration; destroying it unregisters.
  class Handle
  {
  public:
    virtual ~Handle() = default;
  };

  virtual ~IKitRunLoop() = default;

  // Calls `onTimer` every intervalMs milliseconds; null when the host
  // refuses.
  virtual std::unique_ptr<Handle> AddTimer(int intervalMs, Callback onTimer) = 0;
  // Calls `onReadable` whenever `fd` has data; null when the host refuses.
  // Some hosts never call it: whoever watches a descriptor also reads it on a
  // timer.
  virtual std::unique_ptr<Handle> WatchFD(int fd, Callback onReadable) = 0;
  // Runs every timer of every run loop of this kind in the process whose
  // interval has passed since it last ran. Returns the milliseconds until
  // the next one is due, or -1 when there is none.
  virtual int RunDueTimers() = 0;
};
