#pragma once

// Volume-tagged paths: "[" + label + "]" + plain path, so a task refuses to work on another
// disk mounted at the same place.

#include <string>

namespace tarnwick {

class Platform;

// Label of the volume holding root (read afresh; empty when it cannot be queried).
std::string VolumeLabelOf(Platform &platform, const std::string &root);
std::string AddVolumeTag(Platform &platform, const std::string &plainPath);
std::string StripVolumeTag(const std::string &text);
// True for an untagged text; else whether the mounted volume carries the tagged label.
bool VolumeTagMatches(Platform &platform, const std::string &text);
// Whether the tag matches and a file or folder exists at the plain path; plainPath is set
// in every case.
bool ExistsOnTaggedVolume(Platform &platform, const std::string &text, std::string &plainPath);

} // namespace tarnwick
