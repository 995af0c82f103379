// Names that content hands the engine (resource names, engine paths): the
// resource hub's normalisation and the path rules of the providers. One
// spelling per file must be a fixed point, and no name that climbs out of
// its folder may lose that by normalisation.
#include "engine/fs/qV_PathRules.h"
#include "engine/render/qV_ResHub.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string name(reinterpret_cast<const char*>(data), size);
    const std::string normal = qV_ResHub::NormaliseName(name);
    if (qV_ResHub::NormaliseName(normal) != normal) __builtin_trap();
    if (normal.find("//") != std::string::npos) __builtin_trap();
    const std::string slashes = qV_PathRules::ForwardSlashes(name);
    if (slashes.size() != name.size() || slashes.find('\\') != std::string::npos) __builtin_trap();
    if (qV_PathRules::LowerAscii(name).size() != name.size()) __builtin_trap();
    // Normalising drops "." and empty segments only: a ".." stays, so what
    // climbs out before still climbs out.
    if (qV_PathRules::ClimbsOut(slashes) && normal.find("..") == std::string::npos &&
        normal.find('\0') == std::string::npos && (normal.empty() || normal[0] != '/'))
        __builtin_trap();
    return 0;
}
