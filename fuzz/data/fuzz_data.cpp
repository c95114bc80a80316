// Feeds one input to every loader: the four lesson records (with header, and as a bare
// body) and the WS result file. Whatever loads must write out and load back to the same
// bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "data/ls_records.h"
#include "data/ss_records.h"
#include "data/vs_records.h"
#include "data/ws_records.h"

namespace {

template <class R>
void CheckRoundTrip(R& loaded) {
    std::string first = loaded.SerializeBody();
    R again;
    if (!again.LoadBody(first.data(), first.size())) {
        std::fprintf(stderr, "a written record does not load back\n");
        std::abort();
    }
    if (again.SerializeBody() != first) {
        std::fprintf(stderr, "a written record loads back different\n");
        std::abort();
    }
}

template <class R>
void Lesson(const uint8_t* data, size_t size) {
    {
        R r;
        if (r.LoadFromBuffer(data, size)) CheckRoundTrip(r);
        (void)r.HasContent();
    }
    {
        R r;
        if (r.LoadBody(data, size)) CheckRoundTrip(r);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Lesson<CZeVsFile>(data, size);
    Lesson<CZeLsFile>(data, size);
    Lesson<CZeSsFile>(data, size);
    Lesson<CZeWsFile>(data, size);

    CZeWsUFile u;
    if (u.LoadArchiveBuffer(data, size)) {
        std::string first = u.SerializeBody();
        CZeWsUFile again;
        if (!again.LoadArchiveBuffer(first.data(), first.size()) || again.SerializeBody() != first) {
            std::fprintf(stderr, "a written result file does not load back the same\n");
            std::abort();
        }
    }
    CZeLsUFile ls;
    CZeDataFile block;
    block.SetData(data, size);
    ls.ReadAnswerBlock(0, block);
    ls.BuildAnswerBlock(0, block);
    return 0;
}
