// What the two readers of MessageTree (message_tree.cpp, the libxml2 reader;
// message_tree_plain.cpp, the plain-form scanner) share: the nesting limit
// and the attributes noted for the response decoders. Internal to the SOAP
// component.
#ifndef OROVELA_SOAP_MESSAGE_TREE_MARKS_H_
#define OROVELA_SOAP_MESSAGE_TREE_MARKS_H_

#include <cstddef>
#include <string_view>

#include "soap/xml_util.h"

namespace soap {

// Deeper nesting than any SOAP message needs; the parser's own limit is
// the same.
inline constexpr std::size_t kMaxDepth = 256;

// Notes the attributes a response decoder asks about: unqualified id and
// href, xsi:nil, and SOAP-ENC:offset / SOAP-ENC:position.
template <typename Marks>
void markAttribute(Marks& marks, std::string_view ns, std::string_view name,
                   std::string_view value) {
  if (ns.empty()) {
    if (name == "id") {
      marks.id = value;
      marks.hasId = true;
    } else if (name == "href") {
      marks.href = value;
      marks.hasHref = true;
    }
  } else if (name == "nil" && ns == kXsiNs) {
    marks.nil = value == "true" || value == "1";
  } else if ((name == "offset" || name == "position") && ns == kSoapEncNs) {
    marks.sparse = true;
  }
}

}  // namespace soap

#endif  // OROVELA_SOAP_MESSAGE_TREE_MARKS_H_
