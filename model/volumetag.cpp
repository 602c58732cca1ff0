#include "volumetag.h"

#include "platform.h"
#include "textcodec.h"

namespace tarnwick {

namespace {

// A volume label is at most this many characters long.
constexpr size_t kMaxLabelCharacters = 255;

bool isTagged(const std::string &text)
{
    return !text.empty() && text.front() == '[';
}

// The characters between the leading "[" and the first "]" (the rest when there is no "]").
std::string tagOf(const std::string &text)
{
    const auto close = text.find(']');
    return text.substr(1, close == std::string::npos ? std::string::npos : close - 1);
}

} // namespace

std::string VolumeLabelOf(Platform &platform, const std::string &root)
{
    return std::string(utf8Prefix(platform.volumeLabel(root), kMaxLabelCharacters));
}

std::string AddVolumeTag(Platform &platform, const std::string &plainPath)
{
    return "[" + VolumeLabelOf(platform, plainPath) + "]" + plainPath;
}

std::string StripVolumeTag(const std::string &text)
{
    if (!isTagged(text))
        return text;
    const auto close = text.find(']');
    if (close == std::string::npos)
        return {};
    return text.substr(close + 1);
}

bool VolumeTagMatches(Platform &platform, const std::string &text)
{
    if (!isTagged(text))
        return true;
    // The platform resolves the volume that holds the path, so the plain path stands for its
    // root here.
    return tagOf(text) == VolumeLabelOf(platform, StripVolumeTag(text));
}

bool ExistsOnTaggedVolume(Platform &platform, const std::string &text, std::string &plainPath)
{
    plainPath = StripVolumeTag(text);
    if (isTagged(text) && !VolumeTagMatches(platform, text))
        return false;
    if (plainPath.empty())
        return false;
    return platform.fileExists(plainPath) || platform.folderExists(plainPath);
}

} // namespace tarnwick
