#pragma once
// Whole binary resources: a stream flag, the tagged implementation kind and
// the root record.

#include "engine/serial/qV_ByteBuffer.h"
#include "engine/serial/qV_SerializableObject.h"

#include <cstdint>
#include <string>
#include <vector>

// The bytes of a resource file holding root under the kind name; false when
// a value cannot be encoded (an empty kind, a string over 255 bytes, a count
// too large for its width).
[[nodiscard]] bool qV_WriteResource(const std::string& kind, const qV_SerializableObject& root,
                                    std::vector<uint8_t>& out);

// Reads a resource file written as above into root when its kind is the
// expected one. Logs one line naming source when the data is damaged.
[[nodiscard]] bool qV_ReadResource(std::vector<uint8_t> bytes, const std::string& expectedKind,
                                   qV_SerializableObject& root, const std::string& source);
