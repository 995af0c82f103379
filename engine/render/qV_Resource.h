#pragma once

#include <string>

// A named resource shared through the resource hub (textures, fonts).
class qV_Resource {
  public:
    qV_Resource() = default;
    explicit qV_Resource(std::string resourceName) : name(std::move(resourceName)) {}
    virtual ~qV_Resource() = default;
    qV_Resource(const qV_Resource&) = delete;
    qV_Resource& operator=(const qV_Resource&) = delete;

    [[nodiscard]] virtual bool Load(const std::string& resourceName) = 0;

    std::string name;
};
