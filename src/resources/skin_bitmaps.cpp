#include "resources/skin_bitmaps.h"

#include "resources/art_manifest.h"

#include <QFile>
#include <QImageReader>
#include <QString>

#include <sys/mman.h>

#include <cstdint>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// The generated resource collection of the artwork; the library is static, so the
// collection is registered explicitly before the first look-up.
static void InitArtResources() {
    static const bool done = [] {
        Q_INIT_RESOURCE(zelart);
        return true;
    }();
    (void)done;
}

namespace {

// Pictures from this size on get memory of their own, asked for in the kernel's large
// pages: a page skin at ratio 2 is 10 MiB, and where each 4 KiB page costs a fault of its
// own (on some virtual machines tens of microseconds), faulting it in page by page costs
// more than decoding it.
constexpr size_t kLargePicture = size_t(2) << 20;

struct CMapping {
    void* start;
    size_t length;
};

void Unmap(void* info) {
    auto* mapping = static_cast<CMapping*>(info);
    ::munmap(mapping->start, mapping->length);
    delete mapping;
}

// An RGB32 picture of width x height to decode into (the PNG reader fills a picture of
// the right size and format in place); a null picture below kLargePicture or when no
// memory could be mapped, and the reader makes its own.
QImage BlankPicture(int width, int height) {
    const size_t stride = size_t(width) * 4;
    const size_t bytes = stride * size_t(height);
    if (width <= 0 || height <= 0 || bytes < kLargePicture) return {};
    const size_t align = size_t(2) << 20;
    const size_t length = bytes + align;
    void* start = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED) return {};
    auto* aligned = reinterpret_cast<uchar*>((reinterpret_cast<uintptr_t>(start) + align - 1) & ~(align - 1));
    ::madvise(aligned, bytes, MADV_HUGEPAGE);  // a hint: without it the picture is made all the same
    return QImage(aligned, width, height, static_cast<qsizetype>(stride), QImage::Format_RGB32, Unmap,
                  new CMapping{start, length});
}

// The picture of resource id at picture ratio r, decoded from the embedded PNG and checked
// against the manifest; the 1x picture when the one for r is missing or wrong.
QImage DecodeSkinImage(int id, double r) {
    const ArtEntry* entry = FindArt(id);
    if (!entry) return {};
    InitArtResources();
    const ArtPixels px = ArtPixelSize(*entry, r);
    QImage img = BlankPicture(px.width, px.height);
    QImageReader reader(QStringLiteral(":/zelart/") + QString::fromStdString(ArtFileName(id, r)));
    if (!reader.read(&img)) img = QImage();
    if (img.isNull() || img.width() != px.width || img.height() != px.height)
        return r == 1.0 ? QImage() : DecodeSkinImage(id, 1.0);
    if (img.format() != QImage::Format_RGB32) img = img.convertToFormat(QImage::Format_RGB32);
    img.setDevicePixelRatio(r);
    return img;
}

// Pictures being decoded ahead, by resource and picture ratio, and the threads decoding
// them. The threads are joined when the program ends, before the embedded resources go.
struct CPrefetch {
    std::mutex lock;
    std::map<std::pair<int, double>, std::shared_future<QImage>> pending;
    std::vector<std::thread> threads;
    ~CPrefetch() { Join(); }
    void Join() {
        std::vector<std::thread> running;
        {
            const std::lock_guard<std::mutex> hold(lock);
            running.swap(threads);
        }
        for (std::thread& t : running)
            if (t.joinable()) t.join();
    }
};

CPrefetch& Prefetch() {
    static CPrefetch prefetch;
    return prefetch;
}

}  // namespace

void PrefetchSkinImages(std::span<const int> ids, double ratio) {
    InitArtResources();
    std::vector<std::pair<int, double>> keys;
    std::vector<std::promise<QImage>> promises;
    CPrefetch& prefetch = Prefetch();
    {
        const std::lock_guard<std::mutex> hold(prefetch.lock);
        for (int id : ids) {
            const ArtEntry* entry = FindArt(id);
            if (!entry) continue;
            const std::pair<int, double> key{id, ArtRatioFor(*entry, ratio)};
            if (prefetch.pending.count(key)) continue;
            promises.emplace_back();
            prefetch.pending[key] = promises.back().get_future().share();
            keys.push_back(key);
        }
        if (keys.empty()) return;
        prefetch.threads.emplace_back([keys, promises = std::move(promises)]() mutable {
            for (size_t i = 0; i < keys.size(); ++i) promises[i].set_value(DecodeSkinImage(keys[i].first, keys[i].second));
        });
    }
}

QImage LoadSkinImage(int id, double ratio) {
    const ArtEntry* entry = FindArt(id);
    if (!entry) return {};
    const double r = ArtRatioFor(*entry, ratio);
    std::shared_future<QImage> ahead;
    {
        CPrefetch& prefetch = Prefetch();
        const std::lock_guard<std::mutex> hold(prefetch.lock);
        // The picture asked for is taken; one decoded ahead at another ratio is dropped, as
        // the screen turned out to need this one (it would otherwise wait for the whole run).
        for (auto it = prefetch.pending.lower_bound({id, 0.0}); it != prefetch.pending.end() && it->first.first == id;) {
            if (it->first.second == r) ahead = it->second;
            it = prefetch.pending.erase(it);
        }
    }
    return ahead.valid() ? ahead.get() : DecodeSkinImage(id, r);
}

void FinishSkinPrefetch() { Prefetch().Join(); }

size_t SkinImagesDecodedAhead() {
    CPrefetch& prefetch = Prefetch();
    const std::lock_guard<std::mutex> hold(prefetch.lock);
    return prefetch.pending.size();
}

QPixmap LoadSkinBitmap(int id, double ratio) {
    QImage img = LoadSkinImage(id, ratio);
    if (img.isNull()) return {};
    return QPixmap::fromImage(std::move(img));
}

double SkinRatioFor(int id, double ratio) {
    const ArtEntry* entry = FindArt(id);
    return entry ? ArtRatioFor(*entry, ratio) : 1.0;
}

bool HasSkinBitmap(int id) {
    if (!FindArt(id)) return false;
    InitArtResources();
    return QFile::exists(QStringLiteral(":/zelart/%1.png").arg(id));
}

QSize SkinBitmapSize(int id) {
    const ArtEntry* entry = FindArt(id);
    return entry && HasSkinBitmap(id) ? QSize(entry->width, entry->height) : QSize();
}

bool CSkinPixmap::Load(int id) {
    m_pixmap = QPixmap();
    m_nPendingId = HasSkinBitmap(id) ? id : 0;
    m_nId = m_nPendingId;
    return m_nPendingId != 0;
}

const QPixmap& CSkinPixmap::Pixmap(double ratio) const {
    // Decoded when first drawn, and again only when the screen's ratio needs other pictures.
    if (m_nId != 0 && m_nPendingId == 0 && SkinRatioFor(m_nId, ratio) != m_dRatio) m_nPendingId = m_nId;
    if (m_nPendingId != 0) {
        m_dRatio = SkinRatioFor(m_nPendingId, ratio);
        m_pixmap = LoadSkinBitmap(m_nPendingId, ratio);
        m_nPendingId = 0;
    }
    return m_pixmap;
}

std::array<QImage, 4> SplitStrip(const QImage& strip, bool vertical) {
    std::array<QImage, 4> faces;
    if (strip.isNull()) return faces;
    const int w = vertical ? strip.width() : strip.width() / 4;
    const int h = vertical ? strip.height() / 4 : strip.height();
    if (w <= 0 || h <= 0) return faces;
    for (int k = 0; k < 4; ++k) {
        faces[k] = vertical ? strip.copy(0, k * h, w, h) : strip.copy(k * w, 0, w, h);
        faces[k].setDevicePixelRatio(strip.devicePixelRatio());
    }
    return faces;
}

std::array<QImage, 4> LoadStripImages(int id, bool vertical, double ratio) {
    return SplitStrip(LoadSkinImage(id, ratio), vertical);
}

QSize StripFaceSize(int id, bool vertical) {
    const QSize strip = SkinBitmapSize(id);
    const int w = vertical ? strip.width() : strip.width() / 4;
    const int h = vertical ? strip.height() / 4 : strip.height();
    return w > 0 && h > 0 ? QSize(w, h) : QSize();
}
