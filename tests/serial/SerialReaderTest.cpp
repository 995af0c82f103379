/*
 * Tests the binary reader and writer for serializable records. An object is read as a run of
 * fields, each a one-byte field id followed by its value, with multi-byte numbers low byte first.
 * An object ends at a 0 byte or where the data runs out before an id. ReadInto puts a stream flag
 * byte 1 in front and runs qV_ByteReader::ReadObject on the record. The writer tests go through
 * qV_WriteResource and qV_ReadResource, which also carry a kind string and a source name for log
 * lines.
 */
#include "serial/SerialTestRecords.h"

#include "tests/support/LogCapture.h"

#include "engine/serial/qV_ByteReader.h"
#include "engine/serial/qV_SerialIO.h"
#include "engine/serial/qV_SerializableResObject.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Bytes = std::vector<uint8_t>;

// Reads bytes (after a stream flag) as one object into record.
bool ReadInto(const Bytes& objectBytes, qV_SerializableObject& record) {
    Bytes all{1};
    all.insert(all.end(), objectBytes.begin(), objectBytes.end());
    qV_ByteBuffer buffer(all);
    qV_ByteReader reader(buffer);
    return reader.ReadObject(&record);
}

// One field of every encoding, valid and followed by the end byte.
struct FieldCase {
    const char* name;
    Bytes bytes;
    // Cuts that end a nested object between its fields: missing data where a
    // field id is expected ends an object normally.
    std::vector<size_t> cleanCuts = {};
};

const std::vector<FieldCase>& FieldCases() {
    // Built once and shared by two tests. A nested child is a field list with a 16-bit id as field
    // 1 and a length-prefixed string as field 2. "objects u8 count" reads count 2, then child one
    // (field 1 = 5, end), then child two (field 2 = "k", end), then the outer end byte.
    static const std::vector<FieldCase> cases = {
        {"u8", {1, 200, 0}},
        {"i8", {2, 0xFE, 0}},
        {"i16", {3, 0x00, 0x80, 0}},
        {"u16", {4, 0x34, 0x12, 0}},
        {"i32", {5, 0xFF, 0xFF, 0xFF, 0xFF, 0}},
        {"u32", {6, 1, 2, 3, 4, 0}},
        {"float", {7, 0x00, 0x00, 0x80, 0x3F, 0}},
        {"string", {8, 3, 'a', 'b', 'c', 0}},
        {"vector u8 count", {9, 2, 1, 0, 0xFF, 0xFF, 0}},
        {"vector u16 count of strings", {10, 2, 0, 1, 'x', 2, 'y', 'z', 0}},
        {"vector u32 count of floats", {11, 1, 0, 0, 0, 0, 0, 0x20, 0x41, 0}},
        {"objects u8 count", {12, 2, 1, 5, 0, 0, 2, 1, 'k', 0, 0}, {5, 6, 9}},
        {"objects u16 count", {13, 1, 0, 1, 9, 0, 0, 0}, {6}},
        {"objects u32 count", {14, 1, 0, 0, 0, 2, 1, 'q', 0, 0}, {8}},
        {"embedded", {15, 1, 3, 0, 0, 0}, {1, 4}},
        {"owned", {16, 2, 2, 'o', 'k', 0, 0}, {1, 5}},
        {"string by pointer", {21, 2, 'h', 'i', 0}},
        {"vector by pointer u8 count", {22, 3, 7, 8, 9, 0}},
        {"vector by pointer u16 count", {23, 1, 0, 5, 0, 0, 0, 0}},
        {"vector by pointer u32 count", {24, 1, 0, 0, 0, 6, 0, 0, 0, 0}},
        {"map u8 count", {31, 1, 4, 0, 0, 0x80, 0x3F, 0}},
        {"map u16 count", {32, 1, 0, 1, 'k', 0xFF, 0x7F, 0}},
        {"map u32 count", {33, 1, 0, 0, 0, 9, 0, 0, 0, 1, 'v', 0}},
        {"converted u8", {40, 255, 0}},
        {"converted i16", {41, 0x9C, 0xFF, 0}},
    };
    return cases;
}

TEST(SerialReader, EveryFieldEncodingReadsWholeAndFailsWhenCutInsideItsValue) {
    for (const FieldCase& c : FieldCases()) {
        SCOPED_TRACE(c.name);
        DSTestAll whole;
        EXPECT_TRUE(ReadInto(c.bytes, whole)) << "the complete field";
        // Without its end byte the object still ends: missing data reads as 0.
        DSTestAll noEnd;
        EXPECT_TRUE(ReadInto(Bytes(c.bytes.begin(), c.bytes.end() - 1), noEnd));
        // Cuts run from 1 to size - 2 bytes; a cut that drops only the end byte is the noEnd case
        // above. For "u16" {4, 0x34, 0x12, 0}, cuts of 1 and 2 bytes leave its value incomplete
        // and must fail.
        for (size_t cut = 1; cut + 1 < c.bytes.size(); ++cut) {
            DSTestAll cutRecord;
            const bool clean = std::count(c.cleanCuts.begin(), c.cleanCuts.end(), cut) != 0;
            EXPECT_EQ(ReadInto(Bytes(c.bytes.begin(), c.bytes.begin() + cut), cutRecord), clean)
                << "cut after " << cut << " bytes";
        }
    }
}

TEST(SerialReader, ValuesLandInTheirMembersWithSignednessAndConverters) {
    DSTestAll r;
    Bytes all;
    for (const FieldCase& c : FieldCases())
        all.insert(all.end(), c.bytes.begin(), c.bytes.end() - 1);
    all.push_back(0);
    ASSERT_TRUE(ReadInto(all, r));
    EXPECT_EQ(r.u8, 200);
    // 0xFE reads as -2 and 0x00 0x80 as -32768, so the signed members take the raw bits as two's
    // complement.
    EXPECT_EQ(r.i8, -2);
    EXPECT_EQ(r.i16, -32768);
    EXPECT_EQ(r.u16, 0x1234);
    EXPECT_EQ(r.i32, -1);
    EXPECT_EQ(r.u32, 0x04030201u);
    EXPECT_EQ(r.f32, 1.0f);
    EXPECT_EQ(r.text, "abc");
    EXPECT_EQ(r.shorts, (std::vector<int16_t>{1, -1}));
    EXPECT_EQ(r.words, (std::vector<std::string>{"x", "yz"}));
    EXPECT_EQ(r.floats, (std::vector<float>{10.0f}));
    ASSERT_EQ(r.kids8.size(), 2u);
    EXPECT_EQ(r.kids8[0]->id, 5);
    EXPECT_EQ(r.kids8[1]->id, 7) << "an absent field keeps the constructor's value";
    EXPECT_EQ(r.kids8[1]->label, "k");
    ASSERT_EQ(r.kids16.size(), 1u);
    EXPECT_EQ(r.kids16[0]->id, 9);
    ASSERT_EQ(r.kids32.size(), 1u);
    EXPECT_EQ(r.kids32[0]->label, "q");
    EXPECT_EQ(r.embedded.id, 3);
    ASSERT_TRUE(r.owned);
    EXPECT_EQ(r.owned->label, "ok");
    ASSERT_TRUE(r.textPtr);
    EXPECT_EQ(*r.textPtr, "hi");
    ASSERT_TRUE(r.bytesPtr && r.intsPtr && r.uintsPtr);
    EXPECT_EQ(*r.bytesPtr, (std::vector<uint8_t>{7, 8, 9}));
    EXPECT_EQ(*r.intsPtr, (std::vector<int32_t>{5}));
    EXPECT_EQ(*r.uintsPtr, (std::vector<uint32_t>{6}));
    EXPECT_EQ(r.map8, (std::map<uint8_t, float>{{4, 1.0f}}));
    EXPECT_EQ(r.map16, (std::map<std::string, int16_t>{{"k", 32767}}));
    EXPECT_EQ(r.map32, (std::map<int32_t, std::string>{{9, "v"}}));
    EXPECT_FLOAT_EQ(r.unit, 1.0f) << "255 through a divide-by-255 converter";
    EXPECT_FLOAT_EQ(r.signedUnit, -1.0f) << "a signed raw number is sign-extended before converting";
}

TEST(SerialReader, EmptyObjectsKeepDefaultsAndBadFieldsFailTheWholeRead) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool ok;
    };
    // A 0 first ends the object before the bytes after it are read, and empty input reads as an
    // object with no fields. A string of length 0, an unknown id anywhere, or a count beyond the
    // remaining data each fails the read.
    const std::vector<Case> cases = {
        {"first byte 0", {0, 8, 1, 'x'}, true},
        {"no field at all", {}, true},
        {"string of length 0", {8, 0, 0}, false},
        {"unknown field id before valid ones", {99, 1, 5, 0}, false},
        {"unknown field id after valid ones", {1, 5, 99, 0}, false},
        {"objects count 0", {12, 0, 0}, true},
        {"vector count larger than the data", {11, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}, false},
        {"objects count larger than the data", {14, 0xFF, 0xFF, 0xFF, 0xFF, 0}, false},
        {"map count larger than the data", {33, 0xFF, 0xFF, 0xFF, 0x0F, 1, 2}, false},
        {"string longer than the data", {8, 200, 'a', 'b'}, false},
        {"string in a vector of length 0", {10, 1, 0, 0, 0}, false},
        {"element with an unknown field", {12, 1, 3, 0}, false},
        {"later equal map key overwrites", {32, 2, 0, 1, 'a', 1, 0, 1, 'a', 2, 0, 0}, true},
    };
    for (const Case& c : cases) {
        DSTestAll r;
        EXPECT_EQ(ReadInto(c.bytes, r), c.ok) << c.name;
        // The defaults are checked for successful inputs of at most one byte, which in this list
        // is only the empty one.
        if (c.ok && c.bytes.size() <= 1) {
            EXPECT_EQ(r.u8, 1);
            EXPECT_EQ(r.text, "default");
            EXPECT_TRUE(r.kids8.empty());
            EXPECT_FALSE(r.owned);
        }
    }
    DSTestAll overwritten;
    // Key "a" appears with 1 and then with 2; the later value is expected to replace the earlier
    // one.
    ASSERT_TRUE(ReadInto({32, 2, 0, 1, 'a', 1, 0, 1, 'a', 2, 0, 0}, overwritten));
    EXPECT_EQ(overwritten.map16.at("a"), 2);
}

TEST(SerialReader, FailedPointerFieldsLeaveNothingBehindAndKeepEarlierValues) {
    DSTestAll fresh;
    // {21, 0} is a pointed-to string of length 0, and {22, 3, 1} is a byte vector of three with
    // one byte present; both fail.
    EXPECT_FALSE(ReadInto({21, 0}, fresh));
    EXPECT_FALSE(fresh.textPtr) << "a string made for a failed read is dropped";
    EXPECT_FALSE(ReadInto({22, 3, 1}, fresh));
    EXPECT_FALSE(fresh.bytesPtr);

    DSTestAll kept;
    kept.textPtr = std::make_unique<std::string>("before");
    EXPECT_FALSE(ReadInto({21, 0}, kept));
    ASSERT_TRUE(kept.textPtr) << "a string that existed before stays";
}

TEST(SerialReader, NestingDeeperThanTheLimitFailsInsteadOfExhaustingTheStack) {
    // chain(n) is n bytes of 1, each opening one more nested object through field 1, followed by n
    // + 1 end bytes: one for each nested object and one for the outer.
    auto chain = [](int depth) {
        Bytes bytes;
        for (int i = 0; i < depth; ++i)
            bytes.push_back(1);
        bytes.insert(bytes.end(), depth + 1, 0);
        return bytes;
    };
    DSTestChain shallow;
    EXPECT_TRUE(ReadInto(chain(10), shallow));
    ASSERT_TRUE(shallow.next && shallow.next->next);
    DSTestChain deep;
    // 100000 levels must end in a failed read, reported through the return value.
    EXPECT_FALSE(ReadInto(chain(100000), deep));
}

// Hand-made descriptors with kind codes no registration form produces.
struct RawKinds : qV_SerializableObjectImpl<RawKinds> {
    static constexpr const char* kTypeName = "RawKinds";
    // Each read callback returns true, so any failure expected below comes from the kind codes: 17
    // as the field kind, 9 as a vector's element kind, 0 as a map's value kind.
    static void DeclareFields(qV_FieldDeclarer<RawKinds>& f) {
        auto accept = [](qV_ByteReader&, qV_SerializableObject&, uint8_t) { return true; };
        qV_FieldDesc unknownKind;
        unknownKind.kind = 17;
        unknownKind.read = accept;
        f.Raw(1, unknownKind);
        qV_FieldDesc badElement;
        badElement.kind = FieldKind_Vector8;
        badElement.elemKind = 9;
        badElement.read = accept;
        f.Raw(2, badElement);
        qV_FieldDesc badValue;
        badValue.kind = FieldKind_Map8;
        badValue.elemKind = FieldKind_U8;
        badValue.valueKind = 0;
        badValue.read = accept;
        f.Raw(3, badValue);
    }
};

TEST(SerialReader, KindCodesOutsideTheTableFailTheRead) {
    // Each field id is given alone, followed by the end byte.
    for (uint8_t id : {1, 2, 3}) {
        RawKinds r;
        EXPECT_FALSE(ReadInto({id, 0}, r)) << "field " << int(id);
    }
}

TEST(SerialReader, TaggedStringsNeedAStreamFlagAndAPresenceByte) {
    struct Case {
        Bytes bytes;
        bool ok;
    };
    // The accepted layout is flag 1, presence 1, a length byte and the characters. A 0 flag, a 0
    // presence, a lone flag, a zero length or no bytes at all each fail.
    const std::vector<Case> cases = {
        {{1, 1, 3, 'r', 'n', 'd'}, true},
        {{0, 1, 3, 'r', 'n', 'd'}, false},
        {{1, 0, 3, 'r', 'n', 'd'}, false},
        {{1}, false},
        {{1, 1, 0}, false},
        {{}, false},
    };
    for (const Case& c : cases) {
        qV_ByteBuffer buffer(c.bytes);
        qV_ByteReader reader(buffer);
        std::string kind;
        EXPECT_EQ(reader.ReadTaggedString(kind), c.ok) << testing::PrintToString(c.bytes);
        if (c.ok) {
            EXPECT_EQ(kind, "rnd");
        }
    }
}

TEST(SerialReader, ResourceTableFindsTheFirstEntryOfAnId) {
    qV_SerializableResObjectGroup group;
    // 16-bit count 3: (1, "a"), (2, "b"), (1, "c").
    ASSERT_TRUE(
        ReadInto({1, 3, 0, 1, 1, 0, 2, 1, 'a', 0, 1, 2, 0, 2, 1, 'b', 0, 1, 1, 0, 2, 1, 'c', 0, 0}, group));
    ASSERT_EQ(group.entries.size(), 3u);
    // FindName returns the first entry with the id, so 1 gives a rather than c, and an id with no
    // entry gives an empty string.
    EXPECT_EQ(group.FindName(1), "a");
    EXPECT_EQ(group.FindName(2), "b");
    EXPECT_EQ(group.FindName(3), "");
}

TEST(SerialReader, ByteBufferReadsNothingOutsideItsContent) {
    qV_ByteBuffer buffer(Bytes{1, 2, 3});
    uint8_t two[2] = {};
    // With three bytes, the first two-byte read takes positions 0 and 1; the second needs two
    // more, but only one is left, so it fails.
    ASSERT_TRUE(buffer.Read(two, 2));
    EXPECT_FALSE(buffer.Read(two, 2));
    EXPECT_EQ(buffer.Position(), 2u) << "a failed read leaves the position";
    // Moving the start to 3 leaves position 2 before it, so not even one byte can be read.
    buffer.SetStartOffset(3);
    EXPECT_FALSE(buffer.Read(two, 1)) << "below the start offset";
    EXPECT_EQ(buffer.Remaining(), 0u);
}

TEST(SerialWriter, WrittenRecordsReadBackEqual) {
    DSTestAll r;
    // The comma operator chains the assignments into one statement.
    r.u8 = 9, r.i8 = -100, r.i16 = -300, r.u16 = 60000, r.i32 = -70000, r.u32 = 4000000000u, r.f32 = -2.25f;
    r.text = "hello";
    r.shorts = {3, -4};
    r.words = {"one", "two"};
    r.floats = {1.5f};
    r.kids8.push_back(std::make_unique<DSTestChild>());
    r.kids8.back()->label = "first";
    r.kids32.push_back(std::make_unique<DSTestChild>());
    r.kids32.back()->id = 44;
    r.embedded.label = "inside";
    r.owned = std::make_unique<DSTestChild>();
    r.owned->id = 12;
    r.textPtr = std::make_unique<std::string>("ptr");
    r.intsPtr = std::make_unique<std::vector<int32_t>>(std::vector<int32_t>{-5, 5});
    r.map16 = {{"a", 1}, {"b", -2}};
    r.map32 = {{-1, "neg"}};
    r.unit = 0.2f;
    r.signedUnit = -0.5f;

    Bytes bytes;
    // The kind "test" written here must match the kind given to qV_ReadResource; "memory" is the
    // source name used in log lines.
    ASSERT_TRUE(qV_WriteResource("test", r, bytes));
    DSTestAll back;
    ASSERT_TRUE(qV_ReadResource(bytes, "test", back, "memory"));
    EXPECT_EQ(back.u8, 9);
    EXPECT_EQ(back.i8, -100);
    EXPECT_EQ(back.i16, -300);
    EXPECT_EQ(back.u16, 60000);
    EXPECT_EQ(back.i32, -70000);
    EXPECT_EQ(back.u32, 4000000000u);
    EXPECT_EQ(back.f32, -2.25f);
    EXPECT_EQ(back.text, "hello");
    EXPECT_EQ(back.shorts, r.shorts);
    EXPECT_EQ(back.words, r.words);
    EXPECT_EQ(back.floats, r.floats);
    ASSERT_EQ(back.kids8.size(), 1u);
    EXPECT_EQ(back.kids8[0]->label, "first");
    ASSERT_EQ(back.kids32.size(), 1u);
    EXPECT_EQ(back.kids32[0]->id, 44);
    EXPECT_EQ(back.embedded.label, "inside");
    ASSERT_TRUE(back.owned);
    EXPECT_EQ(back.owned->id, 12);
    ASSERT_TRUE(back.textPtr);
    EXPECT_EQ(*back.textPtr, "ptr");
    EXPECT_FALSE(back.bytesPtr) << "an absent pointer field stays absent";
    ASSERT_TRUE(back.intsPtr);
    EXPECT_EQ(*back.intsPtr, *r.intsPtr);
    EXPECT_EQ(back.map16, r.map16);
    EXPECT_EQ(back.map32, r.map32);
    // 0.2 times 255 is 51, so the byte 51 reads back as 51/255, about 0.2 but not exactly.
    EXPECT_NEAR(back.unit, 51.0f / 255.0f, 1e-6f) << "stored as the nearest byte";
    EXPECT_FLOAT_EQ(back.signedUnit, -0.5f);
}

TEST(SerialWriter, ValuesTheEncodingCannotHoldFailTheWrite) {
    struct Case {
        const char* name;
        std::function<void(DSTestAll&)> spoil;
    };
    // An empty string in a vector is the length 0 the reader refuses. A 256-byte string overflows
    // the one-byte length, and 256 shorts overflow the 8-bit count. A unit of 2.0 would need byte
    // 510.
    const std::vector<Case> cases = {
        {"empty string in a vector",
         [](DSTestAll& r) {
             r.words = {"a", ""};
         }},
        {"string over 255 bytes", [](DSTestAll& r) { r.text.assign(256, 'x'); }},
        {"count over its width", [](DSTestAll& r) { r.shorts.assign(256, 1); }},
        {"converted value out of range", [](DSTestAll& r) { r.unit = 2.0f; }},
    };
    for (const Case& c : cases) {
        DSTestAll r;
        c.spoil(r);
        Bytes bytes;
        EXPECT_FALSE(qV_WriteResource("test", r, bytes)) << c.name;
    }
}

TEST(SerialWriter, DamagedResourcesLogOneLineAndGiveNothing) {
    DSTestAll r;
    Bytes good;
    ASSERT_TRUE(qV_WriteResource("test", r, good));
    struct Case {
        const char* name;
        Bytes bytes;
        const char* kind;
    };
    // {1, 0} has the flag but a 0 presence byte, so no kind string. The good bytes carry kind test
    // where complex is asked for, and the 13-byte cut stops inside a value.
    const std::vector<Case> cases = {
        {"no kind", {1, 0}, "test"},
        {"other kind", good, "complex"},
        {"cut inside a value", Bytes(good.begin(), good.begin() + 13), "test"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        DSTestAll target;
        EXPECT_FALSE(qV_ReadResource(c.bytes, c.kind, target, "assets/x.anm")) << c.name;
        // Each failure logs exactly one line, and that line names the source path.
        ASSERT_EQ(log.Lines().size(), 1u) << c.name;
        EXPECT_NE(log.Lines()[0].find("assets/x.anm"), std::string::npos);
    }
}

} // namespace
