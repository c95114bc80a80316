// The table of classes an archive may create by name, with their schema numbers.
#include <algorithm>

#include "data/archive.h"
#include "data/data_file.h"
#include "data/ze_file.h"
#include "data/ls_records.h"
#include "data/ss_records.h"
#include "data/vs_records.h"
#include "data/ws_records.h"

// Maps class names to the descriptors that can create empty objects, so a name outside this table
// yields nullptr. The table is built on the first call, and lookups scan it in order until a name
// matches exactly. A separate helper stores an int array as a count followed by its values.
const std::vector<const CRuntimeClass*>& RegisteredClasses() {
    static const std::vector<const CRuntimeClass*> table = {
        CVcWord::ThisClass(),
        CLsTopic::ThisClass(),
        CZeExam::ThisClass(),
        CLsSentence::ThisClass(),
        CSsSentence::ThisClass(),
        CWsCheckInfo::ThisClass(),
        CZeDataFile::ThisClass(),
        CWsRevision::ThisClass(),
        CZeFile::ThisClass(),
        CZeVsFile::ThisClass(),
        CZeLsFile::ThisClass(),
        CZeSsFile::ThisClass(),
        CZeWsUFile::ThisClass(),
    };
    return table;
}

const CRuntimeClass* FindRegisteredClass(std::string_view name) {
    for (const CRuntimeClass* rc : RegisteredClasses())
        if (name == rc->m_lpszClassName) return rc;
    return nullptr;
}

void SerializeIntArray(CArchive& ar, std::vector<int32_t>& values) {
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<uint32_t>(values.size()));
        for (int32_t v : values) ar.WriteInt(v);
    } else {
        values.clear();
        // Four bytes per value: a count of 1000 with 40 bytes left throws here, before any value
        // is added.
        uint32_t n = ar.ReadCount(4);
        for (uint32_t i = 0; i < n; ++i) values.push_back(ar.ReadInt());
    }
}
