/*
 * Builds, once, the table of text settings that ReadText in the XML reader walks. Each entry ties
 * an STextSettings member to its binary id, its binary storage and the way the XML form gives it.
 * Reserved entries hold no member and are skipped by ReadText. Entries run in binary id order: 2
 * to 23, then 31 to 42. Moving an entry changes that order, and the header says the writer emits
 * fields in it.
 */
#include "engine/anim/qV_ComplexAnimTextFields.h"

std::span<const STextSettingsField> qV_TextSettingsFields() {
    using F = STextSettingsField;
    using S = STextSettings;
    // The function-local static is built on the first call, so the returned span stays valid for
    // the rest of the program. Colour entries default to 1 when their attribute is absent, so a
    // missing r gives 1.0 (full intensity). XmlKept entries name the has* member that records
    // whether the file gave the value. Entries under "outline" or "shadow" read that child
    // element's attributes.
    static const STextSettingsField kFields[] = {
        {&S::size, 2, F::U8, F::XmlNumber, nullptr, "fsize"},
        {&S::style, 3, F::U8, F::XmlNumber, nullptr, "fstyle"},
        {&S::format, 4, F::Native, F::XmlNumber, nullptr, "format"},
        {&S::r, 5, F::Colour255, F::XmlNumber, nullptr, "r", 1},
        {&S::g, 6, F::Colour255, F::XmlNumber, nullptr, "g", 1},
        {&S::b, 7, F::Colour255, F::XmlNumber, nullptr, "b", 1},
        {std::monostate{}, 8, F::Reserved, F::XmlNone, nullptr, nullptr},
        {std::monostate{}, 9, F::Reserved, F::XmlNone, nullptr, nullptr},
        {&S::lineSpacing, 10, F::Native, F::XmlNumber, nullptr, "line_spacing", 1},
        {&S::outline, 11, F::U8, F::XmlPresence, "outline", nullptr},
        {&S::outlineR, 12, F::Colour255, F::XmlNumber, "outline", "r", 1},
        {&S::outlineG, 13, F::Colour255, F::XmlNumber, "outline", "g", 1},
        {&S::outlineB, 14, F::Colour255, F::XmlNumber, "outline", "b", 1},
        {&S::outlineA, 15, F::Colour255, F::XmlNumber, "outline", "a", 1},
        {&S::outlineSize, 16, F::U8, F::XmlNumber, "outline", "size", 1},
        {&S::shadow, 17, F::U8, F::XmlPresence, "shadow", nullptr},
        {&S::shadowR, 18, F::Colour255, F::XmlNumber, "shadow", "r", 1},
        {&S::shadowG, 19, F::Colour255, F::XmlNumber, "shadow", "g", 1},
        {&S::shadowB, 20, F::Colour255, F::XmlNumber, "shadow", "b", 1},
        {&S::shadowA, 21, F::Colour255, F::XmlNumber, "shadow", "a", 1},
        {&S::shadowX, 22, F::U8, F::XmlNumber, "shadow", "x"},
        {&S::shadowY, 23, F::U8, F::XmlNumber, "shadow", "y"},
        {&S::x, 31, F::I16, F::XmlNumber, nullptr, "x"},
        {&S::y, 32, F::I16, F::XmlNumber, nullptr, "y"},
        {&S::maxWidth, 33, F::I16, F::XmlNumber, nullptr, "maxw"},
        {&S::maxHeight, 34, F::I16, F::XmlNumber, nullptr, "maxh"},
        {&S::shortTextType, 35, F::I16, F::XmlNumber, nullptr, "shorttext_type"},
        {&S::minFontSize, 36, F::I16, F::XmlKept, nullptr, "min_fontsize", 0, &S::hasMinFontSize},
        {&S::maxFontSize, 37, F::I16, F::XmlKept, nullptr, "max_fontsize", 0, &S::hasMaxFontSize},
        {&S::minScaleX, 38, F::Native, F::XmlKept, nullptr, "min_scale_x", 0, &S::hasMinScaleX},
        {&S::minScaleY, 39, F::Native, F::XmlKept, nullptr, "min_scale_y", 0, &S::hasMinScaleY},
        {std::monostate{}, 40, F::Reserved, F::XmlNone, nullptr, nullptr},
        {std::monostate{}, 41, F::ReservedFloat, F::XmlNone, nullptr, nullptr},
        {&S::breakWords, 42, F::I16, F::XmlOnUnlessOther, nullptr, "break_words"},
    };
    // The array converts to a span over every entry, reserved ones included.
    return kFields;
}
