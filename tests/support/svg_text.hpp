// The text of an SVG file as a reader sees it, for tests of figures: PLplot's
// svg driver writes every character as an XML character reference, so the
// labels are found only after decoding.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// The character data of every <text> element (tspans included), with XML
// character references decoded to UTF-8, one string per element.
inline std::vector<std::string> svg_texts(const std::string& svg) {
  auto utf8 = [](unsigned long c, std::string& out) {
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xc0 | c >> 6), out += char(0x80 | (c & 0x3f));
    } else {
      out += char(0xe0 | c >> 12), out += char(0x80 | (c >> 6 & 0x3f)),
          out += char(0x80 | (c & 0x3f));
    }
  };
  std::vector<std::string> texts;
  std::size_t at = 0;
  while ((at = svg.find("<text", at)) != std::string::npos) {
    const std::size_t close = svg.find("</text>", at);
    std::string out;
    bool in_tag = false;
    for (std::size_t i = at; i < close; ++i) {
      const char c = svg[i];
      if (c == '<') in_tag = true;
      if (in_tag) {
        if (c == '>') in_tag = false;
        continue;
      }
      if (c == '&') {
        const std::size_t semi = svg.find(';', i);
        const std::string ref = svg.substr(i + 1, semi - i - 1);
        if (ref[0] == '#')
          utf8(ref[1] == 'x' ? std::stoul(ref.substr(2), nullptr, 16) : std::stoul(ref.substr(1)),
               out);
        else if (ref == "amp")
          out += '&';
        else if (ref == "lt")
          out += '<';
        else if (ref == "gt")
          out += '>';
        else if (ref == "quot")
          out += '"';
        else if (ref == "apos")
          out += '\'';
        i = semi;
        continue;
      }
      out += c;
    }
    texts.push_back(out);
    at = close;
  }
  return texts;
}

}  // namespace testsupport
