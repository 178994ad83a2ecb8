#pragma once
// RealtimeKit (org.freedesktop.RealtimeKit1 on the system bus), which raises
// threads of an unprivileged process within limits of its own: what Linux
// desktops offer a program that keeps time, where the process itself may
// not ask for real-time scheduling. The connection is opened at the first
// call and kept until the object goes, so that a later call (from the timer
// thread, between two frames) is one round trip.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/thread_scheduling.h"

namespace varnel::dbus {

class SessionBus;

class RealtimeKit final : public platform::RealtimeBroker {
 public:
  // Long enough for a busy service to answer, short enough that one that
  // hangs does not stop a session for long. A service that does not run is
  // not started: RealtimeKit runs where a desktop's sound server asked it.
  static constexpr int kDefaultCallTimeoutMs = 1500;

  explicit RealtimeKit(int callTimeoutMs = kDefaultCallTimeoutMs);
  ~RealtimeKit() override;
  RealtimeKit(const RealtimeKit&) = delete;
  RealtimeKit& operator=(const RealtimeKit&) = delete;

  std::optional<Limits> CurrentLimits() override;
  bool MakeThreadRealtime(std::uint64_t tid, std::uint32_t priority, std::string& failure) override;
  bool MakeThreadHighPriority(std::uint64_t tid, std::int32_t nice, std::string& failure) override;

 private:
  // The connection, opened now where it is not yet; null without a bus.
  SessionBus* Bus();
  bool Call(const char* method, std::uint64_t tid, int type, const void* value,
            std::string& failure);

  int m_callTimeoutMs;
  std::unique_ptr<SessionBus> m_bus;
};

// The system bus: $DBUS_SYSTEM_BUS_ADDRESS, else the system's own socket.
std::string SystemBusAddress();

}  // namespace varnel::dbus
