// Uploads kept as files below the data folder's "uploads" folder, one file per upload
// name (see UploadPath), with the upload's progress changes in the progress store: the
// default store of one server process.
//
// An upload is stored durably before Save returns true: it is written to a temporary file
// of its own ("NAME.part-RANDOM", so uploads of one name at once never share one), forced
// to disk, renamed over the stored file, and the folder forced to disk; the last complete
// upload of a name wins. The progress changes follow once the file is stored.
#pragma once
#include <filesystem>

#include "stores.h"

class CFolderUploadStore : public IUploadStore {
public:
    // dataRoot holds the "uploads" folder; progress takes the uploads' progress changes.
    CFolderUploadStore(std::filesystem::path dataRoot, IProgressStore& progress);

    // Creates the uploads folder and removes temporary files a crash left behind; false
    // with a reason when the folder cannot be made.
    bool Init(std::string& error);

    bool Save(const UploadKey& key, const std::string& bytes, const std::vector<ProgressChange>& changes) override;
    std::optional<std::string> Load(const UploadKey& key) override;

private:
    std::filesystem::path PathOf(const UploadKey& key) const;
    std::filesystem::path m_root;
    std::filesystem::path m_uploads;  // canonical
    IProgressStore& m_progress;
};
