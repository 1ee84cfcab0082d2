#pragma once

namespace qovrel {

// Lets a long routine hand control back to the event loop for a moment, so timers and
// link events run while it waits. The bridge pumps Qt's loop; tests advance a fake clock.
class EventPump {
public:
    virtual ~EventPump() = default;
    virtual void yield() = 0;
};

class NullEventPump final : public EventPump {
public:
    void yield() override {}
};

} // namespace qovrel
