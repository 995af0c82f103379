#pragma once

#include "engine/anim/qV_ComplexAnimRecords.h"
#include "engine/core/qV_ContentBudget.h"
#include "engine/render/qV_Resource.h"
#include "engine/serial/qV_FieldDeclarer.h"
#include "engine/serial/qV_SerializableResObject.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tinyxml2 {
class XMLDocument;
}

// A parsed complex animation, shared through the resource hub by every
// animation of the same resource name. Scripts replace tagged values by name
// (the tag registries hold each tag's value in the file).
class qV_ComplexAnimRes : public qV_Resource, public qV_SerializableObjectImpl<qV_ComplexAnimRes> {
  public:
    static constexpr const char* kTypeName = "qV_ComplexAnimRes";
    static void DeclareFields(qV_FieldDeclarer<qV_ComplexAnimRes>& fields);

    qV_ComplexAnimRes() : qV_Resource("qv_dummyres") {}
    // Made from the files by the animation, never by the hub.
    [[nodiscard]] bool Load(const std::string&) override { return false; }

    // Fills the resource from an "animation" document of type "complex";
    // false when the root is not one.
    bool LoadXml(const tinyxml2::XMLDocument& document);
    // Reads the root record from a binary stream positioned after its kind;
    // false when the data is damaged.
    [[nodiscard]] bool LoadBinary(qV_ByteReader& reader);

    // Top-level objects first, then every object depth-first; the first
    // match wins. Look-ups go through an index, so loading stays linear in
    // the number of objects.
    const SAnimObject* FindObject(const std::string& name) const;
    const SAnimObject* FindObjectById(uint16_t id) const;
    SAnimObject* FindObjectById(uint16_t id);
    // The first top-level object with the id.
    const SAnimObject* FindTopLevelById(uint16_t id) const;
    const SFunction* FindFunction(const std::string& name) const;

    // Registration of what finished objects and keys carry. overwrite: the
    // binary form lets later entries win, the XML form keeps the first.
    void RegisterObject(const SAnimObject& object, bool overwrite);
    void RegisterValueTag(const std::string& tag, float value, bool overwrite);
    void RegisterTextTag(const std::string& tag, const std::string& text, bool overwrite);
    std::string FontFileOf(uint8_t fontId) const;

    // What the records take in memory: all of them, and one function (each
    // playing animation keeps a copy of its function). Charged to the
    // content budget.
    size_t RecordBytes() const;
    static size_t FunctionBytes(const SFunction& function);
    // The first of the binary form's bytes a record can make at most, charged
    // while the form is read.
    static constexpr size_t kBinaryExpansion = 64;
    qV_ContentShare share; // the records, for as long as the resource lives

    bool calcType = false;
    std::unique_ptr<qV_SerializableResObjectGroup> resourceGroup;
    std::map<std::string, uint8_t> fonts;
    std::vector<SAnimObject> objects;
    std::map<std::string, SFunction> functions;
    std::vector<std::string> resourceNames;
    std::map<std::string, float> valueTags;
    std::map<std::string, std::string> textTags;
    std::map<std::string, std::string> resourceTags;
    std::map<std::string, float> blurTags;
    std::map<std::string, bool> grayscaleTags;
    std::map<std::string, int32_t> textWidthTags, textHeightTags;

  private:
    // Brings the index up to date with the object list: objects appended at
    // the top level are added; a list that moved in memory is indexed anew.
    void UpdateIndex() const;
    struct Index {
        const SAnimObject* base = nullptr; // objects.data() when indexed
        size_t count = 0;                  // top-level objects indexed
        std::unordered_map<std::string, const SAnimObject*> topByName, anyByName;
        std::unordered_map<uint16_t, const SAnimObject*> topById, anyById;
    };
    mutable Index index_;
    std::unordered_set<std::string> resourceNameSet_; // resourceNames, for look-ups
};
