// Where the wx smoke tests keep their screenshots: the folder named by KV_ARTIFACT_DIR (the
// xvfb tests set it), else test-artifacts of the build. A test including this defines
// KV_BINARY_DIR, as every wx test program does.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

/// The artifact folder, made when missing.
inline std::string ArtifactFolder() {
    const char *dir = std::getenv("KV_ARTIFACT_DIR");
    std::string folder = dir ? dir : KV_BINARY_DIR "/test-artifacts";
    std::filesystem::create_directories(folder);
    return folder;
}

/// A screenshot's path in the artifact folder, an earlier shot of the name removed (so that a
/// stale file never passes for a new one).
inline std::string Artifact(const std::string &name) {
    std::string png = ArtifactFolder() + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(png).parent_path());
    std::filesystem::remove(png);
    return png;
}
