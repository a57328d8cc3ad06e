// The city scene with the dealer fragment merged in, written into a copy of the content folder,
// so that tests can load the real dealer content before the fragment is part of the scene file.
#pragma once

#include <string>

namespace dealer_test {

// Merges content/scenes/fragments/dealer.fragment.json into a copy of content/scenes/
// Karvossa.scene.json, in a copy of the whole content folder made under dir. Returns the copied
// content folder, or an empty string with the reason in error. A scene that already holds the
// dealer objects is copied as it is.
std::string mergedContent(const std::string& dir, std::string& error);

} // namespace dealer_test
