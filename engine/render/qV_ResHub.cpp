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
    auto it = resources_.find(NormaliseName(name));
    return it != resources_.end() ? it->second : nullptr;
}

void qV_ResHub::Add(const std::string& name, std::shared_ptr<qV_Resource> resource) {
    resources_[NormaliseName(name)] = std::move(resource);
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
                it = resources_.erase(it);
                removed = true;
            } else {
                ++it;
            }
        }
    }
    clearing_ = false;
}
