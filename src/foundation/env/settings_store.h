/*
 * Declares the per-user settings interface, whose values are keyed by application, section and
 * key, and a map-backed version for tests. In that version, get returns the caller's fallback for
 * a triple that was never saved, and save overwrites any earlier value under the same triple.
 */
#pragma once

#include <map>
#include <string>
#include <tuple>

namespace qovrel {

// The per-user settings store: values by application, section and key.
// The bridge keeps it in Qt's per-user settings; tests use MemorySettingsStore.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual std::string get(const std::string& application, const std::string& section, const std::string& key,
                            const std::string& fallback) const = 0;
    virtual void save(const std::string& application, const std::string& section, const std::string& key,
                      const std::string& value) = 0;
};

class MemorySettingsStore final : public SettingsStore {
public:
    std::string get(const std::string& application, const std::string& section, const std::string& key,
                    const std::string& fallback) const override {
        // The three strings form one tuple key compared field by field, so ("a","b","c") and
        // ("a","bc","") stay separate entries.
        auto it = values_.find({application, section, key});
        return it == values_.end() ? fallback : it->second;
    }
    void save(const std::string& application, const std::string& section, const std::string& key,
              const std::string& value) override {
        values_[{application, section, key}] = value;
    }

private:
    std::map<std::tuple<std::string, std::string, std::string>, std::string> values_;
};

} // namespace qovrel
