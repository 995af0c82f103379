/*
 * Reads the object encoding from a qV_ByteBuffer: a stream flag byte taken at construction, then
 * for each record a run of field ids, each followed by its value, closed by a zero byte.
 * ReadObject looks each id up in the record's field table and hands the reader to that field's
 * read operation, which may call back into ReadObject for nested records. depth_ counts that
 * nesting and caps it at kMaxDepth. Every count and length is checked against Remaining before it
 * is used.
 */
#include "engine/serial/qV_ByteReader.h"

#include "engine/serial/qV_SerializableObject.h"

qV_ByteReader::qV_ByteReader(qV_ByteBuffer& buffer) : buffer_(&buffer) {
    // A failed read leaves the position where it was, so an empty buffer simply yields flag 0.
    if (!buffer_->Read(&streamFlag_, 1)) streamFlag_ = 0;
}

qV_ByteReader::qV_ByteReader(std::unique_ptr<qV_ByteBuffer> owned)
    : owned_(std::move(owned)), buffer_(owned_.get()) {
    if (!buffer_->Read(&streamFlag_, 1)) streamFlag_ = 0;
}

qV_ByteReader::qV_ByteReader(const qV_ByteReader& parent, uint8_t streamFlag)
    : buffer_(parent.buffer_), streamFlag_(streamFlag), depth_(parent.depth_ + 1) {}

bool qV_ByteReader::ReadString(std::string& out) {
    uint8_t length = 0;
    // Length 0 is rejected because the encoding has no empty string; comparing with Remaining
    // before allocating keeps a damaged length from reserving more than the data holds.
    if (!ReadNumber(length) || length == 0 || length > Remaining()) return false;
    std::string text(length, '\0');
    if (!ReadBytes(text.data(), length)) return false;
    out = std::move(text);
    return true;
}

bool qV_ByteReader::ReadTaggedString(std::string& out) {
    uint8_t present = 0;
    // A reader whose stream flag is 0 holds no tagged strings, and a zero presence byte also
    // fails.
    if (streamFlag_ == 0 || !ReadNumber(present) || present == 0) return false;
    return ReadString(out);
}

bool qV_ByteReader::ReadCount(int width, uint32_t& out) {
    switch (width) {
    case 1: {
        uint8_t v = 0;
        if (!ReadNumber(v)) return false;
        out = v;
        return true;
    }
    case 2: {
        uint16_t v = 0;
        if (!ReadNumber(v)) return false;
        out = v;
        return true;
    }
    case 4:
        return ReadNumber(out);
    default:
        return false;
    }
}

namespace {

// Rejects descriptors whose kind codes the typed forms cannot produce, such as a hand-made vector
// or map with a non-scalar element kind.
bool IsKnownKind(const qV_FieldDesc& desc) {
    using namespace qv_serial;
    const uint8_t k = desc.kind;
    if (IsScalarKind(k) || k == FieldKind_Embedded || k == FieldKind_Owned || k == FieldKind_StringPtr ||
        (k >= FieldKind_Objects8 && k <= FieldKind_Objects32))
        return true;
    if ((k >= FieldKind_Vector8 && k <= FieldKind_Vector32) ||
        (k >= FieldKind_VectorPtr8 && k <= FieldKind_VectorPtr32))
        return IsScalarKind(desc.elemKind);
    if (k >= FieldKind_Map8 && k <= FieldKind_Map32)
        return IsScalarKind(desc.elemKind) && IsScalarKind(desc.valueKind);
    return false;
}

} // namespace

bool qV_ByteReader::ReadObject(qV_SerializableObject* record) {
    if (!record || depth_ > kMaxDepth) return false;
    record->OnLoadBegin();
    switch (record->ReadCustom(*this)) {
    case qV_SerializableObject::Custom_Failed:
        return false;
    case qV_SerializableObject::Custom_Done:
        return true;
    default:
        break;
    }
    uint8_t fieldId = 0;
    // A buffer that ends here counts as the end byte, so a record with no fields needs no trailing
    // zero.
    if (!ReadNumber(fieldId)) fieldId = 0;
    if (fieldId == 0) {
        record->OnLoadEnd();
        return true;
    }
    const qV_FieldTable* table = nullptr;
    qV_FieldTable collected;
    if (record->HasFieldTable()) {
        record->GetFieldTable(table);
    } else {
        record->CollectFields(collected);
        table = &collected;
    }
    if (!table) return false;
    ++depth_;
    bool ok = true;
    while (ok && fieldId != 0) {
        auto it = table->find(fieldId);
        // An unknown id, an unsupported kind or a missing read operation stops the load, since the
        // length of that value cannot be skipped.
        ok = it != table->end() && IsKnownKind(it->second) && it->second.read &&
             it->second.read(*this, *record, fieldId);
        if (ok && !ReadNumber(fieldId)) fieldId = 0;
    }
    --depth_;
    // OnLoadEnd runs only after a complete read, never after a failed field.
    if (!ok) return false;
    record->OnLoadEnd();
    return true;
}
