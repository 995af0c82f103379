/*
 * Turns records into bytes and back at resource level. qV_WriteObject walks a record's field
 * table, writing each present field as its id followed by the bytes its write operation produced,
 * then the end byte. qV_WriteResource puts the stream flag, the kind presence byte and the kind
 * string before the root, and qV_ReadResource reverses that with a qV_ByteReader, checking the
 * kind before reading the root.
 */
#include "engine/serial/qV_SerialIO.h"

#include "engine/core/Log.h"
#include "engine/serial/qV_ByteReader.h"
#include "engine/serial/qV_FieldDeclarer.h"

#include <algorithm>
#include <utility>
#include <vector>

bool qV_WriteObject(qV_ByteWriter& writer, const qV_SerializableObject& record) {
    const qV_FieldTable* table = nullptr;
    qV_FieldTable collected;
    if (record.HasFieldTable()) {
        record.GetFieldTable(table);
    } else {
        record.CollectFields(collected);
        table = &collected;
    }
    if (!table) return false;
    std::vector<std::pair<uint8_t, const qV_FieldDesc*>> fields;
    fields.reserve(table->size());
    for (const auto& [id, desc] : *table)
        fields.emplace_back(id, &desc);
    // The table yields ids in ascending order and the sort is stable, so fields of equal
    // writeOrder keep id order.
    std::stable_sort(fields.begin(), fields.end(), [](const auto& a, const auto& b) {
        return a.second->writeOrder < b.second->writeOrder;
    });
    for (const auto& [id, field] : fields) {
        const qV_FieldDesc& desc = *field;
        if (!desc.write) return false;
        // Each value goes to a scratch writer first, so a field left out or failing adds nothing,
        // and its id is written only together with its value.
        qV_ByteWriter value;
        const int result = desc.write(value, record);
        if (result == qv_serial::Write_Failed) return false;
        if (result == qv_serial::Write_Absent) continue;
        writer.PutU8(id);
        writer.Put(value.Bytes().data(), value.Bytes().size());
    }
    writer.PutU8(0);
    return true;
}

bool qV_WriteResource(const std::string& kind, const qV_SerializableObject& root, std::vector<uint8_t>& out) {
    qV_ByteWriter writer;
    writer.PutU8(1); // stream flag
    writer.PutU8(1); // the kind is present
    if (!writer.PutString(kind) || !qV_WriteObject(writer, root)) return false;
    out = writer.Take();
    return true;
}

bool qV_ReadResource(std::vector<uint8_t> bytes, const std::string& expectedKind, qV_SerializableObject& root,
                     const std::string& source) {
    qV_ByteBuffer buffer(std::move(bytes));
    // The reader's constructor consumes the stream flag, which ReadTaggedString then requires to
    // be nonzero.
    qV_ByteReader reader(buffer);
    std::string kind;
    if (!reader.ReadTaggedString(kind)) {
        Log("Error: binary resource %s is damaged: no kind", source.c_str());
        return false;
    }
    if (kind != expectedKind) {
        Log("Error: binary resource %s holds '%s', not '%s'", source.c_str(), kind.c_str(),
            expectedKind.c_str());
        return false;
    }
    if (!reader.ReadObject(&root)) {
        // The logged position is where the failing read stopped, because failed reads do not move
        // it.
        Log("Error: binary resource %s is damaged near byte %zu", source.c_str(), buffer.Position());
        return false;
    }
    return true;
}
