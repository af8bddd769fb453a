// The daemon's process-wide adapter inventory.
#pragma once

namespace server::common {

class AdapterInitializer {
public:
    static AdapterInitializer &instance();
    ~AdapterInitializer();

    bool initialize();
    void retrieveHostInfo();

    AdapterInitializer(const AdapterInitializer &) = delete;
    AdapterInitializer &operator=(const AdapterInitializer &) = delete;

private:
    AdapterInitializer();
};

} // namespace server::common
