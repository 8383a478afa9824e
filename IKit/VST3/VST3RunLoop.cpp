#include "VST3RunLoop.h"

#include "VST3Interfaces.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace VST3
{
namespace
{
class Registration;
} // namespace

struct RunLoop::State
{
  v3_run_loop** host = nullptr;
  std::vector<Registration*> live;
};

namespace
{
using Clock = std::chrono::steady_clock;

// One event handler or timer handler given to the host. The host holds its
// own references while it is registered; the handle holds ours.
class Registration : public FObject
{
public:
  enum class Kind
  {
    Timer,
    Descriptor,
  };

  Registration(Kind kind, int intervalMs, IKitRunLoop::Callback callback, std::shared_ptr<RunLoop::State> loop);

  int32_t queryInterface(const uint8_t* iid, void** obj) override;

  // From the host, or from RunDueTimers: runs the callback unless the
  // registration has ended. The callback may end it (destroy its handle):
  // the reference taken here keeps this object alive until it returns.
  void fire();
  // Unregisters from the host (while the loop is attached) and stops the
  // callback for good.
  void cancel();

  bool armed() const { return isArmed; }
  Kind kind() const { return registrationKind; }
  // Milliseconds until this timer is due again; 0 when it is due now.
  int64_t msUntilDue(Clock::time_point now) const;
  // Hands this object to the host; false when the host refuses.
  bool registerWithHost(int fd);

private:
  Kind registrationKind;
  int interval;
  IKitRunLoop::Callback callback;
  std::shared_ptr<RunLoop::State> loop;
  bool isArmed = false;
  Clock::time_point lastRun;
  InterfaceFace<Registration> face;
};

// Timers of every attached loop, for RunDueTimers.
std::vector<Registration*>& liveTimers()
{
  static std::vector<Registration*> timers;
  return timers;
}

Registration* registrationOf(void* self)
{
  return abi::ownerOf<Registration>(self);
}

constexpr v3_timer_handler_cpp makeTimerVtable()
{
  v3_timer_handler_cpp v{};
  abi::fillUnknown<Registration>(v);
  v.timer.on_timer = [](void* self) {
    abi::guarded<int>(0, [&] {
      registrationOf(self)->fire();
      return 0;
    });
  };
  return v;
}

constexpr v3_event_handler_cpp makeEventVtable()
{
  v3_event_handler_cpp v{};
  abi::fillUnknown<Registration>(v);
  v.handler.on_fd_is_set = [](void* self, int) {
    abi::guarded<int>(0, [&] {
      registrationOf(self)->fire();
      return 0;
    });
  };
  return v;
}

constexpr v3_timer_handler_cpp kTimerVtable = makeTimerVtable();
constexpr v3_event_handler_cpp kEventVtable = makeEventVtable();

Registration::Registration(Kind kind, int intervalMs, IKitRunLoop::Callback callback,
                           std::shared_ptr<RunLoop::State> loop)
  : registrationKind(kind), interval(intervalMs), callback(std::move(callback)), loop(std::move(loop)),
    lastRun(Clock::now()),
    face{kind == Kind::Timer ? static_cast<const void*>(&kTimerVtable) : static_cast<const void*>(&kEventVtable),
         this}
{
}

int32_t Registration::queryInterface(const uint8_t* iid, void** obj)
{
  if (abi::sameId(iid, v3_funknown_iid) ||
      abi::sameId(iid, registrationKind == Kind::Timer ? v3_timer_handler_iid : v3_event_handler_iid))
    return answer(&face, obj);
  return FObject::queryInterface(iid, obj);
}

bool Registration::registerWithHost(int fd)
{
  v3_run_loop** host = loop->host;
  if (!host)
    return false;
  auto* table = abi::vtableOf<v3_run_loop_cpp>(host);
  const v3_result result =
    registrationKind == Kind::Timer
      ? table->loop.register_timer(host, reinterpret_cast<v3_timer_handler**>(&face), static_cast<uint64_t>(interval))
      : table->loop.register_event_handler(host, reinterpret_cast<v3_event_handler**>(&face), fd);
  if (result != kOk)
    return false;
  isArmed = true;
  loop->live.push_back(this);
  if (registrationKind == Kind::Timer)
    liveTimers().push_back(this);
  return true;
}

void Registration::fire()
{
  if (!isArmed)
    return;
  addRef();
  lastRun = Clock::now();
  callback();
  release();
}

void Registration::cancel()
{
  if (!isArmed)
    return;
  isArmed = false;
  std::erase(liveTimers(), this);
  std::erase(loop->live, this);
  if (v3_run_loop** host = loop->host)
  {
    auto* table = abi::vtableOf<v3_run_loop_cpp>(host);
    if (registrationKind == Kind::Timer)
      table->loop.unregister_timer(host, reinterpret_cast<v3_timer_handler**>(&face));
    else
      table->loop.unregister_event_handler(host, reinterpret_cast<v3_event_handler**>(&face));
  }
}

int64_t Registration::msUntilDue(Clock::time_point now) const
{
  const auto due = lastRun + std::chrono::milliseconds(interval);
  return due <= now ? 0 : std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count() + 1;
}

class RegistrationHandle : public IKitRunLoop::Handle
{
public:
  explicit RegistrationHandle(Registration* registration) : registration(registration) {}
  ~RegistrationHandle() override
  {
    registration->cancel();
    registration->release();
  }

private:
  Registration* registration;
};

std::unique_ptr<IKitRunLoop::Handle> makeRegistration(const std::shared_ptr<RunLoop::State>& state,
                                                     Registration::Kind kind, int intervalMs, int fd,
                                                     IKitRunLoop::Callback callback)
{
  if (!state->host || !callback)
    return nullptr;
  auto* registration = new Registration(kind, intervalMs, std::move(callback), state);
  if (!registration->registerWithHost(fd))
  {
    registration->release();
    return nullptr;
  }
  return std::make_unique<RegistrationHandle>(registration);
}
} // namespace

RunLoop::RunLoop(v3_run_loop** hostLoop) : state(std::make_shared<State>())
{
  state->host = hostLoop;
  if (hostLoop)
    abi::addRefHost(hostLoop);
}

RunLoop::~RunLoop()
{
  detach();
}

std::unique_ptr<RunLoop> RunLoop::queryFrom(v3_funknown** object)
{
  if (!object)
    return nullptr;
  void* found = nullptr;
  if (abi::queryHost(object, v3_run_loop_iid, &found) != kOk || !found)
    return nullptr;
  auto** host = static_cast<v3_run_loop**>(found);
  auto loop = std::make_unique<RunLoop>(host);
  // The query's own reference; the loop holds one of its own.
  abi::releaseHost(host);
  return loop;
}

v3_run_loop** RunLoop::host() const
{
  return state->host;
}

void RunLoop::detach()
{
  if (!state->host)
    return;
  // cancel() takes each registration off the list.
  while (!state->live.empty())
    state->live.back()->cancel();
  v3_run_loop** host = state->host;
  state->host = nullptr;
  abi::releaseHost(host);
}

std::unique_ptr<IKitRunLoop::Handle> RunLoop::AddTimer(int intervalMs, Callback onTimer)
{
  return makeRegistration(state, Registration::Kind::Timer, std::max(intervalMs, 1), -1, std::move(onTimer));
}

std::unique_ptr<IKitRunLoop::Handle> RunLoop::WatchFD(int fd, Callback onReadable)
{
  if (fd < 0)
    return nullptr;
  return makeRegistration(state, Registration::Kind::Descriptor, 0, fd, std::move(onReadable));
}

int RunLoop::RunDueTimers()
{
  // A callback may add or end timers: run over a snapshot, each kept alive
  // while it runs.
  std::vector<Registration*> timers = liveTimers();
  for (Registration* timer : timers)
    timer->addRef();
  for (Registration* timer : timers)
    if (timer->armed() && timer->msUntilDue(Clock::now()) == 0)
      timer->fire();
  for (Registration* timer : timers)
    timer->release();

  int64_t next = -1;
  const Clock::time_point now = Clock::now();
  for (const Registration* timer : liveTimers())
  {
    const int64_t wait = timer->msUntilDue(now);
    if (next < 0 || wait < next)
      next = wait;
  }
  return static_cast<int>(next);
}
} // namespace VST3
