// Implementation of the adapter routes under "/krbnFcArboliteVexa/fcadapter".
#pragma once

#include "api/KrbnFcAdapterApi.h"

namespace server::impl {

using server::Optional;
using server::api::ResponseWriter;

// Answers the adapter requests by overriding the virtual methods of KrbnFcAdapterApi, one method
// to an operation. Each method returns void, so its outcome can reach the client only through the
// response writer passed last. The class declares no fields of its own, so what one call needs
// from another has to live elsewhere. Apart from adapters, every operation names its adapter by a
// host handle followed by an adapter handle.
class KrbnFcAdapterApiImpl : public server::api::KrbnFcAdapterApi {
public:
    // The router comes in by value as a shared_ptr, so the caller keeps its own share of it;
    // explicit stops a bare router pointer from turning into an API object by accident.
    explicit KrbnFcAdapterApiImpl(std::shared_ptr<Pistache::Rest::Router> router);
    ~KrbnFcAdapterApiImpl() override = default;

    // The one operation here without a host handle. The handle is Optional, so a call without it
    // still fits the signature, and the body has to tell that case apart.
    void adapters(const Optional<std::string> &AdapterHandle, ResponseWriter &response) override;
    void get_flash_information(const Optional<std::string> &HostHandle, const Optional<std::string> &AdapterHandle, ResponseWriter &response) override;
    void getpersonality_information(const Optional<std::string> &HostHandle, const Optional<std::string> &AdapterHandle, ResponseWriter &response) override;
    // The configtype integer comes after the file name here and in setdapter_config; the two
    // signatures are identical, so a mix-up of the two calls compiles.
    void save_adapter_config(const Optional<std::string> &HostHandle, const Optional<std::string> &AdapterHandle, const Optional<std::string> &FileName, const Optional<int32_t> &configtype, ResponseWriter &response) override;
    void save_adapter_mpifw_dump(const Optional<std::string> &HostHandle, const Optional<std::string> &AdapterHandle, const Optional<std::string> &FileName, ResponseWriter &response) override;
    void save_adapter_riscfw_dump(const Optional<std::string> &HostHandle, const Optional<std::string> &AdapterHandle, const Optional<std::string> &FileName, ResponseWriter &response) override;
    // The name has to stay spelled as in the base class: override makes the compiler reject a
    // spelling that matches no virtual method there.
    void setdapter_config(const Optional<std::string> &HostHandle, const Optional<std::string> &AdapterHandle, const Optional<std::string> &FileName, const Optional<int32_t> &configtype, ResponseWriter &response) override;
    void update_flash(const Optional<std::string> &HostHandle, const Optional<std::string> &AdapterHandle, const Optional<std::string> &FileName, const Optional<int32_t> &flag, ResponseWriter &response) override;
    void updatepersonality_information(const Optional<std::string> &HostHandle, const Optional<std::string> &AdapterHandle, const Optional<int32_t> &PersonalityType, ResponseWriter &response) override;
    void verify_host_adapter_handles(const Optional<std::string> &HostHandle, const Optional<std::string> &AdapterHandle, ResponseWriter &response) override;
};

} // namespace server::impl
