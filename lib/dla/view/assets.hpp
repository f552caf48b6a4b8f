// The files embedded into the program at build time (embed.cmake): the
// viewer's own script and style, three.js and its licence.
#pragma once

#include <string_view>

namespace dla::view::assets {

std::string_view viewer_script();  // viewer.js
std::string_view viewer_style();   // viewer.css
std::string_view three_js();       // three.min.js of libjs-three
std::string_view three_licence();  // three_licence.txt

}  // namespace dla::view::assets
