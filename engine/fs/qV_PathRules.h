#pragma once

#include <string>
#include <string_view>

// Text helpers shared by the providers, the archive, the pack tool and the
// content kinds that find files next to their resource.
namespace qV_PathRules {

// Every backslash turned into a slash.
std::string ForwardSlashes(std::string_view path);

// The folder part of a path ("a/b/c" -> "a/b/"), backslashes turned into
// slashes; empty when there is none.
std::string FolderOf(std::string_view path);

// ASCII letters lowered; other bytes (UTF-8 sequences) unchanged.
std::string LowerAscii(std::string_view text);

// The path of a resource's XML file: name + ".xml", or the name as it is
// when the author already wrote the extension ("fx/snow.xml" is not looked
// up as "fx/snow.xml.xml").
std::string XmlPathOf(std::string_view name);

// True when a path would leave the folder it is resolved against: a ".."
// segment (slash or backslash separated), a leading separator or an embedded
// NUL byte. Logs nothing.
bool ClimbsOut(std::string_view relative);

} // namespace qV_PathRules
