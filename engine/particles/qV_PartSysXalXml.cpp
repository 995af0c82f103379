// Reading the legacy engine's "emit" elements.
#include "engine/core/Log.h"
#include "engine/data/qV_NumberText.h"
#include "engine/particles/qV_PartSysImpl_Xal.h"
#include "engine/particles/qV_ParticleFormat.h"

#include <tinyxml2.h>

#include <cmath>
#include <cstdlib>

namespace {
// Every field is named through its table (see qV_FormatField.h).
consteval const char* Field(std::string_view name) {
    // consteval makes every lookup run at compile time, so each call yields a constant string.
    return qV_Field(kParticleFields, name);
}
} // namespace

namespace {

using E = SLegacyEmitter;
using U = SLegacyEmitter::Unit;

// Present and not empty.
const char* Value(const tinyxml2::XMLElement& element, const char* name) {
    // Empty text is treated like a missing attribute, so ReadInt falls back for both.
    const char* text = element.Attribute(name);
    return text && *text ? text : nullptr;
}

int32_t ReadInt(const tinyxml2::XMLElement& element, const char* name, int32_t fallback) {
    const char* text = Value(element, name);
    return text ? LeadingInt32(text) : fallback;
}

} // namespace

const std::vector<SLegacyEmitter::FloatAttribute>& SLegacyEmitter::FloatAttributes() {
    // This is a function-local static, built once on first use: each entry pairs an attribute name
    // with the member it fills and the unit it is converted from.
    static const std::vector<FloatAttribute> attributes = {
        {"lifetime", &E::lifetime, U::Time},
        {"lifetime_delta", &E::lifetime_delta, U::Time},
        {"delay", &E::delay, U::Time},
        {"delay_delta", &E::delay_delta, U::Time},
        {"delay_init", &E::delay_init, U::Time},
        {"born_count", &E::born_count, U::Plain},
        {"born_count_delta", &E::born_count_delta, U::Plain},
        {"pos_x", &E::pos_x, U::Plain},
        {"pos_y", &E::pos_y, U::Plain},
        {"pos_x_delta", &E::pos_x_delta, U::Plain},
        {"pos_y_delta", &E::pos_y_delta, U::Plain},
        {"speed_x", &E::speed_x, U::Plain},
        {"speed_y", &E::speed_y, U::Plain},
        {"speed_x_delta", &E::speed_x_delta, U::Plain},
        {"speed_y_delta", &E::speed_y_delta, U::Plain},
        {"speed_xf", &E::speed_xf, U::Plain},
        {"speed_yf", &E::speed_yf, U::Plain},
        {"grav", &E::grav, U::Plain},
        {"gravf", &E::gravf, U::Plain},
        {"grotate", &E::grotate, U::Angle},
        {"grotate_delta", &E::grotate_delta, U::Angle},
        {"grotate_speed", &E::grotate_speed, U::Angle},
        {"grotate_speed_delta", &E::grotate_speed_delta, U::Angle},
        {"grotatef", &E::grotatef, U::Plain},
        {"scale_x", &E::scale_x, U::Plain},
        {"scale_y", &E::scale_y, U::Plain},
        {"scale_x_delta", &E::scale_x_delta, U::Plain},
        {"scale_y_delta", &E::scale_y_delta, U::Plain},
        {"scale_x_speed", &E::scale_x_speed, U::Plain},
        {"scale_y_speed", &E::scale_y_speed, U::Plain},
        {"scale_x_speed_delta", &E::scale_x_speed_delta, U::Plain},
        {"scale_y_speed_delta", &E::scale_y_speed_delta, U::Plain},
        {"scale_xf", &E::scale_xf, U::Plain},
        {"scale_yf", &E::scale_yf, U::Plain},
        {"rotate", &E::rotate, U::Angle},
        {"rotate_delta", &E::rotate_delta, U::Angle},
        {"rotate_speed", &E::rotate_speed, U::Angle},
        {"rotate_speed_delta", &E::rotate_speed_delta, U::Angle},
        {"rotatef", &E::rotatef, U::Plain},
        {"alpha", &E::alpha, U::Plain},
        {"alpha_delta", &E::alpha_delta, U::Plain},
        {"alpha_speed", &E::alpha_speed, U::Plain},
        {"alpha_speed_delta", &E::alpha_speed_delta, U::Plain},
        {"alpha_peak", &E::alpha_peak, U::Plain},
        {"color_r", &E::color_r, U::Colour},
        {"color_r_delta", &E::color_r_delta, U::Colour},
        {"color_r_speed", &E::color_r_speed, U::Colour},
        {"color_r_speed_delta", &E::color_r_speed_delta, U::Colour},
        {"color_g", &E::color_g, U::Colour},
        {"color_g_delta", &E::color_g_delta, U::Colour},
        {"color_g_speed", &E::color_g_speed, U::Colour},
        {"color_g_speed_delta", &E::color_g_speed_delta, U::Colour},
        {"color_b", &E::color_b, U::Colour},
        {"color_b_delta", &E::color_b_delta, U::Colour},
        {"color_b_speed", &E::color_b_speed, U::Colour},
        {"color_b_speed_delta", &E::color_b_speed_delta, U::Colour},
    };
    return attributes;
}

float SLegacyEmitter::Convert(float value, Unit unit) {
    switch (unit) {
    case Unit::Time:
        // 60 frames become 1.02 s.
        return value * 0.017f; // frames of the file's clock to seconds
    case Unit::Angle:
        // Degrees to radians: 90 becomes about 1.5708.
        return value * 3.141592f / 180;
    case Unit::Colour:
        // A 0..255 channel becomes 0..1: 255 gives 1, and 128 about 0.502.
        return value / 255;
    case Unit::Plain:
    default:
        return value;
    }
}

void qV_PartSysImpl_Xal::ReadEmitter(const tinyxml2::XMLElement& element, SLegacyEmitter& out) {
    for (const SLegacyEmitter::FloatAttribute& attribute : SLegacyEmitter::FloatAttributes()) {
        // Every float member is overwritten: a missing or empty attribute sets 0, and atof turns
        // text with no leading number into 0 too. Only present text is converted, so a 0 from
        // absence stays 0 in every unit.
        const char* text = Value(element, attribute.name);
        out.*attribute.member =
            text ? SLegacyEmitter::Convert(static_cast<float>(std::atof(text)), attribute.unit) : 0;
    }
    out.gflag = ReadInt(element, Field("gflag"), 0);
    out.course = ReadInt(element, Field("course"), 0);
    // free is set only for a value of exactly 1.
    out.free = ReadInt(element, Field("free"), 0) == 1;
    out.scale_mode = ReadInt(element, Field("scale_mode"), 0);
    out.alpha_mode = ReadInt(element, Field("alpha_mode"), 0);
    out.preproc = ReadInt(element, Field("preproc"), 0);
    // autooff is the only one falling back to -1 when absent; the rest use 0.
    out.autooff = ReadInt(element, Field("autooff"), -1);
    out.blend = ReadInt(element, Field("blend"), 0);
    // res is read without Value, so an empty attribute stays "" just like a missing one.
    const char* res = element.Attribute(Field("res"));
    out.res = res ? res : "";
    // Uniform scaling shares the x factor as well.
    if (out.scale_mode != 0) out.scale_yf = out.scale_xf;
}

void qV_PartSysImpl_Xal::LoadXml(const tinyxml2::XMLElement& root) {
    // New records are appended after any already in emitters_; this function never clears the
    // list.
    for (const tinyxml2::XMLElement* element = root.FirstChildElement(Field("emit")); element;
         element = element->NextSiblingElement(Field("emit"))) {
        auto emitter = std::make_unique<SLegacyEmitter>();
        ReadEmitter(*element, *emitter);
        emitters_.push_back(std::move(emitter));
    }
    // Only the first emitter's preproc is checked and capped.
    if (!emitters_.empty() && emitters_.front()->preproc > kMaxPreproc) {
        Log("Warning: legacy particle system: preproc %d is cut to %d steps", emitters_.front()->preproc,
            kMaxPreproc);
        emitters_.front()->preproc = kMaxPreproc;
    }
    for (const auto& emitter : emitters_) {
        // The largest count one update can ask for: born_count 10 with delta -4 gives 14. Values
        // are only reported here, and break stops after the first emitter over the limit, so at
        // most one warning is logged.
        const float most = emitter->born_count + std::abs(emitter->born_count_delta);
        if (most > static_cast<float>(kMaxBirthsPerUpdate)) {
            Log("Warning: legacy particle system: born_count %g is cut to %zu births per update and %zu live "
                "particles",
                static_cast<double>(emitter->born_count), kMaxBirthsPerUpdate, kMaxParticles);
            break;
        }
    }
    // Start runs once every emitter has been read and the preproc cap applied.
    Start();
}
