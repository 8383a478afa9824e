/*
 * Implements the host's poll-driven run loop and the plug frame that lends it to a plug-in's view.
 * Plug-ins register descriptor handlers and timers through the static vtable functions, which take
 * a reference on each handler and append an entry. runOnce polls the host's descriptor and the
 * live handler descriptors, then fires the timers that are due. Unregistering only marks an entry
 * dead and releases it; while dispatching is nonzero the vectors are not compacted, so indices
 * held during callbacks stay valid. The frame records every resize request and forwards run-loop
 * queries to the loop it was built with.
 */
#include "runloop.h"

#include <poll.h>

#include <algorithm>

namespace vst3host {

// Entry order must follow the v3_run_loop_cpp layout: the query/ref/unref trio first, then the
// four run-loop methods.
const v3_run_loop_cpp RunLoop::vtable = {
    {&RunLoop::queryInterface, &RunLoop::ref, &RunLoop::unref},
    {&RunLoop::registerEventHandler, &RunLoop::unregisterEventHandler, &RunLoop::registerTimer,
     &RunLoop::unregisterTimer},
};

using LoopFace = HostInterface<v3_run_loop_cpp, RunLoop>;

RunLoop::RunLoop() = default;

RunLoop::~RunLoop()
{
    // Only entries still alive are released; dead ones were already unref'd when they were
    // unregistered.
    for (Handler& h : handlers) {
        if (h.alive)
            (*h.handler)->unref(h.handler);
    }
    for (Timer& t : timers) {
        if (t.alive)
            (*t.handler)->unref(t.handler);
    }
}

void RunLoop::watchHostDescriptor(int fd, std::function<void()> onReadable)
{
    hostFd = fd;
    // A negative fd drops the callback as well, so runOnce neither polls it nor calls it.
    hostCallback = fd >= 0 ? std::move(onReadable) : std::function<void()>();
}

size_t RunLoop::eventHandlerCount() const
{
    return static_cast<size_t>(std::count_if(handlers.begin(), handlers.end(), [](const Handler& h) { return h.alive; }));
}

size_t RunLoop::timerCount() const
{
    return static_cast<size_t>(std::count_if(timers.begin(), timers.end(), [](const Timer& t) { return t.alive; }));
}

void RunLoop::compact()
{
    std::erase_if(handlers, [](const Handler& h) { return !h.alive; });
    std::erase_if(timers, [](const Timer& t) { return !t.alive; });
}

void RunLoop::runOnce(int timeoutMs)
{
    const Clock::time_point now = Clock::now();
    // Negative timeouts clamp to 0, so poll never blocks indefinitely, and the wait shrinks to the
    // nearest due timer. For example, a timeout of 20 with a timer due in 7.2 ms waits 8 ms, and
    // an overdue timer gives 0.
    int wait = std::max(timeoutMs, 0);
    for (const Timer& t : timers) {
        if (!t.alive)
            continue;
        // Rounded up: a wait rounded down to 0 ms would spin until the timer is due.
        const auto until =
            std::chrono::ceil<std::chrono::milliseconds>(t.due - now).count();
        wait = std::min<int>(wait, static_cast<int>(std::max<int64_t>(until, 0)));
    }

    std::vector<pollfd> fds;
    std::vector<size_t> owners;  // index into handlers, or SIZE_MAX for the host's own descriptor
    if (hostFd >= 0) {
        fds.push_back({hostFd, POLLIN, 0});
        owners.push_back(SIZE_MAX);
    }
    // With signalling off, handler descriptors are left out of poll entirely, so their handlers
    // are never called.
    if (signalDescriptors) {
        for (size_t i = 0; i < handlers.size(); ++i) {
            if (handlers[i].alive) {
                fds.push_back({handlers[i].fd, POLLIN, 0});
                owners.push_back(i);
            }
        }
    }
    // The result is ignored; revents start at 0, so on a timeout nothing below is dispatched.
    poll(fds.data(), fds.size(), wait);

    // A depth count rather than a flag lets a callback call runOnce again; only the outermost pass
    // compacts.
    ++dispatching;
    for (size_t k = 0; k < fds.size(); ++k) {
        if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        if (owners[k] == SIZE_MAX) {
            if (hostCallback)
                hostCallback();
            continue;
        }
        // Copied, then rechecked against the vector: an earlier callback in this pass may have
        // unregistered this handler, or registered another and reallocated handlers.
        const Handler handler = handlers[owners[k]];
        if (handlers[owners[k]].alive)
            (*handler.handler)->handler.on_fd_is_set(handler.handler, handler.fd);
    }
    const Clock::time_point after = Clock::now();
    // Timers registered by a callback in this pass lie beyond count and wait for the next call.
    // Indexing survives the reallocation such a registration can cause.
    const size_t count = timers.size();
    for (size_t i = 0; i < count; ++i) {
        if (!timers[i].alive || timers[i].due > after)
            continue;
        // Advances by one interval; a loop that fell further behind reschedules from now instead
        // of firing repeatedly to catch up. For example, interval 10, due 100, checked at 135: 110
        // ≤ 135, so the next due time is 145.
        timers[i].due += timers[i].interval;
        if (timers[i].due <= after)
            timers[i].due = after + timers[i].interval;
        v3_timer_handler_cpp** handler = timers[i].handler;
        ++timerCallCount;
        (*handler)->timer.on_timer(handler);
    }
    if (--dispatching == 0)
        compact();
}

bool RunLoop::runUntil(const std::function<bool()>& done, int timeoutMs)
{
    // Waits come in slices of at most 20 ms, so done() is rechecked at least that often. At the
    // deadline done() gets one last check.
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0)
            return done();
        runOnce(static_cast<int>(std::min<int64_t>(left, 20)));
    }
    return true;
}

void RunLoop::runFor(int ms)
{
    runUntil([] { return false; }, ms);
}

v3_result RunLoop::queryInterface(void* self, const v3_tuid iid, void** obj)
{
    if (!obj)
        return V3_INVALID_ARG;
    // Both IDs hand out the same face and take a reference on the caller's behalf.
    if (sameTuid(iid, v3_funknown_iid) || sameTuid(iid, v3_run_loop_iid)) {
        LoopFace::from(self)->refs.ref();
        *obj = self;
        return V3_OK;
    }
    *obj = nullptr;
    return V3_NO_INTERFACE;
}

uint32_t RunLoop::ref(void* self) { return LoopFace::from(self)->refs.ref(); }
uint32_t RunLoop::unref(void* self) { return LoopFace::from(self)->refs.unref(); }

v3_result RunLoop::registerEventHandler(void* self, v3_event_handler** handler, int fd)
{
    // The handler is referenced before it is stored and released on unregistration or in the
    // destructor. Registering it twice makes two entries.
    if (!handler || fd < 0)
        return V3_INVALID_ARG;
    auto** h = reinterpret_cast<v3_event_handler_cpp**>(handler);
    (*h)->ref(h);
    LoopFace::from(self)->handlers.push_back({h, fd, true});
    return V3_OK;
}

v3_result RunLoop::unregisterEventHandler(void* self, v3_event_handler** handler)
{
    RunLoop& loop = *LoopFace::from(self);
    for (Handler& h : loop.handlers) {
        // Only the first live match is released, so a handler registered twice needs two
        // unregistrations.
        if (h.alive && h.handler == reinterpret_cast<v3_event_handler_cpp**>(handler)) {
            h.alive = false;
            (*h.handler)->unref(h.handler);
            if (loop.dispatching == 0)
                loop.compact();
            return V3_OK;
        }
    }
    return V3_INVALID_ARG;
}

v3_result RunLoop::registerTimer(void* self, v3_timer_handler** handler, uint64_t ms)
{
    if (!handler)
        return V3_INVALID_ARG;
    auto** h = reinterpret_cast<v3_timer_handler_cpp**>(handler);
    (*h)->ref(h);
    // A 0 ms request becomes 1 ms; the first call comes one interval after registration.
    const Clock::duration interval = std::chrono::milliseconds(std::max<uint64_t>(ms, 1));
    LoopFace::from(self)->timers.push_back({h, interval, Clock::now() + interval, true});
    return V3_OK;
}

v3_result RunLoop::unregisterTimer(void* self, v3_timer_handler** handler)
{
    RunLoop& loop = *LoopFace::from(self);
    for (Timer& t : loop.timers) {
        if (t.alive && t.handler == reinterpret_cast<v3_timer_handler_cpp**>(handler)) {
            t.alive = false;
            (*t.handler)->unref(t.handler);
            if (loop.dispatching == 0)
                loop.compact();
            return V3_OK;
        }
    }
    return V3_INVALID_ARG;
}

// ---- PlugFrame ----

const v3_plugin_frame_cpp PlugFrame::vtable = {
    {&PlugFrame::queryInterface, &PlugFrame::ref, &PlugFrame::unref},
    {&PlugFrame::resizeView},
};

using FrameFace = HostInterface<v3_plugin_frame_cpp, PlugFrame>;

PlugFrame::PlugFrame(RunLoop& loop) : loop(loop) {}

v3_result PlugFrame::queryInterface(void* self, const v3_tuid iid, void** obj)
{
    if (!obj)
        return V3_INVALID_ARG;
    PlugFrame& frame = *FrameFace::from(self);
    if (sameTuid(iid, v3_funknown_iid) || sameTuid(iid, v3_plugin_frame_iid)) {
        frame.refs.ref();
        *obj = self;
        return V3_OK;
    }
    // Linux hosts lend their run loop through the frame.
    if (sameTuid(iid, v3_run_loop_iid)) {
        v3_run_loop** loop = frame.loop.pointer();
        // Answered by the loop's own queryInterface, so the reference taken counts on the loop,
        // not on the frame.
        return (*reinterpret_cast<v3_run_loop_cpp**>(loop))->query_interface(loop, iid, obj);
    }
    *obj = nullptr;
    return V3_NO_INTERFACE;
}

uint32_t PlugFrame::ref(void* self) { return FrameFace::from(self)->refs.ref(); }
uint32_t PlugFrame::unref(void* self) { return FrameFace::from(self)->refs.unref(); }

v3_result PlugFrame::resizeView(void* self, v3_plugin_view** view, v3_view_rect* rect)
{
    if (!view || !rect)
        return V3_INVALID_ARG;
    PlugFrame& frame = *FrameFace::from(self);
    // Recorded before the callback decides, so refused sizes also appear in resizeRequests.
    frame.requests.push_back(*rect);
    if (!frame.onResize || !frame.onResize(view, *rect))
        return V3_FALSE;
    auto** v = reinterpret_cast<v3_plugin_view_cpp**>(view);
    (*v)->view.on_size(v, rect);
    return V3_OK;
}

} // namespace vst3host
