/*
 * Builds, once, a static table with one entry per plain field of an animation object: its member
 * pointer, binary field id and storage width, XML form and attribute name, and the text shown to
 * authors. Readers and writers walk the entries in order, so a field that another depends on must
 * come first. `subFunc` comes before `subFuncLoop`, whose `xmlOnlyWith` names it. `cropSet` comes
 * before the four crop sides, whose `storedOnlyWith` names it. The crop sides are `SCropRect`
 * member pointers rather than `SAnimObject` ones, so code walking the table reaches them through
 * the object's `crop`.
 */
#include "engine/anim/qV_ComplexAnimObjectFields.h"

// The array is a function-local static, so it is built on the first call and lives until the
// program ends. The returned span therefore never dangles, and every caller sees the same entries.
std::span<const SAnimObjectField> qV_AnimObjectFields() {
    using F = SAnimObjectField;
    using O = SAnimObject;
    using C = SCropRect;
    // A `binaryId` of 0 keeps a field out of the binary form, as for `name` and `res`. A null
    // `xmlName` keeps it out of XML, as for `objectId` and `resId`. Storage and member type can
    // differ: `frame` is an `int32_t` member stored as U16 and read from XML cut to a whole
    // number. The crop sides are float members stored as I16 and given in XML as integers.
    static const SAnimObjectField kFields[] = {
        {&O::name, 0, F::NotStored, F::XmlValue, "name",
         "The object's name, which a function's `<obj>` names (and `qv.obj.anim.Set*` calls use)."},
        // XML objects are numbered in reading order instead.
        {&O::objectId, 1, F::Native, F::XmlNone, nullptr, "The object's number, which functions name."},
        {&O::resName, 0, F::NotStored, F::XmlValue, "res",
         "The picture, atlas, font or particle file it shows."},
        // The binary form names the resource by its id in the file's table.
        {&O::resId, 9, F::Native, F::XmlNone, nullptr, "The id of the resource it shows."},
        {&O::resTag, 17, F::Native, F::XmlValue, "res_tag", "A tag by which a script swaps the picture."},
        {&O::frame, 10, F::U16, F::XmlTruncated, "frame", "The atlas frame shown."},
        {&O::drawOffX, 2, F::Native, F::XmlValue, "drawoff_x",
         "Horizontal offset of the drawing from the object's position."},
        {&O::drawOffY, 3, F::Native, F::XmlValue, "drawoff_y", "Vertical offset of the drawing."},
        {&O::posX, 5, F::Native, F::XmlValue, "pos_x", "Horizontal position in pixels, from the parent."},
        {&O::posY, 6, F::Native, F::XmlValue, "pos_y", "Vertical position in pixels, from the parent."},
        {&O::posZ, 7, F::Native, F::XmlValue, "pos_z", "Drawing order among its siblings."},
        {&O::blendMode, 4, F::U8, F::XmlValue, "blendmode",
         "How it is drawn: 0 normal, 2 added light, 3 darken, 4 multiply."},
        {&O::subFunc, 11, F::U8, F::XmlValue, "subfunc",
         "1: the object plays a function of its own (a nested animation)."},
        {&O::subFuncLoop, 12, F::U8, F::XmlValue, "sbfloop", "With `subfunc`: 1 loops that function.", 0,
         &O::subFunc},
        {&O::blur, 18, F::Native, F::XmlValue, "blur", "Blur radius."},
        {&O::grayscale, 19, F::U8, F::XmlValue, "grayscale", "1 draws the object in grey."},
        {&O::blurTag, 31, F::Native, F::XmlValue, "blur_tag", "A tag by which a script sets the blur."},
        {&O::grayscaleTag, 32, F::Native, F::XmlValue, "grayscale_tag",
         "A tag by which a script turns grey on or off."},
        {&O::textWidthTag, 33, F::Native, F::XmlValue, "text_width_tag",
         "A tag by which a script reads the text's width."},
        {&O::textHeightTag, 34, F::Native, F::XmlValue, "text_height_tag",
         "A tag by which a script reads the text's height."},
        {&O::cropSet, 21, F::U8, F::XmlValue, "croprect_init", "1: only the crop rectangle below is drawn.",
         0, nullptr, &O::cropSet},
        {&C::x, 22, F::I16, F::XmlInteger, "croprect_x",
         "Crop rectangle: left, in pixels (also a `crop_rect` key's value).", 0, nullptr, &O::cropSet},
        {&C::y, 23, F::I16, F::XmlInteger, "croprect_y", "Crop rectangle: top.", 0, nullptr, &O::cropSet},
        {&C::w, 24, F::I16, F::XmlInteger, "croprect_w", "Crop rectangle: width.", 0, nullptr, &O::cropSet},
        {&C::h, 25, F::I16, F::XmlInteger, "croprect_h", "Crop rectangle: height.", 0, nullptr, &O::cropSet},
        {&O::animTag, 8, F::Native, F::XmlValue, "anim_tag",
         "A tag by which a script swaps a nested animation."},
    };
    // The array converts to a span whose length is the entry count, 26 here, so adding an entry
    // needs no other change.
    return kFields;
}
