#pragma once
// The plain records of a complex animation: objects, functions, tracks and
// keys as they are played. Their binary forms (DS...) live in
// qV_ComplexAnimBinary.h; both file forms fill these same structures.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Channels a track animates (and the names dependent parameters use).
enum qV_AnimChannel : int32_t {
    Channel_PosX = 0,
    Channel_PosY = 1,
    Channel_ScaleX = 4,
    Channel_ScaleY = 5,
    Channel_Angle = 7,
    Channel_Alpha = 8,
    Channel_ColorR = 9,
    Channel_ColorG = 10,
    Channel_ColorB = 11,
    Channel_DependOther = 13,
    Channel_Other = 14,
    Channel_Frame = 15,
    Channel_BlendMode = 16,
    Channel_OffsetX = 17,
    Channel_OffsetY = 18,
    Channel_Grid = 20,
    Channel_Text = 21,
    Channel_CropRect = 22,
};

// The channel of a track "tp" name, and of a dependent parameter name.
int32_t qV_TrackChannel(const std::string& name);
int32_t qV_DependChannel(const std::string& name);
// A key value as stored in the binary form turned into the value played
// (degrees to radians, 0-255 to 0-1).
float qV_ConvertChannelValue(int32_t channel, float stored);
// The stored value that converts back to exactly `played` where one exists
// (else the nearest), for writing the binary form.
float qV_StoreChannelValue(int32_t channel, float played);

struct SVertex {
    float x = 0, y = 0, tu = 0, tv = 0;
    bool operator==(const SVertex&) const = default;
};

struct SCropRect {
    float x = 0, y = 0, w = 0, h = 0;
    bool operator==(const SCropRect&) const = default;
};

struct SGrid {
    std::vector<SVertex> vertices;
    bool operator==(const SGrid&) const = default;
};

struct STriangle {
    uint16_t v[3] = {0, 0, 0};
    bool operator==(const STriangle&) const = default;
};

// A numeric key; fm/bm are the forward and backward Bezier controls.
struct SFrame {
    float t = 0, v = 0;
    float fm_t = 0, fm_v = 0, bm_t = 0, bm_v = 0;
    int32_t mode = 0; // 0 linear, 1 ease-in, 2 ease-out, 3 ease-in-out, 4+ Bezier
    SGrid grid;       // grid tracks
    std::string tag;
    bool hasCrop = false; // crop tracks
    SCropRect crop;
    bool operator==(const SFrame&) const = default;
};

struct STextFrame {
    float t = 0;
    std::string text;
    int32_t mode = 0;
    std::string tag;
    bool operator==(const STextFrame&) const = default;
};

struct SAnimLine {
    int32_t channel = 0;
    bool loop = false;
    int32_t loopFrame = 0;            // key index a loop returns to
    std::vector<SFrame> keys;         // every channel but text
    std::vector<STextFrame> textKeys; // text channel
    std::vector<STriangle> triangles;
    float duration = 0; // largest key time
    size_t KeyCount() const { return channel == Channel_Text ? textKeys.size() : keys.size(); }
    bool operator==(const SAnimLine&) const = default;
};

struct SAnimFunctionObject {
    uint16_t objectId = 65535;
    int32_t psFrameIndex = 0;
    std::vector<SAnimLine> tracks;
    float duration = 0;
    bool operator==(const SAnimFunctionObject&) const = default;
};

struct SFunction {
    std::string name;
    bool loop = false;
    float duration = 0; // largest key time of all tracks
    std::map<uint16_t, SAnimFunctionObject> objects;
    bool operator==(const SFunction&) const = default;
};

struct SDependendParam {
    int32_t channel = Channel_DependOther;
    bool flag = false;
    bool operator==(const SDependendParam&) const = default;
};

// What the text of an object looks like; a text object is made from it for
// every instance that plays the object.
struct STextSettings {
    std::string fontFile; // below "assets/fonts/"
    int32_t size = 0, style = 0, format = 0;
    float r = 1, g = 1, b = 1;
    float lineSpacing = 1;
    bool breakWords = true;
    bool outline = false;
    float outlineR = 1, outlineG = 1, outlineB = 1, outlineA = 1;
    int32_t outlineSize = 1;
    bool shadow = false;
    float shadowR = 1, shadowG = 1, shadowB = 1, shadowA = 1;
    float shadowX = 0, shadowY = 0;
    float x = 0, y = 0;
    int32_t maxWidth = 0, maxHeight = 0;
    int32_t shortTextType = 0;
    int32_t minFontSize = 16, maxFontSize = 20;
    float minScaleX = 0.8f, minScaleY = 0.8f;
    // The XML form applies these only when given; the binary form always.
    bool hasMinFontSize = true, hasMaxFontSize = true, hasMinScaleX = true, hasMinScaleY = true;
    bool operator==(const STextSettings&) const = default;
};

class qV_PartSysImpl_Rnd;

// An object's particle system: read once when the animation is read and
// shared by its instances, each of which runs its own copy.
struct SParticleSource {
    // The parsed system (a record: never started); null when the file holds
    // none that loads.
    std::shared_ptr<const qV_PartSysImpl_Rnd> system;
    // The binary form as read, after a stream flag, for writing it back;
    // empty for a system read from XML until it is compiled.
    std::vector<uint8_t> bytes;
    // Parsed systems are told apart by what they hold, not where: records
    // of two reads of one file are equal. Tests compare the systems'
    // contents through what instances load from them.
    bool operator==(const SParticleSource& other) const {
        return (system == nullptr) == (other.system == nullptr) && bytes == other.bytes;
    }
};

struct SAnimObject {
    std::string name;
    uint16_t objectId = 65535;
    std::string resName;
    std::string resTag;
    uint16_t resId = 0;
    int32_t frame = 0;
    float drawOffX = 0, drawOffY = 0;
    float posX = 0, posY = 0, posZ = 0;
    int32_t blendMode = 0;
    bool subFunc = false;
    bool subFuncLoop = false;
    float blur = 0;
    bool grayscale = false;
    std::string blurTag, grayscaleTag, textWidthTag, textHeightTag;
    bool cropSet = false;
    SCropRect crop;
    std::string animTag;
    bool hasText = false;
    STextSettings text;
    std::vector<SDependendParam> dependParams;
    bool hasParticles = false;
    bool particleFree = false;
    bool particleProcessLoop = false;
    int32_t particleFrameIndex = 0;
    SParticleSource particles;
    std::vector<uint16_t> gridIndices; // from the grid tracks' triangles
    std::vector<SAnimObject> children;
    bool operator==(const SAnimObject&) const = default;
};
