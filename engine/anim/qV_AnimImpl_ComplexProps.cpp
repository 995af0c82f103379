/*
 * Lets a complex animation's tags be changed through property tables, and reports their current
 * values back. SetProperties passes every key to SetOverride, which sorts it by the kind of tag
 * the loaded resource declares. Value and text overrides are written straight into the keys of the
 * current function's tracks. Resource, blur and grayscale overrides are stored in maps and pushed
 * down each instance tree by ApplyObjectOverrides. GetFullProperties lists every tag with its
 * override, or with the file's default when there is none, and adds the function names.
 */
#include "engine/anim/qV_AnimImpl_Complex.h"

#include "engine/anim/qV_Animation.h"
#include "engine/core/Log.h"
#include "engine/core/qV_Engine.h"
#include "engine/data/qV_NumberText.h"
#include "engine/math/qV_Whole.h"
#include "engine/render/qV_ResHub.h"
#include "engine/render/qV_Texture.h"
#include "engine/serial/qV_ByteReader.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

// --- properties ----------------------------------------------------------------

void qV_AnimImpl_Complex::SetProperties(const qV_DataTable& table) {
    qV_AnimImpl::SetProperties(table);
    // Frames count at 60 per second, so frame 90 sets time_ to 1.5.
    int32_t frame = 0;
    const bool hasFrame = table.ReadInt("frame", frame);
    if (hasFrame) time_ = static_cast<float>(frame) / 60.0f;
    for (const auto& entry : table)
        SetOverride(entry.first, table);
    // A stopped animation is evaluated again right away. A playing one only resets its loop
    // offsets, and only when the table gave a frame.
    if (!playing)
        Evaluate(0);
    else if (hasFrame)
        ResetLoopOffsets();
}

void qV_AnimImpl_Complex::GetProperties(qV_DataTable& table) {
    qV_AnimImpl::GetProperties(table);
    // Truncates toward zero: a time_ of 1.51 gives 90.6, which is reported as 90.
    table.SetInt("frame", qV_TruncateToInt<int32_t>(time_ * 60.0f));
}

// --- tag overrides -------------------------------------------------------------

void qV_AnimImpl_Complex::SetOverride(const std::string& key, const qV_DataTable& table) {
    // Keys that belong to the base class or to playback are skipped, and so is every key when no
    // resource is loaded.
    if (!resource_ || key == "frame" || key == "playing" || key == "animfunc" || key == "endtrig") return;
    const qV_ComplexAnimRes& res = *resource_;
    if (res.resourceTags.count(key)) {
        std::string value;
        // A value that cannot be read as the tag's kind leaves any earlier override as it was; the
        // same holds in each branch below.
        if (!table.ReadString(key, value)) return;
        // A value starting with "||" picks a resource by number, so "||3" stores 3. A tag's name
        // override and number override exclude each other, so setting one removes the tag from the
        // other map.
        if (value.rfind("||", 0) == 0) {
            resourceNumberOverrides_[key] = LeadingInt32(std::string_view(value).substr(2));
            resourceOverrides_.erase(key);
        } else {
            resourceOverrides_[key] = value;
            resourceNumberOverrides_.erase(key);
        }
    } else if (res.textTags.count(key)) {
        std::string value;
        if (!table.ReadString(key, value)) return;
        textOverrides_[key] = value;
        // Text and value overrides patch the function's keys directly, so they return before the
        // instance refresh at the end.
        ApplyTextOverride(key, value);
        return;
    } else if (res.blurTags.count(key)) {
        float value = 0;
        if (!table.ReadFloat(key, value)) return;
        blurOverrides_[key] = value;
    } else if (res.grayscaleTags.count(key)) {
        bool value = false;
        if (!table.ReadBool(key, value)) return;
        grayscaleOverrides_[key] = value;
    } else {
        const bool known = res.valueTags.count(key) != 0;
        // A grid vertex by name ("grid_<tag>_<index>_<x|y|u|v>") under a tag
        // of the file.
        const bool gridVertex = !known && key.rfind("grid_", 0) == 0 &&
                                std::any_of(res.valueTags.begin(), res.valueTags.end(),
                                            [&](const auto& tag) { return key.rfind(tag.first, 0) == 0; });
        // A key that matches no tag of the resource is dropped without reading its value.
        if (!known && !gridVertex) return;
        float value = 0;
        if (!table.ReadFloat(key, value)) return;
        valueOverrides_[key] = value;
        ApplyValueOverride(key, value);
        return;
    }
    // Resource, blur and grayscale changes are applied to every instance tree at once.
    for (qV_ComplexInstance& instance : instances_)
        ApplyObjectOverrides(instance);
}

void qV_AnimImpl_Complex::ApplyValueOverride(const std::string& name, float value) {
    for (auto& [id, entry] : function_.objects)
        for (SAnimLine& track : entry.tracks)
            for (SFrame& key : track.keys) {
                // Keys are matched by tag across every object and track. In mode 4 and above, fm_v
                // and bm_v move by the same delta: v 10, fm_v 12 and a new value of 15 give fm_v
                // 17.
                if (key.tag == name) {
                    const float delta = value - key.v;
                    key.v = value;
                    if (key.mode >= 4) {
                        key.fm_v += delta;
                        key.bm_v += delta;
                    }
                }
                // Only keys that have a grid, and whose tag begins the name, are tried. The
                // pattern skips "grid_" and the text up to the next underscore, then reads the
                // vertex index and its field letter, so "grid_a_3_x" sets the x of vertex 3.
                if (key.grid.vertices.empty() || key.tag.empty() || name.rfind(key.tag, 0) != 0) continue;
                int index = -1;
                char letter = 0;
                // A name that does not parse, an index outside the grid, or a letter other than x,
                // y, u or v changes nothing.
                if (std::sscanf(name.c_str(), "grid_%*[^_]_%d_%c", &index, &letter) != 2 || index < 0 ||
                    static_cast<size_t>(index) >= key.grid.vertices.size())
                    continue;
                SVertex& v = key.grid.vertices[static_cast<size_t>(index)];
                switch (letter) {
                case 'x':
                    v.x = value;
                    break;
                case 'y':
                    v.y = value;
                    break;
                case 'u':
                    v.tu = value;
                    break;
                case 'v':
                    v.tv = value;
                    break;
                default:
                    break;
                }
            }
}

void qV_AnimImpl_Complex::ApplyTextOverride(const std::string& tag, const std::string& text) {
    for (auto& [id, entry] : function_.objects)
        for (SAnimLine& track : entry.tracks)
            for (STextFrame& key : track.textKeys)
                if (key.tag == tag) key.text = text;
}

// Recomputes the instance's overridable fields from the maps, or from its source object where
// there is no override, then recurses into the children.
void qV_AnimImpl_Complex::ApplyObjectOverrides(qV_ComplexInstance& o) {
    const SAnimObject& s = *o.source;
    if (!s.resTag.empty()) {
        auto name = resourceOverrides_.find(s.resTag);
        const std::string wanted = name != resourceOverrides_.end() ? name->second : s.resName;
        auto number = resourceNumberOverrides_.find(s.resTag);
        // The number is always reset, to -1 when there is no override. Resources are fetched again
        // only when the name changes and the animation is active.
        o.resNumber = number != resourceNumberOverrides_.end() ? number->second : -1;
        if (wanted != o.resName) {
            o.resName = wanted;
            if (active_) AcquireResources(o);
        }
    }
    if (!s.blurTag.empty()) {
        auto blur = blurOverrides_.find(s.blurTag);
        o.base.blur = blur != blurOverrides_.end() ? blur->second : s.blur;
    }
    if (!s.grayscaleTag.empty()) {
        auto gray = grayscaleOverrides_.find(s.grayscaleTag);
        // Stored as 1 or 0.
        o.base.grayscale = (gray != grayscaleOverrides_.end() ? gray->second : s.grayscale) ? 1 : 0;
    }
    for (qV_ComplexInstance& child : o.children)
        ApplyObjectOverrides(child);
}

void qV_AnimImpl_Complex::GetFullProperties(qV_DataTable& table) {
    if (!resource_) return;
    const qV_ComplexAnimRes& res = *resource_;
    for (const auto& [tag, value] : res.valueTags) {
        auto o = valueOverrides_.find(tag);
        table.SetFloat(tag, o != valueOverrides_.end() ? o->second : value);
    }
    for (const auto& [tag, value] : res.textTags) {
        auto o = textOverrides_.find(tag);
        table.SetString(tag, o != textOverrides_.end() ? o->second : value);
    }
    for (const auto& [tag, value] : res.resourceTags) {
        auto o = resourceOverrides_.find(tag);
        std::string shown = o != resourceOverrides_.end() ? o->second : value;
        auto n = resourceNumberOverrides_.find(tag);
        // A number override is shown as "||N", the same form SetOverride reads, and it takes the
        // place of any name.
        if (n != resourceNumberOverrides_.end()) shown = "||" + std::to_string(n->second);
        table.SetString(tag, shown);
    }
    for (const auto& [tag, value] : res.blurTags) {
        auto o = blurOverrides_.find(tag);
        table.SetFloat(tag, o != blurOverrides_.end() ? o->second : value);
    }
    for (const auto& [tag, value] : res.grayscaleTags) {
        auto o = grayscaleOverrides_.find(tag);
        table.SetBool(tag, o != grayscaleOverrides_.end() ? o->second : value);
    }
    qV_DataArray* names = table.AddArray("anim_funcs");
    for (const auto& [name, function] : res.functions)
        names->PushString(name);
}
