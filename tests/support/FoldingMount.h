#pragma once
// A folder of a test's own that folds names more than by case, of one of
// three kinds:
//
//   - vfat: the kernel's FAT (mkfs.vfat from dosfstools, a loop device):
//     case, trailing dots and blanks, and 8.3 aliases ("LONGNA~1.WAV");
//   - casefolded tmpfs: a folder marked to fold (chattr +F) on a tmpfs
//     mounted with "casefold": case and Unicode normalisation, as a
//     casefolded ext4 folder does;
//   - served: the tests' own FUSE file system (FoldingServer.h), which
//     folds all of these, for a machine whose kernel has neither of the
//     above (no vfat, no CONFIG_UNICODE).
//
// The mount lies in the process's own mount namespace (PrivateMounts.h)
// and goes with this object, also when the test fails. Needs root; where
// the machine cannot make the kind, `reason` says why and the test skips.
#include <sys/types.h>

#include <filesystem>
#include <string>

namespace velumo_test {

enum class FoldingKind { vfat, casefolded_tmpfs, served };

const char* folding_kind_name(FoldingKind kind);

class FoldingMount {
public:
    // mounts the kind on `mount_point` (made if missing), its image or backing folder in `scratch`
    FoldingMount(FoldingKind kind, const std::filesystem::path& mount_point, const std::filesystem::path& scratch);
    ~FoldingMount();
    FoldingMount(const FoldingMount&)            = delete;
    FoldingMount& operator=(const FoldingMount&) = delete;

    bool               mounted() const { return mounted_; }
    const std::string& reason() const { return reason_; }
    // the folder that folds: the mount itself, or the marked folder in it
    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path mount_point_, folder_;
    pid_t                 server_  = 0;
    bool                  mounted_ = false;
    std::string           reason_;

    void mount_vfat(const std::filesystem::path& scratch);
    void mount_casefolded_tmpfs();
    void mount_served(const std::filesystem::path& scratch);
};

} // namespace velumo_test
