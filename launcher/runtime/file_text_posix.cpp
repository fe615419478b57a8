/*
 * Copies the bytes unchanged in both directions, without checking their encoding.
 */
#include "file_text.h"

namespace rt::sys {

std::string textFromFile(std::string_view bytes) { return std::string(bytes); }

std::string textForFile(std::string_view text) { return std::string(text); }

}  // namespace rt::sys
