/*
 * Moves one data block between memory and the server, downloading by way of a temporary file.
 */
#include "net/data_transfer.h"

#include <system_error>

#include "settings/work_folder.h"
#include "data/data_file.h"
#include "net/http_client.h"

bool DownloadDataFile(const std::string& url, CZeDataFile& dataFile) {
    const std::filesystem::path path = GetWorkFolder() / "dn.tmp";
    std::error_code ec;
    if (!DownloadToFile(url, path)) {
        // The error code overload keeps a file that is not there from throwing.
        std::filesystem::remove(path, ec);
        return false;
    }
    dataFile.Reset();
    bool ok = dataFile.LoadFromPath(path);
    std::filesystem::remove(path, ec);
    return ok;
}

CHttpResult UploadDataFile(const std::string& url, const std::string& fileName, const CZeDataFile& dataFile) {
    const int size = dataFile.GetSize();
    // A negative size would turn into a huge size_t.
    return HttpUploadFile(url, "upload", fileName, dataFile.GetData(), size > 0 ? static_cast<size_t>(size) : 0);
}
