#pragma once

#include "engine/render/qV_Resource.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

class qV_Texture;
class qV_GeneratedTexture;

// The process-wide cache that shares every loaded resource by name and frees
// those nobody but the hub still holds.
class qV_ResHub {
  public:
    enum Kind { kImageTexture = 0, kFrameTexture = 1, kFont = 3 };
    using Factory = std::function<std::shared_ptr<qV_Resource>()>;

    qV_ResHub();
    ~qV_ResHub();
    qV_ResHub(const qV_ResHub&) = delete;
    qV_ResHub& operator=(const qV_ResHub&) = delete;

    // How a kind is made: the device back end registers the texture kinds, the
    // font code kFont.
    void SetFactory(int kind, Factory factory);

    // Textures made in memory (rendered texts, video frames) come from the
    // device back end too, which registers its maker with its texture kinds;
    // the maker answers null while there is no device to make them on.
    using GeneratedTextureFactory = std::function<std::shared_ptr<qV_GeneratedTexture>()>;
    void SetGeneratedTextureFactory(GeneratedTextureFactory factory);
    // A new, empty texture of that kind; null without a maker or a device.
    std::shared_ptr<qV_GeneratedTexture> CreateGeneratedTexture() const;

    // Cached resource, or a new one made and loaded; nothing on failure. A
    // failed load is remembered until the next frame: an atlas of thousands
    // of frames naming one broken page reads it once, not once a frame.
    // Loads nest (an atlas loads its pages) at most kMaxLoadDepth deep.
    std::shared_ptr<qV_Resource> Get(const std::string& name, int kind);
    // A new frame: failed loads may be tried again.
    void NewFrame() { failed_.clear(); }
    static constexpr size_t kMaxLoadDepth = 16;
    // An atlas description (name + ".xml") first, quietly; then an image.
    std::shared_ptr<qV_Texture> GetTexture(const std::string& name);
    std::shared_ptr<qV_Texture> GetFrameTexture(const std::string& name);
    std::shared_ptr<qV_Texture> GetImageTexture(const std::string& name);
    std::shared_ptr<qV_Resource> GetFont(const std::string& name) { return Get(name, kFont); }
    // Cached entry or nothing; never loads.
    std::shared_ptr<qV_Resource> Find(const std::string& name) const;
    // Stores a resource made elsewhere, replacing an existing entry.
    void Add(const std::string& name, std::shared_ptr<qV_Resource> resource);
    // Drops every entry only the hub still references (and forgets the
    // failed loads, which may fit in the memory that comes back).
    void ClearUnused();
    size_t Count() const { return resources_.size(); }

    // Stores a resource made at run time under a key of what made it (a
    // text's picture), holding `bytes`. Once nobody else uses it, it stays
    // for a text that comes back, but made resources nobody uses are kept
    // only within UnusedMadeShare(): beyond it the least recently used go,
    // so a game that changes its texts every frame and never clears the hub
    // stays within a bound.
    void AddMade(const std::string& name, std::shared_ptr<qV_Resource> resource, size_t bytes);
    // The share of the content budget for made resources nobody uses.
    static size_t UnusedMadeShare();
    // Frees the least recently used unused made resources beyond the share
    // (AddMade does it as they accumulate). Returns the unused bytes kept.
    size_t TrimUnusedMade();

    // Backslashes become slashes; "." and empty segments go (a leading slash
    // stays). Lookups are exact after that.
    static std::string NormaliseName(std::string name);

    bool loadInThread = false;

  private:
    std::map<std::string, std::shared_ptr<qV_Resource>> resources_;
    std::map<int, Factory> factories_;
    GeneratedTextureFactory generatedFactory_;
    // Names whose Load is running: an atlas naming itself as its own page
    // must not recurse without end.
    std::set<std::string> loading_;
    std::set<std::string> loopsReported_;
    std::set<std::pair<int, std::string>> failed_; // this frame's failed loads
    bool depthReported_ = false;
    bool clearing_ = false;

    // Made resources by name: their bytes and when they were last found,
    // added or seen in use (a counter, not a clock).
    struct Made {
        size_t bytes = 0;
        uint64_t lastUse = 0;
    };
    // Finding one stamps it, and Find is const to its callers.
    mutable std::map<std::string, Made> made_;
    mutable uint64_t useClock_ = 0;
    size_t addedSinceTrim_ = 0;
};
