// The host's main-thread run loop as a plug-in sees it (IRunLoop, Linux):
// event handlers on file descriptors and timers, dispatched by poll on the
// host's main thread. Handlers may be unregistered from inside their own
// callbacks. The host also watches descriptors of its own here (its X
// connection).
#pragma once

#include "abi.h"

#include <chrono>
#include <functional>
#include <vector>

namespace vst3host {

class RunLoop {
public:
    RunLoop();
    // Releases the handlers still registered (a plug-in that forgot them).
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The interface pointer a plug frame hands out (main thread).
    v3_run_loop** pointer() { return static_cast<v3_run_loop**>(face.pointer()); }

    // Some hosts never tell an event handler that its descriptor has data;
    // with false this loop behaves like them (timers still run).
    void setSignalDescriptors(bool signal) { signalDescriptors = signal; }

    // A descriptor of the host's own, with its callback; -1 removes it.
    void watchHostDescriptor(int fd, std::function<void()> onReadable);

    // Waits at most timeoutMs for a descriptor or the next timer, then runs
    // what is ready.
    void runOnce(int timeoutMs);
    // Runs until done() or until timeoutMs have passed; returns done().
    bool runUntil(const std::function<bool()>& done, int timeoutMs);
    // Runs for `ms` milliseconds.
    void runFor(int ms);

    // Registrations the plug-in holds now.
    size_t eventHandlerCount() const;
    size_t timerCount() const;
    // Timer callbacks made so far.
    uint64_t timerCalls() const { return timerCallCount; }
    uint32_t referenceCount() const { return refs.value(); }

private:
    using Clock = std::chrono::steady_clock;
    struct Handler {
        v3_event_handler_cpp** handler;
        int fd;
        bool alive;
    };
    struct Timer {
        v3_timer_handler_cpp** handler;
        Clock::duration interval;
        Clock::time_point due;
        bool alive;
    };

    static v3_result queryInterface(void* self, const v3_tuid iid, void** obj);
    static uint32_t ref(void* self);
    static uint32_t unref(void* self);
    static v3_result registerEventHandler(void* self, v3_event_handler** handler, int fd);
    static v3_result unregisterEventHandler(void* self, v3_event_handler** handler);
    static v3_result registerTimer(void* self, v3_timer_handler** handler, uint64_t ms);
    static v3_result unregisterTimer(void* self, v3_timer_handler** handler);

    // Drops the entries unregistered while callbacks ran.
    void compact();

    static const v3_run_loop_cpp vtable;
    HostInterface<v3_run_loop_cpp, RunLoop> face{&vtable, this};
    HostRefCount refs;
    std::vector<Handler> handlers;
    std::vector<Timer> timers;
    int hostFd = -1;
    std::function<void()> hostCallback;
    bool signalDescriptors = true;
    int dispatching = 0;
    uint64_t timerCallCount = 0;
};

// The frame a plug-in's view sits in: resize requests, and the run loop.
class PlugFrame {
public:
    explicit PlugFrame(RunLoop& loop);
    PlugFrame(const PlugFrame&) = delete;
    PlugFrame& operator=(const PlugFrame&) = delete;

    v3_plugin_frame** pointer() { return static_cast<v3_plugin_frame**>(face.pointer()); }

    // Called when the view asks for a new size; true when the host gave it.
    // Without a callback every size is refused.
    std::function<bool(v3_plugin_view** view, const v3_view_rect& rect)> onResize;
    // Every size the view asked for, in order.
    const std::vector<v3_view_rect>& resizeRequests() const { return requests; }
    uint32_t referenceCount() const { return refs.value(); }

private:
    static v3_result queryInterface(void* self, const v3_tuid iid, void** obj);
    static uint32_t ref(void* self);
    static uint32_t unref(void* self);
    static v3_result resizeView(void* self, v3_plugin_view** view, v3_view_rect* rect);

    static const v3_plugin_frame_cpp vtable;
    HostInterface<v3_plugin_frame_cpp, PlugFrame> face{&vtable, this};
    HostRefCount refs;
    RunLoop& loop;
    std::vector<v3_view_rect> requests;
};

} // namespace vst3host
