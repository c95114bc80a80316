// The shared functions that move one data block to and from the study server.
#pragma once
#include "net/http_client.h"

#include <string>

class CZeDataFile;

// Fetches url through "dn.tmp" in the working folder into dataFile. On a failed fetch
// dataFile keeps its content; otherwise it is emptied and loaded from the file. "dn.tmp"
// is deleted either way. True when the load succeeded.
bool DownloadDataFile(const std::string& url, CZeDataFile& dataFile);

// Posts the block to url as the form field "upload" under fileName. Succeeds when the
// whole body was sent and the server answered 2xx; the reply is in m_strBody.
CHttpResult UploadDataFile(const std::string& url, const std::string& fileName, const CZeDataFile& dataFile);
