#pragma once
// Avahi's event-loop hooks on the Qt event loop, so that Avahi callbacks run on the main thread.
struct AvahiPoll;

namespace plugins {
const AvahiPoll* QtAvahiPoll();
}
