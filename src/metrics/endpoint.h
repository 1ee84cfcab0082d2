#pragma once

#include <prometheus/registry.h>

#include <memory>
#include <optional>
#include <string>

namespace prometheus {
class Exposer;
}

namespace qovrel::metrics {

// Where --metrics serves: "HOST:PORT", "[IPv6]:PORT", or "PORT" alone for loopback.
struct Address {
    std::string host = "127.0.0.1";
    int port = 0;
};

// The address of a --metrics value; nullopt and `error` set when it cannot be used.
std::optional<Address> parseAddress(const std::string& text, std::string* error);

// Serves a registry at http://ADDRESS/metrics. The HTTP server answers on threads of its own;
// they only read the registry, whose counters and gauges are atomic, while every update comes
// from the program's event loop.
class Endpoint {
public:
    Endpoint(const Address& address, std::shared_ptr<prometheus::Registry> registry);
    ~Endpoint();
    Endpoint(const Endpoint&) = delete;
    Endpoint& operator=(const Endpoint&) = delete;

    // The port it listens on (the one chosen when the address asked for port 0).
    int port() const;

private:
    std::unique_ptr<prometheus::Exposer> exposer_;
    std::shared_ptr<prometheus::Registry> registry_;
};

// Starts an endpoint for a --metrics value; null with `error` set when it cannot listen.
std::unique_ptr<Endpoint> serve(const std::string& text, std::shared_ptr<prometheus::Registry> registry,
                                std::string* error);

} // namespace qovrel::metrics
