#include "engine/render/qV_ResHub.h"

#include "engine/core/Log.h"
#include "engine/core/qV_ContentBudget.h"
#include "engine/render/qV_FrameTexture.h"
#include "engine/render/qV_RenderFiles.h"
#include "engine/render/qV_Texture.h"

#include <algorithm>
#include <string_view>
#include <vector>

// The device back end registers the texture kinds (qV_RegisterGlTextureKinds).
qV_ResHub::qV_ResHub() = default;

qV_ResHub::~qV_ResHub() {
    // Resources may look at the hub while they die; let them see an empty one.
    auto doomed = std::move(resources_);
    resources_.clear();
    doomed.clear();
}

void qV_ResHub::SetFactory(int kind, Factory factory) {
    factories_[kind] = std::move(factory);
}

void qV_ResHub::SetGeneratedTextureFactory(GeneratedTextureFactory factory) {
    generatedFactory_ = std::move(factory);
}

std::shared_ptr<qV_GeneratedTexture> qV_ResHub::CreateGeneratedTexture() const {
    return generatedFactory_ ? generatedFactory_() : nullptr;
}

std::string qV_ResHub::NormaliseName(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    // One spelling per file: "./x", "a/./x" and "a//x" name the same
    // resource as "x" and "a/x", so a cycle through other spellings is still
    // a cycle. A leading slash stays (a native absolute path, which the file
    // manager never serves).
    std::string out = !name.empty() && name.front() == '/' ? "/" : "";
    out.reserve(name.size());
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        const std::string_view segment = std::string_view(name).substr(start, end - start);
        if (!segment.empty() && segment != ".") {
            if (!out.empty() && out.back() != '/') out.push_back('/');
            out.append(segment);
        }
        start = end + 1;
    }
    return out;
}

std::shared_ptr<qV_Resource> qV_ResHub::Get(const std::string& rawName, int kind) {
    if (rawName.empty()) return nullptr;
    const std::string name = NormaliseName(rawName);
    if (auto it = resources_.find(name); it != resources_.end()) return it->second;
    auto factory = factories_.find(kind);
    if (factory == factories_.end() || !factory->second) return nullptr;
    if (loading_.count(name)) {
        // One line per cycle, however many frames of the atlas repeat it.
        if (loopsReported_.insert(name).second)
            Log("Error: resource \"%s\" refers to itself while loading", name.c_str());
        return nullptr;
    }
    if (failed_.count({kind, name})) return nullptr;
    if (loading_.size() >= kMaxLoadDepth) {
        // A chain of atlases, each naming the next as its page, must not
        // exhaust the stack; one line per chain.
        if (!depthReported_)
            Log("Error: resource \"%s\" is nested %zu levels deep (atlases naming atlases as pages); it is "
                "left out",
                name.c_str(), loading_.size());
        depthReported_ = true;
        return nullptr;
    }
    std::shared_ptr<qV_Resource> resource = factory->second();
    if (!resource) return nullptr;
    if (auto* texture = dynamic_cast<qV_Texture*>(resource.get())) texture->loadInThread = loadInThread;
    loading_.insert(name);
    const bool loaded = qV_GuardedLoad("resource \"" + name + "\"", [&] { return resource->Load(name); });
    loading_.erase(name);
    if (loading_.empty()) {
        loopsReported_.clear();
        depthReported_ = false;
    }
    if (!loaded) {
        failed_.insert({kind, name});
        return nullptr;
    }
    made_.erase(name);
    resources_[name] = resource;
    return resource;
}

std::shared_ptr<qV_Texture> qV_ResHub::GetTexture(const std::string& name) {
    const bool wasQuiet = qV_RenderFiles::IsQuiet();
    qV_RenderFiles::SetQuiet(true);
    auto atlas = GetFrameTexture(name);
    qV_RenderFiles::SetQuiet(wasQuiet);
    if (atlas) return atlas;
    return GetImageTexture(name);
}

std::shared_ptr<qV_Texture> qV_ResHub::GetFrameTexture(const std::string& name) {
    return std::dynamic_pointer_cast<qV_Texture>(Get(name, kFrameTexture));
}

std::shared_ptr<qV_Texture> qV_ResHub::GetImageTexture(const std::string& name) {
    return std::dynamic_pointer_cast<qV_Texture>(Get(name, kImageTexture));
}

std::shared_ptr<qV_Resource> qV_ResHub::Find(const std::string& name) const {
    const std::string key = NormaliseName(name);
    auto it = resources_.find(key);
    if (it == resources_.end()) return nullptr;
    if (auto made = made_.find(key); made != made_.end()) made->second.lastUse = ++useClock_;
    return it->second;
}

void qV_ResHub::Add(const std::string& name, std::shared_ptr<qV_Resource> resource) {
    const std::string key = NormaliseName(name);
    made_.erase(key);
    resources_[key] = std::move(resource);
}

size_t qV_ResHub::UnusedMadeShare() {
    // A sixteenth of the budget (32 MB of the default 512 MB) keeps a few
    // thousand lines of text ready to come back.
    return qV_ContentBudget::Limit() / 16;
}

void qV_ResHub::AddMade(const std::string& name, std::shared_ptr<qV_Resource> resource, size_t bytes) {
    const std::string key = NormaliseName(name);
    resources_[key] = std::move(resource);
    made_[key] = Made{bytes, ++useClock_};
    // Trimming walks every made entry: doing it once an eighth of the share
    // has come in since the last time keeps the walk's cost per added byte
    // constant, and the unused bytes below 9/8 of the share.
    addedSinceTrim_ += bytes;
    if (addedSinceTrim_ >= UnusedMadeShare() / 8) TrimUnusedMade();
}

size_t qV_ResHub::TrimUnusedMade() {
    addedSinceTrim_ = 0;
    const uint64_t now = ++useClock_;
    struct Candidate {
        uint64_t lastUse;
        std::map<std::string, Made>::iterator made;
    };
    std::vector<Candidate> unused;
    size_t unusedBytes = 0;
    // Both maps are in name order: one walk along both finds each made
    // entry's resource without a lookup per entry.
    auto resource = resources_.begin();
    for (auto it = made_.begin(); it != made_.end(); ++it) {
        while (resource != resources_.end() && resource->first < it->first)
            ++resource;
        if (resource != resources_.end() && resource->first == it->first &&
            resource->second.use_count() > 1) {
            it->second.lastUse = now; // in use: as recent as can be
        } else {
            unused.push_back({it->second.lastUse, it});
            unusedBytes += it->second.bytes;
        }
    }
    const size_t share = UnusedMadeShare();
    if (unusedBytes <= share) return unusedBytes;
    // Oldest first; equal stamps in name order, so what goes does not
    // depend on the standard library's heap.
    const auto later = [](const Candidate& a, const Candidate& b) {
        return a.lastUse != b.lastUse ? a.lastUse > b.lastUse : a.made->first > b.made->first;
    };
    std::make_heap(unused.begin(), unused.end(), later);
    std::vector<std::shared_ptr<qV_Resource>> doomed;
    while (unusedBytes > share && !unused.empty()) {
        std::pop_heap(unused.begin(), unused.end(), later);
        const auto made = unused.back().made;
        unused.pop_back();
        unusedBytes -= made->second.bytes;
        if (auto resource = resources_.find(made->first); resource != resources_.end()) {
            doomed.push_back(std::move(resource->second));
            resources_.erase(resource);
        }
        made_.erase(made);
    }
    // The resources die here, after the maps are consistent.
    doomed.clear();
    return unusedBytes;
}

void qV_ResHub::ClearUnused() {
    if (clearing_) return;
    clearing_ = true;
    // Memory comes back: loads the content budget refused may fit now.
    failed_.clear();
    // Freeing an atlas can leave its pages held by the hub alone, so sweep
    // until nothing more goes. Resources die after the map is consistent.
    for (bool removed = true; removed;) {
        removed = false;
        std::vector<std::shared_ptr<qV_Resource>> doomed;
        for (auto it = resources_.begin(); it != resources_.end();) {
            if (it->second.use_count() == 1) {
                doomed.push_back(std::move(it->second));
                made_.erase(it->first);
                it = resources_.erase(it);
                removed = true;
            } else {
                ++it;
            }
        }
    }
    clearing_ = false;
}
