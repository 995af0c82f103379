/*
 * Declares test records that use every declarer call shown here: scalars of each integer width,
 * float and string, vectors, object lists, embedded and owned children, string and vector
 * pointers, maps and converted floats. DSTestChild is the element type behind DSTestAll's object,
 * embedded and owned fields. Each record lists its fields in a static DeclareFields, under numbers
 * unique within that record.
 */
#pragma once
// Records with one field of every encoding, for the framework's tests, its
// fuzz target and the tool tests.

#include "engine/serial/qV_FieldDeclarer.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct STestChild {
    // id starts at 7 rather than 0, so a default-built child differs from one whose id was read as
    // zero.
    uint16_t id = 7;
    std::string label;
};

class DSTestChild : public STestChild, public qV_SerializableObjectImpl<DSTestChild> {
  public:
    static constexpr const char* kTypeName = "DSTestChild";
    static void DeclareFields(qV_FieldDeclarer<DSTestChild>& f) {
        f.Scalar(1, &STestChild::id);
        f.Scalar(2, &STestChild::label);
    }
};

// A record that may own another of its kind: nesting without end.
class DSTestChain : public qV_SerializableObjectImpl<DSTestChain> {
  public:
    static constexpr const char* kTypeName = "DSTestChain";
    static void DeclareFields(qV_FieldDeclarer<DSTestChain>& f) { f.Owned(1, &DSTestChain::next); }
    // The chain ends at the first null next, so its depth is bounded only by the data it is given.
    std::unique_ptr<DSTestChain> next;
};

class DSTestAll : public qV_SerializableObjectImpl<DSTestAll> {
  public:
    static constexpr const char* kTypeName = "DSTestAll";
    static void DeclareFields(qV_FieldDeclarer<DSTestAll>& f) {
        f.Scalar(1, &DSTestAll::u8);
        f.Scalar(2, &DSTestAll::i8);
        f.Scalar(3, &DSTestAll::i16);
        f.Scalar(4, &DSTestAll::u16);
        f.Scalar(5, &DSTestAll::i32);
        f.Scalar(6, &DSTestAll::u32);
        f.Scalar(7, &DSTestAll::f32);
        f.Scalar(8, &DSTestAll::text);
        // The second argument takes the values 1, 2 and 4 across otherwise alike calls of Vector,
        // Objects, VectorPtr and Map, so each of its values is exercised.
        f.Vector(9, 1, &DSTestAll::shorts);
        f.Vector(10, 2, &DSTestAll::words);
        f.Vector(11, 4, &DSTestAll::floats);
        f.Objects(12, 1, &DSTestAll::kids8);
        f.Objects(13, 2, &DSTestAll::kids16);
        f.Objects(14, 4, &DSTestAll::kids32);
        f.Embedded(15, &DSTestAll::embedded);
        f.Owned(16, &DSTestAll::owned);
        f.StringPtr(21, &DSTestAll::textPtr);
        f.VectorPtr(22, 1, &DSTestAll::bytesPtr);
        f.VectorPtr(23, 2, &DSTestAll::intsPtr);
        f.VectorPtr(24, 4, &DSTestAll::uintsPtr);
        f.Map(31, 1, &DSTestAll::map8);
        f.Map(32, 2, &DSTestAll::map16);
        f.Map(33, 4, &DSTestAll::map32);
        // The lambda given a non-const record divides and the one given a const record multiplies
        // by the same factor, so each undoes the other: 255 pairs with unit 1.0f, and -100 with
        // signedUnit -1.0f.
        f.Converted(
            40, FieldKind_U8, &DSTestAll::unit, [](DSTestAll&, float v) { return v / 255.0f; },
            [](const DSTestAll&, float v) { return v * 255.0f; });
        f.Converted(
            41, FieldKind_I16, &DSTestAll::signedUnit, [](DSTestAll&, float v) { return v / 100.0f; },
            [](const DSTestAll&, float v) { return v * 100.0f; });
    }

    // Scalars start non-zero and text non-empty, so a field left at its default differs from one
    // set to zero or empty.
    uint8_t u8 = 1;
    int8_t i8 = -1;
    int16_t i16 = -2;
    uint16_t u16 = 2;
    int32_t i32 = -3;
    uint32_t u32 = 3;
    float f32 = 0.5f;
    std::string text = "default";
    std::vector<int16_t> shorts;
    std::vector<std::string> words;
    std::vector<float> floats;
    std::vector<std::unique_ptr<DSTestChild>> kids8, kids16, kids32;
    DSTestChild embedded;
    std::unique_ptr<DSTestChild> owned;
    std::unique_ptr<std::string> textPtr;
    std::unique_ptr<std::vector<uint8_t>> bytesPtr;
    std::unique_ptr<std::vector<int32_t>> intsPtr;
    std::unique_ptr<std::vector<uint32_t>> uintsPtr;
    std::map<uint8_t, float> map8;
    std::map<std::string, int16_t> map16;
    std::map<int32_t, std::string> map32;
    float unit = 0;
    float signedUnit = 0;
};
