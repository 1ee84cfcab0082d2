/*
 * Turns a --metrics value into an address and serves a registry there over HTTP. serve() parses
 * the value with parseAddress, then builds an Endpoint, whose exposer binds in its constructor. A
 * failure to listen comes as an exception, which serve turns into an error text and a null result.
 */
#include "metrics/endpoint.h"

#include <prometheus/exposer.h>

#include <charconv>

namespace qovrel::metrics {

std::optional<Address> parseAddress(const std::string& text, std::string* error) {
    Address a;
    std::string port = text;
    // The last colon splits, so "[::1]:9100" keeps its inner colons. With no colon the whole text
    // is the port and the host stays 127.0.0.1.
    if (const auto colon = text.rfind(':'); colon != std::string::npos) {
        a.host = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (a.host.size() >= 2 && a.host.front() == '[' && a.host.back() == ']')
            a.host = a.host.substr(1, a.host.size() - 2);
        if (a.host.empty() || a.host.find_first_of(" /[]") != std::string::npos) {
            *error = "--metrics " + text + ": no host before the port";
            return std::nullopt;
        }
        if (a.host == "localhost") a.host = "127.0.0.1";
    }
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), a.port);
    // The whole port must parse and fall in range: "80x" and "-1" are refused.
    if (port.empty() || ec != std::errc() || end != port.data() + port.size() || a.port < 0 || a.port > 65535) {
        *error = "--metrics " + text + ": the port must be a number from 0 to 65535";
        return std::nullopt;
    }
    return a;
}

Endpoint::Endpoint(const Address& address, std::shared_ptr<prometheus::Registry> registry)
    : registry_(std::move(registry)) {
    // Brackets stripped while parsing are put back for an IPv6 host: "::1" with 9100 binds
    // "[::1]:9100".
    const bool v6 = address.host.find(':') != std::string::npos;
    const std::string bind = (v6 ? "[" + address.host + "]" : address.host) + ":" + std::to_string(address.port);
    // One answering thread: scrapes are rare and small.
    exposer_ = std::make_unique<prometheus::Exposer>(bind, 1);
    exposer_->RegisterCollectable(registry_);
}

Endpoint::~Endpoint() = default;

int Endpoint::port() const {
    const auto ports = exposer_->GetListeningPorts();
    return ports.empty() ? 0 : ports.front();
}

std::unique_ptr<Endpoint> serve(const std::string& text, std::shared_ptr<prometheus::Registry> registry,
                                std::string* error) {
    const auto address = parseAddress(text, error);
    if (!address) return nullptr;
    try {
        return std::make_unique<Endpoint>(*address, std::move(registry));
    } catch (const std::exception& e) {
        *error = "--metrics " + text + ": cannot listen (" + e.what() + ")";
        return nullptr;
    }
}

} // namespace qovrel::metrics
